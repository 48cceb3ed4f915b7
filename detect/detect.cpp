#include "detect/detect.h"

#include <algorithm>

#include "conversion/format_names.h"
#include "detect/model.h"
#include "detect/scoring.h"

namespace kaviron {

Detection detect_format(ByteSpan sample) {
    using namespace detection;
    sample = sample.first(std::min(sample.size(), DETECT_SAMPLE));
    if (sample.empty()) {
        Detection d;
        d.empty = true;
        for (const CandidateModel& c : DETECT_MODEL.candidates) d.candidates.push_back({c.format, 0.0});
        return d;
    }
    static const Scorer scorer(DETECT_MODEL);
    return scorer.detection(scorer.scores(sample));
}

std::string candidate_name(FormatCode format) { return format == NOT_TAMIL ? "not-tamil" : format_name(format); }

}  // namespace kaviron
