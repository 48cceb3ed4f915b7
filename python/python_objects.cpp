/*
 * Connects Python arguments and return values to the conversion layer, and raises the exceptions
 * that report its problems. Format, style and errors arguments are checked and turned into codes.
 * InputText wraps a str or a bytes-like object as a TextInput and keeps it valid until it is
 * destroyed, so the bytes can be read while the interpreter lock is released. Output becomes a str
 * or bytes in one of two ways: output_object builds it from a finished span, and BytesOutput or
 * StrOutput write into the object as it grows, taking the lock only to resize it, with result()
 * called under the lock at the end. raise_for looks at a conversion's Outcome in a fixed order:
 * surrogates, ill-formed UTF-8, untrusted bytes, then characters the target cannot hold.
 */
#include "python/python_objects.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "core/legacy/charts.h"

namespace kaviron::python {
namespace {

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F out of tolower's negative, undefined range.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string type_name(py::handle h) { return Py_TYPE(h.ptr())->tp_name; }

std::string every_format_name() {
    std::string names;
    // Joins the names with ", " between them, so three formats give "a, b, c" with no trailing
    // separator.
    for (const FormatName& f : format_names()) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names;
}

// Maps the caller's error mode onto the handling of lone surrogates in a str. The final return is
// reached only by a value outside the three enumerators.
Surrogates surrogates_for(ErrorMode errors) {
    switch (errors) {
        case ErrorMode::STRICT: return Surrogates::STOP;
        case ErrorMode::REPLACE: return Surrogates::REPLACE;
        case ErrorMode::IGNORE: return Surrogates::DROP;
    }
    return Surrogates::STOP;
}

// Runs `work` with the interpreter lock released when `release` is set.
template <class Work>
auto released_if(bool release, Work work) {
    // The release lives in an optional so it exists only when asked for. It is destroyed as the
    // function returns, so the lock is held again before the caller continues.
    std::optional<py::gil_scoped_release> unlocked;
    if (release) unlocked.emplace();
    return work();
}

// UnicodeEncodeError or UnicodeDecodeError(encoding, object, start, end, reason).
[[noreturn]] void raise_unicode_error(PyObject* type, const std::string& encoding, py::handle object,
                                      std::size_t start, std::size_t end, const std::string& reason) {
    // The format "sOnns" passes the encoding as a C string, the object, two Py_ssize_t bounds and
    // the reason. If building the exception fails, that failure is already the pending error, and
    // the throw reports it.
    PyObject* e = PyObject_CallFunction(type, "sOnns", encoding.c_str(), object.ptr(), static_cast<Py_ssize_t>(start),
                                        static_cast<Py_ssize_t>(end), reason.c_str());
    if (e != nullptr) {
        PyErr_SetObject(type, e);
        Py_DECREF(e);
    }
    throw py::error_already_set();
}

std::string plural(std::uint64_t n, const char* what) {
    // plural(1, "byte") gives "1 byte"; plural(3, "byte") gives "3 bytes".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Where a character the target cannot hold stands in the text of this call:
// the text as a str, and the index of the character in it.
std::pair<py::object, std::size_t> locate_lost(const InputText& text, FormatCode source, std::uint64_t line,
                                               char32_t c) {
    const TextInput& in = text.input();
    if (text.is_str()) {
        // InputText reads an all-ASCII str as its own bytes and leaves unit_size at 0. The search
        // then steps through it one byte per character.
        bool bytes = in.unit_size == 0;  // an ASCII string, read as its bytes
        std::size_t at = find_on_line(bytes ? static_cast<const void*>(in.bytes.data()) : in.units,
                                      bytes ? in.bytes.size() : in.count, bytes ? 1 : in.unit_size, line, c);
        return {py::reinterpret_borrow<py::object>(text.object()), at};
    }
    // Bytes read as Unicode are decoded with "replace" into a new str. The exception can then
    // point at a character index in text the caller can see.
    if (source == FMT_UNICODE) {
        PyObject* s = PyUnicode_DecodeUTF8(reinterpret_cast<const char*>(in.bytes.data()),
                                           static_cast<Py_ssize_t>(in.bytes.size()), "replace");
        if (s == nullptr) throw py::error_already_set();
        py::object str = py::reinterpret_steal<py::object>(s);
        std::size_t at = find_on_line(PyUnicode_DATA(s), static_cast<std::size_t>(PyUnicode_GET_LENGTH(s)),
                                      PyUnicode_KIND(s), line, c);
        return {str, at};
    }
    // For any other source there is no str to point into. SIZE_MAX tells raise_for to build a
    // one-character string instead.
    return {py::none(), SIZE_MAX};
}

}  // namespace

FormatCode format_argument(py::handle format, bool as_target) {
    std::optional<FormatCode> code;
    std::string shown;
    if (py::isinstance<py::str>(format)) {
        shown = format.cast<std::string>();
        code = format_by_name(lower(shown));
    } else if (PyLong_Check(format.ptr()) && !PyBool_Check(format.ptr())) {
        long long value = PyLong_AsLongLong(format.ptr());
        // On overflow the conversion gives -1 and sets an error. Clearing it keeps a stale error
        // from sitting under the exceptions thrown below.
        if (value == -1 && PyErr_Occurred()) PyErr_Clear();
        shown = std::to_string(value);
        // A linear scan over the whole table of names.
        for (const FormatName& f : format_names()) {
            if (f.code == value) code = f.code;
        }
    } else {
        throw py::type_error("a format is a name such as 'tscii' or a code, not " + type_name(format));
    }
    if (!code) throw py::value_error("unknown format '" + shown + "' (the formats: " + every_format_name() + ")");
    // A target needs a writer in the modern style, and a source needs a reader. A format with only
    // one of them is accepted on that side only.
    if (as_target ? !writer_stages(*code, STYLE_MODERN) : !reader_stages(*code)) {
        throw py::value_error("'" + format_name(*code) + "' cannot be a " +
                              (as_target ? "target: nothing writes it" : "source: nothing reads it"));
    }
    return *code;
}

StyleOption style_argument(py::handle style) {
    // The index into NAMES is cast straight to StyleOption, so this order must match the
    // enumerator values 0, 1 and 2.
    static const char* const NAMES[] = {"modern", "old", "proposed"};
    if (py::isinstance<py::str>(style)) {
        std::string s = lower(style.cast<std::string>());
        for (int i = 0; i < 3; ++i) {
            if (s == NAMES[i]) return static_cast<StyleOption>(i);
        }
    } else if (PyLong_Check(style.ptr()) && !PyBool_Check(style.ptr())) {
        long value = PyLong_AsLong(style.ptr());
        if (value >= 0 && value <= 2) return static_cast<StyleOption>(value);
        // Reached for an int outside 0 to 2 or one too large for long. In the second case an
        // OverflowError is pending, and it is dropped before the ValueError is thrown.
        PyErr_Clear();
    }
    throw py::value_error("style must be 'modern', 'old' or 'proposed' (or 0, 1, 2), not " +
                          py::repr(style).cast<std::string>());
}

ErrorMode errors_argument(const std::string& errors) {
    // Unlike format and style, this match is exact and case-sensitive.
    if (errors == "strict") return ErrorMode::STRICT;
    if (errors == "replace") return ErrorMode::REPLACE;
    if (errors == "ignore") return ErrorMode::IGNORE;
    throw py::value_error("errors must be 'strict', 'replace' or 'ignore', not '" + errors + "'");
}

InputText::InputText(py::handle data, FormatCode source, ErrorMode errors)
    : object_(py::reinterpret_borrow<py::object>(data)) {
    PyObject* p = data.ptr();
    if (PyUnicode_Check(p)) {
        // Only a Unicode source accepts a str; every other source is bytes.
        if (source != FMT_UNICODE) {
            throw py::type_error(format_name(source) + " text is bytes, not str (str is Unicode text: source 'unicode')");
        }
        // Makes sure the str has its compact data in place before its kind and data are read.
        if (PyUnicode_READY(p) < 0) throw py::error_already_set();
        is_str_ = true;
        const std::size_t n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(p));
        void* units = PyUnicode_DATA(p);
        // An all-ASCII str's one-byte data is already valid UTF-8, so it goes in as bytes with no
        // per-unit encoding. The str is immutable and object_ keeps it alive, so the pointer stays
        // valid.
        if (PyUnicode_IS_ASCII(p)) {
            input_ = TextInput::of_bytes(ByteSpan(static_cast<const std::uint8_t*>(units), n));
        } else {
            // Other strs are read in place as units of their kind (1, 2 or 4 bytes). The error
            // mode decides what a lone surrogate does.
            input_ = TextInput::of_units(units, n, PyUnicode_KIND(p), surrogates_for(errors));
        }
        return;
    }
    // PyBUF_SIMPLE asks for one contiguous run of bytes. The view is held until the destructor,
    // and while it is held a bytearray cannot be resized under the conversion.
    if (PyObject_GetBuffer(p, &view_, PyBUF_SIMPLE) != 0) {
        PyErr_Clear();
        throw py::type_error("expected a bytes-like object" + std::string(source == FMT_UNICODE ? " or str" : "") +
                             ", not " + type_name(data));
    }
    has_view_ = true;
    ByteSpan bytes(static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len));
    // With errors='ignore' on a Unicode source, ill-formed sequences are removed before
    // converting. The copy into cleaned_ is made only when shape_of_utf8 finds one.
    if (source == FMT_UNICODE && errors == ErrorMode::IGNORE && shape_of_utf8(bytes).invalid_at != SIZE_MAX) {
        cleaned_ = without_ill_formed(bytes);
        bytes = ByteSpan(reinterpret_cast<const std::uint8_t*>(cleaned_.data()), cleaned_.size());
    }
    // With errors='ignore' on a legacy source, every byte whose glyph is not marked trusted is
    // erased. A copy is made only if at least one such byte is present.
    if (legacy::is_legacy_format(source) && errors == ErrorMode::IGNORE) {
        const legacy::Encoding e = legacy::encoding_of(source);
        auto untrusted = [e](std::uint8_t b) { return !legacy::glyph_at(e, b).trusted; };
        if (std::any_of(bytes.begin(), bytes.end(), untrusted)) {
            cleaned_.assign(bytes.begin(), bytes.end());
            std::erase_if(cleaned_, [&](char c) { return untrusted(static_cast<std::uint8_t>(c)); });
            bytes = ByteSpan(reinterpret_cast<const std::uint8_t*>(cleaned_.data()), cleaned_.size());
        }
    }
    // input_ points into either the buffer view or cleaned_, and both live exactly as long as this
    // object. That is why copying is deleted.
    input_ = TextInput::of_bytes(bytes);
}

