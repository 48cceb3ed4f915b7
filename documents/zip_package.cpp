/*
 * Reads a zip archive held in memory and writes a new one from it. The constructor opens the
 * archive through libzip and checks each entry's name, encryption and uniqueness, recording its
 * sizes, method, time and checksum in entries_. read expands one entry, through read_deflated when
 * the entry is deflated and has a checksum, and counts the expanded bytes in expanded_ against the
 * caps. write builds a fresh archive in a memory buffer: replaced parts are deflated with
 * libdeflate and served through serve_deflated, the others are copied as their stored bytes, and
 * the result is read back from the buffer.
 */
#include "documents/zip_package.h"

#include <libdeflate.h>
#include <zip.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "documents/document_error.h"

namespace kaviron {
namespace {

// Changed parts are compressed fast: libdeflate's lowest level writes
// XML at twice the speed of zlib's lowest, and a tenth smaller; zlib's
// default level would take eight times as long for a quarter less.
constexpr int DEFLATE_LEVEL = 1;

// Deleters that let unique_ptr free libdeflate's compressor and decompressor on every way out.
struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A part deflated beforehand, handed to libzip as data already
// compressed: its method, size and checksum come with it, so libzip
// writes it as it is.
struct Deflated {
    std::string data;
    zip_uint64_t size = 0;  // expanded
    zip_uint32_t crc = 0;
    zip_uint64_t at = 0;    // read so far
};

// libzip's callback for a Deflated source. The source owns the Deflated and deletes it on
// ZIP_SOURCE_FREE.
zip_int64_t serve_deflated(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Each open starts again from the beginning, so the source may be read more than once.
            d->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Never hands out more than is left; once at reaches the end, READ returns 0, which
            // ends libzip's reading.
            zip_uint64_t n = std::min<zip_uint64_t>(len, d->data.size() - d->at);
            std::memcpy(data, d->data.data() + d->at, static_cast<std::size_t>(n));
            d->at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_ENCRYPTION_METHOD;
            // size is the expanded length, while comp_size is the deflated length actually served.
            st->size = d->size;
            st->comp_size = d->data.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = d->crc;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(nullptr, data, len);
        case ZIP_SOURCE_FREE:
            delete d;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

std::string in_quotes(std::string_view s) {
    std::string out(1, '\'');
    out.append(s);
    out.push_back('\'');
    return out;
}

// Turns a libzip error code into libzip's own message text.
std::string zip_message(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

[[noreturn]] void fail_opening(int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            throw DocumentError("not a zip archive, or a truncated one (its end is missing)");
        case ZIP_ER_INCONS:
        case ZIP_ER_CRC:
        case ZIP_ER_READ:
        case ZIP_ER_EOF:
            throw DocumentError("damaged or truncated zip archive (" + zip_message(code) + ")");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            throw DocumentError("the document is encrypted");
        default:
            throw DocumentError("unreadable zip archive (" + zip_message(code) + ")");
    }
}

// Owns a zip source until an archive takes it.
struct SourceHolder {
    // The destructor frees the source only while it is still set here.
    zip_source_t* source = nullptr;
    ~SourceHolder() {
        if (source != nullptr) zip_source_free(source);
    }
};

// Returns nullptr when the buffer cannot be allocated, compression gives nothing, or libzip makes
// no source; in those cases the Deflated is deleted here, and otherwise it belongs to the source.
zip_source_t* deflated_source(zip_t* archive, const std::string& part, libdeflate_compressor* compressor) {
    auto* d = new Deflated;
    d->size = part.size();
    // The checksum is taken over the expanded part, as a zip entry's checksum must be.
    d->crc = static_cast<zip_uint32_t>(libdeflate_crc32(0, part.data(), part.size()));
    // Into room for the worst case, left unwritten (so untouched) beyond
    // what the deflated part takes.
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor, part.size());
    std::unique_ptr<char[]> room(new (std::nothrow) char[bound]);
    // A failed allocation also gives n = 0, so both failures take the same exit.
    std::size_t n = room ? libdeflate_deflate_compress(compressor, part.data(), part.size(), room.get(), bound) : 0;
    if (n == 0) {
        delete d;
        return nullptr;
    }
    // Only the n deflated bytes are copied; the rest of the bound is released together with room.
    d->data.assign(room.get(), n);
    zip_source_t* s = zip_source_function(archive, serve_deflated, d);
    if (s == nullptr) delete d;
    return s;
}

}  // namespace

// Checks the name as a whole and then each segment between '/' or '\': "a/../b" is refused for its
// ".." segment, "a/..b" passes, and "C:x" is refused for its drive letter.
bool is_unsafe_entry_name(std::string_view name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true;  // a drive letter
    std::size_t start = 0;
    // start may equal name.size(), so the last segment is checked too; after it start is size + 1
    // and the loop stops.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

ZipPackage::ZipPackage(std::string_view bytes, ZipLimits limits) : limits_(limits), archive_size_(bytes.size()) {
    zip_error_t error;
    zip_error_init(&error);
    SourceHolder holder;
    // The buffer is not copied (freep is 0), so bytes must stay valid while the archive is open.
    holder.source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (holder.source == nullptr) throw DocumentError("out of memory");
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening.
    archive_ = zip_open_from_source(holder.source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // If opening fails, holder still owns the source and frees it as fail_opening throws.
    if (archive_ == nullptr) {
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        fail_opening(code);
    }
    holder.source = nullptr;  // the archive owns it now
    zip_error_fini(&error);

    zip_int64_t n = zip_get_num_entries(archive_, 0);
    // Names seen so far, used to refuse an entry that appears twice.
    std::set<std::string, std::less<>> names;
    try {
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
                throw DocumentError("damaged zip archive (entry " + std::to_string(i) + " cannot be read)");
            }
            Entry e;
            e.name = st.name;
            if (is_unsafe_entry_name(e.name)) {
                throw DocumentError("unsafe entry path " + in_quotes(e.name) + " (absolute or with \"..\")");
            }
            // An encryption method is refused only when libzip marks it as valid.
            if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
                throw DocumentError("the document is encrypted (entry " + in_quotes(e.name) + ")");
            }
            if (!names.insert(e.name).second) throw DocumentError("the entry " + in_quotes(e.name) + " appears twice");
            e.size = st.size;
            e.stored = st.comp_size;
            e.method = st.comp_method;
            // The modification time is kept so that write can give each entry its time back.
            e.mtime = st.mtime;
            // has_crc decides whether read may take the libdeflate path, which compares the
            // checksum itself.
            e.has_crc = (st.valid & ZIP_STAT_CRC) != 0;
            e.crc = st.crc;
            entries_.push_back(std::move(e));
        }
    } catch (...) {
        zip_discard(archive_);
        throw;
    }
}

