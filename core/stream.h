#pragma once
// Runs a chain of converters over a text that arrives in pieces, with fixed
// buffers, so memory stays flat whatever the size of the text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/converter.h"

namespace kaviron {

// One converter with its state, behind a uniform face.
class Stage {
public:
    virtual ~Stage() = default;
    virtual Progress convert(ByteSpan in, MutableByteSpan out, bool last) noexcept = 0;
    virtual std::size_t finish(MutableByteSpan out) noexcept = 0;
    virtual void collect(Diagnostics&) const noexcept {}
    // A stage in the same state, to go on from here on its own.
    virtual std::unique_ptr<Stage> clone() const = 0;
};

template <class State, Progress (*Convert)(State&, ByteSpan, MutableByteSpan, bool) noexcept,
          std::size_t (*Finish)(State&, MutableByteSpan) noexcept>
class StageOf final : public Stage {
public:
    explicit StageOf(State state) : state_(state) {}
    Progress convert(ByteSpan in, MutableByteSpan out, bool last) noexcept override {
        return Convert(state_, in, out, last);
    }
    std::size_t finish(MutableByteSpan out) noexcept override { return Finish(state_, out); }
    std::unique_ptr<Stage> clone() const override { return std::make_unique<StageOf>(state_); }
    // States that count what they noticed offer collect_diagnostics().
    void collect(Diagnostics& d) const noexcept override {
        if constexpr (requires { collect_diagnostics(state_, d); }) collect_diagnostics(state_, d);
    }

private:
    State state_;
};

template <class State, Progress (*Convert)(State&, ByteSpan, MutableByteSpan, bool) noexcept,
          std::size_t (*Finish)(State&, MutableByteSpan) noexcept>
std::unique_ptr<Stage> make_stage(State state = {}) {
    return std::make_unique<StageOf<State, Convert, Finish>>(state);
}

// Where the last converter of a chain writes: straight into space lent by
// the receiver, so the text is not copied once more on its way out.
class ChainOutput {
public:
    virtual ~ChainOutput() = default;
    // Free space to write into, at least STEP_ROOM bytes.
    virtual MutableByteSpan space() = 0;
    // The first n bytes of the last space() hold text now.
    virtual void commit(std::size_t n) = 0;
    // The end of the text: everything committed goes out.
    virtual void flush() = 0;
};

class Chain {
public:
    using Sink = std::function<void(ByteSpan)>;
    static constexpr std::size_t DEFAULT_BUFFER = std::size_t{1} << 16;

    // An empty chain copies its input.  The sink receives the output in order,
    // in pieces of up to a buffer; it may throw to abandon the run.
    Chain(std::vector<std::unique_ptr<Stage>> stages, Sink sink,
          std::size_t buffer_size = DEFAULT_BUFFER);
    // The same, writing into `output`, which must outlive the chain.
    Chain(std::vector<std::unique_ptr<Stage>> stages, ChainOutput& output,
          std::size_t buffer_size = DEFAULT_BUFFER);

    // Free space at the end of the input buffer, to read text into directly;
    // never empty.  commit() hands over the first n bytes of it.
    MutableByteSpan input_space();
    void commit(std::size_t n);
    // Copies data in, converting whenever the input buffer fills.
    void push(ByteSpan data);
    // The end of the text: converts and delivers everything that is left.
    void finish();
    // What the converters noticed so far.
    Diagnostics diagnostics() const;

private:
    struct Buffer {
        std::vector<std::uint8_t> bytes;
        std::size_t len = 0;
        std::size_t room() const { return bytes.size() - len; }
    };
    class SinkOutput;
    void drain(std::size_t k, bool last);
    MutableByteSpan space_after(std::size_t k);
    void wrote_after(std::size_t k, std::size_t n);

    std::vector<std::unique_ptr<Stage>> stages_;
    std::vector<Buffer> buffers_;  // buffers_[k] is the input of stage k
    std::unique_ptr<ChainOutput> own_output_;  // the sink's buffer, when a sink was given
    ChainOutput* output_;
};

}  // namespace kaviron
