// A real word processor reads what the program writes.  Fixture documents
// of every kind and legacy font are converted to Unicode and back with the
// program itself; then one LibreOffice run exports every result as plain
// text, which must be the expected text, and one more exports the Unicode
// results as HTML, where bold, italic, the font, the table cells, the
// header and the footnote must sit on the same words.  pandoc reads the .docx and .odt results too.
//
//   documents_office_check KAVIRON WORK_DIR
// Exit 0 when all agree, 1 with a line per disagreement, 77 when
// LibreOffice or pandoc is not installed.
#include <gumbo.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../document_fixtures.h"

namespace fs = std::filesystem;
using namespace kaviron;

namespace {

// Every fail call adds one to this count, and main's exit status and summary line come from it.
int failures = 0;

void fail(const std::string& what) {
    std::cerr << "FAIL: " << what << "\n";
    ++failures;
}

// A file that cannot be opened reads as the empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Single quotes keep paths with spaces as one word for the shell that std::system runs.
std::string quote(const std::string& s) { return "'" + s + "'"; }

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // A command that did not exit normally, for example one killed by a signal, reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have(const char* tool) { return shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

// The lines LibreOffice's plain text holds for a fixture: the body's
// paragraphs and cells, the footnote mark after its paragraph; an HTML page
// has its header and note as paragraphs of its own.
std::vector<std::string> expected_lines(const fixtures::Document& d, DocumentKind kind, FormatCode to) {
    // Each fixture paragraph is rendered in the format to, the one the Tamil text is in after
    // conversion.
    auto text = [&](const fixtures::Paragraph& p) { return fixtures::paragraph_text(p, d.format, to); };
    std::vector<std::string> lines;
    if (kind == DocumentKind::Html) lines.push_back(text(d.header));
    lines.push_back(text(d.opening));
    lines.push_back(text(d.cell_english));
    lines.push_back(text(d.cell_tamil));
    // LibreOffice writes the footnote mark as the digit 1 straight after the paragraph's text.
    lines.push_back(text(d.with_note) + "1");
    if (kind == DocumentKind::Html) lines.push_back(text(d.note));
    return lines;
}

// A UTF-8 byte order mark and the CR of CRLF endings are removed, and blank lines are dropped, so
// spacing between paragraphs does not affect the comparison.
std::vector<std::string> lines_of(std::string s) {
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// ---- LibreOffice's own HTML: bold, italic and font by tag --------------

struct Styled {
    // These fields mean the same as Paragraph's text, bold and italic in document_text.h, without
    // the run list.
    std::string text, bold, italic;
    std::set<std::string> tamil_fonts;  // the innermost <font face> around Tamil text
};

bool has_tamil(const std::string& s) { return s.find("\xE0\xAE") != std::string::npos || s.find("\xE0\xAF") != std::string::npos; }

// Line breaks and indents the export inserts are blanks.
std::string collapsed(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank && !out.empty() && out.back() == ' ') continue;
        out.push_back(blank ? ' ' : c);
    }
    return out;
}

// A p or td collects into a fresh Styled of its own, while other text goes into the caller's
// target. Strong and em count as well as b and i. An inner block is pushed before its enclosing
// one, and its text stays out of it.
void collect(GumboNode* n, bool bold, bool italic, const std::string& font, Styled& into, std::vector<Styled>& blocks) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE) {
        std::string t = collapsed(n->v.text.text);
        // When two pieces join, the doubled space goes, so "a " followed by " b" gives "a b".
        if (!into.text.empty() && into.text.back() == ' ' && !t.empty() && t[0] == ' ') t.erase(0, 1);
        into.text += t;
        if (bold) into.bold += t;
        if (italic) into.italic += t;
        if (has_tamil(t)) into.tamil_fonts.insert(font);
        return;
    }
    if (n->type != GUMBO_NODE_ELEMENT) return;
    GumboTag tag = n->v.element.tag;
    std::string f = font;
    if (GumboAttribute* face = gumbo_get_attribute(&n->v.element.attributes, "face")) f = face->value;
    bool b = bold || tag == GUMBO_TAG_B || tag == GUMBO_TAG_STRONG;
    bool i = italic || tag == GUMBO_TAG_I || tag == GUMBO_TAG_EM;
    bool block = tag == GUMBO_TAG_P || tag == GUMBO_TAG_TD;
    Styled own;
    Styled& target = block ? own : into;
    for (unsigned k = 0; k < n->v.element.children.length; ++k) {
        collect(static_cast<GumboNode*>(n->v.element.children.data[k]), b, i, f, target, blocks);
    }
    if (block) {
        while (!own.text.empty() && own.text.back() == ' ') own.text.pop_back();
        while (!own.text.empty() && own.text[0] == ' ') own.text.erase(0, 1);
        if (!own.text.empty()) blocks.push_back(own);
    }
}

