#pragma once
// The texts the detection model learns from and is measured on: corpus
// lines shared out into folds, written in each source format, and cut into
// samples of a given length.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/formats.h"
#include "detect/training/folds.h"

namespace kaviron::training {

// The non-empty lines of a UTF-8 file, without their line ends; throws
// std::runtime_error naming the file when it cannot be read.
std::vector<std::string> read_lines(const std::filesystem::path& file);

// The lines of one fold.
std::vector<std::string> lines_of(const std::vector<std::string>& lines, Fold fold);
// The lines of the training folds, for the model that is calibrated:
// TRAIN alone; for the program's model: TRAIN and CALIBRATE.
std::vector<std::string> training_lines(const std::vector<std::string>& lines, bool with_calibration);

// Tamil lines with an English line after every `every`th, while English
// lines last, joined by line ends: text as mixed as a user's may be.
std::string mixed_text(const std::vector<std::string>& tamil, const std::vector<std::string>& english,
                       std::size_t every = 10);
std::string joined(const std::vector<std::string>& lines);

// A source format whose text can be made from Unicode text: every format
// with a reader and a writer, and University through its spelling.
struct SourceText {
    FormatCode format;     // the format the text is written in
    FormatCode candidate;  // the candidate that detection should name
};
std::vector<SourceText> source_texts();

// Unicode text written in `format` as the program writes it (University:
// spelt line by line, lines it cannot spell left out).
std::string written_in(FormatCode format, const std::string& unicode_text);

// Pieces of `text` that start at every `stride`th line start and are about
// `length` bytes long: cut at the last blank or line end past half the
// length, else at `length` bytes (never inside a UTF-8 character when
// `utf8`).  Pieces shorter than `length` / 2 are left out.
std::vector<std::string> snippets(const std::string& text, std::size_t length, std::size_t stride, bool utf8);

// Whole lines gathered into pages of at least `length` bytes, one after the other.
std::vector<std::string> pages(const std::string& text, std::size_t length);

// The candidate of each readable format: formats whose readers read every
// text alike share one, the lowest code; so do formats typed on the same
// keyboard layout (Bamini text is named typewriter).
FormatCode candidate_of(FormatCode format);
// Every candidate, NOT_TAMIL first, then the readable formats by code.
std::vector<FormatCode> candidate_formats();

}  // namespace kaviron::training