InputText::~InputText() {
    // Only the bytes-like path takes a view; the str path never does.
    if (has_view_) PyBuffer_Release(&view_);
}

namespace {

// A large new str or bytes is written once from end to end, so every page of
// it faults in turn: asking for huge pages, where the kernel leaves that to
// the program, spares most of those faults.  Only the 2 MiB stretches inside
// the object are marked; the advice goes with the memory when it is freed.
void prefer_huge_pages(void* data, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{1} << 21;
    // Objects under 8 MiB get no advice.
    if (size < 4 * HUGE_PAGE) return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    // Example: data at 3 MiB with size 10 MiB gives from = 4 MiB and to = 12 MiB, so 8 MiB is
    // advised. The partial stretches at either end are left alone.
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(HUGE_PAGE - 1);
    // The result is ignored: the advice is only a hint.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Ends a grown object at its length, or throws; the lock is held.
void shrink_bytes(PyObject*& bytes, std::size_t n) {
    // On failure _PyBytes_Resize frees the object and sets the pointer to null. The owner's later
    // Py_XDECREF then does nothing.
    if (_PyBytes_Resize(&bytes, static_cast<Py_ssize_t>(n)) < 0) throw py::error_already_set();
}

class BytesOutput final : public ObjectOutput {
public:
    // Starts with at least four steps of room, so the first few calls to space() never need to
    // grow.
    explicit BytesOutput(std::size_t estimate) { grow(std::max(estimate, 4 * STEP_ROOM)); }
    ~BytesOutput() override { Py_XDECREF(bytes_); }

    MutableByteSpan space() override {
        // Each call to space() guarantees at least STEP_ROOM free bytes. Doubling keeps the total
        // copying linear. The lock is taken only here, because writes happen without it.
        if (capacity_ - size_ < STEP_ROOM) {
            py::gil_scoped_acquire locked;
            grow(capacity_ * 2);
        }
        // The span points into the bytes object's own storage, just past what has been committed.
        return {reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(bytes_)) + size_, capacity_ - size_};
    }
    void commit(std::size_t n) override { size_ += n; }
    void flush() override {}

    py::object result() override {
        shrink_bytes(bytes_, size_);
        PyObject* b = bytes_;
        // Ownership passes to the returned object. Clearing bytes_ keeps the destructor from
        // releasing it.
        bytes_ = nullptr;
        return py::reinterpret_steal<py::object>(b);
    }

private:
    // The lock is held.
    void grow(std::size_t capacity) {
        if (bytes_ == nullptr) {
            bytes_ = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity));
        } else if (_PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(capacity)) < 0) {
            // The failed resize has already freed the object; nulling it here sends both failures
            // to one path.
            bytes_ = nullptr;
        }
        if (bytes_ == nullptr) {
            // Turns Python's pending MemoryError into a C++ bad_alloc.
            PyErr_Clear();
            throw std::bad_alloc();
        }
        capacity_ = capacity;
        prefer_huge_pages(PyBytes_AS_STRING(bytes_), capacity_);
    }

    PyObject* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// UTF-8 from the chain is staged in a small buffer and decoded from there,
