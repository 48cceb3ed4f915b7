/*
 * Finds, for each stream, the runs of consecutive source slots that no break and no non-source
 * slot of that stream interrupts, converts each run's texts together in one converter call, and
 * keeps a result only for slots whose text changed. Slots of other streams are passed over without
 * ending a run, while a break ends the run of every stream.
 */
#include "documents/text_slots.h"

#include <set>

namespace kaviron {

std::vector<std::optional<RunPieces>> convert_slots(std::span<const TextSlot> slots, RunConverter& converter) {
    std::vector<std::optional<RunPieces>> result(slots.size());
    std::set<int> streams;
    for (const TextSlot& s : slots) {
        if (!s.is_break) streams.insert(s.stream);
    }
    std::vector<std::size_t> group;
    std::vector<std::u32string_view> texts;
    auto flush = [&] {
        bool any = false;
        // A run with nothing convertible is never sent to the converter, and its slots stay
        // nullopt.
        for (std::size_t i : group) any = any || converter.has_convertible(slots[i].text);
        if (any) {
            texts.clear();
            for (std::size_t i : group) texts.push_back(slots[i].text);
            std::vector<RunPieces> pieces = converter.convert(std::span<const std::u32string_view>(texts));
            for (std::size_t k = 0; k < group.size(); ++k) {
                const RunPieces& p = pieces[k];
                const std::u32string& was = slots[group[k]].text;
                // Unchanged means both are empty, or there is one unconverted piece equal to the
                // old text, compared as UTF-8 or as UTF-32 according to piece_form.
                bool same = (p.empty() && was.empty()) ||
                            (p.size() == 1 && !p[0].converted &&
                             (converter.piece_form() == PieceForm::Utf8 ? p[0].utf8 == chars_to_utf8(was) : p[0].text == was));
                if (!same) result[group[k]] = std::move(pieces[k]);
            }
        }
        group.clear();
    };
    for (int stream : streams) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const TextSlot& s = slots[i];
            if (s.is_break) {
                flush();
            } else if (s.stream != stream) {
                continue;
            } else if (s.source) {
                group.push_back(i);
            } else {
                flush();
            }
        }
        flush();
    }
    return result;
}

}  // namespace kaviron
