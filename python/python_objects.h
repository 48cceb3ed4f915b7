#pragma once
// Between Python objects and the conversions: the text a call reads, held
// safely while the interpreter lock is released; the str or bytes it
// returns; and the exceptions that say what went wrong and where.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "conversion/format_names.h"
#include "python/text_conversion.h"

namespace kaviron::python {

namespace py = pybind11;

// Inputs at least this long are converted with the interpreter lock released.
inline constexpr std::size_t RELEASE_GIL_FROM = std::size_t{1} << 15;

// A format by name (as on the command line) or code; ValueError otherwise,
// and when it cannot be a source (`as_target` false) or a target.
FormatCode format_argument(py::handle format, bool as_target);
StyleOption style_argument(py::handle style);
ErrorMode errors_argument(const std::string& errors);

// The text of one call: a str (for a Unicode source) or any bytes-like
// object, kept alive and unchanged until the call ends.
class InputText {
public:
    InputText(py::handle data, FormatCode source, ErrorMode errors);
    ~InputText();
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;

    const TextInput& input() const { return input_; }
    bool is_str() const { return is_str_; }
    py::handle object() const { return object_; }

private:
    py::object object_;
    Py_buffer view_{};
    bool has_view_ = false;
    bool is_str_ = false;
    std::string cleaned_;  // bytes without ill-formed UTF-8, when errors are ignored
    TextInput input_;
};

// The output as str (when `as_str`: it is UTF-8) or bytes.
py::object output_object(ByteSpan output, bool as_str);

// Where a whole conversion writes: straight into the bytes or str that it
// returns, grown under the interpreter lock when needed, so the text is
// neither held twice nor copied at the end.  Made and finished with the
// lock held; written without it.
class ObjectOutput : public ChainOutput {
public:
    // `estimate`: output bytes (for str: characters) likely needed.
    static std::unique_ptr<ObjectOutput> make(bool as_str, std::size_t estimate);
    // For text that goes on in a later piece: the bytes of a character cut
    // by the end of the output so far, taken out.
    virtual std::vector<std::uint8_t> take_cut_character() { return {}; }
    // The str or bytes, complete; the output takes no more text.
    virtual py::object result() = 0;
};

// Raises the exception that the outcome of converting `text` calls for
// under `request`, if any.  `lines_before` and `bytes_before` count the line
// ends and bytes of the text that came in earlier pieces.
void raise_for(const Outcome& outcome, const Request& request, const InputText& text,
               std::uint64_t lines_before = 0, std::uint64_t bytes_before = 0);

}  // namespace kaviron::python
