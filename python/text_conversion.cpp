/*
 * Runs chains of conversion stages over text given as bytes or as str code units. convert_whole
 * pushes a whole text through a Chain into one ChainOutput. PieceConverter takes a text in pieces
 * across feed() calls: it passes each piece through every stage in BLOCK-sized blocks, with an
 * OutputBuffer between stages and each stage's unread look-ahead saved for the next block. After
 * the last piece its stages are rebuilt. Each Outcome carries the stages' totals and the counts
 * added since feed began.
 */
#include "python/text_conversion.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kaviron::python {
namespace {

// Pieces go through the stages in blocks of this size, so the buffers
// between the stages stay small whatever the size of a piece.
constexpr std::size_t BLOCK = std::size_t{1} << 16;

void count_new(Outcome& o, const Diagnostics& before) {
    o.new_invalid = o.diagnostics.invalid_input - before.invalid_input;
    o.new_untrusted = o.diagnostics.untrusted_input - before.untrusted_input;
    // Lost and approximated characters are counted together as lost.
    o.new_lost = o.diagnostics.lost + o.diagnostics.approximated - before.lost - before.approximated;
}

}  // namespace

UnitsEncoded encode_input(const TextInput& input, std::size_t from, MutableByteSpan out) {
    const std::size_t n = input.count - from;
    switch (input.unit_size) {
        case 1: return encode_units(static_cast<const std::uint8_t*>(input.units) + from, n, out, input.surrogates);
        case 2: return encode_units(static_cast<const std::uint16_t*>(input.units) + from, n, out, input.surrogates);
        // Any unit size other than 1 or 2 is read as 4-byte units.
        default: return encode_units(static_cast<const std::uint32_t*>(input.units) + from, n, out, input.surrogates);
    }
}

std::optional<Stages> request_stages(const Request& r) {
    // errors='ignore' drops characters the target cannot hold; the other modes write "?".
    return conversion_stages(r.source, r.target, r.style,
                             r.errors == ErrorMode::IGNORE ? Unwritable::DROPPED : Unwritable::QUESTION_MARK);
}

OutputBuffer::OutputBuffer(std::size_t capacity) {
    // A capacity of 0 allocates nothing until the first call to space().
    if (capacity != 0) space(capacity);
}

MutableByteSpan OutputBuffer::space(std::size_t at_least) {
    if (capacity_ - size_ < at_least) {
        // Example: capacity 4096, size 4000 and at_least 200 give max(8192, 4200, 4096) = 8192.
        std::size_t grown = std::max({capacity_ * 2, size_ + at_least, std::size_t{4096}});
        void* p = std::realloc(data_, grown);
        // On failure realloc leaves the old block in place.
        if (p == nullptr) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(p);
        capacity_ = grown;
    }
    return {data_ + size_, capacity_ - size_};
}

void OutputBuffer::drop_front(std::size_t n) {
    // n must not exceed size_. The bytes after n move to the front.
    std::memmove(data_, data_ + n, size_ - n);
    size_ -= n;
}

Outcome convert_whole(Stages stages, const TextInput& input, ChainOutput& out) {
    Outcome o;
    Chain chain(std::move(stages), out);
    if (input.unit_size == 0) {
        chain.push(input.bytes);
    } else {
        // Straight into the chain's input buffer, which always has room for a character.
        for (std::size_t done = 0; done < input.count;) {
            // Encoded units go straight into the chain's input space.
            UnitsEncoded e = encode_input(input, done, chain.input_space());
            chain.commit(e.written);
            done += e.read;
            if (e.surrogate) {
                o.surrogate_at = done;
                // A surrogate stops the conversion: the chain is not finished and no diagnostics
                // are gathered.
                return o;
            }
        }
    }
    chain.finish();
    o.diagnostics = chain.diagnostics();
    // Comparing against an empty Diagnostics makes every count new.
    count_new(o, {});
    return o;
}

PieceConverter::PieceConverter(const Request& request) : request_(request) { start(); }

void PieceConverter::start() {
    std::optional<Stages> stages = request_stages(request_);
    if (!stages) throw std::invalid_argument("no conversion between these formats");
    stages_ = std::move(*stages);
    // Keeps one look-ahead slot per stage, and at least one even with no stages. There is one
    // buffer for each link between stages.
    waiting_.assign(std::max<std::size_t>(stages_.size(), 1), {});
    between_.clear();
    for (std::size_t k = 1; k < stages_.size(); ++k) between_.push_back(std::make_unique<OutputBuffer>(2 * BLOCK));
}

Diagnostics PieceConverter::diagnostics() const {
    Diagnostics d;
    // Totals run from the last start(), because start() rebuilds the stages.
    for (const auto& stage : stages_) stage->collect(d);
    return d;
}

