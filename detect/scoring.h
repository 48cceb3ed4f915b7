#pragma once
// Scores of a sample for every candidate of a model, and the confidences
// they give.
#include <vector>

#include "core/converter.h"
#include "detect/detect.h"
#include "detect/model.h"
#include "detect/ngram.h"

namespace kaviron::detection {

// What real Tamil text never holds costs a Tamil candidate this much more,
// in nats, each time its reading holds it: a control byte, and U+FFFD (a byte
// the reader has no letter for, or bytes that are not UTF-8).
inline constexpr double CONTROL_PENALTY = 8.0;
inline constexpr double REPLACEMENT_PENALTY = 8.0;

struct Score {
    FormatCode format = NOT_TAMIL;
    // The candidate's reading holds a Tamil letter (NOT_TAMIL: always).
    bool eligible = false;
    double cost = 0.0;  // nats, penalties included
};

class Scorer {
public:
    // `model` must outlive the scorer.
    explicit Scorer(const DetectModel& model);

    // One score per candidate of the model, in the model's order.
    std::vector<Score> scores(ByteSpan sample) const;

    // Confidences: softmax of sharpness * -cost + bias over the eligible
    // candidates; the others get 0 and follow them in the list.
    Detection detection(const std::vector<Score>& scores) const;

private:
    const DetectModel& model_;
    NgramScorer reading_;
    std::vector<NgramScorer> spellings_;
};

}  // namespace kaviron::detection
