#include "documents/run_text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/utf8.h"

namespace kaviron {
namespace {

// A letter of a script other than Tamil: Latin, Greek, Cyrillic, CJK, ...
// Blanks, digits, punctuation and symbols are not: they sit between Tamil
// words and convert with them.
bool is_other_letter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    if (is_tamil_char(c)) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, ZWJ/ZWNJ, currency, symbols, arrows
    if (c >= 0x3000 && c <= 0x303F) return false;
    if (c >= 0xFE00 && c <= 0xFE0F) return false;
    if (c == 0xFEFF || c == 0xFFFD) return false;
    return true;
}

}  // namespace

std::u32string utf8_to_chars(std::string_view s) {
    std::u32string out;
    append_chars(s, out);
    return out;
}

void append_chars(std::string_view s, std::u32string& out) {
    if (out.capacity() < out.size() + s.size()) out.reserve(std::max(out.size() + s.size(), 2 * out.capacity()));
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t i = 0;
    while (i < s.size()) {
        if (p[i] < 0x80) {
            out.push_back(p[i++]);
            continue;
        }
        int len = utf8::well_formed_length(p + i, s.size() - i);
        if (len <= 0) {
            out.push_back(utf8::REPLACEMENT);
            ++i;
            continue;
        }
        out.push_back(utf8::decode(p + i, len));
        i += static_cast<std::size_t>(len);
    }
}

void append_utf8(std::u32string_view chars, std::string& out) {
    std::uint8_t buf[4];
    for (char32_t c : chars) {
        std::size_t n = utf8::encode(c, buf);
        out.append(reinterpret_cast<const char*>(buf), n);
    }
}

std::string chars_to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size() * 3);
    append_utf8(chars, out);
    return out;
}

RunConverter::RunConverter(FormatCode source, FormatCode target, StyleOption style, ByteForm form)
    : source_(source), target_(target), style_(style), form_(form) {
    std::optional<Stages> stages = conversion_stages(source, target, style);
    if (!stages) throw std::invalid_argument("no conversion between these formats");
    pristine_.stages = std::move(*stages);
    pristine_.carry.assign(pristine_.stages.size(), {});
}

void RunConverter::mark_convertible(std::u32string_view text, std::vector<bool>& marks) const {
    marks.assign(text.size(), false);
    if (source_ != FMT_UNICODE) {
        for (std::size_t i = 0; i < text.size(); ++i) marks[i] = byte_of_char(text[i]).has_value();
        return;
    }
    // From a Tamil character to the next one, unless a letter of another
    // script stands between them.
    std::size_t last_tamil = std::u32string_view::npos;
    bool other_since = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (is_tamil_char(c)) {
            if (last_tamil != std::u32string_view::npos && !other_since) {
                for (std::size_t k = last_tamil + 1; k < i; ++k) marks[k] = true;
            }
            marks[i] = true;
            last_tamil = i;
            other_since = false;
        } else if (is_other_letter(c)) {
            other_since = true;
        }
    }
}

bool RunConverter::has_convertible(std::u32string_view text) const {
    if (source_ == FMT_UNICODE) {
        for (char32_t c : text) {
            if (is_tamil_char(c)) return true;
        }
        return false;
    }
    for (char32_t c : text) {
        if (byte_of_char(c)) return true;
    }
    return false;
}

RunConverter::ChainState RunConverter::copy(const ChainState& c) const {
    ChainState out;
    out.stages.reserve(c.stages.size());
    for (const auto& stage : c.stages) out.stages.push_back(stage->clone());
    out.carry = c.carry;
    return out;
}

void RunConverter::run(ChainState& c, std::string_view in, bool last, std::string& out) const {
    std::string_view data = in;
    std::array<std::uint8_t, 4096> buf;
    const std::size_t n = c.stages.size();
    for (std::size_t k = 0; k < n; ++k) {
        Stage& stage = *c.stages[k];
        std::string& carry = c.carry[k];
        std::string_view input = data;
        if (!carry.empty()) {
            carry.append(data);
            input = carry;
        }
        // The last stage writes into `out`; the others into a buffer that
        // the next stage reads (never the one this stage reads).
        std::string& output = k + 1 == n ? out : between_[k & 1];
        if (k + 1 != n) output.clear();
        std::size_t pos = 0;
        while (pos < input.size()) {
            ByteSpan rest(reinterpret_cast<const std::uint8_t*>(input.data()) + pos, input.size() - pos);
            Progress p = stage.convert(rest, buf, last);
            pos += p.read;
            output.append(reinterpret_cast<const char*>(buf.data()), p.written);
            if (p.read == 0 && p.written == 0) {
                // Waiting for look-ahead the rest of the text will give.
                if (last) throw std::logic_error("a converter left input unread");
                break;
            }
        }
        if (input.data() == carry.data()) {
            carry.erase(0, pos);
        } else {
            carry.assign(input.substr(pos));
        }
        if (last) output.append(reinterpret_cast<const char*>(buf.data()), stage.finish(buf));
        data = output;
    }
    if (n == 0) out.append(in);
}