std::unique_ptr<PieceConverter> PieceConverter::clone() const {
    auto copy = std::make_unique<PieceConverter>(request_);
    // The stages are replaced by clones so their state carries over. The buffers between stages
    // stay fresh, since each block empties them anyway.
    for (std::size_t k = 0; k < stages_.size(); ++k) copy->stages_[k] = stages_[k]->clone();
    copy->waiting_ = waiting_;
    return copy;
}

Outcome PieceConverter::feed(const TextInput& input, bool last, ChainOutput& out) {
    Outcome o;
    const Diagnostics before = diagnostics();
    if (input.unit_size == 0) {
        ByteSpan rest = input.bytes;
        // A do-while runs at least one block, so an empty last piece still finishes the stages.
        do {
            ByteSpan block = rest.first(std::min(rest.size(), BLOCK));
            rest = rest.subspan(block.size());
            run_block(block, last && rest.empty(), out);
        } while (!rest.empty());
    } else {
        encoded_.resize(BLOCK);
        std::size_t done = 0;
        do {
            UnitsEncoded e = encode_input(input, done, encoded_);
            done += e.read;
            if (e.surrogate) {
                // Text before the surrogate still runs, but not as last, so the stages are not
                // finished.
                run_block(ByteSpan(encoded_.data(), e.written), false, out);
                o.surrogate_at = done;
                break;
            }
            run_block(ByteSpan(encoded_.data(), e.written), last && done == input.count, out);
        } while (done < input.count);
    }
    o.diagnostics = diagnostics();
    count_new(o, before);
    // After a complete last piece, fresh stages let the converter take a new text.
    if (last && o.surrogate_at == SIZE_MAX) start();
    return o;
}

// Runs one block through every stage; the output of all but the last stage
// goes to a buffer of its own, read by the next stage straight away.
void PieceConverter::run_block(ByteSpan block, bool last, ChainOutput& out) {
    if (stages_.empty()) {
        // With no stages, the bytes are copied unchanged in whatever room out offers.
        while (!block.empty()) {
            MutableByteSpan space = out.space();
            std::size_t n = std::min(space.size(), block.size());
            std::memcpy(space.data(), block.data(), n);
            out.commit(n);
            block = block.subspan(n);
        }
        return;
    }
    ByteSpan data = block;
    for (std::size_t k = 0; k < stages_.size(); ++k) {
        ByteSpan in = data;
        // Look-ahead this stage left in the previous block goes in front of the new data.
        if (!waiting_[k].empty()) {
            joined_.assign(waiting_[k].begin(), waiting_[k].end());
            joined_.insert(joined_.end(), data.begin(), data.end());
            waiting_[k].clear();
            in = joined_;
        }
        const bool final_stage = k + 1 == stages_.size();
        OutputBuffer* between = final_stage ? nullptr : between_[k].get();
        // The next stage read all of the previous block's buffer, so it is emptied.
        if (between != nullptr) between->keep(0);
        // The last stage writes into the caller's output, the others into their buffers.
        auto space = [&] { return between != nullptr ? between->space(STEP_ROOM) : out.space(); };
        auto commit = [&](std::size_t n) { between != nullptr ? between->commit(n) : out.commit(n); };
        Stage& stage = *stages_[k];
        for (std::size_t pos = 0;;) {
            MutableByteSpan room = space();
            Progress p = stage.convert(in.subspan(pos), room, last);
            pos += p.read;
            commit(p.written);
            if (pos == in.size()) break;
            // Stopping with STEP_ROOM or more still free means the stage is waiting for input.
            // Stopping with less free means it ran out of room, and the loop asks for fresh space.
            if (room.size() - p.written >= STEP_ROOM) {
                // Room was left: the rest is look-ahead, read again with the next block.
                if (last || in.size() - pos > MAX_LOOKAHEAD) throw std::logic_error("a converter left input unread");
                waiting_[k].assign(in.begin() + static_cast<std::ptrdiff_t>(pos), in.end());
                break;
            }
        }
        // On the last block, finish writes whatever the stage still holds.
        if (last) commit(stage.finish(space()));
        if (between != nullptr) data = between->bytes();
    }
}

std::size_t find_on_line(const void* units, std::size_t count, int unit_size, std::uint64_t line, char32_t c) {
    auto unit = [&](std::size_t i) -> char32_t {
        switch (unit_size) {
            case 1: return static_cast<const std::uint8_t*>(units)[i];
            case 2: return static_cast<const std::uint16_t*>(units)[i];
            default: return static_cast<const std::uint32_t*>(units)[i];
        }
    };
    std::uint64_t at_line = 1;
    for (std::size_t i = 0; i < count; ++i) {
        char32_t u = unit(i);
        if (at_line == line && u == c) return i;
        if (u == '\n' && ++at_line > line) break;
    }
    return SIZE_MAX;
}

}  // namespace kaviron::python
