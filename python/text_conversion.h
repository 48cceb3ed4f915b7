#pragma once
// Conversions for the Python module, free of the interpreter so that they
// run with its lock released: a whole text at once through the program's
// Chain, or a text in pieces through a PieceConverter that carries the
// converters' state from one piece to the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "conversion/format_table.h"
#include "core/converter.h"
#include "core/formats.h"
#include "core/stream.h"
#include "python/utf8_text.h"

namespace kaviron::python {

// Python's error handlers that the module knows: strict stops at invalid
// UTF-8 and at characters the target cannot hold (the command line with
// --strict); replace reads invalid UTF-8 as U+FFFD and writes "?" for
// what the target cannot hold (--lenient); ignore leaves both out.
enum class ErrorMode : std::uint8_t { STRICT, REPLACE, IGNORE };

struct Request {
    FormatCode source = FMT_UNICODE;
    FormatCode target = FMT_UNICODE;
    StyleOption style = STYLE_MODERN;
    ErrorMode errors = ErrorMode::STRICT;
};

// The stages of a request (the format table's, dropping what the target
// cannot hold when errors are ignored); nullopt when either side has none.
std::optional<Stages> request_stages(const Request& request);

// One growing block of output, written in place by the last converter.
class OutputBuffer final : public ChainOutput {
public:
    explicit OutputBuffer(std::size_t capacity = 0);
    ~OutputBuffer() override { std::free(data_); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    MutableByteSpan space() override { return space(STEP_ROOM); }
    MutableByteSpan space(std::size_t at_least);
    void commit(std::size_t n) override { size_ += n; }
    void flush() override {}

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    ByteSpan bytes() const { return {data_, size_}; }
    // Keeps the first n bytes.
    void keep(std::size_t n) { size_ = n; }
    // Drops the first n bytes, moving the rest to the front.
    void drop_front(std::size_t n);

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The text a conversion reads: bytes, or the code units of a Python string
// (one, two or four bytes each), encoded as UTF-8 on the way in.
struct TextInput {
    ByteSpan bytes;
    const void* units = nullptr;
    std::size_t count = 0;  // units
    int unit_size = 0;      // 0 for bytes
    Surrogates surrogates = Surrogates::STOP;

    static TextInput of_bytes(ByteSpan b) { return {b}; }
    static TextInput of_units(const void* u, std::size_t n, int size, Surrogates s) { return {{}, u, n, size, s}; }
    std::size_t size() const { return unit_size == 0 ? bytes.size() : count; }
};

// Encodes the units of a string's input from unit `from` on as UTF-8 into
// `out`, while whole characters fit.
UnitsEncoded encode_input(const TextInput& input, std::size_t from, MutableByteSpan out);

struct Outcome {
    Diagnostics diagnostics;  // of the text so far
    // Of them, met in this call: invalid input, bytes the source's encoding
    // leaves unused or uncertain, and characters the target cannot hold
    // (written as "?" or as ASCII look-alikes).
    std::uint64_t new_invalid = 0, new_untrusted = 0, new_lost = 0;
    std::size_t surrogate_at = SIZE_MAX;  // the unit index of a lone surrogate that stopped it
};

// Converts the whole input into `out`.  Throws what `out` throws, or
// std::logic_error (a converter broke its contract).
Outcome convert_whole(Stages stages, const TextInput& input, ChainOutput& out);

// A text that arrives in pieces: each feed() converts everything it can and
// appends it to the output; the converters keep in their state what the text
// still to come may change (a consonant waiting for its sign, look-ahead).
// So a text fed in any pieces gives the same output as the whole text.
class PieceConverter {
public:
    // Throws std::invalid_argument when the request has no stages.
    explicit PieceConverter(const Request& request);
    PieceConverter(const PieceConverter&) = delete;
    PieceConverter& operator=(const PieceConverter&) = delete;

    // `last` ends the text; the converter then starts afresh.  A lone
    // surrogate with Surrogates::STOP stops it, with what came before it converted.
    Outcome feed(const TextInput& input, bool last, ChainOutput& out);
    Diagnostics diagnostics() const;
    // A converter in the same state, to go on from here on its own.
    std::unique_ptr<PieceConverter> clone() const;

private:
    void start();
    void run_block(ByteSpan block, bool last, ChainOutput& out);

    Request request_;
    Stages stages_;
    std::vector<std::vector<std::uint8_t>> waiting_;  // per stage: look-ahead left unread
    std::vector<std::unique_ptr<OutputBuffer>> between_;  // per stage but the last: its output
    std::vector<std::uint8_t> joined_;  // look-ahead joined to a new block
    std::vector<std::uint8_t> encoded_;  // a block of a string's units as UTF-8
};

// The position in a string (units) of character `c` on line `line` (from 1):
// where a character the target could not hold was met; SIZE_MAX if absent.
std::size_t find_on_line(const void* units, std::size_t count, int unit_size, std::uint64_t line, char32_t c);

}  // namespace kaviron::python
