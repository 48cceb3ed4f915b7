// Whole documents beside the plain-text chain on the same text: large
// .docx, .odt, .rtf and .html documents of Mylai text, paragraphs of corpus
// lines cut into bold, italic and plain runs (some cuts inside a
// syllable) with an English run in each, converted to Unicode.  MB/s count
// the Mylai text the document holds, so the figures compare with the
// chain's directly.  Each benchmark also reports the process's peak
// resident memory; bench/documents runs each in a process of its own, so
// that figure is the benchmark's own.
//
// Beside each kind, a floor: what any converter of that document pays to
// the libraries it cannot do without, and nothing of ours (see
// library_floor below).
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <libdeflate.h>
#include <sys/resource.h>
#include <zip.h>

#include <pugixml.hpp>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_inputs.h"
#include "core/utf8.h"
#include "documents/convert_document.h"
#include "documents/gumbo_arena.h"
#include "documents/rtf_tokens.h"
#include "tests/document_fixtures.h"

namespace kaviron::bench {

constexpr std::size_t TEXT_SIZE = std::size_t{4} << 20;  // Mylai bytes per document
constexpr std::size_t LINES_PER_PARAGRAPH = 8;

struct Corpus {
    std::vector<fixtures::Paragraph> paragraphs;
    std::string text;  // the Mylai text of every paragraph, one after the other
};

Corpus make_corpus() {
    // Mylai takes about two fifths of the bytes of the same Unicode text.
    std::string unicode = unicode_text(TEXT_SIZE * 3);
    std::mt19937 rng(7);
    Corpus c;
    std::size_t start = 0;
    std::size_t number = 0;
    while (c.text.size() < TEXT_SIZE && start < unicode.size()) {
        std::size_t end = start;
        for (std::size_t k = 0; k < LINES_PER_PARAGRAPH && end != std::string::npos; ++k) end = unicode.find('\n', end + 1);
        if (end == std::string::npos) break;
        std::string line = unicode.substr(start, end - start);
        for (char& ch : line) {
            if (ch == '\n') ch = ' ';
        }
        start = end + 1;
        std::string mylai = fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, line);
        fixtures::Paragraph p;
        p.push_back({"No. " + std::to_string(++number) + ": ", fixtures::ENGLISH_FONT, false, false, false});
        std::size_t cut1 = mylai.size() / 4 + rng() % (mylai.size() / 4 + 1), cut2 = mylai.size() / 2 + rng() % (mylai.size() / 4 + 1);
        p.push_back({fixtures::stored(FMT_MYLAI, mylai.substr(0, cut1)), "Mylai", true, false, true});
        p.push_back({fixtures::stored(FMT_MYLAI, mylai.substr(cut1, cut2 - cut1)), "Mylai", false, true, true});
        p.push_back({fixtures::stored(FMT_MYLAI, mylai.substr(cut2)), "Mylai", false, false, true});
        c.text += mylai;
        c.paragraphs.push_back(std::move(p));
    }
    return c;
}

// The body of each kind: the fixture writers' runs, many paragraphs.
std::string make_document(DocumentKind kind, const Corpus& c) {
    fixtures::Document d = fixtures::make_document(FMT_MYLAI, "Mylai");
    std::string body;
    switch (kind) {
        case DocumentKind::Docx: {
            for (const fixtures::Paragraph& p : c.paragraphs) body += "<w:p>" + fixtures::docx_runs(p) + "</w:p>";
            std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"") +
                              fixtures::W_NS + "\"><w:body>" + body + "</w:body></w:document>";
            return fixtures::make_zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", xml}});
        }
        case DocumentKind::Odt: {
            fixtures::OdtStyles styles;
            for (const fixtures::Paragraph& p : c.paragraphs) body += "<text:p>" + fixtures::odt_runs(p, styles) + "</text:p>";
            std::string content =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><office:font-face-decls>"
                "<style:font-face style:name=\"Mylai\" svg:font-family=\"Mylai\"/></office:font-face-decls>"
                "<office:automatic-styles>" + styles.declarations() + "</office:automatic-styles><office:body><office:text>" +
                body + "</office:text></office:body></office:document-content>";
            return fixtures::make_zip({{"mimetype", "application/vnd.oasis.opendocument.text", true}, {"content.xml", content}});
        }
        case DocumentKind::Rtf: {
            for (const fixtures::Paragraph& p : c.paragraphs) body += "\\pard " + fixtures::rtf_runs(p, d) + "\\par\n";
            return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Mylai;}}\n" + body + "}";
        }
        case DocumentKind::Html: {
            for (const fixtures::Paragraph& p : c.paragraphs) body += "<p>" + fixtures::html_runs(p, d, fixtures::HtmlFontWay::Class) + "</p>\n";
            return "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><style>.ta { font-family: Mylai }</style></head><body>" +
                   body + "</body></html>";
        }
        case DocumentKind::Text: break;
    }
    return {};
}

