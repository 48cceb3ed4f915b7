// The _kaviron extension module: the program's conversions for Python.
// The package around it (kaviron/) adds the codecs and the Dask helpers.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "conversion/pipeline.h"
#include "detect/detect.h"
#include "python/python_objects.h"

namespace kaviron::python {
namespace {

// Room for what most conversions write (the object grows when not): up to
// two characters a byte into a str, whose pages are only taken as they are
// written; up to two bytes a character from a string into romanized text.
std::size_t likely_output(const TextInput& in, bool as_str) {
    return as_str || in.unit_size != 0 ? 2 * in.size() : in.size() + in.size() / 2;
}

py::object convert(py::handle data, py::handle source, py::handle target, py::handle style,
                   const std::string& errors) {
    Request r{format_argument(source, false), format_argument(target, true), style_argument(style),
              errors_argument(errors)};
    InputText text(data, r.source, r.errors);
    const TextInput& in = text.input();
    std::optional<Stages> stages = request_stages(r);
    if (!stages) throw py::value_error("no conversion from " + format_name(r.source) + " to " + format_name(r.target));
    const bool as_str = r.target == FMT_UNICODE;
    std::unique_ptr<ObjectOutput> out = ObjectOutput::make(as_str, likely_output(in, as_str) + STEP_ROOM);
    Outcome o;
    {
        std::optional<py::gil_scoped_release> unlocked;
        if (in.size() >= RELEASE_GIL_FROM) unlocked.emplace();
        o = convert_whole(std::move(*stages), in, *out);
    }
    raise_for(o, r, text);
    return out->result();
}

py::list formats() {
    py::list list;
    for (const FormatName& f : format_names()) {
        py::list aliases;
        std::istringstream words(f.aliases);
        for (std::string a; words >> a;) aliases.append(a);
        list.append(py::make_tuple(f.code, f.name, aliases, f.description, reader_stages(f.code).has_value(),
                                   writer_stages(f.code, STYLE_MODERN).has_value()));
    }
    return list;
}

// Which format a text is in, as `kaviron --detect` judges a file holding
// it: by its first DETECT_SAMPLE bytes, a str taken as its UTF-8 (a lone
// surrogate as U+FFFD).  (format, confidence, runner-up, its confidence),
// the last two None for a text with nothing to judge.
py::tuple detect(py::handle data) {
    InputText text(data, FMT_UNICODE, ErrorMode::REPLACE);
    const TextInput& in = text.input();
    ByteSpan sample = in.bytes;
    std::vector<std::uint8_t> encoded;
    if (in.unit_size != 0) {
        // Whole characters while they fit, then the sample's end cuts the text
        // where the file's bytes would be cut.
        encoded.resize(DETECT_SAMPLE + 4);
        encoded.resize(encode_input(in, 0, encoded).written);
        sample = ByteSpan(encoded).first(std::min(encoded.size(), DETECT_SAMPLE));
    }
    Detection d;
    {
        std::optional<py::gil_scoped_release> unlocked;
        if (sample.size() >= RELEASE_GIL_FROM) unlocked.emplace();
        d = detect_format(sample);
    }
    if (d.empty) return py::make_tuple(candidate_name(d.best.format), d.best.confidence, py::none(), py::none());
    return py::make_tuple(candidate_name(d.best.format), d.best.confidence, candidate_name(d.runner_up.format),
                          d.runner_up.confidence);
}

std::uint64_t line_ends(const TextInput& in) {
    if (in.unit_size == 0) return static_cast<std::uint64_t>(std::count(in.bytes.begin(), in.bytes.end(), '\n'));
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < in.count; ++i) {
        char32_t u = in.unit_size == 1   ? static_cast<const std::uint8_t*>(in.units)[i]
                     : in.unit_size == 2 ? static_cast<const std::uint16_t*>(in.units)[i]
                                         : static_cast<const std::uint32_t*>(in.units)[i];
        n += u == '\n';
    }
    return n;
}

// The messages of a file conversion, kept for the caller.
class CollectingHost final : public PipelineHost {
public:
    Clipboard* clipboard() override { return nullptr; }
    void show_message(std::string_view text) override { messages.emplace_back(text); }
    void report_error(std::string_view text) override { messages.emplace_back(text); }
    std::vector<std::string> messages;
};

// One file into another through the program's own pipeline, in flat memory,
// the output replacing its file only when complete.  Returns whether it
// succeeded and the messages (a failure's, or warnings).
py::tuple convert_file(const std::string& input, const std::string& output, py::handle source, py::handle target,
                       py::handle style, const std::string& errors) {
    Request r{format_argument(source, false), format_argument(target, true), style_argument(style),
              errors_argument(errors)};
    std::optional<Stages> stages = request_stages(r);
    if (!stages) throw py::value_error("no conversion from " + format_name(r.source) + " to " + format_name(r.target));
    ConversionPolicy policy;
    policy.strict = r.errors == ErrorMode::STRICT;
    policy.lenient = r.errors != ErrorMode::STRICT;
    policy.write_behind = false;
    CollectingHost host;
    int ok;
    {
        py::gil_scoped_release unlocked;
        ok = convert_between(std::move(*stages), Endpoint::file(input), Endpoint::file(output), host, policy);
    }
    py::list messages;
    for (const std::string& m : host.messages) messages.append(m);
    return py::make_tuple(ok == 1, messages);
}

// A text converted as it arrives in pieces, for the incremental codecs.
class Converter {
public:
    Converter(py::handle source, py::handle target, py::handle style, const std::string& errors, bool str_output)
        : request_{format_argument(source, false), format_argument(target, true), style_argument(style),
                   errors_argument(errors)},
          pieces_(std::make_unique<PieceConverter>(request_)),
          as_str_(str_output && request_.target == FMT_UNICODE) {}

