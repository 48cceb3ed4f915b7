#pragma once
// Helpers shared by the converter tests: byte strings written as hex, and
// drivers that feed a converter its input in pieces and with little room,
// the way the pipeline does, so tests can compare against the one-call form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// A range of bytes and what each of them becomes alone (value -1: the byte
// itself); a later rule overrides an earlier one.
struct ByteRule {
    int from, to, value;
};

// Every byte a rule describes, converted alone by the one-call helper
// `convert`, against the rules; returns how many bytes below 0x80 the rules
// change, for the caller to check.
template <class Convert, std::size_t N>
int expect_single_bytes(Convert convert, const ByteRule (&rules)[N]) {
    int expected[256];
    std::fill(std::begin(expected), std::end(expected), -2);  // not described
    for (const ByteRule& r : rules) {
        for (int x = r.from; x <= r.to; ++x) expected[x] = r.value < 0 ? x : r.value;
    }
    int changed_below_0x80 = 0;
    for (int x = 0; x < 256; ++x) {
        if (expected[x] == -2) continue;
        SCOPED_TRACE(to_hex(std::string(1, static_cast<char>(x))));
        EXPECT_EQ(convert(std::string(1, static_cast<char>(x))), std::string(1, static_cast<char>(expected[x])));
        if (x < 0x80 && expected[x] != x) ++changed_below_0x80;
    }
    return changed_below_0x80;
}

// Every text of two bytes through the one-call helper `convert` stays within
// `bound`; stops at the first that does not.
template <class Convert>
void expect_two_byte_texts_within(Convert convert, std::size_t bound) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char text[] = {static_cast<char>(a), static_cast<char>(b)};
            ASSERT_LE(convert(std::string_view(text, 2)).size(), bound) << a << " " << b;
        }
    }
}

// Runs a converter over `input` cut at `cuts` (ascending offsets), with at
// most `room` bytes of output space per call (at least STEP_ROOM), carrying
// unread look-ahead into the next piece as the pipeline does; `state` is
// left as the run leaves it, for what it noticed.
template <class State, class Convert, class Finish>
std::string convert_in_pieces_keeping(State& state, std::string_view input, const std::vector<std::size_t>& cuts,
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
            // What is left of the piece in a buffer of exactly its size
            // (short ones: a copy per call), so that under the address
            // sanitizer a read past what the call was given is caught.
            const std::size_t size = pending.size() - pos;
            const bool copy = size <= 4096;
            const std::unique_ptr<std::uint8_t[]> exact(copy ? new std::uint8_t[size] : nullptr);
            if (copy && size != 0) std::memcpy(exact.get(), pending.data() + pos, size);
            const ByteSpan in = copy ? ByteSpan(exact.get(), size) : bytes_of(pending).subspan(pos);
            Progress p = convert(state, in, MutableByteSpan(out), last);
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

// The same from a fresh copy of `state`.
template <class State, class Convert, class Finish>
std::string convert_in_pieces(State state, std::string_view input, const std::vector<std::size_t>& cuts,
                              Convert convert, Finish finish, std::size_t room = 4 * STEP_ROOM) {
    return convert_in_pieces_keeping(state, input, cuts, convert, finish, room);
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

// The pieces property for a converter with look-back, on texts from
// `make_text(rng, size)`: short ones cut once or twice everywhere, then long
// ones cut in many random places with the least room per call, against
// `whole_of` (its one-call helper).
template <class State, class Convert, class Finish, class Whole, class MakeText>
void expect_short_and_long_splits(State fresh, Convert convert, Finish finish, Whole whole_of, MakeText make_text,
                                  std::mt19937& rng) {
    for (int round = 0; round < 200; ++round) {
        std::string text = make_text(rng, rng() % 30);
        EXPECT_EQ(first_split_difference(fresh, text, convert, finish), "") << to_hex(text);
    }
    // Long texts, many random cuts, the smallest room per call.
    for (int round = 0; round < 20; ++round) {
        std::string text = make_text(rng, 2000);
        std::string whole = whole_of(text);
        std::string pieces = convert_in_pieces(fresh, text, random_cuts(text.size(), rng, 50), convert, finish, STEP_ROOM);
        EXPECT_EQ(to_hex(pieces), to_hex(whole));
    }
}

// Long glyph texts, in turn rule-rich (from `make_text(rng, size)`), any byte
// at all, and long runs of plain consonants: the one-call helper `convert`
// against `by_the_rules`, stopping at the first difference.
template <class Convert, class ByTheRules, class MakeText>
void expect_long_texts_follow_the_rules(Convert convert, ByTheRules by_the_rules, MakeText make_text, std::mt19937& rng) {
    for (int round = 0; round < 40; ++round) {
        // Rule-rich text, any byte at all, and long runs without a rule.
        std::string text = make_text(rng, 1 + rng() % 3000);
        if (round % 3 == 1) {
            for (char& c : text) c = static_cast<char>(rng());
        } else if (round % 3 == 2) {
            for (char& c : text) {
                if (rng() % 50 != 0) c = static_cast<char>(0xA1 + rng() % 4);
            }
        }
        ASSERT_EQ(to_hex(convert(text)), to_hex(by_the_rules(text))) << "round " << round;
    }
}

}  // namespace kaviron::testing
