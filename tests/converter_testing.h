#pragma once
// Helpers shared by the converter tests: byte strings written as hex, and
// drivers that feed a converter its input in pieces and with little room,
// the way the pipeline does, so tests can compare against the one-call form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/converter.h"

namespace kaviron::testing {

inline ByteSpan bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// "A1 DC" -> the two bytes 0xA1 0xDC.
inline std::string hex(std::string_view spaced) {
    std::string out;
    std::istringstream in{std::string(spaced)};
    std::string byte;
    while (in >> byte) out.push_back(static_cast<char>(std::stoul(byte, nullptr, 16)));
    return out;
}

// The bytes as "A1 DC", for readable failure messages.
inline std::string to_hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// A converter's one-call form, e.g. [](ByteSpan i, MutableByteSpan o) { return NAME(i, o); };
// a plain function name of that shape picks its one-call overload.
using OneCall = std::size_t (*)(ByteSpan, MutableByteSpan);

// What the one-call form writes for `input` given `room` bytes.  The input is
// copied into a buffer of its exact size, so that a sanitizer catches any look
// at a byte past its end.
template <class Convert>
std::string one_call(Convert convert, std::string_view input, std::size_t room) {
    auto exact = std::make_unique<std::uint8_t[]>(input.size());
    std::copy(input.begin(), input.end(), exact.get());
    std::string out(room, '\0');
    std::size_t n = convert(ByteSpan(exact.get(), input.size()),
                            MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
    out.resize(n);
    return out;
}
inline std::string one_call(OneCall convert, std::string_view input, std::size_t room) {
    return one_call<OneCall>(convert, input, room);
}

// Every room from none to a little past what `whole` (the output with room to
// spare) needs: the one-call form writes as much of `whole` as fits, cut to a
// prefix, and touches none of the `guard` bytes past the room.
template <class Convert>
void expect_prefix_in_every_room(Convert convert, std::string_view input, const std::string& whole,
                                 std::size_t guard = 8) {
    for (std::size_t room = 0; room <= whole.size() + 2; ++room) {
        std::string out(room + guard, '\x5A');
        std::size_t n = convert(bytes_of(input), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), room));
        EXPECT_EQ(n, std::min(room, whole.size())) << to_hex(input);
        EXPECT_EQ(out.substr(0, n), whole.substr(0, n));
        EXPECT_EQ(out.substr(room), std::string(guard, '\x5A')) << "wrote past the room " << room;
    }
}
inline void expect_prefix_in_every_room(OneCall convert, std::string_view input, const std::string& whole,
                                        std::size_t guard = 8) {
    expect_prefix_in_every_room<OneCall>(convert, input, whole, guard);
}

// Runs a converter over `input` cut at `cuts` (ascending offsets), with at
// most `room` bytes of output space per call (at least STEP_ROOM), carrying
// unread look-ahead into the next piece as the pipeline does.
template <class State, class Convert, class Finish>
std::string convert_in_pieces(State state, std::string_view input, const std::vector<std::size_t>& cuts,
                              Convert convert, Finish finish, std::size_t room = 4 * STEP_ROOM) {
    std::string result;
    std::vector<std::uint8_t> out(room);
    std::string pending;
    std::size_t start = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        bool last = i + 1 == ends.size();
        pending.append(input.substr(start, ends[i] - start));
        start = ends[i];
        std::size_t pos = 0;
        while (true) {
            Progress p = convert(state, bytes_of(pending).subspan(pos), MutableByteSpan(out), last);
            pos += p.read;
            result.append(reinterpret_cast<const char*>(out.data()), p.written);
            if (pos == pending.size()) break;
            if (p.read == 0 && p.written == 0) {
                // Waiting for look-ahead: only allowed before the last piece, and only a little.
                if (last || pending.size() - pos > MAX_LOOKAHEAD) return result + "<STALLED>";
                break;
            }
        }
        pending.erase(0, pos);
    }
    std::size_t n = finish(state, MutableByteSpan(out));
    result.append(reinterpret_cast<const char*>(out.data()), n);
    return result;
}

// Random ascending cut points for an input of `size` bytes.
inline std::vector<std::size_t> random_cuts(std::size_t size, std::mt19937& rng, std::size_t count) {
    std::vector<std::size_t> cuts;
    if (size == 0) return cuts;
    std::uniform_int_distribution<std::size_t> pick(0, size);
    for (std::size_t i = 0; i < count; ++i) cuts.push_back(pick(rng));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// Every single cut position, then every pair for short inputs: the pieces
// property checked exhaustively where it is cheap.
template <class State, class Convert, class Finish>
std::string first_split_difference(State fresh, std::string_view input, Convert convert, Finish finish) {
    std::string whole = convert_in_pieces(fresh, input, {}, convert, finish);
    for (std::size_t a = 0; a <= input.size(); ++a) {
        for (std::size_t b = a; b <= input.size(); ++b) {
            if (input.size() > 24 && b != a) break;
            std::vector<std::size_t> cuts{a, b};
            std::string pieces = convert_in_pieces(fresh, input, cuts, convert, finish, STEP_ROOM);
            if (pieces != whole) {
                return "cut at " + std::to_string(a) + "," + std::to_string(b) + ": whole " + to_hex(whole) +
                       " vs pieces " + to_hex(pieces);
            }
        }
    }
    return {};
}

}  // namespace kaviron::testing