    py::object feed(py::handle data, bool final) {
        InputText text(data, request_.source, request_.errors);
        const TextInput& in = text.input();
        const bool big = in.size() >= RELEASE_GIL_FROM;
        // Never wait for the lock while holding the interpreter's: the
        // thread that has it may need the interpreter to finish.
        std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) {
            py::gil_scoped_release unlocked;
            lock.lock();
        }
        const bool track = request_.errors == ErrorMode::STRICT && request_.source == FMT_UNICODE;
        // Straight into the str or bytes returned, after the start of a
        // character that the last piece's output ended with.
        std::unique_ptr<ObjectOutput> out =
            ObjectOutput::make(as_str_, likely_output(in, as_str_) + cut_.size() + STEP_ROOM);
        if (!cut_.empty()) {
            std::memcpy(out->space().data(), cut_.data(), cut_.size());
            out->commit(cut_.size());
            cut_.clear();
        }
        Outcome o;
        std::uint64_t lines = 0;
        {
            std::optional<py::gil_scoped_release> unlocked;
            if (big) unlocked.emplace();
            o = pieces_->feed(in, final, *out);
            if (track) lines = line_ends(in);
        }
        const bool failed = o.surrogate_at != SIZE_MAX ||
                            (request_.errors == ErrorMode::STRICT && (o.new_invalid != 0 || o.new_untrusted != 0 || o.new_lost != 0));
        if (failed) {
            // The text so far cannot be written: start afresh for whatever comes next.
            std::uint64_t lines_before = lines_before_, bytes_before = bytes_before_;
            py::object recent = recent_;
            std::uint64_t recent_lines = recent_lines_;
            restart();
            if (o.new_lost != 0 && text.is_str() && !recent.is_none()) {
                // The character may have waited in the converters since an
                // earlier piece: look for it in the end of the text before too.
                py::object joined = recent + py::reinterpret_borrow<py::object>(data);
                InputText context(joined, request_.source, request_.errors);
                raise_for(o, request_, context, lines_before - recent_lines, bytes_before);
            }
            raise_for(o, request_, text, lines_before, bytes_before);
        }
        lines_before_ = final ? 0 : lines_before_ + lines;
        bytes_before_ = final ? 0 : bytes_before_ + in.bytes.size();
        if (track && text.is_str()) keep_recent(data, final);
        if (!final) cut_ = out->take_cut_character();
        return out->result();
    }

