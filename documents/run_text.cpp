#include "documents/run_text.h"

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
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t i = 0;
    while (i < s.size()) {
        int len = utf8::well_formed_length(p + i, s.size() - i);
        if (len <= 0) {
            out.push_back(utf8::REPLACEMENT);
            ++i;
            continue;
        }
        out.push_back(utf8::decode(p + i, len));
        i += static_cast<std::size_t>(len);
    }
    return out;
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
    if (!conversion_stages(source, target, style)) throw std::invalid_argument("no conversion between these formats");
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

void RunConverter::start() {
    stages_ = conversion_stages(source_, target_, style_);
    carry_.assign(stages_->size(), {});
}

// Runs every stage over its pending input; with `last` the text ends here
// and every stage is finished.
std::string RunConverter::run(std::string_view in, bool last) {
    std::string data(in);
    std::array<std::uint8_t, 4096> buf;
    for (std::size_t k = 0; k < stages_->size(); ++k) {
        Stage& stage = *(*stages_)[k];
        std::string input = std::move(carry_[k]);
        input += data;
        std::string output;
        std::size_t pos = 0;
        while (pos < input.size()) {
            ByteSpan rest(reinterpret_cast<const std::uint8_t*>(input.data()) + pos, input.size() - pos);
            Progress p = stage.convert(rest, buf, last);
            pos += p.read;
            output.append(reinterpret_cast<const char*>(buf.data()), p.written);
            if (p.read == 0 && p.written == 0) {
                // Waiting for look-ahead that only the next run can give.
                if (last) throw std::logic_error("a converter left input unread");
                break;
            }
        }
        carry_[k] = input.substr(pos);
        if (last) output.append(reinterpret_cast<const char*>(buf.data()), stage.finish(buf));
        data = std::move(output);
    }
    return data;
}

// Ends the text the chain is converting and keeps what its converters noticed.
void RunConverter::close() {
    if (!stages_) return;
    Diagnostics d;
    for (const auto& stage : *stages_) stage->collect(d);
    if (d.invalid_input != 0 && diagnostics_.invalid_input == 0) diagnostics_.first_invalid_offset = d.first_invalid_offset;
    diagnostics_.invalid_input += d.invalid_input;
    if (d.lost != 0 && diagnostics_.lost == 0) {
        diagnostics_.first_lost = d.first_lost;
        diagnostics_.first_lost_line = d.first_lost_line;
    }
    diagnostics_.lost += d.lost;
    stages_.reset();
}

void RunConverter::append_output(std::string_view bytes, RunPieces& pieces) const {
    if (bytes.empty()) return;
    if (pieces.empty() || !pieces.back().converted) pieces.push_back({{}, true});
    std::u32string& text = pieces.back().text;
    if (target_ == FMT_UNICODE) {
        text += utf8_to_chars(bytes);
    } else {
        for (char b : bytes) text.push_back(char_of_byte(static_cast<std::uint8_t>(b), form_));
    }
}

std::vector<RunPieces> RunConverter::convert(std::span<const std::u32string> runs) {
    std::u32string whole;
    std::vector<std::size_t> starts;
    for (const std::u32string& r : runs) {
        starts.push_back(whole.size());
        whole += r;
    }
    std::vector<bool> marks;
    mark_convertible(whole, marks);

    std::vector<RunPieces> result(runs.size());
    std::size_t fed_run = 0;  // the last run whose text went into the chain
    std::string pending;       // source bytes of the current run not yet run
    auto encode = [&](char32_t c) {
        if (source_ == FMT_UNICODE) {
            std::uint8_t buf[4];
            pending.append(reinterpret_cast<const char*>(buf), utf8::encode(c, buf));
        } else {
            pending.push_back(static_cast<char>(*byte_of_char(c)));
        }
    };
    for (std::size_t r = 0; r < runs.size(); ++r) {
        RunPieces& pieces = result[r];
        for (std::size_t i = 0; i < runs[r].size(); ++i) {
            char32_t c = runs[r][i];
            if (marks[starts[r] + i]) {
                if (!stages_) start();
                encode(c);
                fed_run = r;
                continue;
            }
            if (stages_) {
                append_output(run(pending, true), pieces);
                pending.clear();
                close();
            }
            if (pieces.empty() || pieces.back().converted) pieces.push_back({{}, false});
            pieces.back().text.push_back(c);
        }
        if (stages_ && !pending.empty()) {
            append_output(run(pending, false), pieces);
            pending.clear();
        }
    }
    if (stages_) {
        append_output(run({}, true), result[fed_run]);
        close();
    }
    return result;
}

}  // namespace kaviron
