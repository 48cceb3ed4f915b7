// Whole documents beside the plain-text chain on the same text: large
// .docx, .odt, .rtf and .html documents of Mylai text, paragraphs of corpus
// lines cut into bold, italic and plain runs (some cuts inside a
// syllable) with an English run in each, converted to Unicode.  MB/s count
// the Mylai text the document holds, so the figures compare with the
// chain's directly.  Each benchmark also reports the process's peak
// resident memory; bench/documents runs each in a process of its own, so
// that figure is the benchmark's own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <random>
#include <string_view>

#include "bench/bench_inputs.h"
#include "documents/convert_document.h"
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
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
