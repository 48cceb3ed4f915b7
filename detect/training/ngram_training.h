#pragma once
// Estimating an n-gram model from symbol texts: interpolated absolute
// discounting, written out in backoff form (see detect/ngram.h).
#include <cstdint>
#include <vector>

#include "detect/ngram.h"

namespace kaviron::training {

struct TrainedNgram {
    unsigned order = 0;
    std::vector<std::uint32_t> keys;
    std::vector<std::uint8_t> costs;
    std::vector<std::uint8_t> backoffs;
    std::uint16_t unseen_cost = 0;

    // A view for scoring; valid while this object lives unchanged.
    detection::NgramTable table() const { return {order, keys, costs, backoffs, unseen_cost}; }
};

// Each text is scored from a line end on, as detection scores a sample.
// OTHER is left out: the model never learns to expect other scripts.
// N-grams of the highest order seen fewer than `min_top_count` times are
// left out (their cost comes from the shorter ones).
TrainedNgram train_ngram(const std::vector<std::vector<detection::Symbol>>& texts, unsigned order,
                         unsigned min_top_count = 1, double discount = 0.75);

}  // namespace kaviron::training
