// How often detection names the right format, and how far its confidence
// can be trusted, on text it never saw: the held-out fold of the corpus
// written in every source format, and held-out English, as 40-byte
// snippets, 200-byte paragraphs and 2000-byte pages.  The data and the
// model are fixed, so the figures are too; the floors below sit just under
// the figures measured, so that a change to the model cannot make them
// slip back unnoticed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "conversion/format_names.h"
#include "detect/detect.h"
#include "detect/training/model_building.h"
#include "detect/training/texts.h"

namespace kaviron {
namespace {

using training::Sample;

training::Corpus held_out_corpus() {
    training::Corpus c;
    c.tamil = training::read_lines(KAVIRON_CORPUS);
    std::vector<std::filesystem::path> english;
    for (const auto& e : std::filesystem::directory_iterator(KAVIRON_SOURCE_DIR "/tests/data/english")) {
        if (e.path().extension() == ".txt") english.push_back(e.path());
    }
    std::sort(english.begin(), english.end());
    for (const auto& p : english) {
        std::vector<std::string> lines = training::read_lines(p);
        c.english.insert(c.english.end(), lines.begin(), lines.end());
    }
    return c;
}

std::string row_name(FormatCode written_in) { return written_in == NOT_TAMIL ? "english" : format_name(written_in); }

struct Tally {
    std::size_t right = 0, total = 0;
    double fraction() const { return total == 0 ? 0.0 : static_cast<double>(right) / static_cast<double>(total); }
};

struct Outcome {
    FormatCode written_in;
    std::size_t length;
    double confidence;
    bool right;
};

const std::vector<Outcome>& outcomes() {
    static const std::vector<Outcome> all = [] {
        std::vector<Outcome> out;
        for (const Sample& s : training::fold_samples(held_out_corpus(), training::Fold::HELD_OUT)) {
            const Detection d = detect_format(ByteSpan(reinterpret_cast<const std::uint8_t*>(s.text.data()), s.text.size()));
            out.push_back({s.written_in, s.length, d.best.confidence, d.best.format == s.candidate});
        }
        return out;
    }();
    return all;
}

// The least fraction right that each format must keep: the measured figure
// less a small margin.  Formats not listed (added since) must meet the aims.
struct Floor {
    const char* written_in;
    double snippet, paragraph, page;
};
constexpr Floor AIMS = {"", 0.95, 0.99, 0.99};
constexpr Floor FLOORS[] = {
    {"mylai", 0.95, 0.99, 0.99},
};

TEST(DetectAccuracy, EachFormatByLength) {
    std::map<std::pair<std::string, std::size_t>, Tally> tallies;
    for (const Outcome& o : outcomes()) {
        Tally& t = tallies[{row_name(o.written_in), o.length}];
        ++t.total;
        t.right += o.right ? 1 : 0;
    }
    std::printf("%-12s %18s %18s %18s\n", "written in", "40-byte snippets", "200-byte paras", "2000-byte pages");
    std::string last;
    for (const auto& [key, t] : tallies) {
        if (key.first == last) continue;
        last = key.first;
        auto cell = [&](std::size_t length) {
            const Tally& c = tallies[{key.first, length}];
            char s[40];
            std::snprintf(s, sizeof s, "%7.2f%% of %5zu", 100.0 * c.fraction(), c.total);
            return std::string(s);
        };
        std::printf("%-12s %18s %18s %18s\n", key.first.c_str(), cell(training::SNIPPET_LENGTH).c_str(),
                    cell(training::PARAGRAPH_LENGTH).c_str(), cell(training::PAGE_LENGTH).c_str());
    }
    for (const auto& [key, t] : tallies) {
        const auto* floor = std::find_if(std::begin(FLOORS), std::end(FLOORS), [&](const Floor& f) { return key.first == f.written_in; });
        const Floor& f = floor == std::end(FLOORS) ? AIMS : *floor;
        const double least = key.second == training::SNIPPET_LENGTH     ? f.snippet
                             : key.second == training::PARAGRAPH_LENGTH ? f.paragraph
                                                                        : f.page;
        EXPECT_GE(t.fraction(), least) << key.first << ", " << key.second << " bytes: " << t.right << " of " << t.total;
        EXPECT_GT(t.total, 0u);
    }
}

TEST(DetectAccuracy, ConfidenceIsCalibrated) {
    // Reliability bins of the best candidate's confidence.
    constexpr double EDGES[] = {0.0, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95, 0.99, 0.999, 1.0000001};
    constexpr std::size_t BINS = std::size(EDGES) - 1;
    Tally bins[BINS];
    double confidence_sum[BINS] = {};
    double error = 0.0;
    for (const Outcome& o : outcomes()) {
        std::size_t b = 0;
        while (b + 1 < BINS && o.confidence >= EDGES[b + 1]) ++b;
        ++bins[b].total;
        bins[b].right += o.right ? 1 : 0;
        confidence_sum[b] += o.confidence;
    }
    std::printf("%-16s %8s %16s %10s\n", "confidence", "samples", "mean confidence", "right");
    const double n = static_cast<double>(outcomes().size());
    for (std::size_t b = 0; b < BINS; ++b) {
        if (bins[b].total == 0) continue;
        const double mean = confidence_sum[b] / static_cast<double>(bins[b].total);
        std::printf("[%.3f, %.3f) %8zu %16.4f %9.2f%%\n", EDGES[b], std::min(EDGES[b + 1], 1.0), bins[b].total, mean,
                    100.0 * bins[b].fraction());
        error += static_cast<double>(bins[b].total) / n * std::abs(mean - bins[b].fraction());
    }
    std::printf("expected calibration error %.4f over %.0f samples\n", error, n);
    EXPECT_LE(error, 0.02);

    // What -f auto relies on: a guess it accepts is right at least as often
    // as the threshold says.
    Tally accepted;
    for (const Outcome& o : outcomes()) {
        if (o.confidence < AUTO_THRESHOLD) continue;
        ++accepted.total;
        accepted.right += o.right ? 1 : 0;
    }
    std::printf("accepted by -f auto: %zu, right %.3f%%\n", accepted.total, 100.0 * accepted.fraction());
    EXPECT_GE(accepted.fraction(), AUTO_THRESHOLD);
}

}  // namespace
}  // namespace kaviron
