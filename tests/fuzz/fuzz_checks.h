#pragma once
// What every fuzz target checks of a converter, beyond "does not crash".
//
// Each property that fails prints what was violated and the input as hex,
// then aborts, so libFuzzer keeps the input and the replay runner fails.
// Every choice a check makes (where to cut, how much room to give) comes
// from the input itself, so a finding replays exactly.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/converter.h"

namespace kaviron::fuzzing {

inline std::string as_hex(ByteSpan bytes, std::size_t limit = 256) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        if (i != 0) out.push_back(' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    if (bytes.size() > limit) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

inline ByteSpan bytes_of(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

[[noreturn]] inline void violated(const char* target, const std::string& what, ByteSpan input) {
    std::fprintf(stderr, "%s: property violated: %s\n  input: %s\n", target, what.c_str(), as_hex(input).c_str());
    std::fflush(stderr);
    std::abort();
}

// A small deterministic source of choices, seeded from the input's bytes.
class Choices {
public:
    explicit Choices(ByteSpan data) {
        std::uint64_t h = 0xcbf29ce484222325u;
        for (std::uint8_t b : data) h = (h ^ b) * 0x100000001b3u;
        state_ = h ^ data.size();
    }
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // A number in [lo, hi].
    std::size_t between(std::size_t lo, std::size_t hi) { return lo + static_cast<std::size_t>(next() % (hi - lo + 1)); }

private:
    std::uint64_t state_;
};

// An output buffer with guard bytes after the room it offers.
class GuardedBuffer {
public:
    static constexpr std::size_t GUARD = 64;
    static constexpr std::uint8_t FILL = 0xA5;
    explicit GuardedBuffer(std::size_t room, std::uint8_t fill = FILL)
        : bytes_(room + GUARD, fill), room_(room), fill_(fill) {}
    MutableByteSpan span() { return {bytes_.data(), room_}; }
    bool guard_intact() const {
        for (std::size_t i = room_; i < bytes_.size(); ++i) {
            if (bytes_[i] != fill_) return false;
        }
        return true;
    }
    std::string text(std::size_t n) const { return {reinterpret_cast<const char*>(bytes_.data()), n}; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t room_;
    std::uint8_t fill_;
};

// One converter as the checks see it: the streaming form with its state, the
// one-call form, and the documented worst-case output size.
template <class State, class Convert, class Finish, class OneCall>
struct Converter {
    const char* name;
    State fresh;
    Convert convert;  // Progress(State&, ByteSpan, MutableByteSpan, bool)
    Finish finish;    // std::size_t(State&, MutableByteSpan)
    OneCall one_call; // std::size_t(ByteSpan, MutableByteSpan)
    std::size_t (*max_output)(std::size_t);
};

template <class State, class Convert, class Finish, class OneCall>
Converter(const char*, State, Convert, Finish, OneCall, std::size_t (*)(std::size_t))
    -> Converter<State, Convert, Finish, OneCall>;

// A converter whose one-call form is its streaming form run whole from
// `fresh`: for a state holding a setting (a width of blocks) that the
// library's own one-call form, from a default state, would not take.
template <class State, class Convert, class Finish>
auto whole_from(const char* name, State fresh, Convert convert, Finish finish, std::size_t (*max_output)(std::size_t)) {
    return Converter{name, fresh, convert, finish,
                     [fresh, convert, finish](ByteSpan i, MutableByteSpan o) { return convert_whole(fresh, i, o, convert, finish); },
                     max_output};
}

// Feeds `input` cut at `cuts` with `room` bytes of output per call, checking
// the contract of every call on the way: nothing written past the room, no
// more read than offered, and progress whenever room is left.
template <class C>
std::string convert_in_pieces_checked(const C& c, ByteSpan input, const std::vector<std::size_t>& cuts,
                                      std::size_t room) {
    auto state = c.fresh;
    std::string result;
    std::vector<std::uint8_t> pending;
    std::size_t start = 0;
    std::size_t calls = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        bool last = i == cuts.size();
        std::size_t end = last ? input.size() : cuts[i];
        pending.insert(pending.end(), input.begin() + static_cast<std::ptrdiff_t>(start),
                       input.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
        std::size_t pos = 0;
        while (true) {
            GuardedBuffer out(room);
            // The piece in a buffer of exactly its size, so that a read past
            // what the call was given is a read past the allocation.
            const std::size_t size = pending.size() - pos;
            const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size]);
            if (size != 0) std::memcpy(exact.get(), pending.data() + pos, size);
            ByteSpan in(exact.get(), size);
            Progress p = c.convert(state, in, out.span(), last);
            if (!out.guard_intact()) violated(c.name, "wrote past the room of " + std::to_string(room), input);
            if (p.read > in.size()) violated(c.name, "read more than it was given", input);
            if (p.written > room) violated(c.name, "reported more written than its room", input);
            pos += p.read;
            result += out.text(p.written);
            std::size_t unread = pending.size() - pos;
            if (unread == 0) break;
            if (room - p.written >= STEP_ROOM) {
                // Room was left, so only look-ahead may stay unread, and none at the end.
                if (last || unread > MAX_LOOKAHEAD) {
                    violated(c.name, "left " + std::to_string(unread) + " bytes unread with room left" +
                                         (last ? " at the end of the text" : ""), input);
                }
                break;
            }
            if (++calls > 4 * (input.size() + result.size()) + 64) violated(c.name, "makes no progress", input);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    GuardedBuffer out(STEP_ROOM);
    std::size_t n = c.finish(state, out.span());
    if (!out.guard_intact() || n > STEP_ROOM) violated(c.name, "finish() needed more than STEP_ROOM", input);
    return result + out.text(n);
}

// The one-call form with `room` bytes of output, its guard checked.
template <class C>
std::string one_call_checked(const C& c, ByteSpan input, std::size_t room, std::uint8_t fill = GuardedBuffer::FILL) {
    GuardedBuffer out(room, fill);
    std::size_t n = c.one_call(input, out.span());
    if (!out.guard_intact()) violated(c.name, "one-call form wrote past a room of " + std::to_string(room), input);
    if (n > room) violated(c.name, "one-call form reported more than its room", input);
    return out.text(n);
}

// Every property of the contract, on one input.  Returns the whole output.
template <class C>
std::string check_converter(const C& c, ByteSpan input) {
    Choices choose(input);
    std::size_t limit = c.max_output(input.size());

    // Within the documented worst case: given one byte more than it, the
    // output must not reach it.
    std::string whole = one_call_checked(c, input, limit + 1);
    if (whole.size() > limit) {
        violated(c.name, "wrote " + std::to_string(whole.size()) + " bytes for " + std::to_string(input.size()) +
                             ", more than its documented worst case " + std::to_string(limit), input);
    }
    // Same input, same output, whatever the buffer held before.
    if (one_call_checked(c, input, limit + 1, 0x00) != whole) violated(c.name, "output depends on the buffer's old contents", input);

    // Any cut into pieces, with little room, gives the whole output.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::size_t> cuts;
        std::size_t count = input.empty() ? 0 : choose.between(0, round == 0 ? 2 : 12);
        for (std::size_t i = 0; i < count; ++i) cuts.push_back(choose.between(0, input.size()));
        std::sort(cuts.begin(), cuts.end());
        std::size_t room = choose.between(STEP_ROOM, round == 2 ? STEP_ROOM : 4 * STEP_ROOM);
        std::string pieces = convert_in_pieces_checked(c, input, cuts, room);
        if (pieces != whole) {
            std::string where;
            for (std::size_t cut : cuts) where += " " + std::to_string(cut);
            violated(c.name, "pieces cut at" + where + " with room " + std::to_string(room) + " give " +
                                 as_hex(bytes_of(pieces), 64) + " instead of " + as_hex(bytes_of(whole), 64), input);
        }
    }
    // Every single cut of a short input: the usual place for a held byte to go astray.
    if (input.size() <= 24) {
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            if (convert_in_pieces_checked(c, input, {cut}, STEP_ROOM) != whole) {
                violated(c.name, "one cut at " + std::to_string(cut) + " changes the output", input);
            }
        }
    }

    // Too little room cuts the output to a prefix, never overruns it.
    std::size_t room = choose.between(0, whole.size());
    std::string cut = one_call_checked(c, input, room);
    if (cut != whole.substr(0, room)) {
        violated(c.name, "with room " + std::to_string(room) + " the output is not the whole output's prefix", input);
    }
    return whole;
}

}  // namespace kaviron::fuzzing

// The usual shape: NAME(State&, in, out, last), finish(State&, out),
// NAME(in, out) and NAME_max_output(n).
#define KAVIRON_FUZZ_CONVERTER(NAME, STATE)                                                                          \
    ::kaviron::fuzzing::Converter {                                                                                  \
        #NAME, STATE{},                                                                                              \
            [](STATE& s, ::kaviron::ByteSpan i, ::kaviron::MutableByteSpan o, bool l) { return NAME(s, i, o, l); }, \
            [](STATE& s, ::kaviron::MutableByteSpan o) { return finish(s, o); },                                   \
            [](::kaviron::ByteSpan i, ::kaviron::MutableByteSpan o) { return NAME(i, o); }, &NAME##_max_output      \
    }