std::string_view RunConverter::encode(std::u32string_view chars) const {
    encoded_.clear();
    if (source_ == FMT_UNICODE) {
        append_utf8(chars, encoded_);
    } else {
        for (char32_t c : chars) encoded_.push_back(static_cast<char>(*byte_of_char(c)));
    }
    return encoded_;
}

void RunConverter::collect(const ChainState& c) {
    Diagnostics d;
    for (const auto& stage : c.stages) stage->collect(d);
    if (d.invalid_input != 0 && diagnostics_.invalid_input == 0) diagnostics_.first_invalid_offset = d.first_invalid_offset;
    diagnostics_.invalid_input += d.invalid_input;
    if (d.lost != 0 && diagnostics_.lost == 0) {
        diagnostics_.first_lost = d.first_lost;
        diagnostics_.first_lost_line = d.first_lost_line;
    }
    diagnostics_.lost += d.lost;
}

namespace {

// Signs that belong to the letter before them.
bool is_tamil_sign(char32_t c) { return c == 0x0B82 || (c >= 0x0BBE && c <= 0x0BCD) || c == 0x0BD7; }

bool is_joiner(char32_t c) { return c == 0x200C || c == 0x200D; }

// Whether Tamil text may be cut between b and c (a and b before them):
// never before a vowel sign or pulli, at a joiner, or inside the two
// conjuncts written as one glyph, k.ssa and s.rii.
bool is_syllable_break(char32_t a, char32_t b, char32_t c) {
    if (is_tamil_sign(c) || is_joiner(b) || is_joiner(c)) return false;
    if (b == 0x0BCD && ((a == 0x0B95 && c == 0x0BB7) || (a == 0x0BB8 && c == 0x0BB0))) return false;
    return true;
}

// The character of UTF-8 text that ends just before `at`, or 0.
char32_t char_before(std::string_view s, std::size_t at) {
    std::size_t start = at;
    while (start > 0 && at - start < 4) {
        --start;
        if (!utf8::is_continuation(static_cast<std::uint8_t>(s[start]))) break;
    }
    if (start == at) return 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + start;
    int len = utf8::well_formed_length(p, at - start);
    return len > 0 && static_cast<std::size_t>(len) == at - start ? utf8::decode(p, len) : 0;
}

}  // namespace

// A cut at text position `at`, output position `out_at`, keeps syllables
// whole on the side that is Unicode text.
bool RunConverter::is_clean_cut(std::u32string_view text, std::size_t at, const std::string& whole,
                                std::size_t out_at) const {
    if (source_ == FMT_UNICODE && at > 0 && at < text.size()) {
        if (!is_syllable_break(at >= 2 ? text[at - 2] : 0, text[at - 1], text[at])) return false;
    }
    if (target_ == FMT_UNICODE && out_at > 0 && out_at < whole.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(whole.data());
        if (utf8::is_continuation(p[out_at])) return false;
        int len = utf8::well_formed_length(p + out_at, whole.size() - out_at);
        char32_t c = len > 0 ? utf8::decode(p + out_at, len) : 0;
        char32_t b = char_before(whole, out_at);
        std::size_t b_len = b < 0x80 ? 1 : b < 0x800 ? 2 : b < 0x10000 ? 3 : 4;
        char32_t a = out_at > b_len ? char_before(whole, out_at - b_len) : 0;
        if (!is_syllable_break(a, b, c)) return false;
    }
    return true;
}

// Whether the text from `at` on, converted afresh, goes on as `whole` does
// from `out_at`: a converter that drops what the end cut off (a prebase
// sign waiting for its consonant) ends the first part cleanly, and only
// this shows the cut was inside a syllable.  A window of the text is
// enough, since a syllable is short.
bool RunConverter::continues(std::u32string_view text, std::size_t at, const std::string& whole, std::size_t out_at) const {
    constexpr std::size_t WINDOW = 32;
    ChainState rest = fresh();
    const std::size_t end = std::min(text.size(), at + WINDOW);
    const bool last = end == text.size();
    std::string got;
    run(rest, encode(text.substr(at, end - at)), last, got);
    if (out_at + got.size() > whole.size() || whole.compare(out_at, got.size(), got) != 0) return false;
    return !last || out_at + got.size() == whole.size();
}