const Corpus& corpus() {
    static const Corpus c = make_corpus();
    return c;
}

void report_memory(benchmark::State& st) {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    st.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void plain_chain(benchmark::State& st) {
    const std::string& text = corpus().text;
    for (auto _ : st) benchmark::DoNotOptimize(run_stages(*conversion_stages(FMT_MYLAI, FMT_UNICODE, STYLE_MODERN), text));
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * text.size()));
    report_memory(st);
}

void document(benchmark::State& st, DocumentKind kind) {
    const std::string doc = make_document(kind, corpus());
    DocumentOptions options(FMT_MYLAI, FMT_UNICODE);
    for (auto _ : st) {
        DocumentReport report;
        benchmark::DoNotOptimize(convert_document(kind, doc, options, report));
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * corpus().text.size()));
    st.counters["document_MB"] = static_cast<double>(doc.size()) / 1e6;
    report_memory(st);
}

// The floors.  For .docx and .odt: open the archive with libzip, inflate
// the XML part that a conversion rewrites with libdeflate (checksum
// checked), parse it in place with pugixml under the flags documents/
// uses, write it back, deflate it at the same level into a new archive
// holding the same entries (the others copied as stored).  For .html:
// gumbo's parse of the page (the page transcoded to the UTF-8 gumbo reads
// beforehand, outside the timing, as that step is ours) and a copy of the
// page out.  RTF has no library: its floor is our tokenizer's pass and a
// copy out, with nothing converted.
namespace floor {

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("library floor: ") + what); }

// A part deflated beforehand, handed to libzip as compressed data.
struct Deflated {
    std::string data;
    zip_uint64_t size = 0, at = 0;
    zip_uint32_t crc = 0;
};

