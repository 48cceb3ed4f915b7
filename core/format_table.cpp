#include "core/format_table.h"

#include "writers/cdac.h"

namespace kaviron {

std::optional<Stages> reader_stages(FormatCode source) {
    Stages s;
    switch (source) {
        default:
            return std::nullopt;
    }
    return s;
}

std::optional<Stages> writer_stages(FormatCode target, StyleOption style) {
    (void)style;
    Stages s;
    switch (target) {
        default:
            return std::nullopt;
    }
    return s;
}

std::optional<Stages> conversion_stages(FormatCode source, FormatCode target, StyleOption style) {
    std::optional<Stages> r = reader_stages(source);
    std::optional<Stages> w = writer_stages(target, style);
    if (!r || !w) return std::nullopt;
    for (auto& stage : *w) r->push_back(std::move(stage));
    return r;
}

}  // namespace kaviron
