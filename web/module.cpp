/*
 * Exposes the format table, streaming conversion sessions and format detection to the page as
 * plain C calls. Format queries index format_names() and answer -1, "" or 0 out of range. A
 * session runs kv_open, then kv_input and kv_push per piece, kv_finish, kv_output and kv_take to
 * drain, and kv_close to free. kv_warnings and kv_detect both write one static string, so each
 * overwrites the text the other returned.
 */
#include "web/module.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/format_names.h"
#include "conversion/format_table.h"
#include "detect/detect.h"
#include "web/session.h"

using kaviron::WebSession;

namespace {

// Null for an index outside the table, which the accessors below turn into -1, "" or 0 instead of
// reading past the end.
const kaviron::FormatName* format_at(int index) {
    const auto& names = kaviron::format_names();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return nullptr;
    return &names[static_cast<std::size_t>(index)];
}

// One buffer for all callers: kv_sample sizes it and hands it out, kv_detect reads it.
std::vector<std::uint8_t>& sample() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

std::string& returned_text() {
    static std::string text;
    return text;
}

}  // namespace

extern "C" {

int kv_format_count() { return static_cast<int>(kaviron::format_names().size()); }

int kv_format_code(int index) {
    const kaviron::FormatName* f = format_at(index);
    return f ? f->code : -1;
}

const char* kv_format_name(int index) {
    const kaviron::FormatName* f = format_at(index);
    return f ? f->name : "";
}

const char* kv_format_description(int index) {
    const kaviron::FormatName* f = format_at(index);
    return f ? f->description : "";
}

// A format reads when reader_stages gives it stages; kv_format_writes asks only about the modern
// style.
int kv_format_reads(int index) {
    const kaviron::FormatName* f = format_at(index);
    return f && kaviron::reader_stages(f->code) ? 1 : 0;
}

int kv_format_writes(int index) {
    const kaviron::FormatName* f = format_at(index);
    return f && kaviron::writer_stages(f->code, kaviron::STYLE_MODERN) ? 1 : 0;
}

WebSession* kv_open(int source, int target, int style) {
    // Codes come from the page as plain numbers; none may wrap into a format code.
    auto is_code = [](int c) { return c >= 0 && c <= INT16_MAX; };
    if (!is_code(source) || !is_code(target) || style < kaviron::STYLE_MODERN || style > kaviron::STYLE_PROPOSED) {
        return nullptr;
    }
    // release() hands the session to the page; only kv_close deletes it.
    return WebSession::open(static_cast<kaviron::FormatCode>(source), static_cast<kaviron::FormatCode>(target),
                            static_cast<kaviron::StyleOption>(style))
        .release();
}

// The pointer may move when a later call needs a bigger buffer, so the page fetches it for each
// piece.
std::uint8_t* kv_input(WebSession* s, std::size_t size) { return s->input(size); }

void kv_push(WebSession* s, std::size_t size) { s->push(size); }

void kv_finish(WebSession* s) { s->finish(); }

const std::uint8_t* kv_output(WebSession* s) { return s->output().data(); }

std::size_t kv_output_size(WebSession* s) { return s->output().size(); }

void kv_take(WebSession* s) { s->take_output(); }

const char* kv_warnings(WebSession* s, const char* source_name) {
    returned_text() = s->warnings(source_name);
    return returned_text().c_str();
}

void kv_close(WebSession* s) { delete s; }

std::size_t kv_detect_sample_size() { return kaviron::DETECT_SAMPLE; }

double kv_detect_threshold() { return kaviron::AUTO_THRESHOLD; }

std::uint8_t* kv_sample(std::size_t size) {
    // Clamped: asking for more than DETECT_SAMPLE still gives DETECT_SAMPLE bytes, so the page
    // copies no more than kv_detect_sample_size().
    sample().resize(std::min(size, kaviron::DETECT_SAMPLE));
    return sample().data();
}

const char* kv_detect(std::size_t size) {
    std::string& text = returned_text();
    text.clear();
    // The size is clamped to the buffer, so a size beyond the last kv_sample reads nothing extra.
    kaviron::Detection d = kaviron::detect_format(
        kaviron::ByteSpan(sample().data(), std::min(size, sample().size())));
    if (d.empty) return text.c_str();
    for (const kaviron::Candidate& c : d.candidates) {
        char confidence[32];
        // A confidence of 0.87 becomes " 0.8700\n" after the candidate's name.
        std::snprintf(confidence, sizeof confidence, " %.4f\n", c.confidence);
        text += kaviron::candidate_name(c.format) + confidence;
    }
    return text.c_str();
}

}