zip_int64_t serve(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<Deflated*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN: d->at = 0; return 0;
        case ZIP_SOURCE_READ: {
            zip_uint64_t n = std::min<zip_uint64_t>(len, d->data.size() - d->at);
            std::memcpy(data, d->data.data() + d->at, n);
            d->at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
            st->size = d->size;
            st->comp_size = d->data.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = d->crc;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(nullptr, data, len);
        case ZIP_SOURCE_FREE: delete d; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

std::string rewrite_zip(std::string_view bytes, std::string_view part) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* in = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (in == nullptr) fail("open");
    zip_int64_t index = zip_name_locate(in, std::string(part).c_str(), 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(in, static_cast<zip_uint64_t>(index), 0, &st) != 0) fail("stat");

    // Inflate.
    std::string stored(st.comp_size, '\0');
    zip_file_t* f = zip_fopen_index(in, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
    if (f == nullptr || zip_fread(f, stored.data(), stored.size()) != static_cast<zip_int64_t>(stored.size())) fail("read");
    zip_fclose(f);
    std::string xml(st.size, '\0');
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    libdeflate_result r = libdeflate_deflate_decompress(inflater, stored.data(), stored.size(), xml.data(), xml.size(), nullptr);
    libdeflate_free_decompressor(inflater);
    if (r != LIBDEFLATE_SUCCESS || libdeflate_crc32(0, xml.data(), xml.size()) != st.crc) fail("inflate");
    std::string().swap(stored);

    // Parse and write back, as documents/xml_part.cpp does.
    pugi::xml_document doc;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                             pugi::parse_comments | pugi::parse_pi;
    if (!doc.load_buffer_inplace(xml.data(), xml.size(), options, pugi::encoding_utf8)) fail("parse");
    StringWriter w;
    w.text.reserve(2 * xml.size() + 4096);
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    doc.reset();

    // Deflate at the level documents/zip_package.cpp uses.
    auto* d = new Deflated;
    d->size = w.text.size();
    d->crc = static_cast<zip_uint32_t>(libdeflate_crc32(0, w.text.data(), w.text.size()));
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(1);
    std::unique_ptr<char[]> room(new char[libdeflate_deflate_compress_bound(deflater, w.text.size())]);
    std::size_t n = libdeflate_deflate_compress(deflater, w.text.data(), w.text.size(), room.get(),
                                                libdeflate_deflate_compress_bound(deflater, w.text.size()));
    libdeflate_free_compressor(deflater);
    if (n == 0) fail("deflate");
    d->data.assign(room.get(), n);
    room.reset();
    std::string().swap(w.text);

    // A new archive, every entry in its place.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* out = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (out == nullptr) fail("create");
    for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
        zip_stat_t e;
        zip_stat_index(in, static_cast<zip_uint64_t>(i), 0, &e);
        zip_source_t* s = i == index ? zip_source_function(out, serve, d)
                                     : zip_source_zip(out, in, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED, 0, -1);
        zip_int64_t at = s ? zip_file_add(out, e.name, s, ZIP_FL_ENC_GUESS) : -1;
        if (at < 0) fail("add");
        zip_file_set_mtime(out, static_cast<zip_uint64_t>(at), e.mtime, 0);
    }
    if (zip_close(out) != 0) fail("close");
    zip_discard(in);
    std::string result;
    if (zip_source_open(buffer) != 0) fail("read back");
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_source_read(buffer, buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return result;
}

// gumbo's tree in the arena documents/html.cpp gives it: with malloc and
// gumbo_destroy_output this floor took half as long again.
std::string parse_html(std::string_view page, std::string_view utf8_page) {
    GumboArena arena;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    options.allocator = &GumboArena::allocate;
    options.deallocator = &GumboArena::release;
    options.userdata = &arena;
    GumboOutput* out = gumbo_parse_with_options(&options, utf8_page.data(), utf8_page.size());
    if (out == nullptr) fail("gumbo");
    benchmark::DoNotOptimize(out->root);
    return std::string(page);
}

std::string tokenize_rtf_only(std::string_view rtf) {
    benchmark::DoNotOptimize(tokenize_rtf(rtf).size());
    return std::string(rtf);
}

}  // namespace floor

void library_floor(benchmark::State& st, DocumentKind kind) {
    const std::string doc = make_document(kind, corpus());
    std::string utf8_page;
    if (kind == DocumentKind::Html) {
        // The page declares Windows-1252; gumbo reads UTF-8.
        std::uint8_t buf[4];
        for (char b : doc) {
            std::size_t n = utf8::encode(utf8::windows_1252(static_cast<std::uint8_t>(b)), buf);
            utf8_page.append(reinterpret_cast<const char*>(buf), n);
        }
    }
    for (auto _ : st) {
        switch (kind) {
            case DocumentKind::Docx: benchmark::DoNotOptimize(floor::rewrite_zip(doc, "word/document.xml")); break;
            case DocumentKind::Odt: benchmark::DoNotOptimize(floor::rewrite_zip(doc, "content.xml")); break;
            case DocumentKind::Html: benchmark::DoNotOptimize(floor::parse_html(doc, utf8_page)); break;
            case DocumentKind::Rtf: benchmark::DoNotOptimize(floor::tokenize_rtf_only(doc)); break;
            case DocumentKind::Text: break;
        }
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * corpus().text.size()));
    st.counters["document_MB"] = static_cast<double>(doc.size()) / 1e6;
    if (kind == DocumentKind::Rtf) st.SetLabel("RTF has no library: our tokenizer's pass");
    report_memory(st);
}

}  // namespace kaviron::bench

int main(int argc, char** argv) {
    using namespace kaviron;
    // --write-documents=DIR writes the documents the benchmarks convert, and ends.
    if (argc == 2 && std::string_view(argv[1]).rfind("--write-documents=", 0) == 0) {
        std::string dir(argv[1] + 18);
        for (auto [name, kind] : {std::pair{"bench.docx", DocumentKind::Docx}, {"bench.odt", DocumentKind::Odt},
                                  {"bench.rtf", DocumentKind::Rtf}, {"bench.html", DocumentKind::Html}}) {
            std::ofstream(dir + "/" + name, std::ios::binary) << bench::make_document(kind, bench::corpus());
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("chain/mylai_to_unicode", bench::plain_chain)->Unit(benchmark::kMillisecond);
    for (auto [name, kind] : {std::pair{"document/docx", DocumentKind::Docx}, {"document/odt", DocumentKind::Odt},
                              {"document/rtf", DocumentKind::Rtf}, {"document/html", DocumentKind::Html}}) {
        benchmark::RegisterBenchmark(name, bench::document, kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(name) + "/libraries").c_str(), bench::library_floor, kind)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
