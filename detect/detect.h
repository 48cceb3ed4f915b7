#pragma once
// Which source format a text is in, with how sure the guess is.
//
// The sample (the first DETECT_SAMPLE bytes of a text, or any shorter piece)
// is read with every reader and each reading is scored by a model of Tamil
// that ships inside the program; the scores become confidences that add up
// to one over the candidates.  A confidence is calibrated: of the guesses
// made with confidence 0.9, about nine in ten are right.  Nothing here reads
// files or keeps state, so any front end can call it on any bytes.
#include <cstddef>
#include <string>
#include <vector>

#include "core/converter.h"
#include "core/formats.h"

namespace kaviron {

// The candidate for text with no Tamil in it (English, other scripts, data).
inline constexpr FormatCode NOT_TAMIL = 0;

struct Candidate {
    FormatCode format = NOT_TAMIL;
    double confidence = 0.0;
};

struct Detection {
    Candidate best;
    Candidate runner_up;
    // Every candidate, the most likely first.  Formats that share a reader
    // appear once, under the lowest code (Madurai text as Nelvi).
    std::vector<Candidate> candidates;
    // No byte to judge: NOT_TAMIL comes first, and every confidence is 0.
    bool empty = false;
};

// How much of a text detection reads.
inline constexpr std::size_t DETECT_SAMPLE = 64 * 1024;

// Below this confidence, `-f auto` and the other callers that convert on
// their own refuse to guess.
inline constexpr double AUTO_THRESHOLD = 0.9;

// Detection of the first DETECT_SAMPLE bytes of `sample` (the rest is
// ignored).  Never throws for any bytes.
Detection detect_format(ByteSpan sample);

// The name of a candidate, for messages and machine-readable output: the
// format's name, or "not-tamil".
std::string candidate_name(FormatCode format);

}  // namespace kaviron
