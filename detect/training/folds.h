#pragma once
// How the corpus lines are shared out: every fifth line is held out from
// training and calibration alike and serves only to measure the model; of
// the rest, one line in four calibrates the confidences of a model trained
// on the other three, and the program's model is trained on all four.
#include <cstddef>

namespace kaviron::training {

enum class Fold { TRAIN, CALIBRATE, HELD_OUT };

constexpr Fold fold_of(std::size_t line_index) noexcept {
    switch (line_index % 5) {
        case 4:
            return Fold::HELD_OUT;
        case 3:
            return Fold::CALIBRATE;
        default:
            return Fold::TRAIN;
    }
}

}  // namespace kaviron::training
