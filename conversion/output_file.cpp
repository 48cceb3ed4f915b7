#include "conversion/output_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace kaviron {
namespace {

// Temporary names of the outputs in progress, for remove_pending_outputs().
constexpr std::size_t MAX_PENDING = 64;
constexpr std::size_t MAX_NAME = 4096;
std::array<std::array<char, MAX_NAME>, MAX_PENDING> pending_names{};
std::array<std::atomic<bool>, MAX_PENDING> pending_used{};

int register_pending(const std::string& path) {
    if (path.size() >= MAX_NAME) return -1;
    for (std::size_t i = 0; i < MAX_PENDING; ++i) {
        bool expected = false;
        if (pending_used[i].compare_exchange_strong(expected, true)) {
            std::memcpy(pending_names[i].data(), path.c_str(), path.size() + 1);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregister_pending(int slot) {
    if (slot >= 0) pending_used[static_cast<std::size_t>(slot)].store(false);
}

std::string quote(const std::string& name) { return "'" + name + "'"; }

std::filesystem::path temp_name_beside(const std::filesystem::path& target) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    // The temporary name must fit wherever the target's name fits: shorten
    // the copy of the target's name in it, never the part that makes it unique.
    constexpr std::size_t NAME_LIMIT = 255;
    std::string base = target.filename().string();
    base.resize(std::min(base.size(), NAME_LIMIT - 1 - std::strlen(suffix)));
    return target.parent_path() / ("." + base + suffix);
}

}  // namespace

OutputFile::OutputFile(const std::string& name) : name_(name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(name, ec);
    bool replace = !fs::exists(st) || fs::is_regular_file(st);
    // Through a symbolic link the linked file gets the text; the link stays.
    target_ = name;
    if (fs::exists(st) && fs::is_symlink(fs::symlink_status(name, ec))) {
        fs::path linked = fs::canonical(name, ec);
        if (!ec) target_ = linked;
    }
    if (replace) {
        for (int tries = 0; tries < 16 && file_ == nullptr; ++tries) {
            temp_ = temp_name_beside(target_);
            errno = 0;
            file_ = std::fopen(temp_.c_str(), "wbx");  // never reuse someone else's file
            if (file_ == nullptr && errno != EEXIST) break;
        }
        if (file_ == nullptr) {
            int error = errno;
            temp_.clear();
            // Name the file the user asked for; the temporary name means nothing to them.
            if (error == EACCES || error == EROFS || error == ENOENT || error == ENOTDIR) {
                throw FileError("cannot create output file " + quote(name) + ": " +
                                std::strerror(error));
            }
            fail("cannot create output file", error);
        }
        slot_ = register_pending(temp_.string());
        if (fs::exists(st)) {
            fs::permissions(temp_, st.permissions(), fs::perm_options::replace, ec);
        }
    } else {
        file_ = std::fopen(name.c_str(), "wb");
        if (file_ == nullptr) fail("cannot open output file", errno);
    }
    // Callers write whole buffers (64 KiB and more); a stdio buffer would
    // only split each into two writes and copy the tail.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
    unregister_pending(slot_);
}

void OutputFile::fail(const char* what, int error) {
    throw FileError(std::string(what) + " " + quote(name_) + ": " + std::strerror(error));
}

void OutputFile::write(ByteSpan bytes) {
    if (bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        fail("cannot write output file", errno);
    }
}

void OutputFile::commit() {
    std::FILE* f = file_;
    file_ = nullptr;
    errno = 0;
    bool flushed = std::fflush(f) == 0 && std::ferror(f) == 0;
    int error = errno;
    bool closed = std::fclose(f) == 0;
    if (!closed && error == 0) error = errno;
    if (!flushed || !closed) fail("cannot write output file", error != 0 ? error : EIO);
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::rename(temp_, target_, ec);
        if (ec) fail("cannot replace output file", ec.value());
        temp_.clear();
    }
}

void remove_pending_outputs() noexcept {
    for (std::size_t i = 0; i < MAX_PENDING; ++i) {
        if (pending_used[i].load()) std::remove(pending_names[i].data());
    }
}

}  // namespace kaviron
