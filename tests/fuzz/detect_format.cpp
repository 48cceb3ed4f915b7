// detect_format on any bytes.  Properties: the confidences are a
// distribution over the same candidates every time, the best first; the
// answer depends on the bytes alone (the same twice, and the same whether
// the bytes sit in a larger buffer or a copy of their own); and no text is
// read past the sample.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "detect/detect.h"
#include "fuzz_checks.h"

namespace {

using namespace kaviron;
using kaviron::fuzzing::violated;

const char* const TARGET = "detect_format";

bool same(const Detection& a, const Detection& b) {
    if (a.empty != b.empty || a.candidates.size() != b.candidates.size()) return false;
    for (std::size_t i = 0; i < a.candidates.size(); ++i) {
        if (a.candidates[i].format != b.candidates[i].format ||
            a.candidates[i].confidence != b.candidates[i].confidence) {
            return false;
        }
    }
    return a.best.format == b.best.format && a.runner_up.format == b.runner_up.format;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    const Detection d = detect_format(input);

    static const std::set<FormatCode> candidates = [] {
        std::set<FormatCode> s;
        for (const Candidate& c : detect_format({}).candidates) s.insert(c.format);
        return s;
    }();
    std::set<FormatCode> seen;
    double sum = 0.0;
    for (std::size_t i = 0; i < d.candidates.size(); ++i) {
        const Candidate& c = d.candidates[i];
        if (!(c.confidence >= 0.0 && c.confidence <= 1.0)) violated(TARGET, "a confidence outside [0, 1]", input);
        if (i > 0 && c.confidence > d.candidates[i - 1].confidence) violated(TARGET, "candidates out of order", input);
        if (!seen.insert(c.format).second) violated(TARGET, "a candidate named twice", input);
        sum += c.confidence;
    }
    if (seen != candidates) violated(TARGET, "not the same candidates as ever", input);
    if (d.empty != (size == 0)) violated(TARGET, "empty said of a text that is not, or not of one that is", input);
    if (d.empty ? sum != 0.0 : std::abs(sum - 1.0) > 1e-9) violated(TARGET, "confidences that do not add up", input);
    if (d.candidates.size() < 2 || d.best.format != d.candidates[0].format ||
        d.runner_up.format != d.candidates[1].format ||
        (!d.empty &&
         (d.best.confidence != d.candidates[0].confidence || d.runner_up.confidence != d.candidates[1].confidence))) {
        violated(TARGET, "best and runner-up are not the first two candidates", input);
    }
    if (candidate_name(d.best.format).empty()) violated(TARGET, "a candidate without a name", input);

    // The same bytes in a buffer of their own, with more text after them past the sample.
    std::vector<std::uint8_t> copy(data, data + size);
    if (!same(d, detect_format(copy))) violated(TARGET, "another answer for a copy of the same bytes", input);
    if (size > DETECT_SAMPLE) {
        copy.resize(DETECT_SAMPLE);
        if (!same(d, detect_format(copy))) violated(TARGET, "bytes past the sample changed the answer", input);
    }
    return 0;
}