ZipPackage::~ZipPackage() {
    if (archive_ != nullptr) zip_discard(archive_);
}

// A linear search; since names are unique, the first match is the only one.
std::optional<std::size_t> ZipPackage::find(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) return i;
    }
    return std::nullopt;
}

std::string ZipPackage::read(std::size_t index) {
    const Entry& e = entries_.at(index);
    auto bomb = [&](const std::string& why) {
        return DocumentError("possible zip bomb: " + in_quotes(e.name) + " " + why);
    };
    auto check_total = [&](std::uint64_t more) {
        if (expanded_ + more > limits_.max_expanded) {
            throw bomb("takes the document's expanded size beyond the cap of " +
                       std::to_string(limits_.max_expanded >> 20) + " MiB");
        }
    };
    // This is checked against the claimed size before anything is read; expanded_ itself grows
    // only after a read succeeds.
    check_total(e.size);
    // Only parts above ratio_from are held to the ratio. With the default caps, a 300 MiB part
    // stored in 1 MiB expands 300 times and is refused, while a 512 KiB part may expand any number
    // of times. The divisor is at least 1, so a stored size of 0 never divides by zero.
    if (e.size > limits_.ratio_from && e.size / std::max<std::uint64_t>(e.stored, 1) > limits_.max_ratio) {
        throw bomb("would expand " + std::to_string(e.size / std::max<std::uint64_t>(e.stored, 1)) +
                   " times (" + std::to_string(e.stored) + " to " + std::to_string(e.size) +
                   " bytes; the cap is " + std::to_string(limits_.max_ratio) + " times)");
    }
    // A deflated entry with a checksum is inflated by libdeflate in one call; every other entry,
    // stored ones included, goes through libzip's reader.
    if (e.method == ZIP_CM_DEFLATE && e.has_crc) {
        std::string data = read_deflated(index);
        expanded_ += data.size();
        return data;
    }
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) {
        int code = zip_error_code_zip(zip_get_error(archive_));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP) throw DocumentError("the document is encrypted");
        throw DocumentError("entry " + in_quotes(e.name) + " cannot be read (" + zip_message(code) + ")");
    }
    std::string data;
    // Room is made for the claimed size only; the loop below refuses anything more.
    data.reserve(static_cast<std::size_t>(e.size));
    char buf[65536];
    while (true) {
        zip_int64_t got = zip_fread(file, buf, sizeof buf);
        if (got < 0) {
            std::string why = zip_file_strerror(file);
            zip_fclose(file);
            throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (" + why + ")");
        }
        if (got == 0) break;
        // An archive may claim less than an entry expands to: the claim is not trusted.
        if (data.size() + static_cast<std::size_t>(got) > e.size) {
            zip_fclose(file);
            throw bomb("expands beyond the size its archive claims (" + std::to_string(e.size) + " bytes)");
        }
        data.append(buf, static_cast<std::size_t>(got));
    }
    // A nonzero result from closing is reported as a checksum mismatch.
    if (zip_fclose(file) != 0) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged (its checksum does not match)");
    }
    // Fewer bytes than claimed mean a damaged or truncated entry.
    if (data.size() != e.size) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (" + std::to_string(data.size()) +
                            " of " + std::to_string(e.size) + " bytes)");
    }
    expanded_ += data.size();
    return data;
}

