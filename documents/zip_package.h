#pragma once
// The zip container of .docx and .odt documents, read from memory and
// written back with every entry in its place: entries that did not change
// are copied as their stored (compressed) bytes, never expanded; changed
// parts are compressed anew.  libzip keeps the archive; the deflating and
// inflating of the parts read and written is libdeflate's, several times
// faster than zlib's for whole parts in memory.  Reading refuses what no honest document
// holds: entries with absolute or ".." paths, encrypted entries, damaged or
// truncated archives, and parts that would expand beyond the caps below.
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace kaviron {

// Caps against zip bombs: what one document may expand to, and how many
// times its stored size a large part may expand.
struct ZipLimits {
    std::uint64_t max_expanded = std::uint64_t{1} << 30;  // 1 GiB over all the parts read
    std::uint64_t max_ratio = 200;
    std::uint64_t ratio_from = std::uint64_t{1} << 20;    // parts below 1 MiB may have any ratio
};

class ZipPackage {
public:
    struct Entry {
        std::string name;
        std::uint64_t size = 0;       // expanded, as the archive claims
        std::uint64_t stored = 0;     // compressed
        std::int32_t method = 0;
        std::time_t mtime = 0;
        std::uint32_t crc = 0;
        bool has_crc = false;
    };

    // Throws DocumentError.  `bytes` must outlive the package.
    explicit ZipPackage(std::string_view bytes, ZipLimits limits = {});
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    const std::vector<Entry>& entries() const { return entries_; }
    std::optional<std::size_t> find(std::string_view name) const;

    // An entry's expanded bytes, within the caps.  Throws DocumentError.
    std::string read(std::size_t index);

    // The archive again, entries in their order: those in `replaced` with
    // their new contents, deflated (each freed once deflated); the others as
    // they were stored.  With `stored_first`, that entry goes first and
    // uncompressed (ODF's mimetype).
    std::string write(std::map<std::size_t, std::string> replaced,
                      std::optional<std::size_t> stored_first = std::nullopt);

private:
    std::string read_deflated(std::size_t index);

    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    ZipLimits limits_;
    std::uint64_t expanded_ = 0;
    std::uint64_t archive_size_ = 0;
};

// True for a name that would leave the folder it is unpacked in.
bool is_unsafe_entry_name(std::string_view name);

}  // namespace kaviron
