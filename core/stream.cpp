#include "core/stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kaviron {

namespace {

// Room for a full piece plus the look-ahead carried over from the last one.
std::size_t buffer_bytes(std::size_t asked) { return std::max(asked, 4 * STEP_ROOM) + MAX_LOOKAHEAD; }

}  // namespace

// A buffer of the chain's own in front of a sink: handed over whenever it
// runs low, and at the end.
class Chain::SinkOutput final : public ChainOutput {
public:
    SinkOutput(Sink sink, std::size_t size) : sink_(std::move(sink)), bytes_(size) {}
    MutableByteSpan space() override {
        if (bytes_.size() - len_ < STEP_ROOM) flush();
        return {bytes_.data() + len_, bytes_.size() - len_};
    }
    void commit(std::size_t n) override { len_ += n; }
    void flush() override {
        if (len_ != 0) sink_(ByteSpan(bytes_.data(), len_));
        len_ = 0;
    }

private:
    Sink sink_;
    std::vector<std::uint8_t> bytes_;
    std::size_t len_ = 0;
};

Chain::Chain(std::vector<std::unique_ptr<Stage>> stages, Sink sink, std::size_t buffer_size)
    : stages_(std::move(stages)),
      buffers_(std::max<std::size_t>(stages_.size(), 1)),
      own_output_(std::make_unique<SinkOutput>(std::move(sink), buffer_bytes(buffer_size))),
      output_(own_output_.get()) {
    for (Buffer& b : buffers_) b.bytes.resize(buffer_bytes(buffer_size));
}

Chain::Chain(std::vector<std::unique_ptr<Stage>> stages, ChainOutput& output, std::size_t buffer_size)
    : stages_(std::move(stages)), buffers_(std::max<std::size_t>(stages_.size(), 1)), output_(&output) {
    for (Buffer& b : buffers_) b.bytes.resize(buffer_bytes(buffer_size));
}

MutableByteSpan Chain::input_space() {
    Buffer& in = buffers_.front();
    if (in.room() < STEP_ROOM) drain(0, false);
    return {in.bytes.data() + in.len, in.room()};
}

void Chain::commit(std::size_t n) {
    Buffer& in = buffers_.front();
    if (n > in.room()) throw std::logic_error("Chain::commit past the input space");
    in.len += n;
}

void Chain::push(ByteSpan data) {
    while (!data.empty()) {
        MutableByteSpan space = input_space();
        std::size_t n = std::min(space.size(), data.size());
        std::memcpy(space.data(), data.data(), n);
        commit(n);
        data = data.subspan(n);
    }
}

void Chain::finish() { drain(0, true); }

Diagnostics Chain::diagnostics() const {
    Diagnostics d;
    for (const auto& stage : stages_) stage->collect(d);
    return d;
}

// Where stage k writes: the next stage's input buffer, which that stage
// drains first when it runs low, or the chain's output.
MutableByteSpan Chain::space_after(std::size_t k) {
    if (k + 1 == stages_.size()) return output_->space();
    Buffer& out = buffers_[k + 1];
    if (out.room() < STEP_ROOM) drain(k + 1, false);
    return {out.bytes.data() + out.len, out.room()};
}

void Chain::wrote_after(std::size_t k, std::size_t n) {
    if (k + 1 == stages_.size()) {
        output_->commit(n);
    } else {
        buffers_[k + 1].len += n;
    }
}

// Runs stage k over its pending input, so every buffer keeps its fixed size.
void Chain::drain(std::size_t k, bool last) {
    Buffer& in = buffers_[k];
    if (stages_.empty()) {
        for (std::size_t pos = 0; pos < in.len;) {
            MutableByteSpan out = output_->space();
            std::size_t n = std::min(out.size(), in.len - pos);
            std::memcpy(out.data(), in.bytes.data() + pos, n);
            output_->commit(n);
            pos += n;
        }
        in.len = 0;
        if (last) output_->flush();
        return;
    }
    Stage& stage = *stages_[k];
    std::size_t pos = 0;
    while (true) {
        MutableByteSpan out = space_after(k);
        Progress p = stage.convert(ByteSpan(in.bytes.data() + pos, in.len - pos), out, last);
        pos += p.read;
        wrote_after(k, p.written);
        if (pos == in.len) break;
        // Room was left, so the converter waits for look-ahead it has not seen.
        if (out.size() - p.written >= STEP_ROOM) {
            if (last || in.len - pos > MAX_LOOKAHEAD) {
                throw std::logic_error("a converter left input unread");
            }
            break;
        }
    }
    std::memmove(in.bytes.data(), in.bytes.data() + pos, in.len - pos);
    in.len -= pos;
    if (last) {
        wrote_after(k, stage.finish(space_after(k)));
        if (k + 1 == stages_.size()) {
            output_->flush();
        } else {
            drain(k + 1, true);
        }
    }
}

}  // namespace kaviron
