#include "detect/detect.h"

#include <algorithm>

#include "conversion/format_names.h"
#include "detect/model.h"
#include "detect/scoring.h"

namespace kaviron {
namespace {

// A runner-up this far behind changes no figure that is shown.
constexpr double DECISIVE = 1e-9;

// Where a prefix of about `size` bytes ends: after the last line end in its
// second half, else before a character that `size` would cut.
std::size_t prefix_end(ByteSpan sample, std::size_t size) {
    for (std::size_t i = size; i > size / 2; --i) {
        if (sample[i - 1] == '\n') return i;
    }
    std::size_t end = size;
    while (end > size - 4 && (sample[end] & 0xC0) == 0x80) --end;
    return end;
}

// One byte in a hundred a control byte (tab, line and form feed, carriage
// return aside): no text is like that.
bool is_data(ByteSpan bytes) {
    std::size_t controls = 0;
    for (std::uint8_t b : bytes) {
        controls += (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F ? 1 : 0;
    }
    return controls * 100 >= bytes.size();
}

}  // namespace

Detection detect_format(ByteSpan sample) {
    using namespace detection;
    sample = sample.first(std::min(sample.size(), DETECT_SAMPLE));
    if (sample.empty()) {
        Detection d;
        d.empty = true;
        for (const CandidateModel& c : DETECT_MODEL.candidates) d.candidates.push_back({c.format, 0.0});
        d.best = d.candidates.at(0);
        d.runner_up = d.candidates.at(1);
        return d;
    }
    static const Scorer scorer(DETECT_MODEL);
    // Most texts are told apart by their first few KiB: when the first 4 KiB
    // and the first 16 KiB name the same Tamil format beyond doubt, the rest
    // is not read.  Text that is not Tamil is read whole, for Tamil may
    // follow an English preface, unless it is data (control bytes), which
    // no Tamil follows.
    if (sample.size() > 16384) {
        FormatCode agreed = NOT_TAMIL;
        for (std::size_t size : {std::size_t{4096}, std::size_t{16384}}) {
            const ByteSpan prefix = sample.first(prefix_end(sample, size));
            const Detection d = scorer.detection(scorer.scores(prefix));
            const bool decisive = d.runner_up.confidence < DECISIVE * d.best.confidence;
            if (decisive && d.best.format == NOT_TAMIL && is_data(prefix)) return d;
            if (!decisive || d.best.format == NOT_TAMIL || (agreed != NOT_TAMIL && agreed != d.best.format)) break;
            if (agreed == d.best.format) return d;
            agreed = d.best.format;
        }
    }
    return scorer.detection(scorer.scores(sample));
}

std::string candidate_name(FormatCode format) { return format == NOT_TAMIL ? "not-tamil" : format_name(format); }

}  // namespace kaviron
