/*
 * Tests the conversion pipeline: `convert_with` and `convert_text` over files and a directory
 * clipboard, `Chain` feeding bytes through stages, and `ChainOutput` implementations that lend
 * output space. The reference result is `convert_whole_text`, a single `reencode_cdac` call over
 * the whole input. Chunked input, other chain buffer sizes and lent output space of varying size
 * must all match it byte for byte. RecordingHost collects messages and errors and can withhold its
 * clipboard. The clipboard is a directory with one file per clipboard format, so tests set it up
 * and read it back as plain files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

#include "app/directory_clipboard.h"
#include "conversion/format_table.h"
#include "conversion/pipeline.h"
#include "conversion/write_behind.h"
#include "converter_testing.h"
#include "writers/cdac.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::hex;

// Builds one `reencode_cdac` stage with CdacState state, closed by finish. A new Stages is built
// on each call, so every chain or `convert_with` call gets its own.
Stages cdac_chain() {
    Stages s;
    s.push_back(make_stage<CdacState, reencode_cdac, finish>());
    return s;
}

// Records what the pipeline shows, and offers a directory clipboard.
class RecordingHost : public PipelineHost {
public:
    explicit RecordingHost(const fs::path& clip) : clipboard_(clip) {}
    // Returns null when has_clipboard is false; ClipboardFailuresShowTheirMessages expects
    // MSG_OPEN_CLIPBOARD then.
    Clipboard* clipboard() override { return has_clipboard ? &clipboard_ : nullptr; }
    void show_message(std::string_view t) override { messages.emplace_back(t); }
    void report_error(std::string_view t) override { errors.emplace_back(t); }
    std::vector<std::string> messages, errors;
    bool has_clipboard = true;

private:
    DirectoryClipboard clipboard_;
};

class PipelineTest : public ::testing::Test {
protected:
    // The directory is named by the test alone, and its "clip" subdirectory holds the clipboard's
    // format files.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kaviron-pipe-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "clip");
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write_file(const fs::path& p, const std::string& s) {
        std::ofstream(p, std::ios::binary) << s;
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// A long glyph text whose combinations fall on every kind of boundary.
std::string glyph_text(std::size_t size, unsigned seed) {
    // Draws each byte uniformly from a small fixed alphabet with a seeded generator, so the same
    // size and seed always give the same text. The alphabet includes a zero byte, which the
    // clipboard test strips out.
    std::mt19937 rng(seed);
    const std::uint8_t alphabet[] = {0xA1, 0xA2, 0xD4, 0xD7, 0xDC, 0xE2, 0xEF, 0xC4, 0x20, 0x0A, 0xDF, 0xBC, 0x41, 0x00};
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(alphabet[rng() % std::size(alphabet)]);
    return s;
}

std::string convert_whole_text(const std::string& in) {
    // Sizes the buffer with `reencode_cdac_max_output`, then shrinks it to the count
    // `reencode_cdac` returns. This one-shot result is what every chunked conversion must equal.
    std::string out(reencode_cdac_max_output(in.size()), '\0');
    out.resize(reencode_cdac(testing::bytes_of(in), MutableByteSpan(reinterpret_cast<std::uint8_t*>(out.data()), out.size())));
    return out;
}

TEST_F(PipelineTest, FileOfAnySizeConvertsAsOneWholeText) {
    // 0 and 1 test the edges, 65536 and 65537 land exactly on and just past 64 KiB, and 35000 and
    // 300001 fall below and well beyond it.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{35000}, std::size_t{65536},
                             std::size_t{65537}, std::size_t{300001}}) {
        SCOPED_TRACE(size);
        // Seeding with the size gives each size a different text.
        std::string text = glyph_text(size, static_cast<unsigned>(size));
        write_file(dir_ / "in", text);
        RecordingHost host(dir_ / "clip");
        // `convert_with` returns 1 on success and 0 on failure, as the other tests expect.
        ASSERT_EQ(convert_with(cdac_chain(), path("in"), path("out"), host), 1);
        EXPECT_EQ(read(dir_ / "out"), convert_whole_text(text));
        EXPECT_TRUE(host.errors.empty());
    }
}

TEST_F(PipelineTest, ChainBufferSizeDoesNotChangeTheOutput) {
    std::string text = glyph_text(20000, 3);
    std::string expected = convert_whole_text(text);
    for (std::size_t buffer : {std::size_t{1}, std::size_t{300}, std::size_t{4097}}) {
        std::string got;
        Chain chain(cdac_chain(), [&](ByteSpan b) { got.append(reinterpret_cast<const char*>(b.data()), b.size()); },
                    buffer);
        std::mt19937 rng(static_cast<unsigned>(buffer));
        for (std::size_t pos = 0; pos < text.size();) {
            // Pieces are 0 to 699 bytes, clamped to what is left. A draw of 0 pushes an empty span
            // and the loop draws again.
            std::size_t n = std::min<std::size_t>(rng() % 700, text.size() - pos);
            chain.push(testing::bytes_of(std::string_view(text).substr(pos, n)));
            pos += n;
        }
        chain.finish();
        EXPECT_EQ(got, expected) << "buffer " << buffer;
    }
}

// Output space of any size lent by the receiver, as the writer thread's
// batches are, gives the bytes a sink gets: for one converter, a reader
// and writer, and the empty chain, straight or through WriteBehind.
class LentSpace : public ChainOutput {
public:
    explicit LentSpace(unsigned seed) : rng_(seed) {}
    MutableByteSpan space() override {
        // Each call lends a fresh block of STEP_ROOM plus 0 to 899 bytes, so the chain sees a
        // different size every time. commit copies only the first n bytes of the block last lent.
        block_.assign(STEP_ROOM + rng_() % 900, 0);
        return {block_.data(), block_.size()};
    }
    void commit(std::size_t n) override { text.append(reinterpret_cast<const char*>(block_.data()), n); }
    // Counts flush calls; the test expects exactly one per finish.
    void flush() override { ++flushes; }
    std::string text;
    int flushes = 0;

private:
    std::mt19937 rng_;
    std::vector<std::uint8_t> block_;
};

// Adapts WriteBehind to ChainOutput. space asks it for STEP_ROOM, commit passes the count through,
// and flush ends it with finish.
class BehindSpace : public ChainOutput {
public:
    explicit BehindSpace(WriteBehind& behind) : behind_(behind) {}
    MutableByteSpan space() override { return behind_.space(STEP_ROOM); }
    void commit(std::size_t n) override { behind_.commit(n); }
    void flush() override { behind_.finish(); }

private:
    WriteBehind& behind_;
};

TEST_F(PipelineTest, LentOutputSpaceDoesNotChangeTheOutput) {
    const std::string glyphs = glyph_text(30000, 5);
    struct Case {
        const char* name;
        std::function<Stages()> stages;
    } cases[] = {
        {"c-dac", [] { return cdac_chain(); }},
        {"glyph to nelvi", [] { return std::move(*conversion_stages(FMT_GLYPH, FMT_NELVI, STYLE_MODERN)); }},
        {"copy", [] { return Stages{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // Reference run: a callback sink with the default buffer size.
        Chain reference(c.stages(), [&](ByteSpan b) { expected.append(reinterpret_cast<const char*>(b.data()), b.size()); });
        reference.push(testing::bytes_of(glyphs));
        reference.finish();
        // This keeps two empty results from comparing equal and passing.
        ASSERT_FALSE(expected.empty());

        LentSpace lent(11);
        Chain chain(c.stages(), lent, 300);
        chain.push(testing::bytes_of(glyphs));
        chain.finish();
        EXPECT_TRUE(lent.text == expected);
        EXPECT_EQ(lent.flushes, 1);

        std::string written;
        // written is checked only after through.finish(), which calls flush and so
        // behind.finish().
        WriteBehind behind([&](ByteSpan b) { written.append(reinterpret_cast<const char*>(b.data()), b.size()); },
                           STEP_ROOM + 37, 2);
        BehindSpace space(behind);
        Chain through(c.stages(), space, 500);
        through.push(testing::bytes_of(glyphs));
        through.finish();
        EXPECT_TRUE(written == expected);
    }
}

TEST_F(PipelineTest, MissingInputLeavesTheOutputAlone) {
    write_file(dir_ / "out", "keep me");
    RecordingHost host(dir_ / "clip");
    // The missing input must fail before "out" is touched, so its old content stays and exactly
    // one error names the input.
    EXPECT_EQ(convert_with(cdac_chain(), path("missing"), path("out"), host), 0);
    EXPECT_EQ(read(dir_ / "out"), "keep me");
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "cannot open input file '" + path("missing") + "': No such file or directory");
}

TEST_F(PipelineTest, DirectoryAsInputIsAReadError) {
    RecordingHost host(dir_ / "clip");
    // A directory given as input must leave no output file, and the error must carry the system's
    // "Is a directory" text.
    EXPECT_EQ(convert_with(cdac_chain(), dir_.string(), path("out"), host), 0);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("Is a directory"), std::string::npos) << host.errors[0];
}

TEST_F(PipelineTest, OutputOverTheInputFileIsSafe) {
    std::string text = glyph_text(100000, 9);
    write_file(dir_ / "both", text);
    RecordingHost host(dir_ / "clip");
    // Input and output are the same path, yet the whole converted text must come out. Writing the
    // output must not clobber the input while it is still being read.
    ASSERT_EQ(convert_with(cdac_chain(), path("both"), path("both"), host), 1);
    EXPECT_EQ(read(dir_ / "both"), convert_whole_text(text));
}

TEST_F(PipelineTest, UnknownFormatsFailWithoutTouchingFiles) {
    write_file(dir_ / "in", "text");
    RecordingHost host(dir_ / "clip");
    // Both calls must fail before any file is opened, each with one error naming the format by its
    // number.
    EXPECT_EQ(convert_text(0, 2, 0, path("in"), path("out"), host), 0);
    EXPECT_EQ(convert_text(FMT_NELVI, FMT_UNIVERSITY, 0, path("in"), path("out"), host), 0);
    EXPECT_FALSE(fs::exists(dir_ / "out"));
    ASSERT_EQ(host.errors.size(), 2u);
    EXPECT_EQ(host.errors[0], "source format 0 has no reader");
    EXPECT_EQ(host.errors[1], "target format 7 has no writer");
}

TEST_F(PipelineTest, ClipboardFailuresShowTheirMessages) {
    struct Row {
        const char* name;
        const char* cf_text;     // nullptr: format not offered
        const char* cf_oemtext;  // nullptr: format not offered
        bool has_clipboard;
        const char* message;
    };
    const Row rows[] = {
        {"no clipboard", nullptr, nullptr, false, MSG_OPEN_CLIPBOARD},
        {"no text formats", nullptr, nullptr, true, MSG_CLIPBOARD_FORMAT},
        {"empty text", "", nullptr, true, MSG_EMPTY_TEXT},
        {"text starting with a zero byte", "\0abc", nullptr, true, MSG_EMPTY_TEXT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(dir_ / "clip");
        fs::create_directories(dir_ / "clip");
        // The length is 4 for the zero-byte row (its name starts with 't') and 0 for "empty text".
        // Building the string from the C string alone would stop at the zero byte. Rows with
        // nullptr write no file.
        if (r.cf_text != nullptr) write_file(dir_ / "clip" / "CF_TEXT", std::string(r.cf_text, r.name[0] == 't' ? 4 : 0));
        RecordingHost host(dir_ / "clip");
        host.has_clipboard = r.has_clipboard;
        // Empty input and output names make the conversion read from and write to the clipboard.
        EXPECT_EQ(convert_with(cdac_chain(), "", "", host), 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0], r.message);
    }
}

TEST_F(PipelineTest, ClipboardTextIsConvertedWholeAndReplaced) {
    std::string text = glyph_text(200000, 5);
    // Zero bytes are removed so that the text ends only at the appended "\0tail". Conversion must
    // stop at that first zero byte, leaving "tail" out.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    // The (pointer, 5) constructor keeps the zero byte and the tail after it.
    write_file(dir_ / "clip" / "CF_OEMTEXT", text + std::string("\0tail", 5));
    RecordingHost host(dir_ / "clip");
    ASSERT_EQ(convert_with(cdac_chain(), "", "", host), 1);
    // The source came from CF_OEMTEXT, but the result is expected in CF_TEXT.
    EXPECT_EQ(read(dir_ / "clip" / "CF_TEXT"), convert_whole_text(text));
    EXPECT_FALSE(fs::exists(dir_ / "clip" / "CF_OEMTEXT")) << "the clipboard is emptied before the result is set";
}

TEST_F(PipelineTest, FileInputToClipboardConvertsTheWholeFile) {
    std::string text = glyph_text(150000, 6);
    write_file(dir_ / "in", text);
    RecordingHost host(dir_ / "clip");
    ASSERT_EQ(convert_with(cdac_chain(), path("in"), "", host), 1);
    EXPECT_EQ(read(dir_ / "clip" / "CF_TEXT"), convert_whole_text(text));
}

// Unicode text takes the clipboard's Unicode text (CF_TEXT when it offers
// none) and hands back Unicode text; the 8-bit formats keep to CF_TEXT.
TEST_F(PipelineTest, UnicodeTextUsesTheClipboardsUnicodeFormat) {
    const std::string tamil = "\xE0\xAE\xB5\xE0\xAE\xA3\xE0\xAE\x95\xE0\xAF\x8D\xE0\xAE\x95\xE0\xAE\xAE\xE0\xAF\x8D";
    const std::string tscii = "\xC5\xBD\xEC\xB8\xF5";
    struct Row {
        const char* name;
        FormatCode source, target;
        const char* cf_text;         // nullptr: not offered
        const char* cf_unicodetext;  // nullptr: not offered
        const char* result_file;
        std::string result;
    };
    // Each row writes only the formats it offers. result_file names where the converted text must
    // appear, and that file must be the only one left.
    const Row rows[] = {
        {"Unicode to Unicode", FMT_UNICODE, FMT_UNICODE, "vaNakkam", tamil.c_str(), "CF_UNICODETEXT", tamil},
        {"Unicode falls back to CF_TEXT", FMT_UNICODE, FMT_NELVI, tamil.c_str(), nullptr, "CF_TEXT", "vaNakkam"},
        {"Nelvi to Unicode", FMT_NELVI, FMT_UNICODE, "vaNakkam", tamil.c_str(), "CF_UNICODETEXT", tamil},
        {"Unicode to TSCII", FMT_UNICODE, FMT_TSCII, "x", tamil.c_str(), "CF_TEXT", tscii},
        {"TSCII to Unicode", FMT_TSCII, FMT_UNICODE, tscii.c_str(), "x", "CF_UNICODETEXT", tamil},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fs::remove_all(dir_ / "clip");
        fs::create_directories(dir_ / "clip");
        if (r.cf_text != nullptr) write_file(dir_ / "clip" / "CF_TEXT", r.cf_text);
        if (r.cf_unicodetext != nullptr) write_file(dir_ / "clip" / "CF_UNICODETEXT", r.cf_unicodetext);
        RecordingHost host(dir_ / "clip");
        ASSERT_EQ(convert_text(r.source, r.target, STYLE_MODERN, "", "", host), 1) << ::testing::PrintToString(host.errors);
        // Compared as hex so that a mismatch in non-ASCII bytes prints readably.
        EXPECT_EQ(testing::to_hex(read(dir_ / "clip" / r.result_file)), testing::to_hex(r.result));
        // The clipboard holds the result alone.
        std::size_t files = 0;
        for ([[maybe_unused]] const fs::directory_entry& e : fs::directory_iterator(dir_ / "clip")) ++files;
        EXPECT_EQ(files, 1u);
    }
}

}  // namespace
}  // namespace kaviron
