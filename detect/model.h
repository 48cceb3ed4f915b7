#pragma once
// The detection model: what is scored for each candidate, and how scores
// become confidences.  The program's own model is generated at build time
// from the project's corpus (detect/training/); the training program fills
// the same structure with models of its own while it calibrates.
#include <cstdint>
#include <span>

#include "core/formats.h"
#include "detect/ngram.h"

namespace kaviron::detection {

// How a candidate's score is made.
enum class Method : std::uint8_t {
    // The sample read with the candidate's reader, scored as Unicode by the
    // reading model.  For readers that give each byte one meaning.
    READING,
    // The sample's bytes scored by a spelling model of their own.  For
    // romanized schemes, whose readers take "th", "Th" and "TH" alike: the
    // spelling tells two schemes apart where their readings agree.
    SPELLING,
    // The sample as text that is not Tamil: its ASCII scored by the reading
    // model, each other character at a fixed cost (see detect/scoring.h).
    PLAIN,
};

struct CandidateModel {
    FormatCode format;
    Method method;
    std::uint8_t spelling;  // SPELLING: index into DetectModel::spellings
    double bias;            // added to the candidate's logit
};

struct DetectModel {
    NgramTable reading;
    std::span<const NgramTable> spellings;
    std::span<const CandidateModel> candidates;
    // A candidate's confidence is the softmax of bias - sharpness * cost (in
    // nats) over the candidates that read some line of the sample as Tamil.
    double sharpness;
};

// The model built into the program.
extern const DetectModel DETECT_MODEL;

}  // namespace kaviron::detection
