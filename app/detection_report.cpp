/*
 * Takes a sample from the start of each input and passes it to detect_format. Under --detect it
 * prints the result as text or JSON, one line per input. Under -f auto it accepts the best format
 * only when it is Tamil and at least AUTO_THRESHOLD sure. take_sample opens a named file, or uses
 * standard input for "-", and reads up to DETECT_SAMPLE bytes. When the input cannot be opened
 * again, detect_source rewrites the endpoint so the conversion reads the sample first and then the
 * rest of the same stream.
 */
#include "app/detection_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli_host.h"
#include "core/utf8.h"

namespace kaviron {
namespace {

std::string quoted(const std::string& name) { return "'" + name + "'"; }

std::string fixed(double v, int digits) {
    char s[32];
    // For example, fixed(0.876, 2) gives "0.88".
    std::snprintf(s, sizeof s, "%.*f", digits, v);
    return s;
}

// A JSON string: quotes, backslashes and control characters escaped, and
// each byte that is not part of well-formed UTF-8 as U+FFFD, so that any
// file name gives valid JSON.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const std::uint8_t b = p[i];
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", b);
            out += esc;
        } else if (b >= 0x80) {
            const int len = utf8::well_formed_length(p + i, s.size() - i);
            if (len > 0) {
                out.append(s, i, static_cast<std::size_t>(len));
                i += static_cast<std::size_t>(len);
                continue;
            }
            out += "\\ufffd";
        } else {
            out += static_cast<char>(b);
        }
        ++i;
    }
    return out + "\"";
}

// Up to DETECT_SAMPLE bytes from the start of `in`; false on a read error.
bool read_sample(std::FILE* in, std::string& sample) {
    sample.resize(DETECT_SAMPLE);
    std::size_t got = 0;
    // fread is called again after short reads, as pipes give them, and stops when the buffer is
    // full or fread returns 0.
    while (got < sample.size()) {
        const std::size_t n = std::fread(sample.data() + got, 1, sample.size() - got, in);
        got += n;
        if (n == 0) break;
    }
    sample.resize(got);
    // Reaching end of file early is not an error; a short input yields a short sample.
    return !std::ferror(in);
}

ByteSpan bytes_of(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Opens an input and takes its sample; nullptr (after `error` says why) on failure.
struct Taken {
    OpenInput file;     // set for a named input
    std::FILE* stream;  // the input, named or standard
    bool rereadable;    // a regular file, which the conversion can open again
};
std::optional<Taken> take_sample(const std::string& name, std::string& sample, std::string& error) {
    // "-" means standard input, which is treated as not rereadable.
    Taken t{nullptr, stdin, false};
    if (name != "-") {
        // errno is cleared so strerror reports what fopen set.
        errno = 0;
        t.file.reset(std::fopen(name.c_str(), "rb"));
        if (!t.file) {
            error = "cannot open input file " + quoted(name) + ": " + std::strerror(errno);
            return std::nullopt;
        }
        t.stream = t.file.get();
        struct stat info;
        // Only regular files can be reread; a named pipe cannot.
        t.rereadable = fstat(fileno(t.stream), &info) == 0 && S_ISREG(info.st_mode);
    }
    if (!read_sample(t.stream, sample)) {
        error = "cannot read input file " + quoted(name == "-" ? "standard input" : name) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return t;
}

}  // namespace

std::string detection_line(const std::string& name, const Detection& d) {
    std::string line = name + ": " + candidate_name(d.best.format) + " " + fixed(d.best.confidence, 2);
    // An empty input has no runner-up to show.
    if (d.empty) return line + " (empty)";
    return line + " (runner-up " + candidate_name(d.runner_up.format) + " " + fixed(d.runner_up.confidence, 2) + ")";
}

std::string detection_json(const std::string& name, const Detection& d) {
    std::string line = "{\"file\": " + json_string(name) +
                       ", \"format\": " + json_string(candidate_name(d.best.format)) +
                       ", \"confidence\": " + fixed(d.best.confidence, 4);
    if (d.empty) return line + ", \"runner_up\": null, \"runner_up_confidence\": null}";
    return line + ", \"runner_up\": " + json_string(candidate_name(d.runner_up.format)) +
           ", \"runner_up_confidence\": " + fixed(d.runner_up.confidence, 4) + "}";
}

int run_detect(const Options& o) {
    std::vector<std::string> inputs = o.inputs;
    // With no inputs, standard input is reported under the name "-".
    if (inputs.empty()) inputs.push_back("-");
    int status = 0;
    for (const std::string& name : inputs) {
        std::string sample, error;
        if (!take_sample(name, sample, error)) {
            print_error(error);
            status = 1;
            // Later inputs are still reported; the exit status records that one failed.
            continue;
        }
        const Detection d = detect_format(bytes_of(sample));
        const std::string line = (o.json ? detection_json(name, d) : detection_line(name, d)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return status;
}

std::string refusal_reason(const Detection& d) {
    if (d.empty) return "it is empty; choose a format with -f";
    std::string best = candidate_name(d.best.format) + " " + fixed(d.best.confidence, 2);
    std::string runner = candidate_name(d.runner_up.format) + " " + fixed(d.runner_up.confidence, 2);
    // A best guess of NOT_TAMIL gets its own message, since choosing it with -f would not help.
    if (d.best.format == NOT_TAMIL) {
        return "it holds no Tamil that a format reads (" + best + ", then " + runner + "); choose a format with -f";
    }
    // For example, a best score of 0.62 below the threshold is reported along with the runner-up
    // and the suggestion to pass that format with -f.
    return "not sure enough (" + best + ", " + runner + ", below " + fixed(AUTO_THRESHOLD, 2) +
           "); choose one with -f, e.g. -f " + candidate_name(d.best.format);
}

std::optional<FormatCode> detect_source(Endpoint& from, OpenInput& keep_open, PipelineHost& host) {
    const std::string name = from.kind == Endpoint::Kind::File ? from.name : "-";
    const std::string shown = from.kind == Endpoint::Kind::File ? quoted(from.name) : "standard input";
    std::string sample, error;
    std::optional<Taken> t = take_sample(name, sample, error);
    if (!t) {
        host.report_error(error);
        return std::nullopt;
    }
    const Detection d = detect_format(bytes_of(sample));
    // Refuses an empty input, a best guess of NOT_TAMIL, or a best score below AUTO_THRESHOLD.
    if (d.empty || d.best.format == NOT_TAMIL || d.best.confidence < AUTO_THRESHOLD) {
        host.report_error("cannot tell the format of " + shown + ": " + refusal_reason(d));
        return std::nullopt;
    }
    // A regular file is left in `from` unchanged, and the file opened here closes when `t` goes
    // out of scope; the conversion opens it again from the start.
    if (!t->rereadable) {
        // The sample is gone from a pipe: convert it, then the rest of the stream.
        Endpoint rest = Endpoint::standard();
        rest.already_read = std::move(sample);
        // A named non-regular file keeps its name and open stream, and ownership moves to
        // keep_open so the stream outlives this call. Standard input owns no file.
        if (t->file) {
            rest.name = from.name;
            rest.stream = t->file.get();
            keep_open = std::move(t->file);
        }
        from = std::move(rest);
    }
    return d.best.format;
}

}  // namespace kaviron
