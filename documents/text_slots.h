#pragma once
// A paragraph's text as the document holds it: a sequence of slots (a text
// element, a symbol character, a text node), with breaks (a tab, a line
// break, a picture, a field code) where no syllable can reach across.  The
// consecutive source slots of one stream between breaks are converted as
// one text; deleted text under revision marks is a stream of its own, which
// the visible text passes over, and the other way round.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "documents/run_text.h"

namespace kaviron {

struct TextSlot {
    std::u32string text;
    bool source = false;  // in a font of the source format (always, for a Unicode source)
    bool is_break = false;
    int stream = 0;
};

// The new text of each slot, or nullopt where nothing changed.
std::vector<std::optional<RunPieces>> convert_slots(std::span<const TextSlot> slots, RunConverter& converter);

}  // namespace kaviron
