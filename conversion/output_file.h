#pragma once
// Output that is all or nothing.  A regular file (or a new one) is written to
// a temporary file beside it and renamed over it only once everything was
// written, so a failed run never leaves a partial or emptied file.  Anything
// else (a pipe, a terminal, /dev/null, /dev/full) is written in place.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/converter.h"

namespace kaviron {

// A failure with a message that names the file and the cause.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutputFile {
public:
    explicit OutputFile(const std::string& name);  // throws FileError
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an uncommitted temporary file is removed

    void write(ByteSpan bytes);  // throws FileError
    void commit();               // throws FileError

private:
    [[noreturn]] void fail(const char* what, int error);

    std::string name_;
    std::filesystem::path target_;  // what the temporary file replaces: name_, or the file its link names
    std::filesystem::path temp_;    // empty when writing in place
    std::FILE* file_ = nullptr;
    int slot_ = -1;
};

// Removes every temporary output file still open; safe to call from a signal
// handler, which is the reason the names live in fixed buffers.
void remove_pending_outputs() noexcept;

}  // namespace kaviron