// while still in the cache, into a UCS-2 string.  Past the first character
// beyond U+FFFF the rest stays UTF-8, and result() builds a UCS-4 string.
class StrOutput final : public ObjectOutput {
public:
    // Staging holds STAGE + STEP_ROOM bytes. Since it is drained at STAGE, space() can always
    // offer STEP_ROOM without reallocating.
    explicit StrOutput(std::size_t estimate) : staging_(STAGE + STEP_ROOM) {
        // A maximum character of 0xFFFF makes a UCS-2 string of at least 16 units. capacity_ is
        // then read back from its real length.
        str_ = PyUnicode_New(static_cast<Py_ssize_t>(std::max<std::size_t>(estimate, 16)), 0xFFFF);
        if (str_ == nullptr) throw py::error_already_set();
        capacity_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str_));
        prefer_huge_pages(PyUnicode_2BYTE_DATA(str_), 2 * capacity_);
    }
    ~StrOutput() override { Py_XDECREF(str_); }

    MutableByteSpan space() override {
        // UTF-8 collects up to 64 KiB and is then decoded in one batch.
        if (staging_.size() >= STAGE) drain();
        return staging_.space(STEP_ROOM);
    }
    void commit(std::size_t n) override { staging_.commit(n); }
    void flush() override { drain(); }

    py::object result() override {
        drain();
        // After a drain, any bytes still staged are a character cut off at the end of all the
        // output. They count as ill-formed at the byte offset reached.
        if (staging_.size() != 0 && invalid_at_ == SIZE_MAX) invalid_at_ = decoded_;
        if (invalid_at_ != SIZE_MAX) {
            throw std::logic_error("the conversion wrote ill-formed UTF-8 at byte " + std::to_string(invalid_at_));
        }
        if (wide_) return wide_result();
        // On failure str_ is dropped, so the destructor leaves it alone.
        if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(length_)) < 0) {
            str_ = nullptr;
            throw py::error_already_set();
        }
        PyObject* s = str_;
        str_ = nullptr;
        // Example: "café" decodes to UCS-2 units all below U+0100 and is rebuilt as a one-byte
        // string.
        if (latin1_) {
            // A string keeps the narrowest form its characters allow.
            PyObject* narrow = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, PyUnicode_2BYTE_DATA(s),
                                                         static_cast<Py_ssize_t>(length_));
            Py_DECREF(s);
            if (narrow == nullptr) throw py::error_already_set();
            s = narrow;
        }
        return py::reinterpret_steal<py::object>(s);
    }

    std::vector<std::uint8_t> take_cut_character() override {
        // After a drain, the staging buffer holds only an incomplete last character. decode()
        // stops before it.
        drain();
        ByteSpan cut = staging_.bytes();
        std::vector<std::uint8_t> bytes(cut.begin(), cut.end());
        // Emptying the buffer hands those bytes to the caller, who puts them in front of the next
        // piece's output.
        staging_.keep(0);
        return bytes;
    }

    // Decodes text that is all there, without staging it.
    void decode_all(ByteSpan bytes) {
        std::size_t read = decode(bytes);
        // No more output will follow, so unread trailing bytes are ill-formed here. Once the
        // string is wide, decode has taken everything into rest_ and checks nothing.
        if (read < bytes.size() && !wide_ && invalid_at_ == SIZE_MAX) invalid_at_ = decoded_;
    }