// A deflated entry: its stored bytes read raw, inflated in one call into
// exactly the size the archive claims (more is a bomb, less damage), and
// the checksum compared.
std::string ZipPackage::read_deflated(std::size_t index) {
    const Entry& e = entries_[index];
    // This is refused before the stored bytes are allocated, so a false claim cannot ask for more
    // memory than the archive's own size.
    if (e.stored > archive_size_) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (it claims more stored bytes than the archive has)");
    }
    // ZIP_FL_COMPRESSED reads the raw deflated bytes without libzip inflating them.
    zip_file_t* file = zip_fopen_index(archive_, index, ZIP_FL_COMPRESSED);
    if (file == nullptr) {
        int code = zip_error_code_zip(zip_get_error(archive_));
        throw DocumentError("entry " + in_quotes(e.name) + " cannot be read (" + zip_message(code) + ")");
    }
    std::string stored(static_cast<std::size_t>(e.stored), '\0');
    // One read must deliver all the stored bytes; getting fewer is treated as damage.
    zip_int64_t got = zip_fread(file, stored.data(), stored.size());
    // The message is taken before zip_fclose, while the file still exists.
    std::string why = got < 0 ? zip_file_strerror(file) : "";
    zip_fclose(file);
    if (got < 0 || static_cast<std::uint64_t>(got) != e.stored) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (" +
                            (got < 0 ? why : std::to_string(got) + " of " + std::to_string(e.stored) + " stored bytes") + ")");
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater) throw DocumentError("out of memory");
    // The output space is exactly the claimed size, which read has already checked against the
    // caps.
    std::string data(static_cast<std::size_t>(e.size), '\0');
    std::size_t written = 0;
    libdeflate_result r =
        libdeflate_deflate_decompress(inflater.get(), stored.data(), stored.size(), data.data(), data.size(), &written);
    // Needing more space than claimed means the part expands beyond its claim.
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
        throw DocumentError("possible zip bomb: " + in_quotes(e.name) + " expands beyond the size its archive claims (" +
                            std::to_string(e.size) + " bytes)");
    }
    if (r != LIBDEFLATE_SUCCESS) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (invalid deflated data)");
    }
    // Because written is passed, libdeflate accepts a shorter output, so a shortfall has to be
    // checked here.
    if (written != data.size()) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged or truncated (" + std::to_string(written) +
                            " of " + std::to_string(e.size) + " bytes)");
    }
    // The bytes never went through libzip's reader, so their checksum is compared here.
    if (libdeflate_crc32(0, data.data(), data.size()) != e.crc) {
        throw DocumentError("entry " + in_quotes(e.name) + " is damaged (its checksum does not match)");
    }
    return data;
}

