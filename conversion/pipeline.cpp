/*
 * Runs one conversion: the source comes from a file, standard input or the clipboard, goes through
 * a Chain of stages, and reaches a file, standard output or the clipboard. convert_text and
 * convert_with only build the Endpoints and hand over to convert_between. That function opens the
 * input first, then sets up the output sink, optionally behind a WriteBehind thread, and pumps the
 * bytes. It then checks the chain's diagnostics against the policy and commits or flushes the
 * output only at the very end. Failures go to the PipelineHost and return 0; a closed
 * standard-output pipe counts as success.
 */
#include "conversion/pipeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "conversion/diagnostic_messages.h"
#include "conversion/format_table.h"
#include "conversion/output_file.h"
#include "conversion/write_behind.h"

namespace kaviron {
namespace {

std::string quoted(const std::string& name) { return "'" + name + "'"; }

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so fclose never receives nullptr.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes the clipboard on every path out of a conversion that opened it.
class OpenClipboard {
public:
    // A null clipboard is allowed; the destructor then closes nothing.
    explicit OpenClipboard(Clipboard* c) : clipboard_(c) {}
    ~OpenClipboard() {
        if (clipboard_ != nullptr) clipboard_->close();
    }
    Clipboard* get() const { return clipboard_; }

private:
    Clipboard* clipboard_;
};

// The clipboard's text up to its first zero byte, or nullopt after the message.
std::optional<std::string> fetch_clipboard_text(Clipboard& clipboard, ClipboardFormat wanted, PipelineHost& host) {
    // UnicodeText is tried only when it was asked for; otherwise Text, then OemText. For example,
    // asking for Text when only UnicodeText is present gives MSG_CLIPBOARD_FORMAT.
    ClipboardFormat format;
    if (wanted == ClipboardFormat::UnicodeText && clipboard.format_available(ClipboardFormat::UnicodeText)) {
        format = ClipboardFormat::UnicodeText;
    } else if (clipboard.format_available(ClipboardFormat::Text)) {
        format = ClipboardFormat::Text;
    } else if (clipboard.format_available(ClipboardFormat::OemText)) {
        format = ClipboardFormat::OemText;  // used as it is, no change of character set
    } else {
        host.show_message(MSG_CLIPBOARD_FORMAT);
        return std::nullopt;
    }
    std::optional<std::string> text = clipboard.get(format);
    if (!text) {
        host.show_message(MSG_GET_CLIPBOARD);
        return std::nullopt;
    }
    // "ab\0cd" becomes "ab"; text that starts with a zero byte becomes empty and is rejected
    // below.
    if (std::size_t zero = text->find('\0'); zero != std::string::npos) text->resize(zero);
    if (text->empty()) {
        host.show_message(MSG_EMPTY_TEXT);
        return std::nullopt;
    }
    return text;
}

// Streams a whole file through the chain; false after reporting a read error.
// `before_wait`, when given, runs before each read of an input that may keep
// the program waiting (a pipe, a terminal), so what is converted goes out.
bool pump_file(std::FILE* in, const std::string& name, Chain& chain, PipelineHost& host,
               const std::function<void()>& before_wait) {
    struct stat info;
    // Waiting is assumed for anything that is not a regular file, and also when fstat fails, so a
    // pipe or terminal always gets the hand-over.
    bool may_wait = before_wait && (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode));
    while (true) {
        MutableByteSpan space = chain.input_space();
        if (may_wait) before_wait();
        std::size_t n = std::fread(space.data(), 1, space.size(), in);
        // The bytes of a short read are committed and counted before the error check, so
        // everything read before a failure still reaches the chain.
        chain.commit(n);
        host.progress(n);
        // A short read that sets neither the error nor the end flag goes round the loop again.
        if (n < space.size()) {
            if (std::ferror(in)) {
                host.report_error("cannot read input file " + quoted(name) + ": " + std::strerror(errno));
                return false;
            }
            if (std::feof(in)) return true;
        }
    }
}

// The chain converts straight into the batches of the writer thread.
class BehindOutput final : public ChainOutput {
public:
    explicit BehindOutput(WriteBehind& behind) : behind_(behind) {}
    // Each space request asks the writer thread for STEP_ROOM bytes in its current batch.
    MutableByteSpan space() override { return behind_.space(STEP_ROOM); }
    void commit(std::size_t n) override { behind_.commit(n); }
    void flush() override {}  // WriteBehind::finish() writes the rest, after the chain

private:
    WriteBehind& behind_;
};

// A pipe whose reader has gone.
struct ClosedPipe {};

// Empty spans are skipped, so no write call is made for them.
void write_standard_output(ByteSpan bytes) {
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        // EPIPE becomes ClosedPipe, which convert_between turns into a successful return.
        if (errno == EPIPE) throw ClosedPipe{};
        throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

void flush_standard_output() {
    if (std::fflush(stdout) != 0) {
        if (errno == EPIPE) throw ClosedPipe{};
        throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

// Invalid input and characters the target cannot hold: an error, or a warning
// once per run, as the policy says.  False when the conversion must fail.
bool accept_diagnostics(const Diagnostics& d, const std::string& source_name, ConversionPolicy policy,
                        PipelineHost& host) {
    // The three checks run in order, and the first one that fails stops the run. Invalid input
    // fails unless lenient. Untrusted input and lost characters fail only when strict. In every
    // other case each finding is reported once as a warning.
    if (std::string what = invalid_input_message(d, source_name); !what.empty()) {
        if (!policy.lenient) {
            host.report_error(what + " (--lenient reads them as U+FFFD)");
            return false;
        }
        host.report_error("warning: " + what + ", read as U+FFFD");
    }
    if (std::string what = untrusted_input_message(d, source_name); !what.empty()) {
        if (policy.strict) {
            host.report_error(what + " (without --strict they are read as U+FFFD)");
            return false;
        }
        host.report_error("warning: " + what + ", read as U+FFFD");
    }
    if (std::string what = lost_characters_message(d, source_name); !what.empty()) {
        if (policy.strict) {
            host.report_error(what);
            return false;
        }
        host.report_error("warning: " + what);
    }
    return true;
}

}  // namespace

int convert_text(FormatCode source, FormatCode target, StyleOption style, const std::string& input_name,
                 const std::string& output_name, PipelineHost& host) {
    std::optional<Stages> stages = conversion_stages(source, target, style);
    if (!stages) {
        // With no stages, the source is blamed if it lacks a reader; otherwise the target is
        // blamed for lacking a writer.
        if (!reader_stages(source)) {
            host.report_error("source format " + std::to_string(source) + " has no reader");
        } else {
            host.report_error("target format " + std::to_string(target) + " has no writer");
        }
        return 0;
    }
    // An empty name becomes a clipboard endpoint in the format that matches that end's text
    // format.
    return convert_between(std::move(*stages), Endpoint::named(input_name, clipboard_format_of(source)),
                           Endpoint::named(output_name, clipboard_format_of(target)), host);
}

int convert_with(Stages stages, const std::string& input_name, const std::string& output_name,
                 PipelineHost& host) {
    // Clipboard ends here use the default Text format.
    return convert_between(std::move(stages), Endpoint::named(input_name), Endpoint::named(output_name), host);
}

int convert_between(Stages stages, const Endpoint& from, const Endpoint& to, PipelineHost& host,
                    ConversionPolicy policy) {
    // The input first: a missing input must not create or empty the output.
    FilePtr input;
    std::FILE* in_stream = nullptr;
    std::optional<OpenClipboard> clipboard;
    std::string clipboard_text;
    switch (from.kind) {
        case Endpoint::Kind::File:
            // errno is cleared so the message names the cause of this fopen failure.
            errno = 0;
            input.reset(std::fopen(from.name.c_str(), "rb"));
            if (!input) {
                host.report_error("cannot open input file " + quoted(from.name) + ": " + std::strerror(errno));
                return 0;
            }
            in_stream = input.get();
            // The chain reads whole buffers; a stdio buffer would only split each read in two.
            std::setvbuf(in_stream, nullptr, _IONBF, 0);
            break;
        case Endpoint::Kind::Standard:
            // A caller-opened stream replaces stdin.
            in_stream = from.stream != nullptr ? from.stream : stdin;
            break;
        case Endpoint::Kind::Clipboard: {
            Clipboard* c = host.clipboard();
            // Returning here leaves the output untouched, because no output has been opened yet.
            if (c == nullptr || !c->open()) {
                host.show_message(MSG_OPEN_CLIPBOARD);
                return 0;
            }
            // From here the guard closes the clipboard on every return and every exception path.
            clipboard.emplace(c);
            std::optional<std::string> text = fetch_clipboard_text(*c, from.clipboard_format, host);
            if (!text) return 0;
            clipboard_text = std::move(*text);
            break;
        }
    }

    try {
        std::optional<OutputFile> output;
        std::string result;  // the converted text, when it goes to the clipboard
        Chain::Sink sink;
        std::optional<WriteBehind> behind;  // after `output`: stops before the file closes
        switch (to.kind) {
            case Endpoint::Kind::File:
                output.emplace(to.name);
                // The lambda captures `output` by reference, so it writes to the OutputFile
                // emplaced just above.
                sink = [&](ByteSpan bytes) { output->write(bytes); };
                break;
            case Endpoint::Kind::Standard:
                sink = [](ByteSpan bytes) { write_standard_output(bytes); };
                break;
            case Endpoint::Kind::Clipboard:
                sink = [&](ByteSpan bytes) {
                    result.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                };
                break;
        }
        std::optional<BehindOutput> behind_output;
        // The clipboard never uses write-behind. Otherwise the sink is moved into the WriteBehind,
        // leaving `sink` empty, so the chain must use `behind_output` instead.
        if (policy.write_behind && to.kind != Endpoint::Kind::Clipboard) {
            behind.emplace(std::move(sink));
            behind_output.emplace(*behind);
        }
        Chain chain = behind_output ? Chain(std::move(stages), *behind_output) : Chain(std::move(stages), sink);
        if (in_stream != nullptr) {
            // Messages name the file, the named stream, or else "standard input".
            std::string name = from.kind == Endpoint::Kind::File || !from.name.empty() ? from.name : "standard input";
            std::function<void()> before_wait;
            // Before a blocking read, the converted bytes are handed to the writer thread so they
            // appear without waiting for more input.
            if (behind) before_wait = [&] { behind->hand_over(); };
            // Bytes a caller already took from the stream are converted ahead of the rest.
            chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(from.already_read.data()), from.already_read.size()));
            // A read error returns before commit, so the output never becomes final.
            if (!pump_file(in_stream, name, chain, host, before_wait)) return 0;
        } else {
            chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(clipboard_text.data()), clipboard_text.size()));
        }
        // The chain is finished before the writer thread, so the thread receives every last byte.
        chain.finish();
        if (behind) behind->finish();
        // The input file is closed before the diagnostics are judged.
        input.reset();
        std::string source_name = from.kind == Endpoint::Kind::File || !from.name.empty() ? quoted(from.name)
                                  : from.kind == Endpoint::Kind::Standard ? std::string("standard input")
                                                                          : std::string("the clipboard text");
        // Failing diagnostics return before commit or flush, so nothing is delivered.
        if (!accept_diagnostics(chain.diagnostics(), source_name, policy, host)) return 0;

