#pragma once
// The converter contract, stated once for every reader, writer and re-encoder.
//
// A converter is a set of plain functions over byte spans with a small state
// struct that the caller owns:
//
//   Progress convert(State& s, std::span<const std::uint8_t> in,
//                    std::span<std::uint8_t> out, bool last) noexcept;
//   std::size_t finish(State& s, std::span<std::uint8_t> out) noexcept;
//
// convert() reads from `in` and writes to `out`, never past out.size(), and
// returns how many bytes it read and wrote.  It allocates nothing and touches
// no globals.  Everything it carries from one piece of text to the next
// (modes, a pending sign, the look-ahead it still needs) lives in the state:
//
//  * Look-ahead.  With last == false it may leave up to MAX_LOOKAHEAD bytes
//    at the end of `in` unread, because what they mean depends on bytes not
//    yet seen; the caller hands them in again, in front of the next piece.
//    With last == true the end of `in` is the end of the text and everything
//    is read (room permitting).
//  * Look-back.  Rules that take back or change bytes already written may
//    reach only the last few bytes (OutputCursor below); those stay in the
//    state instead of being reported, and come out in front of the next
//    call's output, or from finish().
//  * Room.  Given out.size() >= STEP_ROOM, a call always makes progress: it
//    reads all of `in` except the look-ahead above, or stops early only
//    because `out` has less than STEP_ROOM bytes left.
//
// finish() ends the text: it writes what the end of the text decides (a
// closing pulli, held-back bytes) and needs at most STEP_ROOM bytes of room.
// Call it once, after convert() with last == true has read all of `in`.
//
// So a whole text and the same text cut anywhere into pieces give the same
// bytes.  The one-call form of each converter (convert_whole below) starts a
// fresh state, converts everything and finishes; given less room than the
// output needs it writes exactly the first out.size() bytes of that output.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace kaviron {

using ByteSpan = std::span<const std::uint8_t>;
using MutableByteSpan = std::span<std::uint8_t>;

struct Progress {
    std::size_t read = 0;
    std::size_t written = 0;
};

// What the converters of a run noticed in the text, read after the run.
struct Diagnostics {
    std::uint64_t invalid_input = 0;         // ill-formed sequences in the source
    std::uint64_t first_invalid_offset = 0;  // byte offset of the first of them
    std::uint64_t lost = 0;                  // characters the target cannot hold, written as "?"
    char32_t first_lost = 0;
    std::uint64_t first_lost_line = 0;
    std::uint64_t approximated = 0;          // characters the target cannot hold, written as ASCII look-alikes
    char32_t first_approximated = 0;
    std::uint64_t first_approximated_line = 0;
    std::uint64_t untrusted_input = 0;       // bytes the source's encoding leaves unused or uncertain, read as U+FFFD
    std::uint64_t first_untrusted_offset = 0;
    std::uint8_t first_untrusted_byte = 0;
};

inline constexpr std::size_t STEP_ROOM = 64;
inline constexpr std::size_t MAX_LOOKAHEAD = 16;

// Output that a converter may still read back, change or take back.  Only
// the last N bytes written stay changeable; older ones are settled, whatever
// the calls, so a text gives the same bytes however it is cut.  The bytes
// still changeable at the end of a call are kept in the state (HeldOutput)
// and come out in front of the next call's output.
template <std::size_t N>
struct HeldOutput {
    std::array<std::uint8_t, N> bytes{};
    std::uint8_t size = 0;
};

template <std::size_t N>
class OutputCursor {
public:
    // `out` must have room for the held bytes (out.size() >= STEP_ROOM >= N).
    OutputCursor(HeldOutput<N>& held, MutableByteSpan out) noexcept
        : held_(held), out_(out.data()), end_(out.size()), w_(held.size) {
        std::memcpy(out_, held.bytes.data(), held.size);
    }
    std::size_t room() const noexcept { return end_ - w_; }
    void put(std::uint8_t b) noexcept { out_[w_++] = b; }
    // Direct writing, for converters that copy whole tokens at a time: write
    // up to room() bytes from write_area(), then advance() past those kept.
    std::uint8_t* write_area() noexcept { return out_ + w_; }
    void advance(std::size_t n) noexcept { w_ += n; }
    // How many of the last bytes written may still be read, changed or taken back.
    std::size_t window() noexcept {
        settle();
        return w_ - floor_;
    }
    // The i-th byte from the end (0 = last); i < window().
    std::uint8_t& back(std::size_t i = 0) noexcept { return out_[w_ - 1 - i]; }
    // Takes back the last byte; window() > 0.
    std::uint8_t take_back() noexcept {
        settle();
        return out_[--w_];
    }
    // End of a call that may be followed by more text: reports the settled
    // bytes and keeps the changeable ones.
    std::size_t hold() noexcept {
        settle();
        held_.size = static_cast<std::uint8_t>(w_ - floor_);
        std::memcpy(held_.bytes.data(), out_ + floor_, held_.size);
        return floor_;
    }
    // End of the text: reports everything.
    std::size_t release() noexcept {
        held_.size = 0;
        return w_;
    }

private:
    // Between take-backs w_ only grows, so settling lazily gives the same
    // floor as settling after every write.
    void settle() noexcept {
        if (w_ > floor_ + N) floor_ = w_ - N;
    }
    HeldOutput<N>& held_;
    std::uint8_t* out_;
    std::size_t end_;
    std::size_t w_;
    std::size_t floor_ = 0;
};

// The one-call form: a fresh state, the whole input, finished.  With too
// little room the output is cut, never overrun: it is then exactly the first
// out.size() bytes of what a large enough buffer would hold.
template <class State, class Convert, class Finish>
std::size_t convert_whole(State state, ByteSpan in, MutableByteSpan out, Convert convert,
                          Finish finish) noexcept {
    std::size_t written = 0;
    std::array<std::uint8_t, 4 * STEP_ROOM> spare{};
    // Copies spare output into `out`; false once `out` is full.
    auto take = [&](std::size_t n) {
        std::size_t fit = std::min(n, out.size() - written);
        std::memcpy(out.data() + written, spare.data(), fit);
        written += fit;
        return fit == n;
    };
    while (true) {
        std::size_t room = out.size() - written;
        if (room >= STEP_ROOM) {
            Progress p = convert(state, in, out.subspan(written), true);
            written += p.written;
            in = in.subspan(p.read);
            if (in.empty() && out.size() - written >= STEP_ROOM) {
                return written + finish(state, out.subspan(written));
            }
            if (p.read != 0 || p.written != 0) continue;
        }
        // Little room left: go on through the spare buffer and copy what fits.
        Progress p = convert(state, in, spare, true);
        in = in.subspan(p.read);
        if (!take(p.written)) return written;
        if (in.empty()) {
            take(finish(state, spare));
            return written;
        }
    }
}

}  // namespace kaviron
