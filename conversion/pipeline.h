#pragma once
// One conversion: fetch the source text from a file or the clipboard, run
// one reader and one writer chain over it, deliver the result to a file or
// the clipboard.  Files stream through fixed buffers, so any size converts
// in flat memory, and the output appears only once everything succeeded.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "conversion/clipboard.h"
#include "conversion/format_table.h"
#include "core/formats.h"

namespace kaviron {

// What a front end supplies: its clipboard, and how it shows messages.
class PipelineHost {
public:
    virtual ~PipelineHost() = default;
    // nullptr when there is no clipboard at all (reported as "OpenClipboard Error").
    virtual Clipboard* clipboard() = 0;
    // The conversion's own messages ("OpenClipboard Error", ...).
    virtual void show_message(std::string_view text) = 0;
    // A failure that names the file and the cause.
    virtual void report_error(std::string_view text) = 0;
    // Called as input is read, with the number of bytes just read.
    virtual void progress(std::size_t /*bytes*/) {}
};

// The clipboard format that holds text of a format: Unicode text for
// FMT_UNICODE, CF_TEXT for the 8-bit formats.
constexpr ClipboardFormat clipboard_format_of(FormatCode format) {
    return format == FMT_UNICODE ? ClipboardFormat::UnicodeText : ClipboardFormat::Text;
}

// Where text comes from or goes to.
struct Endpoint {
    enum class Kind { Clipboard, File, Standard };
    Kind kind = Kind::Clipboard;
    std::string name;  // for a file
    // For the clipboard: the format the text is taken in (falling back to
    // CF_TEXT, then CF_OEMTEXT) or handed over in.
    ClipboardFormat clipboard_format = ClipboardFormat::Text;
    // Standard input only: the start of the text, already taken from the
    // stream by a caller that looked at it first (to detect its format); it
    // is converted before the rest of the stream.
    std::string already_read;
    // Standard input only: a stream the caller opened instead (a pipe named
    // on the command line), named by `name` in messages.
    std::FILE* stream = nullptr;

    static Endpoint clipboard(ClipboardFormat format = ClipboardFormat::Text) {
        Endpoint e;
        e.clipboard_format = format;
        return e;
    }
    static Endpoint file(std::string name) {
        Endpoint e;
        e.kind = Kind::File;
        e.name = std::move(name);
        return e;
    }
    static Endpoint standard() {
        Endpoint e;
        e.kind = Kind::Standard;
        return e;
    }
    // An empty name means the clipboard.
    static Endpoint named(std::string name, ClipboardFormat format = ClipboardFormat::Text) {
        return name.empty() ? clipboard(format) : file(std::move(name));
    }
};

inline constexpr const char* MSG_OPEN_CLIPBOARD = "OpenClipboard Error";
inline constexpr const char* MSG_CLIPBOARD_FORMAT = "ClipboardFormat not TEXT or OEMTEXT or Empty";
inline constexpr const char* MSG_GET_CLIPBOARD = "GetClipboardData Error";
inline constexpr const char* MSG_EMPTY_TEXT = "The text string is empty";

// Returns 1 when the text was converted and delivered, 0 when it was not.
// An empty name means the clipboard, in the format of the text at that end.
int convert_text(FormatCode source, FormatCode target, StyleOption style, const std::string& input_name,
                 const std::string& output_name, PipelineHost& host);

// The same with a chain of converters chosen by the caller.
int convert_with(Stages stages, const std::string& input_name, const std::string& output_name,
                 PipelineHost& host);
// How strictly a run treats what the converters noticed: invalid UTF-8 is an
// error unless `lenient`; characters the target cannot hold become "?" with
// a warning, or are an error when `strict`.
// `write_behind` writes a file or standard output from a second thread, so
// that writing overlaps converting; runs that convert several texts at once
// leave it off, their cores being busy already.
struct ConversionPolicy {
    bool strict = false;
    bool lenient = false;
    bool write_behind = true;
};

// The same between any two endpoints; standard output is written as it comes.
int convert_between(Stages stages, const Endpoint& from, const Endpoint& to, PipelineHost& host,
                    ConversionPolicy policy = {});

}  // namespace kaviron
