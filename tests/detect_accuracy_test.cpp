// How often detection names the right format, and how far its confidence
// can be trusted, on text it never saw: the held-out fold of each part of
// the corpus written in every source format, and held-out English, as
// 40-byte snippets, 200-byte paragraphs and 2000-byte pages.  The data and
// the model are fixed, so the figures are too; the floors below sit just
// under the figures measured, so that a change to the model cannot make
// them slip back unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "conversion/format_names.h"
#include "detect/detect.h"
#include "detect/training/model_building.h"

namespace kaviron {
namespace {

using training::PAGE_LENGTH;
using training::PARAGRAPH_LENGTH;
using training::SNIPPET_LENGTH;

struct Outcome {
    std::string part;  // corpus part
    std::string row;   // the format the text was written in
    std::size_t length;
    FormatCode best;
    double confidence;
    bool right;
};

const std::vector<Outcome>& outcomes() {
    static const std::vector<Outcome> all = [] {
        std::vector<Outcome> out;
        const training::Corpus corpus = training::load_project_corpus(KAVIRON_SOURCE_DIR);
        for (const training::Sample& s : training::fold_samples(corpus, training::Fold::HELD_OUT)) {
            const Detection d =
                detect_format(ByteSpan(reinterpret_cast<const std::uint8_t*>(s.text.data()), s.text.size()));
            const std::string row = s.written_in == NOT_TAMIL ? "english" : format_name(s.written_in);
            out.push_back({s.part, row, s.length, d.best.format, d.best.confidence, d.best.format == s.candidate});
        }
        return out;
    }();
    return all;
}

struct Tally {
    std::size_t right = 0, total = 0;
    void add(bool r) {
        ++total;
        right += r ? 1 : 0;
    }
    double fraction() const { return total == 0 ? 0.0 : static_cast<double>(right) / static_cast<double>(total); }
};

// The least fraction right that each part and format must keep: the
// measured figure less a small margin.  Rows not listed (formats added
// since) must meet the aims.
struct Floor {
    const char* part;
    const char* row;
    double snippet, paragraph, page;
};
constexpr Floor AIMS = {"", "", 0.95, 0.99, 0.99};
constexpr Floor FLOORS[] = {
    {"english", "english", 0.990, 0.995, 0.995},     {"ta-messages", "cdac", 0.976, 0.995, 0.995},
    {"ta-messages", "kaviron", 0.995, 0.995, 0.995}, {"ta-messages", "madurai", 0.995, 0.995, 0.995},
    {"ta-messages", "mylai", 0.983, 0.995, 0.995},   {"ta-messages", "nelvi", 0.979, 0.995, 0.995},
    {"ta-messages", "tscii", 0.993, 0.995, 0.995},   {"ta-messages", "typewriter", 0.985, 0.995, 0.995},
    {"ta-messages", "unicode", 0.995, 0.995, 0.995}, {"ta-messages", "university", 0.979, 0.995, 0.995},
    {"ta-names", "cdac", 0.995, 0.995, 0.995},       {"ta-names", "kaviron", 0.995, 0.995, 0.995},
    {"ta-names", "madurai", 0.995, 0.995, 0.995},    {"ta-names", "mylai", 0.995, 0.995, 0.995},
    {"ta-names", "nelvi", 0.995, 0.995, 0.995},      {"ta-names", "tscii", 0.995, 0.995, 0.995},
    {"ta-names", "typewriter", 0.995, 0.995, 0.995}, {"ta-names", "unicode", 0.995, 0.995, 0.995},
    {"ta-names", "university", 0.993, 0.995, 0.995},
};

double floor_for(const std::string& part, const std::string& row, std::size_t length) {
    const auto* f = std::find_if(std::begin(FLOORS), std::end(FLOORS),
                                 [&](const Floor& x) { return part == x.part && row == x.row; });
    const Floor& floor = f == std::end(FLOORS) ? AIMS : *f;
    return length == SNIPPET_LENGTH ? floor.snippet : length == PARAGRAPH_LENGTH ? floor.paragraph : floor.page;
}

TEST(DetectAccuracy, EachFormatByLength) {
    std::map<std::pair<std::string, std::string>, std::map<std::size_t, Tally>> rows;
    for (const Outcome& o : outcomes()) rows[{o.part, o.row}][o.length].add(o.right);
    std::printf("%-12s %-12s %20s %20s %20s\n", "corpus", "written in", "40-byte snippets", "200-byte paragraphs",
                "2000-byte pages");
    for (auto& [key, by_length] : rows) {
        auto cell = [&](std::size_t length) {
            char s[40];
            std::snprintf(s, sizeof s, "%7.2f%% of %5zu", 100.0 * by_length[length].fraction(),
                          by_length[length].total);
            return std::string(s);
        };
        std::printf("%-12s %-12s %20s %20s %20s\n", key.first.c_str(), key.second.c_str(), cell(SNIPPET_LENGTH).c_str(),
                    cell(PARAGRAPH_LENGTH).c_str(), cell(PAGE_LENGTH).c_str());
    }
    for (const auto& [key, by_length] : rows) {
        for (std::size_t length : {SNIPPET_LENGTH, PARAGRAPH_LENGTH, PAGE_LENGTH}) {
            SCOPED_TRACE(key.first + ", " + key.second + ", " + std::to_string(length) + " bytes");
            const auto t = by_length.find(length);
            ASSERT_NE(t, by_length.end());
            EXPECT_GE(t->second.fraction(), floor_for(key.first, key.second, length))
                << t->second.right << " right of " << t->second.total;
        }
    }
}

TEST(DetectAccuracy, ConfidenceIsCalibrated) {
    // Reliability bins of the best candidate's confidence.
    constexpr double EDGES[] = {0.0, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99, 0.999, 1.0000001};
    constexpr std::size_t BINS = std::size(EDGES) - 1;
    Tally bins[BINS];
    double confidence_sum[BINS] = {};
    for (const Outcome& o : outcomes()) {
        std::size_t b = 0;
        while (b + 1 < BINS && o.confidence >= EDGES[b + 1]) ++b;
        bins[b].add(o.right);
        confidence_sum[b] += o.confidence;
    }
    std::printf("%-16s %8s %16s %10s\n", "confidence", "samples", "mean confidence", "right");
    const double n = static_cast<double>(outcomes().size());
    double error = 0.0;
    for (std::size_t b = 0; b < BINS; ++b) {
        if (bins[b].total == 0) continue;
        const double mean = confidence_sum[b] / static_cast<double>(bins[b].total);
        std::printf("[%.3f, %.3f) %8zu %16.4f %9.2f%%\n", EDGES[b], std::min(EDGES[b + 1], 1.0), bins[b].total, mean,
                    100.0 * bins[b].fraction());
        error += static_cast<double>(bins[b].total) / n * std::abs(mean - bins[b].fraction());
    }
    std::printf("expected calibration error %.4f over %.0f samples\n", error, n);

    EXPECT_LE(error, 0.003);

    // What -f auto relies on: a Tamil format it accepts is right at least
    // as often as the threshold says.
    Tally accepted;
    for (const Outcome& o : outcomes()) {
        if (o.best != NOT_TAMIL && o.confidence >= AUTO_THRESHOLD) accepted.add(o.right);
    }
    std::printf("taken by -f auto: %zu of %.0f, right %.3f%%\n", accepted.total, n, 100.0 * accepted.fraction());
    EXPECT_GE(accepted.fraction(), 0.999);
}

}  // namespace
}  // namespace kaviron