    std::unique_ptr<Converter> copy() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::unique_ptr<Converter>(new Converter(*this));
    }

    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        restart();
    }

private:
    // A copy in the same state; the caller holds the source's lock.
    Converter(const Converter& from)
        : request_(from.request_),
          pieces_(from.pieces_->clone()),
          as_str_(from.as_str_),
          cut_(from.cut_),
          lines_before_(from.lines_before_),
          bytes_before_(from.bytes_before_),
          recent_(from.recent_),
          recent_lines_(from.recent_lines_) {}

    void restart() {
        pieces_ = std::make_unique<PieceConverter>(request_);
        cut_.clear();
        lines_before_ = bytes_before_ = 0;
        recent_ = py::none();
        recent_lines_ = 0;
    }

    // The last characters of the text so far, where a character that the
    // converters still hold came in.
    void keep_recent(py::handle piece, bool final) {
        if (final) {
            recent_ = py::none();
            recent_lines_ = 0;
            return;
        }
        py::object joined = recent_.is_none() ? py::reinterpret_borrow<py::object>(piece)
                                               : recent_ + py::reinterpret_borrow<py::object>(piece);
        Py_ssize_t n = PyUnicode_GET_LENGTH(joined.ptr());
        if (n > RECENT) joined = joined[py::slice(n - RECENT, n, 1)];
        recent_ = joined;
        recent_lines_ = joined.attr("count")("\n").cast<std::uint64_t>();
    }

    Request request_;
    std::unique_ptr<PieceConverter> pieces_;
    bool as_str_;  // Unicode output as str, not UTF-8 bytes
    std::vector<std::uint8_t> cut_;  // converted, not yet returned: the start of a character
    std::uint64_t lines_before_ = 0, bytes_before_ = 0;  // of the text in earlier pieces
    static constexpr Py_ssize_t RECENT = 64;  // more than the converters ever hold
    py::object recent_ = py::none();
    std::uint64_t recent_lines_ = 0;
    std::mutex mutex_;
};

}  // namespace
}  // namespace kaviron::python

PYBIND11_MODULE(_kaviron, m) {
    using namespace kaviron::python;
    m.doc() = "KAVIRON's converters between Tamil text formats (use the kaviron package).";
    m.def("convert", &convert, py::arg("data"), py::arg("source"), py::arg("target"), py::arg("style") = "modern",
          py::arg("errors") = "strict",
          "Converts a whole text from one format to another: str in and out for Unicode text, bytes otherwise.");
    m.def("detect", &detect, py::arg("data"),
          "Which format a text is in: (format, confidence, runner_up, runner_up_confidence).");
    m.def("formats", &formats, "Every format: (code, name, aliases, description, reads, writes).");
    m.def("convert_file", &convert_file, py::arg("input"), py::arg("output"), py::arg("source"), py::arg("target"),
          py::arg("style") = "modern", py::arg("errors") = "strict",
          "Converts one file into another as the command line does: (succeeded, messages).");
    py::class_<Converter>(m, "Converter", "A text converted as it arrives in pieces.")
        .def(py::init<py::handle, py::handle, py::handle, const std::string&, bool>(), py::arg("source"),
             py::arg("target"), py::arg("style") = "modern", py::arg("errors") = "strict",
             py::arg("str_output") = true)
        .def("feed", &Converter::feed, py::arg("data"), py::arg("final") = false,
             "Converts the next piece; returns what is settled so far.  final=True ends the text "
             "and starts afresh.")
        .def("copy", &Converter::copy, "A converter in the same state.")
        .def("reset", &Converter::reset, "Forgets the text so far.");
}
