#pragma once
// Converts the text of a paragraph's runs.  Word processors split runs
// anywhere, inside a syllable too, and a legacy encoding keeps a prebase
// vowel sign in front of its consonant, often in the run before.  So the
// consecutive runs of one paragraph are converted as one text, in one pass
// of the chain, and the result is cut back into runs: a run boundary stays
// where it was when the text converted up to it, ended there, is the start
// of the whole result and falls between syllables; otherwise it moves on
// to the first such place, so a syllable goes with the run it begins in.
// The runs together hold exactly what converting the paragraph's plain
// text gives.
//
// Which characters convert: for an 8-bit source, every character that
// stands for a byte (byte_chars.h); for a Unicode source, the stretches
// from a Tamil character to a Tamil character with no letter of another
// script between them.  Everything else is kept as it is, and the text is
// ended before it, so no syllable reaches across kept text.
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

// A stretch of a run's new text: converted, or kept as it was.  It comes
// as characters, or (for writers of UTF-8 documents, which then copy the
// converted bytes as they come) as UTF-8.
enum class PieceForm { Chars, Utf8 };
struct Piece {
    std::u32string text;  // with PieceForm::Chars
    bool converted = false;
    std::string utf8;     // with PieceForm::Utf8
};
using RunPieces = std::vector<Piece>;

class RunConverter {
public:
    // `form`: how the bytes of an 8-bit target are stored as characters.
    RunConverter(FormatCode source, FormatCode target, StyleOption style, ByteForm form = ByteForm::Windows1252);

    // One paragraph's consecutive runs of the source format, in order: the
    // new text of each, as pieces (an empty list when a run is left empty).
    std::vector<RunPieces> convert(std::span<const std::u32string_view> runs);
    std::vector<RunPieces> convert(std::span<const std::u32string> runs);

    void set_piece_form(PieceForm form) { piece_form_ = form; }
    PieceForm piece_form() const { return piece_form_; }

    // Whether converting would change anything in this text at all.
    bool has_convertible(std::u32string_view text) const;

    // What the converters noticed over every call so far.
    const Diagnostics& diagnostics() const { return diagnostics_; }

    FormatCode source() const { return source_; }
    FormatCode target() const { return target_; }

private:
    struct ChainState {
        Stages stages;
        std::vector<std::string> carry;  // input each stage left unread, waiting for look-ahead
    };
    // A chain part way through a text, and how much it has written so far.
    struct Probe {
        ChainState chain;
        std::size_t written = 0;
    };

    void mark_convertible(std::u32string_view text, std::vector<bool>& marks) const;
    ChainState fresh() const { return copy(pristine_); }
    ChainState copy(const ChainState& c) const;
    // Appends to `out` what the stages give for `in`; with `last` the text
    // ends there.  Works in buffers kept from call to call: a document
    // makes this call for every run boundary.
    void run(ChainState& c, std::string_view in, bool last, std::string& out) const;
    std::string_view encode(std::u32string_view chars) const;
    void collect(const ChainState& c);
    std::string convert_stretch(std::u32string_view text, std::span<const std::size_t> boundaries,
                                std::vector<std::size_t>& cuts);
    std::size_t place_cut(std::u32string_view text, std::size_t at, Probe probe, const std::string& whole) const;
    bool continues(std::u32string_view text, std::size_t at, const std::string& whole, std::size_t out_at) const;
    bool is_clean_cut(std::u32string_view text, std::size_t at, const std::string& whole, std::size_t out_at) const;
    void append_output(std::string_view bytes, RunPieces& pieces) const;

    FormatCode source_, target_;
    StyleOption style_;
    ByteForm form_;
    PieceForm piece_form_ = PieceForm::Chars;
    Diagnostics diagnostics_;
    ChainState pristine_;  // the chain before any text, cloned for each text
    // Scratch space of run() and encode(), reused so that converting many
    // short runs costs no allocation each.
    mutable std::string between_[2], encoded_, tail_;
};

// Decodes UTF-8 (produced by our own writers, so well formed) to characters.
std::u32string utf8_to_chars(std::string_view utf8);
void append_chars(std::string_view utf8, std::u32string& out);
void append_utf8(std::u32string_view chars, std::string& out);
std::string chars_to_utf8(std::u32string_view chars);

}  // namespace kaviron