        switch (to.kind) {
            case Endpoint::Kind::File:
                output->commit();
                return 1;
            case Endpoint::Kind::Standard:
                flush_standard_output();
                return 1;
            case Endpoint::Kind::Clipboard:
                break;
        }
        // If the input was the clipboard, the same open clipboard is reused; otherwise it is
        // opened only now, after conversion succeeded.
        if (!clipboard) {
            Clipboard* c = host.clipboard();
            if (c == nullptr || !c->open()) {
                host.show_message(MSG_OPEN_CLIPBOARD);
                return 0;
            }
            clipboard.emplace(c);
        }
        Clipboard& c = *clipboard->get();
        // empty() must succeed before set() is tried; if either fails, the conversion fails.
        if (!c.empty() || !c.set(to.clipboard_format, result)) {
            host.report_error("cannot put the converted text on the clipboard");
            return 0;
        }
        return 1;
    } catch (const ClosedPipe&) {
        return 1;  // the reader went away: nothing more is wanted
    } catch (const FileError& e) {
        host.report_error(e.what());
        return 0;
    } catch (const std::exception& e) {
        // Any other exception is reported with a generic prefix and counts as failure.
        host.report_error(std::string("conversion failed: ") + e.what());
        return 0;
    }
}

}  // namespace kaviron