std::string ZipPackage::write(std::map<std::size_t, std::string> replaced, std::optional<std::size_t> stored_first) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty in-memory source that the new archive is written into.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw DocumentError("out of memory");
    zip_source_keep(buffer);  // read back after the archive is closed
    struct BufferRelease {
        zip_source_t* s;
        // Frees the buffer on every way out, whether after it has been read back or after a
        // failure.
        ~BufferRelease() { zip_source_free(s); }
    } release{buffer};
    // ZIP_TRUNCATE starts an empty archive in the buffer.
    zip_t* out = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    int open_code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (out == nullptr) throw DocumentError("cannot write the archive (" + zip_message(open_code) + ")");

    // Discards the unfinished archive and throws with libzip's message; each failure after opening
    // goes through here.
    auto fail = [&](const std::string& what) {
        std::string why = zip_strerror(out);
        zip_discard(out);
        throw DocumentError("cannot write the archive: " + what + " (" + why + ")");
    };
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor) fail("out of memory");
    std::vector<std::size_t> order;
    // The stored_first entry goes first; every other entry keeps its place relative to the rest.
    if (stored_first) order.push_back(*stored_first);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!stored_first || i != *stored_first) order.push_back(i);
    }
    for (std::size_t i : order) {
        const Entry& e = entries_[i];
        auto change = replaced.find(i);
        bool store = stored_first && i == *stored_first;
        zip_source_t* s = nullptr;
        if (change != replaced.end()) {
            s = deflated_source(out, change->second, compressor.get());
            if (s == nullptr) fail("entry " + in_quotes(e.name));
            std::string().swap(change->second);  // only the deflated bytes are needed now
        } else if (store && e.method != ZIP_CM_STORE) {
            // This read applies the caps and adds to expanded_, as any other read does.
            std::string data = read(i);
            // The buffer must live until zip_close: keep it in a source that frees it.
            char* copy = static_cast<char*>(std::malloc(data.size() + 1));
            if (copy == nullptr) fail("out of memory");
            std::memcpy(copy, data.data(), data.size());
            s = zip_source_buffer(out, copy, data.size(), 1);
        } else {
            // The entry's stored bytes are copied from the input archive without being inflated;
            // start 0 and length -1 take all of them.
            s = zip_source_zip(out, archive_, i, ZIP_FL_COMPRESSED, 0, -1);
        }
        if (s == nullptr) fail("entry " + in_quotes(e.name));
        zip_int64_t at = zip_file_add(out, e.name.c_str(), s, ZIP_FL_ENC_GUESS);
        // The source is freed here because zip_file_add did not take it.
        if (at < 0) {
            zip_source_free(s);
            fail("entry " + in_quotes(e.name));
        }
        auto idx = static_cast<zip_uint64_t>(at);
        if (store && e.method != ZIP_CM_STORE) {
            if (zip_set_file_compression(out, idx, ZIP_CM_STORE, 0) != 0) {
                fail("entry " + in_quotes(e.name));
            }
        }
        // The entry keeps the modification time it had in the input.
        zip_file_set_mtime(out, idx, e.mtime, 0);
    }
    int len = 0;
    // The archive comment is copied as raw bytes, without conversion.
    if (const char* comment = zip_get_archive_comment(archive_, &len, ZIP_FL_ENC_RAW); comment != nullptr && len > 0) {
        zip_set_archive_comment(out, comment, static_cast<zip_uint16_t>(len));
    }
    // zip_close writes the whole archive into the buffer; only after that can the buffer be read
    // back.
    if (zip_close(out) != 0) fail("closing the archive");

    std::string result;
    if (zip_source_open(buffer) != 0) throw DocumentError("cannot write the archive (reading it back)");
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_source_read(buffer, buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    if (got < 0) throw DocumentError("cannot write the archive (reading it back)");
    return result;
}

}  // namespace kaviron