std::vector<Styled> styled_blocks(const std::string& page) {
    GumboOutput* out = gumbo_parse(page.c_str());
    std::vector<Styled> blocks;
    // Text that lies outside any p or td gathers here and is thrown away.
    Styled loose;
    collect(out->root, false, false, "", loose, blocks);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return blocks;
}

void check_formatting(const std::string& name, const std::string& page, const fixtures::Document& d) {
    std::vector<Styled> blocks = styled_blocks(page);
    auto text = [&](const fixtures::Paragraph& p) { return fixtures::paragraph_text(p, d.format, FMT_UNICODE); };
    std::map<std::string, const Styled*> by_text;
    // Blocks are keyed by their text; a later block with the same text replaces the earlier one.
    // Every font found around Tamil text must start with Noto Sans Tamil.
    for (const Styled& b : blocks) {
        std::string t = b.text;
        if (!t.empty() && t.back() == '1') t.pop_back();  // a footnote's mark
        // A leading 1, as the note's own number at the start of its block, is dropped as well.
        if (t.rfind('1', 0) == 0) t.erase(0, 1);
        by_text[t] = &b;
        for (const std::string& f : b.tamil_fonts) {
            if (f.rfind("Noto Sans Tamil", 0) != 0) fail(name + ": Tamil text shown in the font " + quote(f));
        }
    }
    // A missing paragraph is reported here, and the null result makes the callers skip their
    // emphasis checks.
    auto find = [&](const fixtures::Paragraph& p, const char* what) -> const Styled* {
        auto it = by_text.find(text(p));
        if (it == by_text.end()) fail(name + ": LibreOffice shows no " + what + " reading " + quote(text(p)));
        return it == by_text.end() ? nullptr : it->second;
    };
    if (const Styled* b = find(d.opening, "paragraph")) {
        // The expected bold and italic are whole strings, so any extra or missing emphasised
        // character fails.
        if (b->bold != "வண") fail(name + ": bold is " + quote(b->bold) + ", not 'வண'");
        if (b->italic != "க்கம் கெ") fail(name + ": italic is " + quote(b->italic) + ", not 'க்கம் கெ'");
    }
    if (const Styled* b = find(d.cell_english, "table cell")) {
        if (b->bold != "Name") fail(name + ": the English cell lost its bold");
    }
    find(d.cell_tamil, "table cell");
    find(d.with_note, "paragraph");
    find(d.note, "footnote");
    find(d.header, "header");
}

