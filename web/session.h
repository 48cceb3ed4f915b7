#pragma once
// One conversion on the web page, fed in pieces as the text arrives: typed
// text in one piece, a file in many.  The streaming chain carries every
// converter's state from one piece to the next, so the pieces give the same
// bytes as the whole text at once; the output collects until it is taken.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "conversion/format_table.h"
#include "core/formats.h"
#include "core/stream.h"

namespace kaviron {

class WebSession {
public:
    // nullptr when no chain runs from `source` to `target`.
    static std::unique_ptr<WebSession> open(FormatCode source, FormatCode target, StyleOption style);

    // Room for the next piece, `n` bytes; push() converts what was copied there.
    std::uint8_t* input(std::size_t n);
    void push(std::size_t n);
    // The end of the text: the converters write what they held back.
    void finish();

    // The output so far that has not been taken.
    const std::vector<std::uint8_t>& output() const { return output_; }
    void take_output() { output_.clear(); }

    // What the converters noticed, as the command line says it, one line
    // each; `source_name` names the text ("'notes.txt'", "the input text").
    std::string warnings(const std::string& source_name) const;
    Diagnostics diagnostics() const { return chain_.diagnostics(); }

private:
    explicit WebSession(Stages stages);
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    Chain chain_;
};

}  // namespace kaviron
