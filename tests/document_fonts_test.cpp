// Which runs of a document convert when fonts are not all known by name,
// through the real program: a font no rule knows converts when its text,
// gathered over the document, is detected as the source; English in an
// ordinary font never does; -f auto reads a document in the format most of
// its text is in.  The Tamil and English text is held-out corpus text, so
// the detector is not judged on what it was trained on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "detect/training/model_building.h"
#include "detect/training/texts.h"
#include "document_fixtures.h"
#include "document_text.h"
#include "program_runner.h"

namespace kaviron {
namespace {

using testing::ProgramFolderTest;
using testing::run_program;
using testing::slurp;
using testing::spit;

// Loaded once, on first use, through the function-local static and shared by every later call.
const training::Corpus& corpus() {
    static const training::Corpus c = training::load_project_corpus(KAVIRON_SOURCE_DIR);
    return c;
}

// Paragraphs of held-out lines, each about `size` bytes of UTF-8.
std::vector<std::string> paragraphs_of(const std::vector<std::string>& lines, std::size_t count, std::size_t size,
                                       std::size_t skip = 0) {
    std::vector<std::string> out;
    std::string p;
    // Joins non-empty lines from `skip` on with single spaces until a paragraph reaches `size`
    // bytes, so paragraphs run a little over size: three 120-byte lines give 362 bytes. A last
    // paragraph still short of size is dropped, and fewer than `count` come back if the lines run
    // out.
    for (std::size_t i = skip; i < lines.size() && out.size() < count; ++i) {
        if (lines[i].empty()) continue;
        if (!p.empty()) p += ' ';
        p += lines[i];
        if (p.size() >= size) {
            out.push_back(p);
            p.clear();
        }
    }
    return out;
}

std::vector<std::string> tamil_lines() {
    std::vector<std::string> out;
    // Held-out lines of every Tamil part, in corpus order.
    for (const training::CorpusPart& part : corpus().tamil) {
        std::vector<std::string> lines = training::lines_of(part.lines, training::Fold::HELD_OUT);
        out.insert(out.end(), lines.begin(), lines.end());
    }
    return out;
}

// A page of Mylai text: paragraphs of held-out Tamil, as a document stores them.
std::vector<std::string> mylai_page(std::size_t skip) {
    std::vector<std::string> out;
    // skip is the first line taken, so mylai_page(400) starts further into the held-out text than
    // mylai_page(0).
    for (const std::string& p : paragraphs_of(tamil_lines(), 8, 300, skip)) {
        // Converted to Mylai bytes, then held through stored as a document run holds them.
        out.push_back(fixtures::stored(FMT_MYLAI, fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, p)));
    }
    return out;
}

std::vector<std::string> english_page() {
    // Eight paragraphs of about 300 bytes of held-out English.
    return paragraphs_of(training::lines_of(corpus().english, training::Fold::HELD_OUT), 8, 300);
}

// A paragraph of the document: its text, the font it is set in, and what
// the reader should find there after converting Mylai to Unicode.
struct Para {
    std::string text;  // as stored
    std::string font;
    // Whether the program should turn this paragraph from Mylai into Unicode.
    bool converts;
};

std::string expected_text(const Para& p) {
    // Paragraphs left alone must come back unchanged. Converted ones are turned back into Mylai
    // bytes and converted as plain text, which is what the program should produce for them.
    if (!p.converts) return p.text;
    std::string bytes;
    for (char32_t c : utf8_to_chars(p.text)) bytes.push_back(static_cast<char>(*byte_of_char(c)));
    return fixtures::convert_plain(FMT_MYLAI, FMT_UNICODE, bytes);
}

// Documents of each kind holding these paragraphs, one run each.
std::string make(DocumentKind kind, const std::vector<Para>& paras) {
    // Fonts in first-seen order; RTF numbers its font table by this order, and ODT declares a face
    // for each.
    std::vector<std::string> fonts;
    for (const Para& p : paras) {
        if (std::find(fonts.begin(), fonts.end(), p.font) == fonts.end()) fonts.push_back(p.font);
    }
    std::string body;
    switch (kind) {
        case DocumentKind::Docx: {
            // Each paragraph is one plain run. The package is bare: an empty content-types part
            // and the main document only.
            for (const Para& p : paras) body += "<w:p>" + fixtures::docx_runs({{p.text, p.font}}) + "</w:p>";
            return fixtures::make_zip(
                {{"[Content_Types].xml", "<Types/>"},
                 {"word/document.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document xmlns:w=\"") +
                                           fixtures::W_NS + "\"><w:body>" + body + "</w:body></w:document>"}});
        }
        case DocumentKind::Odt: {
            fixtures::OdtStyles styles;
            // One style set serves every paragraph, and declarations() is taken after the body is
            // built.
            for (const Para& p : paras) body += "<text:p>" + fixtures::odt_runs({{p.text, p.font}}, styles) + "</text:p>";
            std::string faces;
            for (const std::string& f : fonts) faces += "<style:font-face style:name=\"" + f + "\" svg:font-family=\"'" + f + "'\"/>";
            return fixtures::make_zip(
                {{"mimetype", "application/vnd.oasis.opendocument.text", true},
                 {"content.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                  "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                  "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><office:font-face-decls>" +
                      faces + "</office:font-face-decls><office:automatic-styles>" + styles.declarations() +
                      "</office:automatic-styles><office:body><office:text>" + body +
                      "</office:text></office:body></office:document-content>"},
                 {"styles.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
                  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"}});
        }
        case DocumentKind::Rtf: {
            std::string table;
            for (std::size_t i = 0; i < fonts.size(); ++i) table += "{\\f" + std::to_string(i) + "\\fnil " + fonts[i] + ";}";
            for (const Para& p : paras) {
                // The font's index in fonts, so the first paragraph's font is \f0, the default
                // that \deff0 names.
                auto at = std::find(fonts.begin(), fonts.end(), p.font) - fonts.begin();
                body += "\\pard\\plain {\\f" + std::to_string(at) + " " + fixtures::rtf_text(p.text) + "}\\par\n";
            }
            return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl" + table + "}\n" + body + "}";
        }
        case DocumentKind::Html: {
            for (const Para& p : paras) {
                // The page is UTF-8, so text is only escaped rather than passed through html_text,
                // and stored characters keep their UTF-8 form.
                body += "<p><span style=\"font-family: '" + p.font + "'\">" + fixtures::xml_escaped(p.text) + "</span></p>\n";
            }
            return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>\n" + body + "</body></html>";
        }
        case DocumentKind::Text: break;
    }
    // Text gets an empty document.
    return {};
}

struct Case {
    const char* name;
    // These options are placed before -t unicode, the input and -o with the output.
    std::vector<const char*> from;  // -f and its value, or more options before it
    std::vector<Para> paras;
    int exit_code = 0;
    // An empty err matches any message, because finding an empty string returns 0.
    const char* err = "";           // a piece of what the program says
};

std::vector<Para> in_font(const std::vector<std::string>& texts, const std::string& font, bool converts) {
    std::vector<Para> out;
    for (const std::string& t : texts) out.push_back({t, font, converts});
    return out;
}

std::vector<Para> joined(std::initializer_list<std::vector<Para>> parts) {
    std::vector<Para> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Case> cases() {
    const std::vector<std::string> mylai = mylai_page(0), more_mylai = mylai_page(400), english = english_page();
    // The first two English paragraphs, so english must hold at least two.
    const std::vector<std::string> few_english(english.begin(), english.begin() + 2);
    // Each case lists paragraphs in document order, with what each must show. In the auto cases,
    // eight Tamil paragraphs outweigh few_english, while only English leaves nothing to detect and
    // must exit with 1.
    return {
        {"known font", {"-f", "mylai"}, joined({in_font(mylai, "Mylai", true), in_font(few_english, "Times New Roman", false)})},
        {"known font, auto", {"-f", "auto"},
         joined({in_font(mylai, "Mylai", true), in_font(few_english, "Times New Roman", false)}), 0, "read as mylai"},
        {"unknown font with Mylai text", {"-f", "mylai"},
         joined({in_font(mylai, "Old Tamil Face", true), in_font(few_english, "Times New Roman", false)}), 0,
         "in font 'old tamil face' are converted as mylai"},
        {"unknown font with Mylai text, auto", {"-f", "auto"},
         joined({in_font(mylai, "Old Tamil Face", true), in_font(few_english, "Times New Roman", false)}), 0,
         "read as mylai"},
        {"English in Times New Roman", {"-f", "mylai"},
         joined({in_font(english, "Times New Roman", false), in_font(mylai, "Mylai", true)})},
        {"English in Times New Roman, auto", {"-f", "auto"},
         joined({in_font(english, "Times New Roman", false), in_font(mylai, "Mylai", true)})},
        {"mixed", {"-f", "mylai"},
         joined({in_font(english, "Times New Roman", false), in_font(mylai, "Mylai", true),
                 in_font(more_mylai, "Kalaham", true), in_font(few_english, "Courier New", false)})},
        {"mixed, auto", {"-f", "auto"},
         joined({in_font(english, "Times New Roman", false), in_font(mylai, "Mylai", true),
                 in_font(more_mylai, "Kalaham", true), in_font(few_english, "Courier New", false)})},
        {"only English, auto", {"-f", "auto"}, in_font(english, "Times New Roman", false), 1,
         "cannot tell its source format"},
    };
}

class DocumentFonts : public ProgramFolderTest {};

TEST_F(DocumentFonts, WhichRunsConvert) {
    for (const Case& c : cases()) {
        for (DocumentKind kind : fixtures::KINDS) {
            SCOPED_TRACE(std::string(c.name) + " " + fixtures::extension(kind));
            const std::string in = path(std::string("in") + fixtures::extension(kind));
            const std::string out = path(std::string("out") + fixtures::extension(kind));
            // Without this, an output left by an earlier case or kind could pass the check that a
            // failed run writes nothing.
            std::filesystem::remove(out);
            spit(in, make(kind, c.paras));
            std::vector<std::string> args(c.from.begin(), c.from.end());
            for (const char* a : {"-t", "unicode"}) args.emplace_back(a);
            args.push_back(in);
            args.push_back("-o");
            args.push_back(out);
            // Arguments are the case's options, then -t unicode, the input, and -o with the output
            // path.
            testing::RunResult r = run_program(args);
            ASSERT_EQ(r.exit_code, c.exit_code) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            if (c.exit_code != 0) {
                EXPECT_FALSE(std::filesystem::exists(out));
                continue;
            }
            // Each Para was written as one paragraph, so the paragraphs read back must match them
            // one for one.
            std::vector<doctext::Paragraph> got = doctext::read(kind, slurp(out));
            ASSERT_EQ(got.size(), c.paras.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE("paragraph " + std::to_string(i) + " in " + c.paras[i].font);
                EXPECT_EQ(got[i].text, expected_text(c.paras[i]));
            }
        }
    }
}

}  // namespace
}  // namespace kaviron
