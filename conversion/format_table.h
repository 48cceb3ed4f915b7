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

// What the writers put where the target cannot hold a character: "?" or an
// ASCII look-alike, or nothing (for callers that were asked to ignore such
// characters).  Either way the characters are counted in the diagnostics.
enum class Unwritable : bool { QUESTION_MARK, DROPPED };

// nullopt when the format has no reader / no writer chain.
std::optional<Stages> reader_stages(FormatCode source);
// `source` matters only for the blanks after mode switches in romanized text.
std::optional<Stages> writer_stages(FormatCode target, StyleOption style, FormatCode source = 0,
                                    Unwritable unwritable = Unwritable::QUESTION_MARK);

// Reader then writers: the whole conversion, or nullopt.
std::optional<Stages> conversion_stages(FormatCode source, FormatCode target, StyleOption style,
                                        Unwritable unwritable = Unwritable::QUESTION_MARK);

}  // namespace kaviron
