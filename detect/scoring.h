#pragma once
// Scores of a sample for every candidate of a model, and the confidences
// they give.
#include <vector>

#include "core/converter.h"
#include "detect/detect.h"
#include "detect/model.h"
#include "detect/ngram.h"

namespace kaviron::detection {

// What real Tamil text never holds costs every Tamil candidate this much
// more, in nats, each time: a control byte in the sample (other than tab,
// line feed, carriage return and form feed), whether or not its reader
// keeps the byte, and U+FFFD in its reading (a byte the reader has no
// letter for, or bytes that are not UTF-8).
inline constexpr double CONTROL_PENALTY = 8.0;
inline constexpr double REPLACEMENT_PENALTY = 8.0;
// Text that is not Tamil may be in any script or encoding, or be data: what
// its ASCII is not costs it a fixed amount, in nats.  A UTF-8 character as
// one of a few hundred alike.  Bytes that are not UTF-8 (text in an 8-bit
// encoding) as the letters of an alphabet of some forty, and the start of a
// run of them as much again.  A control byte as a byte drawn at random
// (ln 256).  A Tamil letter much more, for it should not be there.  So a
// Tamil reading of 8-bit text must explain it better than letters drawn at
// random would.
inline constexpr double FOREIGN_CHARACTER_COST = 5.0;
inline constexpr double STRAY_BYTE_COST = 3.7;
inline constexpr double STRAY_RUN_COST = 3.7;
inline constexpr double DATA_BYTE_COST = 5.545177444479562;
inline constexpr double TAMIL_IN_PLAIN_COST = 12.0;
// Tamil text may hold lines of English, which a reader of an 8-bit font
// encoding turns into Tamil garbage: a Tamil candidate may take any line as
// text that is not Tamil instead, for this much more, in nats.
inline constexpr double ENGLISH_LINE_COST = 3.0;

struct Score {
    FormatCode format = NOT_TAMIL;
    // The candidate reads at least one line as Tamil (NOT_TAMIL: always).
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

    // What each line of a reading holds that the models do not score.
    struct ReadingLine {
        bool tamil = false;
        std::size_t replacements = 0;
    };

private:
    // A Tamil candidate's cost of each of the sample's `lines` lines (its
    // model's alone) and what its reading of each holds.
    struct Lines {
        std::vector<double> cost;
        std::vector<ReadingLine> read;
    };
    Lines candidate_lines(const CandidateModel& c, ByteSpan sample, std::size_t lines,
                          const std::vector<Symbol>& spelling) const;

    const DetectModel& model_;
    NgramScorer reading_;
    std::vector<NgramScorer> spellings_;
};

}  // namespace kaviron::detection
