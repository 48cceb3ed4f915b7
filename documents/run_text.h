#pragma once
// Converts the text of a paragraph's runs.  Word processors split runs
// anywhere, inside a syllable too, and a legacy encoding keeps a prebase
// vowel sign in front of its consonant, often in the run before.  So the
// consecutive runs of one paragraph go through one chain of converters as
// one text: each run's text is fed in turn, and the state the converters
// carry (a pending sign, their look-ahead, output they may still change)
// goes on into the next run.  What a converter holds back at a run's end
// comes out in a later run: a formatting boundary inside a syllable moves
// to the syllable's end, and the runs together hold exactly what converting
// the paragraph's plain text gives.
//
// Which characters convert: for an 8-bit source, every character that
// stands for a byte (byte_chars.h); for a Unicode source, the stretches
// from a Tamil character to a Tamil character with no letter of another
// script between them.  Everything else is kept as it is, and the chain is
// finished before it, so no syllable reaches across kept text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/format_table.h"
#include "core/converter.h"
#include "core/formats.h"
#include "documents/byte_chars.h"
#include "documents/font_rules.h"

namespace kaviron {

// A stretch of a run's new text: converted, or kept as it was.
struct Piece {
    std::u32string text;
    bool converted = false;
};
using RunPieces = std::vector<Piece>;

class RunConverter {
public:
    // `form`: how the bytes of an 8-bit target are stored as characters.
    RunConverter(FormatCode source, FormatCode target, StyleOption style, ByteForm form = ByteForm::Windows1252);

    // One paragraph's consecutive runs of the source format, in order: the
    // new text of each, as pieces (an empty list when a run is left empty).
    std::vector<RunPieces> convert(std::span<const std::u32string> runs);

    // Whether converting would change anything in this text at all.
    bool has_convertible(std::u32string_view text) const;

    // What the converters noticed over every call so far.
    const Diagnostics& diagnostics() const { return diagnostics_; }

    FormatCode source() const { return source_; }
    FormatCode target() const { return target_; }

private:
    void mark_convertible(std::u32string_view text, std::vector<bool>& marks) const;
    void start();
    std::string run(std::string_view in, bool last);
    void close();
    void append_output(std::string_view bytes, RunPieces& pieces) const;

    FormatCode source_, target_;
    StyleOption style_;
    ByteForm form_;
    std::optional<Stages> stages_;
    std::vector<std::string> carry_;  // input each stage left unread, waiting for look-ahead
    Diagnostics diagnostics_;
};

// Decodes UTF-8 (produced by our own writers, so well formed) to characters.
std::u32string utf8_to_chars(std::string_view utf8);
void append_utf8(std::u32string_view chars, std::string& out);
std::string chars_to_utf8(std::u32string_view chars);

}  // namespace kaviron
