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
    ByteSpan output() const { return output_.text(); }
    void take_output() { output_.take(); }

    // What the converters noticed, as the command line says it, one line
    // each; `source_name` names the text ("'notes.txt'", "the input text").
    std::string warnings(const std::string& source_name) const;
    Diagnostics diagnostics() const { return chain_.diagnostics(); }

private:
    // The chain writes straight into this buffer, which keeps its size
    // from piece to piece.
    class Output final : public ChainOutput {
    public:
        MutableByteSpan space() override;
        void commit(std::size_t n) override { len_ += n; }
        void flush() override {}
        ByteSpan text() const { return {bytes_.data(), len_}; }
        void take() { len_ = 0; }

    private:
        std::vector<std::uint8_t> bytes_;
        std::size_t len_ = 0;
    };

    explicit WebSession(Stages stages);
    std::vector<std::uint8_t> input_;
    Output output_;
    Chain chain_;
};

}  // namespace kaviron
