/*
 * Prepares the texts that detection is trained and measured on. Corpus lines are read and shared
 * into folds by their index, then joined or mixed with English. They are rewritten in a source
 * format through the program's own conversion stages or the University speller, and cut into
 * snippets or pages. candidate_of runs one fixed probe through every reader to decide which
 * formats detection cannot tell apart; source_texts and candidate_formats build on it.
 */
#include "detect/training/texts.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "conversion/format_names.h"
#include "conversion/format_table.h"
#include "core/stream.h"
#include "core/utf8.h"
#include "detect/detect.h"
#include "detect/training/university_spelling.h"
#include "readers/unicode.h"

namespace kaviron::training {
namespace {

ByteSpan bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string run(Stages stages, const std::string& text) {
    std::string out;
    Chain chain(std::move(stages),
                [&](ByteSpan piece) { out.append(reinterpret_cast<const char*>(piece.data()), piece.size()); });
    chain.push(bytes_of(text));
    chain.finish();
    return out;
}

std::string spelt_in_university(const std::string& unicode_text) {
    std::string out;
    std::istringstream lines(unicode_text);
    for (std::string line; std::getline(lines, line);) {
        // Each line is turned from Unicode into letter code and then spelt; a line with a letter
        // the speller cannot spell is dropped whole, so the result can have fewer lines than the
        // input.
        std::string letters(read_unicode_max_output(line.size()), '\0');
        letters.resize(read_unicode(bytes_of(line),
                                    MutableByteSpan(reinterpret_cast<std::uint8_t*>(letters.data()), letters.size())));
        if (std::optional<std::string> spelt = spell_university(letters)) out += *spelt + "\n";
    }
    return out;
}

}  // namespace

std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + file.string() + "'");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The CR of a CRLF line end is removed, and empty lines are skipped, so fold indexes count
        // non-empty lines only.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> lines_of(const std::vector<std::string>& lines, Fold fold) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (fold_of(i) == fold) out.push_back(lines[i]);
    }
    return out;
}

std::vector<std::string> training_lines(const std::vector<std::string>& lines, bool with_calibration) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Fold f = fold_of(i);
        if (f == Fold::TRAIN || (with_calibration && f == Fold::CALIBRATE)) out.push_back(lines[i]);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::string mixed_text(const std::vector<std::string>& tamil, const std::vector<std::string>& english,
                       std::size_t every) {
    std::string out;
    std::size_t e = 0;
    for (std::size_t i = 0; i < tamil.size(); ++i) {
        out += tamil[i] + "\n";
        if ((i + 1) % every == 0 && e < english.size()) out += english[e++] + "\n";
    }
    return out;
}

std::vector<SourceText> source_texts() {
    std::vector<SourceText> out;
    for (const FormatName& f : format_names()) {
        // Formats with no reader are never source texts; University has no writer here and is
        // spelt instead.
        if (!reader_stages(f.code)) continue;
        if (writer_stages(f.code, STYLE_MODERN) || f.code == FMT_UNIVERSITY) {
            out.push_back({f.code, candidate_of(f.code)});
        }
    }
    return out;
}

std::string written_in(FormatCode format, const std::string& unicode_text) {
    if (format == FMT_UNICODE) return unicode_text;
    if (format == FMT_UNIVERSITY) return spelt_in_university(unicode_text);
    std::optional<Stages> stages = conversion_stages(FMT_UNICODE, format, STYLE_MODERN);
    if (!stages) throw std::logic_error("format " + format_name(format) + " cannot be written");
    return run(std::move(*stages), unicode_text);
}