private:
    static constexpr std::size_t STAGE = std::size_t{1} << 16;

    void drain() {
        staging_.drop_front(decode(staging_.bytes()));  // a character cut by the end waits for the rest
    }

    // Decodes what it can of `bytes` into the string, or keeps it for
    // wide_result(); returns how many bytes it took.
    std::size_t decode(ByteSpan bytes) {
        // Once the string is wide, output is kept raw in rest_; once an error is found, output is
        // discarded. Either way all of it counts as taken, so staging empties.
        if (wide_ || invalid_at_ != SIZE_MAX) {
            if (invalid_at_ == SIZE_MAX) {
                std::memcpy(rest_.space(bytes.size()).data(), bytes.data(), bytes.size());
                rest_.commit(bytes.size());
            }
            return bytes.size();
        }
        // Each UTF-8 byte gives at most one UCS-2 unit, so bytes.size() free units are always
        // enough. Example: capacity 100, length 90 and 30 bytes grow the string to max(200, 120) =
        // 200.
        if (capacity_ - length_ < bytes.size()) {
            py::gil_scoped_acquire locked;
            std::size_t grown = std::max(capacity_ * 2, length_ + bytes.size());
            if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(grown)) < 0) {
                str_ = nullptr;
                PyErr_Clear();
                throw std::bad_alloc();
            }
            capacity_ = grown;
            prefer_huge_pages(PyUnicode_2BYTE_DATA(str_), 2 * capacity_);
        }
        auto* units = reinterpret_cast<std::uint16_t*>(PyUnicode_2BYTE_DATA(str_));
        Ucs2Decoded d = utf8_to_ucs2(bytes, units + length_);
        length_ += d.written;
        latin1_ = latin1_ && d.latin1;
        decoded_ += d.read;
        if (d.stop == Ucs2Decoded::INVALID) {
            // The offset is counted over all output decoded so far, not just this batch.
            invalid_at_ = decoded_;
            return bytes.size();
        }
        if (d.stop == Ucs2Decoded::WIDE) {
            wide_ = true;
            // Everything from the first character beyond U+FFFF onward goes into rest_ undecoded.
            std::memcpy(rest_.space(bytes.size() - d.read).data(), bytes.data() + d.read, bytes.size() - d.read);
            rest_.commit(bytes.size() - d.read);
            return bytes.size();
        }
        // Returns only the bytes decoded, so a character cut by the end of the batch stays staged.
        return d.read;
    }

    py::object wide_result() {
        Utf8Shape rest = shape_of_utf8(rest_.bytes());
        if (rest.invalid_at != SIZE_MAX) {
            // decoded_ stopped at the first wide character, so adding the offset within rest_
            // gives the position in the whole output.
            throw std::logic_error("the conversion wrote ill-formed UTF-8 at byte " +
                                   std::to_string(decoded_ + rest.invalid_at));
        }
        PyObject* s = PyUnicode_New(static_cast<Py_ssize_t>(length_ + rest.chars), 0x10FFFF);
        if (s == nullptr) throw py::error_already_set();
        auto* out = reinterpret_cast<std::uint32_t*>(PyUnicode_4BYTE_DATA(s));
        const auto* units = reinterpret_cast<const std::uint16_t*>(PyUnicode_2BYTE_DATA(str_));
        // The UCS-2 prefix is widened unit by unit, and rest_ is decoded after it.
        std::copy(units, units + length_, out);
        widen_utf8(rest_.bytes(), out + length_);
        return py::reinterpret_steal<py::object>(s);
    }

    PyObject* str_ = nullptr;  // UCS-2, capacity_ units, the first length_ written
    std::size_t length_ = 0;
    std::size_t capacity_ = 0;
    bool latin1_ = true;  // every unit so far is below U+0100
    OutputBuffer staging_;
    std::size_t decoded_ = 0;  // bytes of UTF-8 decoded so far
    // Set at the first character beyond U+FFFF; from then on result() goes through wide_result().
    bool wide_ = false;
    OutputBuffer rest_;  // the UTF-8 after the first character beyond U+FFFF
    // SIZE_MAX means no ill-formed UTF-8 has been seen. Otherwise it is the byte offset of the
    // first bad sequence in the whole output.
    std::size_t invalid_at_ = SIZE_MAX;
};

}  // namespace

