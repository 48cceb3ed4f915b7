#pragma once
// Training the detection models from the corpus, and calibrating them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "detect/model.h"
#include "detect/training/calibration.h"
#include "detect/training/folds.h"
#include "detect/training/ngram_training.h"

namespace kaviron::training {

// The texts, each shared out into folds by its own line numbers.
struct CorpusPart {
    std::string name;  // the file's name without its extension
    std::vector<std::string> lines;
};
struct Corpus {
    std::vector<CorpusPart> tamil;     // Unicode lines
    std::vector<std::string> english;  // lines of text with no Tamil in it
};
// The project's corpus as detection uses it: the names and the messages of
// tests/data/corpus and tests/data/english/*.txt under `source_dir`, in
// name order; throws std::runtime_error when a file cannot be read.
Corpus load_project_corpus(const std::filesystem::path& source_dir);
// The files load_project_corpus reads.
std::vector<std::filesystem::path> project_corpus_files(const std::filesystem::path& source_dir);

// Formats scored by their spelling rather than their reading.
bool is_spelled(FormatCode candidate);

// Models trained on some folds of a corpus, with a DetectModel that points
// into them (sharpness 1, no biases until calibrated).
struct BuiltModel {
    TrainedNgram reading;
    std::vector<TrainedNgram> spellings;
    std::vector<detection::NgramTable> spelling_tables;
    std::vector<detection::CandidateModel> candidates;
    detection::DetectModel model{};

    BuiltModel() = default;
    BuiltModel(const BuiltModel&) = delete;
    BuiltModel& operator=(const BuiltModel&) = delete;
};

// with_calibration: train on the calibration fold too (the program's model).
std::unique_ptr<BuiltModel> build_model(const Corpus& corpus, bool with_calibration);

// Samples of a fold of the corpus in every source format (and English for
// NOT_TAMIL): 40-byte snippets, 200-byte paragraphs and 2000-byte pages.
struct Sample {
    std::string text;
    std::string part;       // the corpus part it was made from ("english" for English)
    FormatCode written_in;  // NOT_TAMIL for English
    FormatCode candidate;   // the right answer
    std::size_t length;     // 40, 200 or PAGE_LENGTH
};
inline constexpr std::size_t SNIPPET_LENGTH = 40;
inline constexpr std::size_t PARAGRAPH_LENGTH = 200;
inline constexpr std::size_t PAGE_LENGTH = 2000;
std::vector<Sample> fold_samples(const Corpus& corpus, Fold fold);

// Fits the sharpness and biases of `built` on the calibration fold.
Calibration calibrate_model(BuiltModel& built, const Corpus& corpus);

}  // namespace kaviron::training
