// The streaming pipeline over any conversion the format table offers.  The
// first two bytes choose the source, target and style; the rest is the text.
//
// Properties: a chain with small buffers, fed in random pieces, gives the
// output and the diagnostics of a chain that sees the whole text in one call
// per stage; and the clipboard path of the pipeline delivers the same text,
// up to the first zero byte, or refuses invalid input.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conversion/format_table.h"
#include "conversion/pipeline.h"
#include "core/stream.h"
#include "fuzz_checks.h"

namespace {

using namespace kaviron;
using fuzzing::violated;

const char* const TARGET = "stream_chain";
constexpr FormatCode CODES[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

struct Run {
    std::string out;
    Diagnostics noticed;
};

bool same(const Diagnostics& a, const Diagnostics& b) {
    return a.invalid_input == b.invalid_input && a.first_invalid_offset == b.first_invalid_offset && a.lost == b.lost &&
           a.first_lost == b.first_lost && a.first_lost_line == b.first_lost_line &&
           a.approximated == b.approximated && a.first_approximated == b.first_approximated &&
           a.first_approximated_line == b.first_approximated_line && a.untrusted_input == b.untrusted_input &&
           a.first_untrusted_offset == b.first_untrusted_offset && a.first_untrusted_byte == b.first_untrusted_byte;
}

Run run_chain(Stages stages, ByteSpan text, std::size_t buffer, fuzzing::Choices* pieces) {
    Run r;
    Chain chain(std::move(stages), [&](ByteSpan b) {
        if (b.empty()) violated(TARGET, "the sink was handed nothing", text);
        r.out.append(reinterpret_cast<const char*>(b.data()), b.size());
    }, buffer);
    if (pieces == nullptr) {
        chain.push(text);
    } else {
        // As a file is read: straight into the chain's input space, a piece at a time.
        while (!text.empty()) {
            MutableByteSpan space = chain.input_space();
            if (space.empty()) violated(TARGET, "no input space", text);
            std::size_t n = std::min({space.size(), text.size(), pieces->between(1, 300)});
            std::memcpy(space.data(), text.data(), n);
            chain.commit(n);
            text = text.subspan(n);
        }
    }
    chain.finish();
    r.noticed = chain.diagnostics();
    return r;
}

// A clipboard in memory, for the pipeline's clipboard-to-clipboard path.
class MemoryClipboard : public Clipboard {
public:
    std::optional<std::string> text;
    bool open() override { return true; }
    ClipboardFormat format = ClipboardFormat::Text;
    bool format_available(ClipboardFormat f) override { return f == format && text.has_value(); }
    std::optional<std::string> get(ClipboardFormat) override { return text; }
    bool empty() override {
        text.reset();
        return true;
    }
    bool set(ClipboardFormat f, std::string_view t) override {
        format = f;
        text = std::string(t);
        return true;
    }
    void close() override {}
};

class QuietHost : public PipelineHost {
public:
    MemoryClipboard board;
    std::vector<std::string> said;
    Clipboard* clipboard() override { return &board; }
    void show_message(std::string_view t) override { said.emplace_back(t); }
    void report_error(std::string_view t) override { said.emplace_back(t); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FormatCode source = CODES[data[0] % std::size(CODES)];
    FormatCode target = CODES[(data[0] / std::size(CODES)) % std::size(CODES)];
    StyleOption style = static_cast<StyleOption>(data[1] % 4);  // 3 is no style: the writer takes it as modern
    ByteSpan text(data + 2, size - 2);
    ByteSpan input(data, size);

    std::optional<Stages> first = conversion_stages(source, target, style);
    if (first.has_value() != (reader_stages(source).has_value() && writer_stages(target, style).has_value())) {
        violated(TARGET, "the conversion exists without its reader or writer, or the other way round", input);
    }
    if (!first) return 0;

    // One call per stage: buffers larger than anything the text becomes.
    std::size_t large = 32 * text.size() + 4096;
    Run whole = run_chain(std::move(*first), text, large, nullptr);
    fuzzing::Choices choose(input);
    std::size_t small = choose.between(0, 3 * STEP_ROOM);
    Run streamed = run_chain(*conversion_stages(source, target, style), text, small, &choose);
    if (streamed.out != whole.out) {
        violated(TARGET, "buffers of " + std::to_string(small) + " and pieces give " +
                             fuzzing::as_hex(fuzzing::bytes_of(streamed.out), 64) + " instead of " +
                             fuzzing::as_hex(fuzzing::bytes_of(whole.out), 64), input);
    }
    if (!same(streamed.noticed, whole.noticed)) violated(TARGET, "pieces change what the chain noticed", input);

    // The clipboard takes the text up to its first zero byte, and the run
    // follows the default policy: invalid input fails, lost characters and
    // untrusted bytes warn.
    std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
    std::string_view clip = all.substr(0, all.find('\0'));
    QuietHost host;
    host.board.text = std::string(all);
    host.board.format = clipboard_format_of(source);
    int ok = convert_between(*conversion_stages(source, target, style), Endpoint::clipboard(clipboard_format_of(source)),
                             Endpoint::clipboard(clipboard_format_of(target)), host);
    if (clip.empty()) {
        if (ok != 0 || host.said != std::vector<std::string>{MSG_EMPTY_TEXT}) violated(TARGET, "an empty clipboard text was not refused", input);
        return 0;
    }
    Run expected = run_chain(*conversion_stages(source, target, style), fuzzing::bytes_of(clip), large, nullptr);
    if (expected.noticed.invalid_input != 0) {
        if (ok != 0 || host.said.size() != 1 || host.board.text != std::string(all)) {
            violated(TARGET, "invalid input on the clipboard was not refused with one message", input);
        }
    } else {
        std::size_t warnings = (expected.noticed.lost != 0 || expected.noticed.approximated != 0 ? 1 : 0) +
                               (expected.noticed.untrusted_input != 0 ? 1 : 0);
        if (ok != 1 || host.said.size() != warnings || host.board.text != expected.out ||
            host.board.format != clipboard_format_of(target)) {
            violated(TARGET, "the clipboard path gives other text than the chain", input);
        }
    }
    return 0;
}
