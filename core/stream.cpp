#include "core/stream.h"

#include <cstring>
#include <stdexcept>

namespace kaviron {

Chain::Chain(std::vector<std::unique_ptr<Stage>> stages, Sink sink, std::size_t buffer_size)
    : stages_(std::move(stages)), buffers_(stages_.size() + 1), sink_(std::move(sink)) {
    // Room for a full piece plus the look-ahead carried over from the last one.
    buffer_size = std::max(buffer_size, 4 * STEP_ROOM) + MAX_LOOKAHEAD;
    for (Buffer& b : buffers_) b.bytes.resize(buffer_size);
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

// Runs stage k over its pending input.  Whenever its output buffer runs low
// the next stage drains it first, so every buffer keeps its fixed size.
void Chain::drain(std::size_t k, bool last) {
    Buffer& in = buffers_[k];
    if (k == stages_.size()) {
        if (in.len != 0) sink_(ByteSpan(in.bytes.data(), in.len));
        in.len = 0;
        return;
    }
    Buffer& out = buffers_[k + 1];
    Stage& stage = *stages_[k];
    std::size_t pos = 0;
    while (true) {
        if (out.room() < STEP_ROOM) drain(k + 1, false);
        Progress p = stage.convert(ByteSpan(in.bytes.data() + pos, in.len - pos),
                                   MutableByteSpan(out.bytes.data() + out.len, out.room()), last);
        pos += p.read;
        out.len += p.written;
        if (pos == in.len) break;
        // Room was left, so the converter waits for look-ahead it has not seen.
        if (out.room() >= STEP_ROOM) {
            if (last || in.len - pos > MAX_LOOKAHEAD) {
                throw std::logic_error("a converter left input unread");
            }
            break;
        }
    }
    std::memmove(in.bytes.data(), in.bytes.data() + pos, in.len - pos);
    in.len -= pos;
    if (last) {
        if (out.room() < STEP_ROOM) drain(k + 1, false);
        out.len += stage.finish(MutableByteSpan(out.bytes.data() + out.len, out.room()));
        drain(k + 1, true);
    }
}

}  // namespace kaviron