std::unique_ptr<ObjectOutput> ObjectOutput::make(bool as_str, std::size_t estimate) {
    if (as_str) return std::make_unique<StrOutput>(estimate);
    return std::make_unique<BytesOutput>(estimate);
}

py::object output_object(ByteSpan output, bool as_str) {
    // Spans of 32 KiB or more are decoded or copied with the lock released.
    const bool big = output.size() >= RELEASE_GIL_FROM;
    const auto n = static_cast<Py_ssize_t>(output.size());
    if (as_str) {
        // Decoded where it lies, into a string of one unit per byte at most.
        StrOutput out(output.size());
        released_if(big, [&] {
            out.decode_all(output);
            return 0;
        });
        // result() runs after the lock is back.
        return out.result();
    }
    // The bytes object is made under the lock; only the copy into it runs without the lock.
    PyObject* b = PyBytes_FromStringAndSize(nullptr, n);
    if (b == nullptr) throw py::error_already_set();
    py::object result = py::reinterpret_steal<py::object>(b);
    released_if(big, [&] {
        // Skipped for empty output, where the span's pointer may be null.
        if (n != 0) std::memcpy(PyBytes_AS_STRING(b), output.data(), output.size());
        return 0;
    });
    return result;
}

void raise_for(const Outcome& o, const Request& r, const InputText& text, std::uint64_t lines_before,
               std::uint64_t bytes_before) {
    const std::string target = format_name(r.target);
    // Surrogates are checked before the error mode, so a stop on a surrogate raises under any
    // mode.
    if (o.surrogate_at != SIZE_MAX) {
        raise_unicode_error(PyExc_UnicodeEncodeError, target, text.object(), o.surrogate_at,
                            o.surrogate_at + 1, "surrogates not allowed");
    }
    // Every other problem raises only under errors='strict'.
    if (r.errors != ErrorMode::STRICT) return;
    const Diagnostics& d = o.diagnostics;
    if (o.new_invalid != 0) {
        // The reader counts bytes from the start of the text; this call holds the later ones.
        const TextInput& in = text.input();
        // Offsets count from the start of the whole text. Example: bytes_before 1000 and offset
        // 1003 give 3. A sequence that began in an earlier piece clamps to 0.
        std::size_t at = d.first_invalid_offset >= bytes_before ? d.first_invalid_offset - bytes_before : 0;
        // Kept within this piece's bytes; an empty piece gives 0.
        at = std::min<std::size_t>(at, in.bytes.size() == 0 ? 0 : in.bytes.size() - 1);
        // The exception's end covers the whole bad sequence, not just its first byte.
        std::size_t len = in.bytes.empty() ? 0 : ill_formed_length(in.bytes, at);
        raise_unicode_error(PyExc_UnicodeDecodeError, "utf-8", text.object(), at, at + len,
                            "invalid UTF-8 (" + plural(o.new_invalid, "ill-formed sequence") +
                                "; errors='replace' reads them as U+FFFD)");
    }
    if (o.new_untrusted != 0) {
        const TextInput& in = text.input();
        std::size_t at = d.first_untrusted_offset >= bytes_before ? d.first_untrusted_offset - bytes_before : 0;
        at = std::min<std::size_t>(at, in.bytes.size() == 0 ? 0 : in.bytes.size() - 1);
        char byte[8];
        // "0x" and two hex digits fit, with the terminator, in 8 chars.
        std::snprintf(byte, sizeof byte, "0x%02X", d.first_untrusted_byte);
        raise_unicode_error(PyExc_UnicodeDecodeError, format_name(r.source), text.object(), at, at + 1,
                            std::string("byte ") + byte + " is unused or uncertain in " + format_name(r.source) + " (" +
                                plural(o.new_untrusted, "such byte") + "; errors='replace' reads them as U+FFFD)");
    }
    if (o.new_lost != 0) {
        // The first of the characters written as "?" and of those written as
        // look-alikes: the one on the earlier line, or the earlier in it.
        struct Candidate {
            char32_t c;
            std::uint64_t line;
            const char* written;
            py::object object;
            std::size_t at;
        };
        std::vector<Candidate> candidates;
        auto consider = [&](std::uint64_t count, char32_t c, std::uint64_t line, const char* written) {
            if (count == 0) return;
            std::uint64_t in_call = line > lines_before ? line - lines_before : 0;
            auto [object, at] = locate_lost(text, r.source, in_call, c);
            candidates.push_back({c, line, written, object, at});
        };
        consider(d.lost, d.first_lost, d.first_lost_line, "\"?\"");
        consider(d.approximated, d.first_approximated, d.first_approximated_line, "an ASCII look-alike");
        // new_lost is not zero, so lost or approximated is too, and at least one candidate exists.
        // Ties on a line go to the smaller index, and an unlocated character comes last.
        const Candidate& first = *std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.at < b.at;
        });
        std::string reason = target + " cannot hold it (" + plural(o.new_lost, "such character") +
                             ", the first on line " + std::to_string(first.line) + "; errors='replace' writes " +
                             first.written + ")";
        if (first.at == SIZE_MAX) {
            // Not in this call's text (look-ahead carried it over) or not in a str.
            PyObject* c = PyUnicode_FromOrdinal(static_cast<int>(first.c));
            if (c == nullptr) throw py::error_already_set();
            raise_unicode_error(PyExc_UnicodeEncodeError, target, py::reinterpret_steal<py::object>(c), 0, 1,
                                reason);
        }
        raise_unicode_error(PyExc_UnicodeEncodeError, target, first.object, first.at, first.at + 1, reason);
    }
}

}  // namespace kaviron::python
