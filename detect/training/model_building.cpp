#include "detect/training/model_building.h"

#include <algorithm>

#include "detect/readings.h"
#include "detect/scoring.h"
#include "detect/training/texts.h"

namespace kaviron::training {
namespace {

using namespace detection;

// Character trigrams: long enough to know a syllable and its neighbour,
// short enough for a table of a few hundred KiB.
constexpr unsigned READING_ORDER = 3;
constexpr unsigned SPELLING_ORDER = 3;

ByteSpan bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

}  // namespace

bool is_spelled(FormatCode candidate) { return candidate == FMT_NELVI || candidate == FMT_UNIVERSITY; }

std::unique_ptr<BuiltModel> build_model(const Corpus& corpus, bool with_calibration) {
    auto built = std::make_unique<BuiltModel>();
    const std::vector<std::string> tamil = training_lines(corpus.tamil, with_calibration);
    const std::vector<std::string> english = training_lines(corpus.english, with_calibration);
    const std::string mixed = mixed_text(tamil, english);
    // English past the lines mixed into the Tamil, so plain text is known as well as Tamil.
    const std::size_t mixed_english = tamil.size() / 10;
    std::vector<std::string> rest(english.begin() + static_cast<std::ptrdiff_t>(std::min(mixed_english, english.size())), english.end());

    built->reading = train_ngram({reading_symbols(bytes_of(mixed)), reading_symbols(bytes_of(joined(rest)))}, READING_ORDER);

    for (FormatCode candidate : candidate_formats()) {
        CandidateModel c{candidate, Method::READING, 0, 0.0};
        if (candidate == NOT_TAMIL) {
            c.method = Method::PLAIN;
        } else if (is_spelled(candidate)) {
            std::vector<std::vector<Symbol>> texts;
            for (const SourceText& s : source_texts()) {
                if (s.candidate == candidate) texts.push_back(spelling_symbols(bytes_of(written_in(s.format, mixed))));
            }
            c.method = Method::SPELLING;
            c.spelling = static_cast<std::uint8_t>(built->spellings.size());
            built->spellings.push_back(train_ngram(texts, SPELLING_ORDER));
        }
        built->candidates.push_back(c);
    }
    for (const TrainedNgram& t : built->spellings) built->spelling_tables.push_back(t.table());
    built->model.reading = built->reading.table();
    built->model.spellings = built->spelling_tables;
    built->model.candidates = built->candidates;
    built->model.sharpness = 1.0;
    return built;
}

std::vector<Sample> fold_samples(const Corpus& corpus, Fold fold) {
    std::vector<Sample> out;
    auto add = [&](const std::string& text, FormatCode format, FormatCode candidate, bool utf8) {
        for (std::string& s : snippets(text, SNIPPET_LENGTH, 1, utf8)) out.push_back({std::move(s), format, candidate, SNIPPET_LENGTH});
        for (std::string& s : snippets(text, PARAGRAPH_LENGTH, 2, utf8)) out.push_back({std::move(s), format, candidate, PARAGRAPH_LENGTH});
        for (std::string& s : pages(text, PAGE_LENGTH)) out.push_back({std::move(s), format, candidate, PAGE_LENGTH});
    };
    const std::string tamil = joined(lines_of(corpus.tamil, fold));
    for (const SourceText& s : source_texts()) add(written_in(s.format, tamil), s.format, s.candidate, s.format == FMT_UNICODE);
    add(joined(lines_of(corpus.english, fold)), NOT_TAMIL, NOT_TAMIL, true);
    return out;
}

Calibration calibrate_model(BuiltModel& built, const Corpus& corpus) {
    const Scorer scorer(built.model);
    std::vector<Example> examples;
    for (const Sample& s : fold_samples(corpus, Fold::CALIBRATE)) {
        Example e{scorer.scores(bytes_of(s.text)), 0};
        auto right = std::find_if(built.candidates.begin(), built.candidates.end(),
                                  [&](const CandidateModel& c) { return c.format == s.candidate; });
        e.truth = static_cast<std::size_t>(right - built.candidates.begin());
        examples.push_back(std::move(e));
    }
    Calibration c = calibrate(examples, built.candidates.size());
    built.model.sharpness = c.sharpness;
    for (std::size_t i = 0; i < built.candidates.size(); ++i) built.candidates[i].bias = c.biases[i];
    return c;
}

}  // namespace kaviron::training
