#pragma once
// Which reader turns each source format into letter code, and which chain
// of writers turns letter code into each target format.
#include <memory>
#include <optional>
#include <vector>

#include "core/formats.h"
#include "core/stream.h"

namespace kaviron {

using Stages = std::vector<std::unique_ptr<Stage>>;

// nullopt when the format has no reader / no writer chain.
std::optional<Stages> reader_stages(FormatCode source);
// `source` matters only for the blanks after mode switches in romanized text.
std::optional<Stages> writer_stages(FormatCode target, StyleOption style, FormatCode source = 0);

// Reader then writers: the whole conversion, or nullopt.
std::optional<Stages> conversion_stages(FormatCode source, FormatCode target, StyleOption style);

}  // namespace kaviron