std::vector<std::string> snippets(const std::string& text, std::size_t length, std::size_t stride, bool utf8) {
    std::vector<std::string> out;
    std::size_t line = 0;
    for (std::size_t start = 0; start < text.size(); ++line) {
        // With no line end left, find gives npos, which is clamped to the text's size, so
        // next_line lands past the end and the loop stops.
        const std::size_t next_line = std::min(text.find('\n', start), text.size()) + 1;
        if (line % stride == 0) {
            // A piece that would run past the end stops the whole walk, so no later line start
            // gives a piece either.
            if (start + length > text.size()) break;
            std::size_t end = start + length;
            if (end < text.size() && text[end] != ' ' && text[end] != '\n') {
                const std::size_t blank = text.find_last_of(" \n", end - 1);
                // The last blank must lie past half the length. With length 40 from start 0 and
                // the byte at 40 inside a word, a blank at 30 cuts the piece to 30 bytes; a blank
                // at 15 is too early, so the cut stays at 40, moved back only off UTF-8
                // continuation bytes.
                if (blank != std::string::npos && blank > start + length / 2) {
                    end = blank;
                } else if (utf8) {
                    while (end > start && utf8::is_continuation(static_cast<std::uint8_t>(text[end]))) --end;
                }
            }
            while (end > start && text[end - 1] == '\n') --end;
            // Trailing line ends are trimmed first, so a piece made mostly of line ends can fall
            // under half the length and be dropped.
            if (end - start >= length / 2) out.push_back(text.substr(start, end - start));
        }
        start = next_line;
    }
    return out;
}

std::vector<std::string> pages(const std::string& text, std::size_t length) {
    std::vector<std::string> out;
    std::string page;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        page += line + "\n";
        // A page closes at the first line end at or past length bytes; lines left at the end that
        // do not fill a page are left out.
        if (page.size() >= length) {
            out.push_back(page);
            page.clear();
        }
    }
    return out;
}

// Formats typed on the keyboard layout of an earlier format: the earlier
// format's reader reads every letter they write as they do, and their texts
// differ only in a few punctuation keys, too seldom to tell them apart.
// Detection names the earlier format.
constexpr std::pair<FormatCode, FormatCode> SAME_LAYOUT[] = {{FMT_BAMINI, FMT_TYPEWRITER}};

FormatCode candidate_of(FormatCode format) {
    for (const auto& [later, earlier] : SAME_LAYOUT) {
        if (format == later) return candidate_of(earlier);
    }
    // Every byte before every printable ASCII byte, then a blank: readers
    // that agree on all of it are one reader.
    static const std::map<FormatCode, FormatCode> candidates = [] {
        std::string probe;
        for (int b = 0; b < 256; ++b) {
            // Each printable ASCII byte follows every byte value and is followed by a space,
            // giving 256 * 95 triples. Readers that turn this probe into the same output are taken
            // to read alike.
            for (int c = 0x20; c < 0x7F; ++c) probe += {static_cast<char>(b), static_cast<char>(c), ' '};
        }
        std::map<FormatCode, FormatCode> m;
        std::vector<std::pair<FormatCode, std::string>> seen;
        for (const FormatName& f : format_names()) {
            std::optional<Stages> stages = reader_stages(f.code);
            if (!stages) continue;
            std::string reading = run(std::move(*stages), probe);
            m[f.code] = f.code;
            // A format whose reading matches one already seen takes that format's code. Only
            // unmatched formats join seen, so each match names the first format in format_names
            // order with that reading; the map is built once, on the first call.
            for (const auto& [code, other] : seen) {
                if (other == reading) {
                    m[f.code] = code;
                    break;
                }
            }
            if (m[f.code] == f.code) seen.emplace_back(f.code, std::move(reading));
        }
        return m;
    }();
    auto it = candidates.find(format);
    // Codes with no reader are not in the map and count as NOT_TAMIL.
    return it == candidates.end() ? NOT_TAMIL : it->second;
}

std::vector<FormatCode> candidate_formats() {
    std::vector<FormatCode> out{NOT_TAMIL};
    for (const FormatName& f : format_names()) {
        if (candidate_of(f.code) == f.code) out.push_back(f.code);
    }
    return out;
}

}  // namespace kaviron::training
