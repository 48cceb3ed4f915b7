/*
 * Trains and calibrates the detection model from the project corpus. Tamil files become parts with
 * their own fold numbering, and English files become one pooled list. build_model trains one
 * reading n-gram model and one spelling model per spelled candidate, and wires their tables into
 * the DetectModel of the same BuiltModel. calibrate_model scores samples that fold_samples cuts
 * from the calibration fold, then writes the fitted sharpness and biases back into that model.
 */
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

std::vector<std::filesystem::path> project_corpus_files(const std::filesystem::path& source_dir) {
    // Not ta-ui.txt: its messages are largely those of ta-messages.txt, and a
    // line held out of one file must not be learnt from the other.
    std::vector<std::filesystem::path> tamil{source_dir / "tests/data/corpus/ta-messages.txt",
                                             source_dir / "tests/data/corpus/ta-names.txt"};
    std::vector<std::filesystem::path> english;
    // directory_iterator yields entries in no set order; the sort below fixes the order of the
    // English lines, and with it which lines fall in each fold.
    for (const auto& e : std::filesystem::directory_iterator(source_dir / "tests/data/english")) {
        if (e.path().extension() == ".txt") english.push_back(e.path());
    }
    std::sort(tamil.begin(), tamil.end());
    std::sort(english.begin(), english.end());
    tamil.insert(tamil.end(), english.begin(), english.end());
    return tamil;
}

Corpus load_project_corpus(const std::filesystem::path& source_dir) {
    Corpus c;
    for (const std::filesystem::path& file : project_corpus_files(source_dir)) {
        std::vector<std::string> lines = read_lines(file);
        // English lines are pooled, so their folds run across file boundaries; each Tamil file
        // keeps its own line numbering.
        if (file.parent_path().filename() == "english") {
            c.english.insert(c.english.end(), lines.begin(), lines.end());
        } else {
            c.tamil.push_back({file.stem().string(), std::move(lines)});
        }
    }
    return c;
}

bool is_spelled(FormatCode candidate) { return candidate == FMT_NELVI || candidate == FMT_UNIVERSITY; }

std::unique_ptr<BuiltModel> build_model(const Corpus& corpus, bool with_calibration) {
    auto built = std::make_unique<BuiltModel>();
    std::vector<std::string> tamil;
    for (const CorpusPart& part : corpus.tamil) {
        const std::vector<std::string> lines = training_lines(part.lines, with_calibration);
        tamil.insert(tamil.end(), lines.begin(), lines.end());
    }
    const std::vector<std::string> english = training_lines(corpus.english, with_calibration);
    const std::string mixed = mixed_text(tamil, english);
    // English past the lines mixed into the Tamil, so plain text is known as well as Tamil.
    const std::size_t mixed_english = tamil.size() / 10;
    std::vector<std::string> rest(
        english.begin() + static_cast<std::ptrdiff_t>(std::min(mixed_english, english.size())), english.end());

    built->reading =
        train_ngram({reading_symbols(bytes_of(mixed)), reading_symbols(bytes_of(joined(rest)))}, READING_ORDER);

    for (FormatCode candidate : candidate_formats()) {
        CandidateModel c{candidate, Method::READING, 0, 0.0};
        if (candidate == NOT_TAMIL) {
            c.method = Method::PLAIN;
        } else if (is_spelled(candidate)) {
            std::vector<std::vector<Symbol>> texts;
            for (const SourceText& s : source_texts()) {
                // Every source format whose text should be named this candidate adds its own text
                // (the mixed text written in that format), so one spelling model covers all of
                // them.
                if (s.candidate == candidate) texts.push_back(spelling_symbols(bytes_of(written_in(s.format, mixed))));
            }
            c.method = Method::SPELLING;
            // The index is the position this model will take in spellings, and so in
            // spelling_tables, which is filled in the same order.
            c.spelling = static_cast<std::uint8_t>(built->spellings.size());
            built->spellings.push_back(train_ngram(texts, SPELLING_ORDER));
        }
        built->candidates.push_back(c);
    }
    // Views are taken only after spellings has stopped growing, and the DetectModel refers into
    // this BuiltModel's own members, which is why it is handed out behind a unique_ptr.
    for (const TrainedNgram& t : built->spellings) built->spelling_tables.push_back(t.table());
    built->model.reading = built->reading.table();
    built->model.spellings = built->spelling_tables;
    built->model.candidates = built->candidates;
    built->model.sharpness = 1.0;
    return built;
}

std::vector<Sample> fold_samples(const Corpus& corpus, Fold fold) {
    std::vector<Sample> out;
    auto add = [&](const std::string& text, const std::string& part, FormatCode format, FormatCode candidate,
                   bool utf8) {
        // Snippets start at every line start and paragraphs at every other one, so both overlap;
        // pages take whole lines one after another and do not.
        for (std::string& s : snippets(text, SNIPPET_LENGTH, 1, utf8)) {
            out.push_back({std::move(s), part, format, candidate, SNIPPET_LENGTH});
        }
        for (std::string& s : snippets(text, PARAGRAPH_LENGTH, 2, utf8)) {
            out.push_back({std::move(s), part, format, candidate, PARAGRAPH_LENGTH});
        }
        for (std::string& s : pages(text, PAGE_LENGTH))
            out.push_back({std::move(s), part, format, candidate, PAGE_LENGTH});
    };
    for (const CorpusPart& part : corpus.tamil) {
        const std::string tamil = joined(lines_of(part.lines, fold));
        for (const SourceText& s : source_texts()) {
            // Only Unicode text is UTF-8, so only it is kept from being cut inside a character.
            add(written_in(s.format, tamil), part.name, s.format, s.candidate, s.format == FMT_UNICODE);
        }
    }
    add(joined(lines_of(corpus.english, fold)), "english", NOT_TAMIL, NOT_TAMIL, true);
    return out;
}

Calibration calibrate_model(BuiltModel& built, const Corpus& corpus) {
    const Scorer scorer(built.model);
    std::vector<Example> examples;
    for (const Sample& s : fold_samples(corpus, Fold::CALIBRATE)) {
        // Scores come from the model as built, with sharpness 1 and no biases, which are what
        // calibrate fits.
        Example e{scorer.scores(bytes_of(s.text)), 0};
        auto right = std::find_if(built.candidates.begin(), built.candidates.end(),
                                  [&](const CandidateModel& c) { return c.format == s.candidate; });
        // truth is the position of the sample's candidate in candidates, which calibrate takes as
        // the index of the right score.
        e.truth = static_cast<std::size_t>(right - built.candidates.begin());
        examples.push_back(std::move(e));
    }
    Calibration c = calibrate(examples, built.candidates.size());
    built.model.sharpness = c.sharpness;
    for (std::size_t i = 0; i < built.candidates.size(); ++i) built.candidates[i].bias = c.biases[i];
    return c;
}

}  // namespace kaviron::training
