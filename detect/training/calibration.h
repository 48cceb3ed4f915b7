#pragma once
// Fitting the confidences: one sharpness for all scores and one bias per
// candidate, chosen to make the confidences of the calibration samples as
// likely as possible (multinomial logistic regression on the scores).
#include <cstddef>
#include <vector>

#include "detect/scoring.h"

namespace kaviron::training {

struct Example {
    std::vector<detection::Score> scores;  // one per candidate
    std::size_t truth;                     // index of the right candidate
};

struct Calibration {
    double sharpness = 1.0;
    std::vector<double> biases;
    double mean_loss = 0.0;  // -ln(confidence of the right candidate), averaged
};

// Examples whose right candidate is not eligible teach nothing and are skipped.
Calibration calibrate(const std::vector<Example>& examples, std::size_t candidates);

}  // namespace kaviron::training