void check_pandoc(const std::string& name, const fs::path& file, const fixtures::Document& d) {
    fs::path html = file.parent_path() / "pandoc" / file.filename();
    html += ".html";
    // pandoc writes its HTML into the pandoc directory, named after the document with .html added.
    if (shell("pandoc -t html --wrap=none -o " + quote(html.string()) + " " + quote(file.string())) != 0) {
        fail(name + ": pandoc cannot read it");
        return;
    }
    std::string page = slurp(html);
    // Nested spans of one emphasis read as nested tags.
    for (const char* tag : {"strong", "em"}) {
        for (const std::string& doubled : {std::string("<") + tag + "><" + tag + ">", std::string("</") + tag + "></" + tag + ">"}) {
            // Erasing half the doubled string removes one of the two tags: "<em><em>" is 8
            // characters, and erasing 4 leaves "<em>". This repeats until no doubled pair is left.
            for (std::size_t at; (at = page.find(doubled)) != std::string::npos;) page.erase(at, doubled.size() / 2);
        }
    }
    auto text = [&](const fixtures::Paragraph& p) { return fixtures::paragraph_text(p, d.format, FMT_UNICODE); };
    // The first fragment also requires the bold and italic to sit next to each other and before
    // the plain rest.
    for (const std::string& want : {std::string("<strong>வண</strong><em>க்கம் கெ</em>ட்ட உலகம்"), text(d.cell_tamil),
                                    text(d.with_note), text(d.note), std::string("<strong>Name</strong>")}) {
        if (page.find(want) == std::string::npos) fail(name + ": pandoc does not show " + quote(want));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: documents_office_check KAVIRON WORK_DIR\n";
        return 2;
    }
    if (!have("soffice") || !have("pandoc")) {
        std::cerr << "LibreOffice (soffice) or pandoc is not installed\n";
        return 77;
    }
    const std::string kaviron = argv[1];
    const fs::path work = argv[2];
    // Emptying the work directory first keeps exports from an earlier run from passing for this
    // one.
    fs::remove_all(work);
    fs::create_directories(work / "txt");
    fs::create_directories(work / "html");
    fs::create_directories(work / "pandoc");

    // A Made records what to expect from each output file: its fixture, its kind, and the format
    // its Tamil text should now be in.
    struct Made {
        std::string name;
        fixtures::Document doc;
        DocumentKind kind;
        FormatCode text_in;  // the format of its Tamil text now
    };
    std::vector<Made> unicode_results, all_results;
    for (FormatCode f : fixtures::legacy_font_formats()) {
        const fixtures::Document d = fixtures::make_document(f, target_font_name(f));
        for (DocumentKind k : fixtures::KINDS) {
            // Adding 1 to the extension pointer drops its first character, so the base carries the
            // kind. That keeps the .txt and .html names derived from different kinds apart.
            const std::string base = format_name(f) + "_" + (fixtures::extension(k) + 1);
            const std::string ext = fixtures::extension(k);
            std::ofstream(work / (base + ext), std::ios::binary) << fixtures::make(k, d);
            const std::string in = (work / (base + ext)).string(), uni = (work / ("u_" + base + ext)).string(),
                              back = (work / ("b_" + base + ext)).string();
            // Each fixture goes from its legacy format to Unicode (u_) and back (b_). If either
            // step fails, neither result is checked.
            if (shell(quote(kaviron) + " -f " + format_name(f) + " -t unicode " + quote(in) + " -o " + quote(uni)) != 0 ||
                shell(quote(kaviron) + " -f unicode -t " + format_name(f) + " " + quote(uni) + " -o " + quote(back)) != 0) {
                fail(base + ": the program failed");
                continue;
            }
            unicode_results.push_back({"u_" + base + ext, d, k, FMT_UNICODE});
            all_results.push_back(unicode_results.back());
            all_results.push_back({"b_" + base + ext, d, k, f});
        }
    }
    // Unicode Tamil in an ordinary font, to a legacy font.
    const fixtures::Document unicode = fixtures::make_document(FMT_UNICODE, fixtures::UNICODE_SOURCE_FONT);
    // The m_ results should come back in the Mylai format.
    for (DocumentKind k : fixtures::KINDS) {
        const std::string base = std::string("unicode_") + (fixtures::extension(k) + 1) + fixtures::extension(k);
        std::ofstream(work / base, std::ios::binary) << fixtures::make(k, unicode);
        if (shell(quote(kaviron) + " -f unicode -t mylai " + quote((work / base).string()) + " -o " +
                  quote((work / ("m_" + base)).string())) != 0) {
            fail(base + ": the program failed");
            continue;
        }
        all_results.push_back({"m_" + base, unicode, k, FMT_MYLAI});
    }
    // This gives soffice its own user profile inside the work directory.
    const std::string profile = "-env:UserInstallation=file://" + (work / "profile").string();
    // One soffice run converts every file. A file it could not open is caught below by the missing
    // export.
    std::string txt = "soffice " + quote(profile) + " --headless --convert-to txt:Text --outdir " + quote((work / "txt").string());
    for (const Made& m : all_results) txt += " " + quote((work / m.name).string());
    if (shell(txt + " >/dev/null 2>&1") != 0) fail("LibreOffice's plain-text export failed");
    std::string html = "soffice " + quote(profile) + " --headless --convert-to 'html:HTML (StarWriter):UTF8' --outdir " +
                       quote((work / "html").string());
    for (const Made& m : unicode_results) html += " " + quote((work / m.name).string());
    if (shell(html + " >/dev/null 2>&1") != 0) fail("LibreOffice's HTML export failed");

    for (const Made& m : all_results) {
        fs::path exported = work / "txt" / fs::path(m.name).replace_extension(".txt");
        if (!fs::exists(exported)) {
            fail(m.name + ": LibreOffice did not open it");
            continue;
        }
        std::vector<std::string> got = lines_of(slurp(exported));
        std::vector<std::string> want = expected_lines(m.doc, m.kind, m.text_in);
        // The whole line lists must match in order; on a mismatch, both lists are printed
        // indented, one line each.
        if (got != want) {
            std::string g, w;
            for (const std::string& l : got) g += "\n    " + l;
            for (const std::string& l : want) w += "\n    " + l;
            fail(m.name + ": LibreOffice reads" + g + "\n  instead of" + w);
        }
    }
    for (const Made& m : unicode_results) {
        fs::path exported = work / "html" / fs::path(m.name).replace_extension(".html");
        if (!fs::exists(exported)) {
            fail(m.name + ": no HTML export");
            continue;
        }
        check_formatting(m.name, slurp(exported), m.doc);
        // pandoc checks only the docx and odt results.
        if (m.kind == DocumentKind::Docx || m.kind == DocumentKind::Odt) check_pandoc(m.name, work / m.name, m.doc);
    }
    std::cout << all_results.size() << " documents opened by LibreOffice, " << failures << " disagreement(s)\n";
    return failures == 0 ? 0 : 1;
}
