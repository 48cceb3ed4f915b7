// How long detection takes for a full sample (DETECT_SAMPLE bytes) of each
// source format, of English, and of random bytes.  Text that is Tamil is
// mostly decided by its first 16 KiB; text that is not Tamil is read whole,
// which is the slowest case.
//   build-release/detect_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <random>

#include "conversion/format_names.h"
#include "detect/detect.h"
#include "detect/training/model_building.h"
#include "detect/training/texts.h"

namespace {

using namespace kaviron;

std::string sample_of(std::string text) {
    if (text.empty()) text.assign(1, ' ');
    while (text.size() < DETECT_SAMPLE) text += text;
    text.resize(DETECT_SAMPLE);
    return text;
}

void detect(benchmark::State& state, const std::string& sample) {
    const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(sample.data()), sample.size());
    for (auto _ : state) benchmark::DoNotOptimize(detect_format(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.size()));
}

const bool registered = [] {
    const training::Corpus corpus = training::load_project_corpus(KAVIRON_SOURCE_DIR);
    std::string tamil;
    for (const training::CorpusPart& p : corpus.tamil) tamil += training::joined(p.lines);
    for (const training::SourceText& s : training::source_texts()) {
        benchmark::RegisterBenchmark(("detect/" + format_name(s.format)).c_str(), detect,
                                     sample_of(training::written_in(s.format, tamil)));
    }
    benchmark::RegisterBenchmark("detect/english", detect, sample_of(training::joined(corpus.english)));
    std::mt19937 random(1);
    std::string noise(DETECT_SAMPLE, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    benchmark::RegisterBenchmark("detect/random_bytes", detect, noise);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
