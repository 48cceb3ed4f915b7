/*
 * Builds benchmark text at run time. It reads the corpus lines, shuffles them into a Unicode text
 * of a requested size, turns that text into letter code with the Unicode reader, and writes the
 * letter code in each format. Every conversion goes through run_stages, which pushes the whole
 * text into one Chain and collects its output.
 */
#include "bench/bench_inputs.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "readers/unicode.h"
#include "writers/tscii.h"

namespace kaviron::bench {
namespace {



std::vector<std::string> corpus_lines() {
    std::ifstream in(KAVIRON_CORPUS, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the corpus " + std::string(KAVIRON_CORPUS));
    std::vector<std::string> lines;
    // getline drops the newline, so it is added back to every line, including a last line the file
    // left without one.
    for (std::string line; std::getline(in, line);) lines.push_back(line + '\n');
    return lines;
}

}  // namespace

const std::vector<FormatName>& all_formats() {
    static const std::vector<FormatName> formats = {
        {FMT_MYLAI, "mylai"}, {FMT_GLYPH, "kaviron"},   {FMT_TYPEWRITER, "typewriter"},
        {FMT_CDAC, "cdac"},   {FMT_UNICODE, "unicode"}, {FMT_TSCII, "tscii"},
        {FMT_UNIVERSITY, "university"}, {FMT_NELVI, "nelvi"}, {FMT_MADURAI, "madurai"},
        {FMT_TAM, "tam"},     {FMT_TAB, "tab"},         {FMT_BAMINI, "bamini"},
    };
    return formats;
}

std::string unicode_text(std::size_t size) {
    std::vector<std::string> lines = corpus_lines();
    // A fixed seed, so every run builds the same text.
    std::mt19937_64 random(20261212);
    std::string text;
    text.reserve(size + 4096);
    // Stops after the line that reaches `size`, so the text may pass `size` by up to one line; the
    // extra 4096 reserved bytes leave room for that.
    while (text.size() < size) {
        std::shuffle(lines.begin(), lines.end(), random);
        for (const std::string& line : lines) {
            text += line;
            if (text.size() >= size) break;
        }
    }
    return text;
}

std::string run_stages(Stages stages, std::string_view text) {
    std::string out;
    // The sink appends each output span as the chain hands it over.
    Chain chain(std::move(stages), [&](ByteSpan b) { out.append(reinterpret_cast<const char*>(b.data()), b.size()); });
    chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Flushes whatever the stages still hold after the last push.
    chain.finish();
    return out;
}

std::string letter_code_of(std::string_view unicode) {
    Stages reader;
    reader.push_back(make_stage<UnicodeReaderState, read_unicode, finish>());
    return run_stages(std::move(reader), unicode);
}

std::optional<std::string> format_text(FormatCode format, std::string_view letter_code, std::string_view unicode) {
    if (format == FMT_UNICODE) return std::string(unicode);
    // No writer produces University text, so Madurai text is written in its place.
    if (format == FMT_UNIVERSITY) format = FMT_MADURAI;
    std::optional<Stages> writer = writer_stages(format, STYLE_MODERN);
    // Falls back to the TSCII writer stage when the table gives no writer for TSCII.
    if (!writer && format == FMT_TSCII) {
        writer.emplace();
        writer->push_back(make_stage<TsciiWriterState, write_tscii, finish>());
    }
    if (!writer) return std::nullopt;
    return run_stages(std::move(*writer), letter_code);
}

}  // namespace kaviron::bench
