/*
 * Decides whether an input file is a document and, if so, converts it whole into a document of the
 * same kind. examine_input reads the head of a regular file and, when the extension or the head
 * points to a document, reads the rest and settles its kind. convert_document_input checks the
 * destination, calls convert_document and turns its report into notes, warnings or errors through
 * the host before writing. convert_document runs the kind's converter up to two times: a
 * survey-only pass under -f auto to choose the source, or a normal pass that is repeated once when
 * unknown fonts are detected as the source. The report returned describes the pass whose output is
 * returned.
 */
#include "documents/convert_document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "conversion/format_names.h"
#include "conversion/output_file.h"
#include "core/utf8.h"
#include "documents/document_error.h"
#include "documents/docx.h"
#include "documents/html.h"
#include "documents/odt.h"
#include "documents/rtf.h"

namespace kaviron {
namespace {

// Wraps a name in single quotes for messages; quotes inside the name are not escaped.
std::string in_quotes(std::string_view s) {
    std::string out(1, '\'');
    out.append(s);
    out.push_back('\'');
    return out;
}

// Deleter for unique_ptr, so the input file is closed on every return path of examine_input.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Gives the code point with at least four hex digits, then the character itself as the bytes
// utf8::encode writes; for example 0x0B85 gives "U+0B85" followed by the quoted character.
std::string describe_character(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::uint8_t bytes[4];
    std::size_t n = utf8::encode(c, bytes);
    return std::string(code) + " '" + std::string(reinterpret_cast<const char*>(bytes), n) + "'";
}

// Two decimals for a confidence in a note; for example 0.876 prints as "0.88".
std::string fixed_two(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

namespace {

// Picks the converter for the kind; Text, or any kind with no case, falls through to the throw,
// for example "plain texts are not converted yet".
std::string convert_kind(DocumentKind kind, std::string_view bytes, const DocumentOptions& options, DocumentReport& report) {
    switch (kind) {
        case DocumentKind::Docx: return convert_docx(bytes, options, report);
        case DocumentKind::Html: return convert_html(bytes, options, report);
        case DocumentKind::Odt: return convert_odt(bytes, options, report);
        case DocumentKind::Rtf: return convert_rtf(bytes, options, report);
        default: break;
    }
    throw DocumentError(std::string(kind_description(kind)) + "s are not converted yet");
}

}  // namespace

std::string convert_document(DocumentKind kind, std::string_view bytes, const DocumentOptions& options,
                             DocumentReport& report) {
    // The passes work on this copy, so they can change the source, the survey and the font rules
    // without touching the caller's options. The survey fields are cleared so that a survey set by
    // the caller never reaches these passes.
    DocumentOptions settled = options;
    settled.survey = nullptr;
    settled.survey_only = false;
    if (options.auto_source) {
        // A first reading notes every run's text under its font, and
        // converts nothing; the source and the fonts' formats come of it.
        FontSurvey survey;
        DocumentOptions look = settled;
        look.source = FMT_UNICODE;  // read by every chain; nothing converts anyway
        look.survey = &survey;
        look.survey_only = true;
        DocumentReport ignored;
        // The survey-only pass fills survey through is_source_run; its output and its report are
        // thrown away.
        convert_kind(kind, bytes, look, ignored);
        SourceChoice choice = choose_source(survey, options.fonts);
        // No choice means the noted text could not settle a format; the reason from choose_source
        // goes into the message.
        if (!choice.source) throw DocumentError("cannot tell its source format: " + choice.why_not + "; choose one with -f");
        settled.source = *choice.source;
        settled.auto_source = false;
        // Each decided font gets a rule, so the final pass reads that font's runs as the format
        // chosen for it.
        for (const FontDecision& f : choice.fonts) settled.fonts.add(f.font, f.format);
        report.detected = std::move(choice.fonts);
    } else if (options.source != FMT_UNICODE) {
        // Fonts no rule knows are noted as the document converts; when the
        // text of one is detected as the source, it converts again with a
        // rule for that font.  English in ordinary fonts is not Tamil, so
        // most documents convert once.
        FontSurvey survey;
        // The survey lives on this stack frame, so the pointer is cleared again before the survey
        // goes out of scope.
        settled.survey = &survey;
        std::string out = convert_kind(kind, bytes, settled, report);
        settled.survey = nullptr;
        // An empty result means no unknown font was detected as the source, so the first pass's
        // output and report stand.
        std::vector<FontDecision> found = detected_fonts(survey, settled.fonts, settled.source);
        if (found.empty()) {
            report.source = settled.source;
            return out;
        }
        // The first output is released before the second pass, so both outputs are never held at
        // once.
        out.clear();
        out.shrink_to_fit();
        for (const FontDecision& f : found) settled.fonts.add(f.font, f.format);
        // The report starts over, so counts and diagnostics describe only the pass whose output is
        // returned.
        report = DocumentReport{};
        report.detected = std::move(found);
    }
    report.source = settled.source;
    return convert_kind(kind, bytes, settled, report);
}

std::optional<DocumentInput> examine_input(const std::string& name, PipelineHost& host) {
    DocumentInput input;
    // A .txt name stays plain text without the file being opened; kind Text with no bytes leaves
    // the file to streaming.
    if (kind_from_extension(name) == DocumentKind::Text) return input;
    // Only a regular file can be looked at and read again: a pipe's start,
    // once read, would be lost to the text pipeline.
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return input;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
    if (!file) return input;  // the text pipeline says why
    char head[4096];
    // Only these first 4096 bytes decide whether to read on; a shorter file gives a smaller n.
    std::size_t n = std::fread(head, 1, sizeof head, file.get());
    // With a document extension the file is read whole even when its head looks like text, so that
    // document_kind can report the mismatch. Without one, a head that may_be_document rejects is
    // left to streaming.
    if (!kind_from_extension(name) && !may_be_document(std::string_view(head, n))) return input;
    input.bytes.assign(head, n);
    // The rest of the file is appended in 64 KiB reads until fread returns 0; ferror then tells an
    // error apart from the end of the file.
    char buf[1 << 16];
    while ((n = std::fread(buf, 1, sizeof buf, file.get())) > 0) input.bytes.append(buf, n);
    if (std::ferror(file.get())) {
        host.report_error("cannot read input file " + in_quotes(name) + ": " + std::strerror(errno));
        return std::nullopt;
    }
    try {
        // document_kind looks at the whole content and throws when it disagrees with the extension
        // or is encrypted or damaged.
        input.kind = document_kind(name, input.bytes);
    } catch (const DocumentError& e) {
        host.report_error("cannot convert document " + in_quotes(name) + ": " + e.what());
        return std::nullopt;
    }
    // Only a file without a document extension can come out as Text here; its bytes are dropped,
    // leaving the file to the text pipeline.
    if (input.kind == DocumentKind::Text) input.bytes.clear();
    return input;
}

int convert_document_input(const std::string& name, const DocumentInput& input, const Endpoint& to,
                           const DocumentOptions& options, PipelineHost& host, ConversionPolicy policy) {
    // Every error line for this document starts with this prefix naming the file.
    const std::string what = "cannot convert document " + in_quotes(name) + ": ";
    if (to.kind == Endpoint::Kind::Clipboard) {
        host.report_error(what + "a document cannot go to the clipboard (give -o FILE)");
        // 0 means the failure is already reported and nothing was written.
        return 0;
    }
    if (to.kind == Endpoint::Kind::File) {
        std::optional<DocumentKind> out_kind = kind_from_extension(to.name);
        // An output name whose extension names no kind is accepted; only a named kind that differs
        // from the input's is refused, for example a .docx input with -o out.odt.
        if (out_kind && *out_kind != input.kind) {
            host.report_error(what + "the output " + in_quotes(to.name) + " is named for a " +
                              std::string(kind_description(*out_kind)) + ", but a document converts into one of its own kind (" +
                              std::string(kind_description(input.kind)) + ")");
            return 0;
        }
    }
    DocumentReport report;
    std::string result;
    try {
        // Only DocumentError and bad_alloc become messages here; any other exception passes to the
        // caller.
        result = convert_document(input.kind, input.bytes, options, report);
    } catch (const DocumentError& e) {
        host.report_error(what + e.what());
        return 0;
    } catch (const std::bad_alloc&) {
        host.report_error(what + "out of memory");
        return 0;
    }
    // Progress counts the input's size only after the conversion has succeeded.
    host.progress(input.bytes.size());
    if (options.auto_source) {
        host.report_error("note: " + in_quotes(name) + " is read as " + format_name(report.source) +
                          ", the format most of its text is in (-f auto)");
    }
    for (const FontDecision& f : report.detected) {
        if (f.named == f.format) continue;  // as the font's name says: nothing to tell
        // A font decided by its name gets that reason; any other gets the detected format and its
        // confidence, for example "confidence 0.93".
        std::string how = f.by_name ? "by the font's name; detection is not sure of its text"
                                    : "its text is detected as " + format_name(f.format) + ", confidence " +
                                          fixed_two(f.detected.confidence);
        // A font whose format is the source has its runs converted; a font of another format is
        // only noted as left alone.
        host.report_error("note: the runs of " + in_quotes(name) + " in font " + in_quotes(f.font) +
                          (f.format == report.source ? " are converted as " : " are left as ") + format_name(f.format) +
                          " (" + how + ")");
    }
    const Diagnostics& d = report.diagnostics;
    // d.lost counts the characters written as "?", and first_lost is the first of them; for
    // example 3 gives "3 characters of 'x.docx' ... (the first: U+....)".
    if (d.lost != 0) {
        std::string lost = std::to_string(d.lost) + " character" + (d.lost == 1 ? "" : "s") + " of " + in_quotes(name) +
                           " cannot be written in the target format and became \"?\" (the first: " +
                           describe_character(d.first_lost) + ")";
        // Under the strict policy, lost characters fail the whole document and nothing is written.
        if (policy.strict) {
            host.report_error(lost);
            return 0;
        }
        host.report_error("warning: " + lost);
    }
    // A conversion that changed no run still writes its output, with a warning that names the
    // --font option.
    if (report.runs_changed == 0) {
        host.report_error("warning: no text of " + in_quotes(name) + " is in a font of format '" +
                          format_name(report.source) + "' (--font NAME=" + format_name(report.source) +
                          " names more fonts); the document is copied unchanged");
    }
    try {
        if (to.kind == Endpoint::Kind::File) {
            // The file is finished only by commit(); OutputFile reports its failures as FileError,
            // which is caught below.
            OutputFile out(to.name);
            out.write(ByteSpan(reinterpret_cast<const std::uint8_t*>(result.data()), result.size()));
            out.commit();
        } else {
            if (std::fwrite(result.data(), 1, result.size(), stdout) != result.size() || std::fflush(stdout) != 0) {
                // A closed pipe on standard output counts as success and is not reported.
                if (errno == EPIPE) return 1;
                host.report_error(std::string("cannot write standard output: ") + std::strerror(errno));
                return 0;
            }
        }
    } catch (const FileError& e) {
        host.report_error(e.what());
        return 0;
    }
    return 1;
}

}  // namespace kaviron