// Where in `whole` a run boundary at text position `at` goes: the first
// place from there on where the text, ended, gives the start of `whole`,
// and no syllable is cut.
std::size_t RunConverter::place_cut(std::u32string_view text, std::size_t at, Probe probe, const std::string& whole) const {
    std::string step;
    for (; at < text.size(); ++at) {
        ChainState ending = copy(probe.chain);
        tail_.clear();
        run(ending, {}, true, tail_);
        std::size_t end = probe.written + tail_.size();
        bool starts_whole = end <= whole.size() && whole.compare(probe.written, tail_.size(), tail_) == 0;
        if (starts_whole && is_clean_cut(text, at, whole, end) && continues(text, at, whole, end)) return end;
        step.clear();
        run(probe.chain, encode(text.substr(at, 1)), false, step);
        probe.written += step.size();
    }
    return whole.size();
}

std::string RunConverter::convert_stretch(std::u32string_view text, std::span<const std::size_t> boundaries,
                                          std::vector<std::size_t>& cuts) {
    ChainState chain = fresh();
    std::string whole;
    std::vector<Probe> probes;
    probes.reserve(boundaries.size());
    std::size_t done = 0;
    for (std::size_t b : boundaries) {
        run(chain, encode(text.substr(done, b - done)), false, whole);
        done = b;
        probes.push_back({copy(chain), whole.size()});
    }
    run(chain, encode(text.substr(done)), true, whole);
    collect(chain);
    cuts.clear();
    for (std::size_t j = 0; j < boundaries.size(); ++j) {
        std::size_t cut = place_cut(text, boundaries[j], std::move(probes[j]), whole);
        cuts.push_back(std::max(cut, cuts.empty() ? std::size_t{0} : cuts.back()));
    }
    return whole;
}

void RunConverter::append_output(std::string_view bytes, RunPieces& pieces) const {
    if (bytes.empty()) return;
    if (pieces.empty() || !pieces.back().converted) pieces.push_back({{}, true, {}});
    if (piece_form_ == PieceForm::Utf8) {
        std::string& utf8 = pieces.back().utf8;
        if (target_ == FMT_UNICODE) {
            utf8.append(bytes);
        } else {
            std::uint8_t buf[4];
            for (char b : bytes) {
                std::size_t n = utf8::encode(char_of_byte(static_cast<std::uint8_t>(b), form_), buf);
                utf8.append(reinterpret_cast<const char*>(buf), n);
            }
        }
        return;
    }
    std::u32string& text = pieces.back().text;
    if (target_ == FMT_UNICODE) {
        append_chars(bytes, text);
    } else {
        for (char b : bytes) text.push_back(char_of_byte(static_cast<std::uint8_t>(b), form_));
    }
}

std::vector<RunPieces> RunConverter::convert(std::span<const std::u32string> runs) {
    std::vector<std::u32string_view> views(runs.begin(), runs.end());
    return convert(std::span<const std::u32string_view>(views));
}

std::vector<RunPieces> RunConverter::convert(std::span<const std::u32string_view> runs) {
    std::u32string whole;
    std::vector<std::size_t> starts;  // where each run starts in `whole`, and its end
    for (std::u32string_view r : runs) {
        starts.push_back(whole.size());
        whole += r;
    }
    starts.push_back(whole.size());
    std::vector<bool> marks;
    mark_convertible(whole, marks);

    std::vector<RunPieces> result(runs.size());
    std::vector<std::size_t> boundaries, owners, cuts;
    std::size_t first_run = 0;  // the first run that reaches past the stretch's start
    for (std::size_t a = 0; a < whole.size();) {
        std::size_t b = a;
        while (b < whole.size() && marks[b] == marks[a]) ++b;
        while (first_run < runs.size() && starts[first_run + 1] <= a) ++first_run;
        if (!marks[a]) {
            for (std::size_t r = first_run; r < runs.size() && starts[r] < b; ++r) {
                std::size_t from = std::max(a, starts[r]), to = std::min(b, starts[r + 1]);
                if (from >= to) continue;
                RunPieces& pieces = result[r];
                if (pieces.empty() || pieces.back().converted) pieces.push_back({{}, false, {}});
                if (piece_form_ == PieceForm::Utf8) {
                    append_utf8(std::u32string_view(whole).substr(from, to - from), pieces.back().utf8);
                } else {
                    pieces.back().text.append(whole, from, to - from);
                }
            }
        } else {
            // The runs this stretch touches, and where each later one starts in it.
            boundaries.clear();
            owners.clear();
            std::size_t r = first_run;
            owners.push_back(r);
            for (++r; r < runs.size() && starts[r] < b; ++r) {
                if (starts[r] <= a) continue;
                boundaries.push_back(starts[r] - a);
                owners.push_back(r);
            }
            std::string out = convert_stretch(std::u32string_view(whole).substr(a, b - a), boundaries, cuts);
            for (std::size_t j = 0; j < owners.size(); ++j) {
                std::size_t from = j == 0 ? 0 : cuts[j - 1];
                std::size_t to = j < cuts.size() ? cuts[j] : out.size();
                append_output(std::string_view(out).substr(from, to - from), result[owners[j]]);
            }
        }
        a = b;
    }
    return result;
}

}  // namespace kaviron
