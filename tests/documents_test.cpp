// Whole documents: which runs convert, how run boundaries fall, every kind
// converted to Unicode and back, and every kind of bad document refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "document_fixtures.h"
#include "document_text.h"
#include "documents/convert_document.h"
#include "documents/document_error.h"
#include "documents/font_rules.h"
#include "documents/rtf_tokens.h"
#include "documents/run_text.h"
#include "program_runner.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFolderTest;
using testing::run_program;
using testing::slurp;
using testing::spit;

bool is_tamil_sign(char32_t c) { return c == 0x0B82 || (c >= 0x0BBE && c <= 0x0BCD) || c == 0x0BD7; }

// Corpus lines that hold Tamil letters, blanks and ASCII punctuation only.
std::vector<std::string> tamil_lines(std::size_t count) {
    // The corpus is read from the start, and reading stops once `count` lines are kept or the file
    // ends, so callers may get fewer lines than they asked for.
    std::ifstream in(KAVIRON_CORPUS);
    std::vector<std::string> out;
    for (std::string line; out.size() < count && std::getline(in, line);) {
        // An empty line starts as not plain, so it is never kept.
        bool plain = !line.empty();
        for (char32_t c : utf8_to_chars(line)) {
            // `std::isalpha` is called only for values below 0x80, so it never sees a Tamil code
            // point. ASCII letters turn a line down, while digits and punctuation are allowed.
            plain = plain && (is_tamil_char(c) || c == ' ' || (c < 0x80 && !std::isalpha(static_cast<int>(c))));
        }
        if (plain) out.push_back(line);
    }
    return out;
}

// ---- run boundaries -----------------------------------------------------

struct Direction {
    FormatCode from, to;
};

// Each legacy font format gives two directions, into Unicode and out of it, so the parameterised
// suites run twice per legacy format.
std::vector<Direction> directions() {
    std::vector<Direction> out;
    for (FormatCode f : fixtures::legacy_font_formats()) {
        out.push_back({f, FMT_UNICODE});
        out.push_back({FMT_UNICODE, f});
    }
    return out;
}

// Builds the test name as the source format's name, then "_to_", then the target format's name.
std::string direction_name(const ::testing::TestParamInfo<Direction>& info) {
    return format_name(info.param.from) + "_to_" + format_name(info.param.to);
}

class RunSplits : public ::testing::TestWithParam<Direction> {};

// Runs cut anywhere convert to exactly what the plain text converts to,
// and no Unicode run starts with a sign that belongs to the letter before.
TEST_P(RunSplits, AnyCutGivesThePlainConversion) {
    const Direction d = GetParam();
    // A fixed seed makes the random cuts the same on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    RunConverter converter(d.from, d.to, STYLE_MODERN);
    std::vector<std::string> lines = tamil_lines(200);
    // The corpus must give more than 100 usable lines. A missing or thin corpus fails here and
    // does not silently test almost nothing.
    ASSERT_GT(lines.size(), 100u);
    // Three corpus lines at a time are joined with single spaces. The bound `n + 3 < size` leaves
    // the last full group of three unused.
    for (std::size_t n = 0; n + 3 < lines.size(); n += 3) {
        std::string unicode = lines[n] + " " + lines[n + 1] + " " + lines[n + 2];
        // When the source is a legacy format, the Unicode text is first converted into it, so
        // every direction starts from the same Tamil words.
        std::string source = d.from == FMT_UNICODE ? unicode : fixtures::convert_plain(FMT_UNICODE, d.from, unicode);
        std::u32string chars = utf8_to_chars(fixtures::stored(d.from, source));
        // The expected result is the whole text converted in one piece and put in the target's
        // stored form. Every way of cutting the text must give exactly this.
        const std::string expected = fixtures::stored(d.to, fixtures::convert_plain(d.from, d.to, source));
        for (int trial = 0; trial < 8; ++trial) {
            std::vector<std::size_t> cuts{0, chars.size()};
            // Between zero and five random cut points are added to the two ends, and each falls
            // anywhere from 0 to `chars.size()` inclusive. Cuts may repeat, so some runs are
            // empty; for example, cuts {0, 4, 4, 9} give the runs [0,4), an empty run and [4,9).
            for (int k = static_cast<int>(rng() % 6); k > 0; --k) cuts.push_back(rng() % (chars.size() + 1));
            // Sorting makes each neighbouring pair a valid start and end for `substr`.
            std::sort(cuts.begin(), cuts.end());
            std::vector<std::u32string> runs;
            for (std::size_t k = 0; k + 1 < cuts.size(); ++k) runs.push_back(chars.substr(cuts[k], cuts[k + 1] - cuts[k]));
            std::vector<RunPieces> out = converter.convert(runs);
            std::string joined;
            bool seen_text = false;
            for (const RunPieces& pieces : out) {
                std::u32string run_text;
                for (const Piece& p : pieces) {
                    // Every piece must be marked converted, because the source holds only Tamil,
                    // blanks and punctuation, with nothing that should be left alone.
                    EXPECT_TRUE(p.converted);
                    run_text += p.text;
                }
                // Only Unicode output is checked for a leading combining sign. The first non-empty
                // run is exempt, since no letter comes before it, and `seen_text` skips any empty
                // runs in front of it.
                if (d.to == FMT_UNICODE && seen_text && !run_text.empty()) {
                    EXPECT_FALSE(is_tamil_sign(run_text[0])) << "a run starts inside a syllable: " << chars_to_utf8(run_text);
                }
                seen_text = seen_text || !run_text.empty();
                joined += chars_to_utf8(run_text);
            }
            // The runs joined must equal the whole-text conversion. Text may move between runs,
            // but none may be lost, doubled or converted differently.
            ASSERT_EQ(joined, expected) << unicode;
        }
    }
}

// A boundary between words stays where it is: each run holds its own words.
TEST_P(RunSplits, CutsBetweenWordsStay) {
    const Direction d = GetParam();
    RunConverter converter(d.from, d.to, STYLE_MODERN);
    std::vector<std::string> lines = tamil_lines(40);
    // Two lines at a time make one two-run test. The second line gets a leading space, so the cut
    // falls just before a word.
    for (std::size_t n = 0; n + 2 < lines.size(); n += 2) {
        std::vector<std::u32string> runs;
        std::vector<std::string> expected;
        for (const std::string& line : {lines[n], " " + lines[n + 1]}) {
            std::string source = d.from == FMT_UNICODE ? line : fixtures::convert_plain(FMT_UNICODE, d.from, line);
            runs.push_back(utf8_to_chars(fixtures::stored(d.from, source)));
            // Each run's expected text is that run converted by itself. This works only because no
            // syllable spans the space at the cut.
            expected.push_back(fixtures::stored(d.to, fixtures::convert_plain(d.from, d.to, source)));
        }
        std::vector<RunPieces> out = converter.convert(runs);
        // The converter returns one `RunPieces` for each input run, so two runs in means two out.
        ASSERT_EQ(out.size(), 2u);
        for (std::size_t r = 0; r < 2; ++r) {
            std::string got;
            for (const Piece& p : out[r]) got += chars_to_utf8(p.text);
            EXPECT_EQ(got, expected[r]) << lines[n];
        }
    }
}

// One instance is made per direction, named by `direction_name`.
INSTANTIATE_TEST_SUITE_P(Formats, RunSplits, ::testing::ValuesIn(directions()), direction_name);

// A Unicode source converts its Tamil stretches; Latin words and what
// stands around them are kept, with the text ended before each.
TEST(RunConverter, UnicodeSourceKeepsOtherScripts) {
    // The target is Mylai, so only the Tamil stretches of the Unicode runs change, and Latin text
    // passes through.
    RunConverter converter(FMT_UNICODE, FMT_MYLAI, STYLE_MODERN);
    std::vector<std::u32string> runs = {utf8_to_chars("Hello வணக்கம் உலகம், World "), utf8_to_chars("கெட்ட")};
    std::vector<RunPieces> out = converter.convert(runs);
    // "Hello " comes first and is unconverted. The two Tamil words and the space between them make
    // one converted piece. The comma and the rest of the run make the third piece, so the Tamil
    // stretch ends at the comma.
    ASSERT_EQ(out[0].size(), 3u);
    EXPECT_EQ(chars_to_utf8(out[0][0].text), "Hello ");
    EXPECT_FALSE(out[0][0].converted);
    EXPECT_EQ(chars_to_utf8(out[0][1].text),
              fixtures::stored(FMT_MYLAI, fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வணக்கம் உலகம்")));
    EXPECT_TRUE(out[0][1].converted);
    EXPECT_EQ(chars_to_utf8(out[0][2].text), ", World ");
    ASSERT_EQ(out[1].size(), 1u);
    // A run of Tamil alone gives a single converted piece.
    EXPECT_EQ(chars_to_utf8(out[1][0].text), fixtures::stored(FMT_MYLAI, fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "கெட்ட")));
}

// Characters that stand for no byte (Tamil Unicode in a hybrid font) stay as they are.
TEST(RunConverter, CharactersOfNoByteAreKept) {
    RunConverter converter(FMT_MYLAI, FMT_UNICODE, STYLE_MODERN);
    std::string mylai = fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வணக்கம்");
    // The Mylai bytes are followed by an arrow and Unicode Tamil, and neither of those stands for
    // any byte of the source format.
    std::vector<std::u32string> runs = {utf8_to_chars(fixtures::stored(FMT_MYLAI, mylai) + "→தமிழ்")};
    std::vector<RunPieces> out = converter.convert(runs);
    // Two pieces are expected: the Mylai part converted to Unicode, and the extra characters
    // carried over as they are, marked unconverted.
    ASSERT_EQ(out[0].size(), 2u);
    EXPECT_EQ(chars_to_utf8(out[0][0].text), "வணக்கம்");
    EXPECT_EQ(chars_to_utf8(out[0][1].text), "→தமிழ்");
    EXPECT_FALSE(out[0][1].converted);
}

// ---- font names ---------------------------------------------------------

TEST(FontRules, KnowsEachFormatsFonts) {
    // Each row pairs a font name as it might appear in a document with the format name expected
    // for it.
    struct Row {
        const char* font;
        const char* format;  // empty: no format
    };
    const Row rows[] = {
        {"Mylai", "mylai"},          {"mylai bold", "mylai"},     {"'Mylai', serif", "mylai"},
        {"MYLAI Italic", "mylai"},   {"KAVIRON", "kaviron"},      {"Kaviron-Regular", "kaviron"},
        {"Tamil Typewriter", "typewriter"}, {"C-DAC Tamil", "cdac"}, {"TSCu_Paranar", "tscii"},
        {"TSC_Avarangal Bold", "tscii"}, {"tscu_SaiIndira", "tscii"}, {"Times New Roman", ""},
        {"Arial", ""},               {"", ""},                    {"Bold", ""},
        {"Noto Sans Tamil", "unicode"},
    };
    FontRules rules;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.font);
        // An empty format string means no format, so the expected value is `std::nullopt`. These
        // rows show that case, style words such as "bold", CSS quoting with fallback lists, and
        // prefixes are all accepted, while a bare "Bold" or an empty name matches nothing.
        std::optional<FormatCode> want = *r.format ? format_by_name(r.format) : std::nullopt;
        EXPECT_EQ(rules.format_of(r.font), want);
    }
}

// The rows of formats this build may not have appear exactly when it has them.
TEST(FontRules, LaterFormatsFollowTheFormatTable) {
    FontRules rules;
    const std::pair<const char*, const char*> rows[] = {
        {"TAM-ELCOT-Kovai", "tam"}, {"TAMUni-Tamil042", "tam"}, {"TAB-ELCOT-Kovai", "tab"},
        {"TABUni-Tamil021", "tab"}, {"TAB Tamil", "tab"},        {"Bamini Plain", "bamini"}, {"Baamini", "bamini"},
    };
    for (const auto& [font, format] : rows) {
        SCOPED_TRACE(font);
        // The expected value comes from `format_by_name`. If this build does not know the format,
        // that gives no format, and `format_of` must then find no match as well, so the test
        // passes either way only when both sides agree.
        EXPECT_EQ(rules.format_of(font), format_by_name(format));
    }
}

TEST(FontRules, UserNamesComeFirst) {
    FontRules rules;
    // Fonts added by the user are checked before the built-in table. A user rule can take over a
    // built-in name such as "Mylai", and it still matches with a style suffix.
    rules.add("Mylai", FMT_TSCII);
    rules.add("My Own Font", FMT_CDAC);
    EXPECT_EQ(rules.format_of("mylai bold"), FMT_TSCII);
    EXPECT_EQ(rules.format_of("My Own Font"), FMT_CDAC);
    // A built-in name that no user rule covers still gives its built-in format.
    EXPECT_EQ(rules.format_of("KAVIRON"), FMT_GLYPH);
}

TEST(FontRules, TargetFonts) {
    // When no font is named, Unicode output uses the default Tamil font. An explicit second
    // argument replaces it, as the "Latha" line shows.
    EXPECT_EQ(target_font_name(FMT_UNICODE), "Noto Sans Tamil");
    EXPECT_EQ(target_font_name(FMT_UNICODE, "Latha"), "Latha");
    EXPECT_EQ(target_font_name(FMT_MYLAI), "Mylai");
    EXPECT_EQ(target_font_name(FMT_GLYPH), "KAVIRON");
    EXPECT_EQ(target_font_name(FMT_TSCII), "TSCu_Paranar");
    EXPECT_EQ(target_font_name(FMT_NELVI), "Noto Sans");
}

// ---- kinds --------------------------------------------------------------

TEST(DocumentKinds, ContentAndNameMustAgree) {
    // One Mylai document is written in every container, so each row can pair a name with content
    // of a known kind.
    const fixtures::Document d = fixtures::make_document(FMT_MYLAI, "Mylai");
    const std::string docx = fixtures::make_docx(d), odt = fixtures::make_odt(d), rtf = fixtures::make_rtf(d),
                      html = fixtures::make_html(d);
    struct Row {
        const char* name;
        std::string content;
        // `nullopt` means `document_kind` must throw a `DocumentError` whose message contains
        // `why`.
        std::optional<DocumentKind> kind;  // nullopt: refused
        const char* why = "";
    };
    const Row rows[] = {
        {"a.docx", docx, DocumentKind::Docx},
        {"a.DOCX", docx, DocumentKind::Docx},
        {"a.odt", odt, DocumentKind::Odt},
        {"a.rtf", rtf, DocumentKind::Rtf},
        {"a.html", html, DocumentKind::Html},
        {"a.htm", html, DocumentKind::Html},
        {"noext", docx, DocumentKind::Docx},  // the content decides
        {"a.doc", rtf, DocumentKind::Rtf},
        {"page", html, DocumentKind::Html},
        {"a.txt", docx, DocumentKind::Text},  // plain text stays plain text
        {"notes", "vaNakkam\n", DocumentKind::Text},
        {"a.docx", rtf, std::nullopt, "the name says Word document but the content is an RTF document"},
        {"a.odt", docx, std::nullopt, "the content is a Word document"},
        {"a.rtf", "plain words", std::nullopt, "the content is plain text"},
        {"a.html", "{\\rtf1 x}", std::nullopt, "an RTF document"},
        {"a.docx", docx.substr(0, docx.size() / 2), std::nullopt, "zip archive"},
        {"a.docx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), std::nullopt,
         "old binary Word document"},
    };
    for (const Row& r : rows) {
        // The trace shows the file name and the first 12 bytes of the content, so a failing row
        // can be found among rows that share a name.
        SCOPED_TRACE(r.name + (" " + r.content.substr(0, 12)));
        if (r.kind) {
            // Rows that are accepted show how the kind is chosen. The extension is matched without
            // regard to case. A name with no known extension, or with ".doc", is decided by the
            // content. A ".txt" name keeps even zip content as plain text.
            EXPECT_EQ(document_kind(r.name, r.content), *r.kind);
        } else {
            try {
                // A refused row must throw. Returning any kind, even the right one, counts as a
                // failure.
                document_kind(r.name, r.content);
                ADD_FAILURE() << "accepted";
            } catch (const DocumentError& e) {
                EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << e.what();
            }
        }
    }
}

// ---- every kind, to Unicode and back ------------------------------------

struct KindFormat {
    DocumentKind kind;
    FormatCode format;
};

// Builds every container kind paired with every legacy font format, for `DocumentRoundTrip`.
std::vector<KindFormat> kind_formats() {
    std::vector<KindFormat> out;
    for (DocumentKind k : fixtures::KINDS) {
        for (FormatCode f : fixtures::legacy_font_formats()) out.push_back({k, f});
    }
    return out;
}

std::string kind_format_name(const ::testing::TestParamInfo<KindFormat>& info) {
    // Adding 1 skips the first character of the extension (the dot in ".docx"), giving test names
    // such as "docx_" followed by the format name.
    return std::string(fixtures::extension(info.param.kind) + 1) + "_" + format_name(info.param.format);
}

std::vector<fixtures::Paragraph> paragraphs_of(const fixtures::Document& d) {
    // The order here must match the order in which `doctext::read` returns paragraphs. The tests
    // use index 1 as the opening paragraph and index 2 as the English table cell.
    return {d.header, d.opening, d.cell_english, d.cell_tamil, d.with_note, d.note};
}

// Converts one in-memory document. The report is copied out only when the caller passes somewhere
// to put it.
std::string convert(DocumentKind kind, const std::string& bytes, FormatCode from, FormatCode to,
                    DocumentReport* report_out = nullptr) {
    DocumentOptions options(from, to);
    DocumentReport report;
    // `convert_document` fills `report` as it works; the report is used here only if `report_out`
    // is set.
    std::string out = convert_document(kind, bytes, options, report);
    if (report_out != nullptr) *report_out = report;
    return out;
}

class DocumentRoundTrip : public ::testing::TestWithParam<KindFormat> {};

TEST_P(DocumentRoundTrip, ToUnicodeAndBack) {
    // The document is set in the format's own target font, so font rules pick every legacy run
    // from its font name.
    const auto [kind, format] = GetParam();
    const std::string font = target_font_name(format);
    const fixtures::Document d = fixtures::make_document(format, font);
    const std::string original = fixtures::make(kind, d);

    // The fixture reads back as written, in the legacy font.
    std::vector<doctext::Paragraph> before = doctext::read(kind, original);
    // The paragraph count is checked on the original first. A broken fixture then fails before any
    // conversion is blamed.
    std::vector<fixtures::Paragraph> written = paragraphs_of(d);
    ASSERT_EQ(before.size(), written.size());

    DocumentReport report;
    const std::string unicode = convert(kind, original, format, FMT_UNICODE, &report);
    // Nothing may be reported lost on the way into Unicode.
    EXPECT_EQ(report.diagnostics.lost, 0u);
    std::vector<doctext::Paragraph> after = doctext::read(kind, unicode);
    ASSERT_EQ(after.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("paragraph " + std::to_string(i));
        EXPECT_EQ(after[i].text, fixtures::paragraph_text(written[i], format, FMT_UNICODE));
        // Only non-HTML kinds have their Tamil fonts checked. Each paragraph that holds Tamil must
        // name only the default Unicode font.
        if (kind != DocumentKind::Html && doctext::has_tamil(after[i].text)) {
            // HTML sets fonts through declarations a reader must resolve.
            EXPECT_EQ(after[i].tamil_fonts, std::set<std::string>{"Noto Sans Tamil"});
        }
    }
    // The opening paragraph: English kept, bold and italic on the same words.
    const doctext::Paragraph& opening = after[1];
    // The English words around the Tamil must survive unchanged: "Report: " at the start and "
    // done." at the end.
    EXPECT_EQ(opening.text.substr(0, 8), "Report: ");
    EXPECT_EQ(opening.text.substr(opening.text.size() - 6), " done.");
    EXPECT_EQ(opening.bold, "வண");
    ASSERT_FALSE(opening.italic.empty());
    // The italic run must begin with "க்கம் க". `rfind(..., 0)` is a starts-with test, so the rest
    // of the run may hold more letters.
    EXPECT_EQ(opening.italic.rfind("க்கம் க", 0), 0u) << opening.italic;
    // Every run after the first must begin with a non-combining character, so the converter has
    // moved each sign into the run of its letter.
    for (std::size_t r = 1; r < opening.runs.size(); ++r) {
        EXPECT_FALSE(is_tamil_sign(utf8_to_chars(opening.runs[r])[0])) << "a run starts inside a syllable";
    }
    // The bold word in the English table cell keeps its formatting through the conversion.
    EXPECT_EQ(after[2].bold, "Name");

    // Back to the legacy format, and to Unicode once more.
    const std::string legacy = convert(kind, unicode, FMT_UNICODE, format);
    std::vector<doctext::Paragraph> back = doctext::read(kind, legacy);
    ASSERT_EQ(back.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE("paragraph " + std::to_string(i));
        EXPECT_EQ(back[i].text, fixtures::paragraph_text(fixtures::in_format(written[i], format, FMT_UNICODE), FMT_UNICODE, format));
    }
    EXPECT_EQ(back[1].text.substr(0, 8), "Report: ");
    // Converting the legacy result to Unicode once more must give the same paragraph texts as the
    // first Unicode result. A round trip must not drift.
    const std::string again = convert(kind, legacy, format, FMT_UNICODE);
    std::vector<doctext::Paragraph> twice = doctext::read(kind, again);
    ASSERT_EQ(twice.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(twice[i].text, after[i].text);
}

// One instance is made for each pair of container kind and legacy format.
INSTANTIATE_TEST_SUITE_P(Kinds, DocumentRoundTrip, ::testing::ValuesIn(kind_formats()), kind_format_name);

// Unicode Tamil in an ordinary font converts; English beside it is untouched.
class UnicodeDocuments : public ::testing::TestWithParam<DocumentKind> {};

TEST_P(UnicodeDocuments, TamilRunsConvertWhateverTheirFont) {
    const DocumentKind kind = GetParam();
    // The source is Unicode set in an ordinary font. The Tamil runs must still convert, which
    // shows that conversion from Unicode does not depend on font names.
    const fixtures::Document d = fixtures::make_document(FMT_UNICODE, fixtures::UNICODE_SOURCE_FONT);
    const std::string original = fixtures::make(kind, d);
    const std::string mylai = convert(kind, original, FMT_UNICODE, FMT_MYLAI);
    std::vector<doctext::Paragraph> out = doctext::read(kind, mylai);
    std::vector<fixtures::Paragraph> written = paragraphs_of(d);
    ASSERT_EQ(out.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(out[i].text, fixtures::paragraph_text(written[i], FMT_UNICODE, FMT_MYLAI));
        // After conversion to Mylai, no paragraph may still hold Unicode Tamil.
        EXPECT_FALSE(doctext::has_tamil(out[i].text));
    }
    // The consonant's run takes its vowel sign, which began in the next run.
    EXPECT_EQ(out[1].bold, fixtures::stored(FMT_MYLAI, fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வண")));
    EXPECT_EQ(out[1].italic, fixtures::stored(FMT_MYLAI, fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "க்கம் கெ")));
}

// The lambda names each instance by its extension without the dot.
INSTANTIATE_TEST_SUITE_P(Kinds, UnicodeDocuments, ::testing::ValuesIn(fixtures::KINDS),
                         [](const auto& kind) { return std::string(fixtures::extension(kind.param) + 1); });

// An archive's entries as stored: name, method and the compressed bytes.
std::vector<std::tuple<std::string, int, std::string>> stored_entries(const std::string& bytes) {
    // Each entry's raw stored bytes are read with `ZIP_FL_COMPRESSED`, so the test compares them
    // as the archive stores them, before decompression.
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source is created with freep 0, so it does not own `bytes`. `bytes` must outlive
    // `z`, which holds here because `z` is discarded before returning.
    zip_t* z = zip_open_from_source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error), ZIP_RDONLY, &error);
    std::vector<std::tuple<std::string, int, std::string>> out;
    // If the archive does not open, `z` is null, the loop never runs, and an empty list is
    // returned.
    for (zip_int64_t i = 0; z != nullptr && i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        std::string data(st.comp_size, '\0');
        zip_fread(f, data.data(), st.comp_size);
        zip_fclose(f);
        out.emplace_back(st.name, st.comp_method, data);
    }
    // `zip_discard` closes the archive without writing anything back.
    if (z != nullptr) zip_discard(z);
    return out;
}

// Entries that did not change keep their stored bytes and their place;
// ODF keeps mimetype first and stored.
TEST(Packages, UnchangedEntriesKeepTheirStoredBytes) {
    // For each kind, the listed entries are the ones the conversion is expected to rewrite. Every
    // other entry must come through byte for byte.
    const std::pair<DocumentKind, std::set<std::string>> kinds[] = {
        {DocumentKind::Docx, {"word/document.xml", "word/header1.xml", "word/footnotes.xml"}},
        {DocumentKind::Odt, {"content.xml", "styles.xml"}},
    };
    for (const auto& [kind, changing] : kinds) {
        SCOPED_TRACE(fixtures::extension(kind));
        const std::string original = fixtures::make(kind, fixtures::make_document(FMT_MYLAI, "Mylai"));
        const std::string out = convert(kind, original, FMT_MYLAI, FMT_UNICODE);
        // Both lists are in archive order, so matching them by index also checks that no entry
        // moved.
        auto before = stored_entries(original), after = stored_entries(out);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const auto& [name, method, data] = before[i];
            SCOPED_TRACE(name);
            ASSERT_EQ(std::get<0>(after[i]), name);  // the same order
            if (changing.count(name)) {
                // A rewritten entry must differ in its stored bytes. This proves the listed parts
                // really held text that converted.
                EXPECT_NE(std::get<2>(after[i]), data);
            } else {
                // An unchanged entry must keep both its compression method and its exact
                // compressed bytes, so it was copied as stored and not recompressed.
                EXPECT_EQ(std::get<1>(after[i]), method);
                EXPECT_EQ(std::get<2>(after[i]), data);
            }
        }
        if (kind == DocumentKind::Odt) {
            EXPECT_EQ(std::get<0>(after[0]), "mimetype");
            EXPECT_EQ(std::get<1>(after[0]), ZIP_CM_STORE);
            // In the ZIP layout a local header's file name begins 30 bytes in. The name "mimetype"
            // at byte 30 of the output therefore means it is the archive's very first entry.
            EXPECT_EQ(out.substr(30, 8), "mimetype");
        }
    }
}

// HTML: only the text that converts and the declarations that name the
// source font change; a Windows-1252 page becomes a UTF-8 page.
TEST(HtmlPages, OnlyTextAndFontDeclarationsChange) {
    // `bytes_as_text` gives the Mylai bytes as characters, and `byte_of_char` turns each character
    // back into its byte. `page_text` is the raw byte form that the ISO-8859-1 page is declared to
    // hold.
    const std::string mylai = fixtures::bytes_as_text(fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வணக்கம்"));
    std::string page_text;
    for (char32_t c : utf8_to_chars(mylai)) page_text.push_back(static_cast<char>(*byte_of_char(c)));
    // The page mixes text that converts with a CSS comment, an entity, an HTML comment and a high
    // byte outside the Tamil text. The expected output below changes only the charset, the font
    // name and the Mylai text.
    const std::string page = "<html><head><meta charset=iso-8859-1><style>/* caf\xe9 */ .t { color: red; font-family: Mylai }</style>"
                             "</head><body><p class=t>" + page_text + "</p><p>caf\xe9 &amp; <!-- x --> more</p></body></html>";
    const std::string out = convert(DocumentKind::Html, page, FMT_MYLAI, FMT_UNICODE);
    // Byte 0xE9 in the ISO-8859-1 input becomes "é" in UTF-8. The meta charset is rewritten to
    // match, and "&amp;" and the comment stay as written.
    EXPECT_EQ(out,
              "<html><head><meta charset=utf-8><style>/* café */ .t { color: red; font-family: Noto Sans Tamil }</style>"
              "</head><body><p class=t>வணக்கம்</p><p>café &amp; <!-- x --> more</p></body></html>");
    // A UTF-8 page that holds the bytes as characters or references reads the same.
    std::string utf8_page = "<p style=\"font-family:Mylai\">";
    // Each character is written as a decimal character reference, such as "&#" followed by its
    // code point and ";". The references must decode to the same bytes as raw characters do.
    for (char32_t c : utf8_to_chars(mylai)) utf8_page += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
    utf8_page += "</p>";
    EXPECT_EQ(convert(DocumentKind::Html, utf8_page, FMT_MYLAI, FMT_UNICODE),
              "<p style=\"font-family:Noto Sans Tamil\">வணக்கம்</p>");
    // A byte above 0x7F before the declaration moves it in the page read as UTF-8.
    const std::string high = "<!-- \xb6 --><meta charset=\"windows-1252\"><p style=\"font-family:Mylai\">" + page_text + "</p>";
    // Byte 0xB6 comes before the declaration and becomes two bytes in UTF-8. The declaration
    // therefore sits one byte later in the output, and its rewrite must still be found.
    EXPECT_EQ(convert(DocumentKind::Html, high, FMT_MYLAI, FMT_UNICODE),
              "<!-- ¶ --><meta charset=\"utf-8\"><p style=\"font-family:Noto Sans Tamil\">வணக்கம்</p>");
}

// RTF stores bytes as \'hh, as plain bytes, as \uN (symbol fonts: U+F0xx), and the named quotes.
TEST(RtfDocuments, ReadsEveryFormOfTheBytes) {
    const std::string bytes = fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வணக்கம் கெட்ட");
    std::string hex, uplus, raw;
    for (char b : bytes) {
        // The byte is widened as unsigned, so values above 0x7F neither go negative nor
        // sign-extend in the three forms built below.
        auto v = static_cast<unsigned char>(b);
        char h[8];
        std::snprintf(h, sizeof h, "\\'%02x", v);
        hex += h;
        uplus += "\\u" + std::to_string(static_cast<int>(0xF000 + v) - 65536) + "?";
        // In the raw form, only the three characters that RTF treats specially are escaped with a
        // backslash. Every other byte goes in as itself.
        raw += v == '\\' || v == '{' || v == '}' ? std::string("\\") + b : std::string(1, b);
    }
    for (const std::string& body : {hex, uplus, raw}) {
        // Font f1 is named Mylai with `\fcharset2`, and the body is set in f1. The default font f0
        // is Arial and holds no text.
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Mylai;}}\\pard{\\f1 " + body + "}\\par}";
        // Whichever form the bytes take, the converted document must read back as the same single
        // Unicode paragraph.
        std::vector<doctext::Paragraph> out = doctext::rtf(convert(DocumentKind::Rtf, rtf, FMT_MYLAI, FMT_UNICODE));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].text, "வணக்கம் கெட்ட");
    }
}

TEST(RtfTokens, RefusesBrokenFiles) {
    // Each row is a broken RTF text and a part of the refusal message. The message also reports
    // how many groups are left open, with "group" in the singular for one.
    const std::pair<const char*, const char*> rows[] = {
        {"{\\rtf1 {\\b bold}", "unbalanced RTF groups: 1 group not closed"},
        {"{\\rtf1 {{{x}", "3 groups not closed"},
        {"plain", "not an RTF document"},
        {"{\\rtf1 \\'4", "truncated RTF escape"},
        {"{\\rtf1 \\'zz}", "bad RTF escape"},
        // A line end inside the escape is shown, not written: the message stays one line.
        {"{\\rtf1 \\'0\n\\par}", "bad RTF escape \\'0\\x0A at byte 7"},
        {"{\\rtf1 \\bin99 ab}", "truncated RTF binary data"},
        {"{\\rtf1 \\", "truncated RTF control word"},
    };
    for (const auto& [rtf, why] : rows) {
        SCOPED_TRACE(rtf);
        try {
            tokenize_rtf(rtf);
            ADD_FAILURE() << "accepted";
        } catch (const DocumentError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
            // Every message must fit on one line. A newline taken from the input must be shown
            // escaped, as in the `\x0A` row, and never copied in.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
    // 20000 opening braces after `{\rtf1` must be refused with a `DocumentError`.
    EXPECT_THROW(tokenize_rtf(std::string("{\\rtf1") + std::string(20000, '{')), DocumentError);
}

// ---- the program: bad documents, options, batches -------------------------

// Replaces the sizes an archive claims for an entry, in its local header and its central directory.
// A field of an entry's local and central headers set to `value`: at
// `local_at` and `central_at` bytes into them.
std::string claim_field(std::string zip, const std::string& name, std::size_t local_at, std::size_t central_at,
                        std::uint32_t value) {
    // Writes `value` in little-endian order into four bytes of `zip`, starting at `at`.
    auto put32 = [&](std::size_t at) {
        for (int k = 0; k < 4; ++k) zip[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    for (std::string sig : {std::string("PK\x03\x04", 4), std::string("PK\x01\x02", 4)}) {
        // The third byte of the signature tells which header it is: 3 for a local header, 1 for a
        // central one.
        bool local = sig[2] == 3;
        // Every place the signature appears is visited, so each matching header for the entry gets
        // the same value.
        for (std::size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 4)) {
            // In the ZIP layout, a local header's file name starts 30 bytes in and a central
            // header's starts 46 bytes in.
            std::size_t name_at = at + (local ? 30 : 46);
            // Only headers whose name field starts with `name` are changed.
            if (zip.compare(name_at, name.size(), name) != 0) continue;
            put32(at + (local ? local_at : central_at));
        }
    }
    return zip;
}

std::string claim_size(const std::string& zip, const std::string& name, std::uint32_t size) {
    // Offset 22 in a local header and 24 in a central header hold the uncompressed size in the ZIP
    // layout. Only the claim changes; the data stays the same.
    return claim_field(zip, name, 22, 24, size);
}

std::string claim_crc(const std::string& zip, const std::string& name, std::uint32_t crc) {
    // Offsets 14 and 16 hold the CRC-32 in the ZIP layout. A new value there makes the stored
    // checksum disagree with the data.
    return claim_field(zip, name, 14, 16, crc);
}

// The entry's deflated data made to begin with a block of the reserved type.
std::string spoil_deflated(std::string zip, const std::string& name) {
    const std::string sig("PK\x03\x04", 4);
    for (std::size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 4)) {
        if (zip.compare(at + 30, name.size(), name) != 0) continue;
        // `u16` reads a little-endian 16-bit field from `zip` at byte `k`.
        auto u16 = [&](std::size_t k) { return static_cast<std::uint8_t>(zip[k]) | (static_cast<std::uint8_t>(zip[k + 1]) << 8); };
        // The data begins after the 30-byte header, the name (its length is at offset 26) and the
        // extra field (its length is at 28). The value 0x07 sets the final-block bit and block
        // type 3, which deflate reserves and no decoder accepts.
        zip[at + 30 + u16(at + 26) + u16(at + 28)] = '\x07';
    }
    return zip;
}

std::string replace_entry(const std::string& zip, const std::string& name, const std::string& data) {
    // `unzip` returns a map, so the rebuilt archive lists its entries in name order and not in
    // their original order.
    std::map<std::string, std::string> entries = doctext::unzip(zip);
    std::vector<fixtures::Entry> list;
    // Only the entry called `name` gets new data. The third field is true only for "mimetype".
    for (const auto& [n, d] : entries) list.push_back({n, n == name ? data : d, n == "mimetype"});
    return fixtures::make_zip(list);
}

std::string with_entry(const std::string& zip, const std::string& name, const std::string& data) {
    std::map<std::string, std::string> entries = doctext::unzip(zip);
    std::vector<fixtures::Entry> list;
    for (const auto& [n, d] : entries) list.push_back({n, d});
    // The new entry is added after all the existing entries, which are kept as they were.
    list.push_back({name, data});
    return fixtures::make_zip(list);
}

std::string encrypted_zip(const std::string& zip) {
    std::map<std::string, std::string> entries = doctext::unzip(zip);
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an empty memory buffer, so no file is ever created for it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer alive after `zip_close`, so the written archive can
    // still be read from it.
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [n, d] : entries) {
        // The entry data points into `entries`, and `zip_close` reads it. `entries` lives until
        // the function returns, after the close.
        zip_int64_t i = zip_file_add(z, n.c_str(), zip_source_buffer(z, d.data(), d.size(), 0), 0);
        // Every entry gets traditional PKWARE encryption with the same password.
        zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, "secret");
    }
    zip_close(z);
    std::string out;
    // The buffer is reopened to read the finished archive from its start, in 4096-byte blocks, and
    // then the last reference is freed.
    zip_source_open(buffer);
    char buf[4096];
    zip_int64_t got;
    while ((got = zip_source_read(buffer, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

class BadDocuments : public ProgramFolderTest {};

// Each case must fail with exit code 1 and one line on standard error naming the file and the
// reason. The output file must be left as it was, and no stray file may be created.
TEST_F(BadDocuments, EachIsOneLineAndNothingIsWritten) {
    const fixtures::Document d = fixtures::make_document(FMT_MYLAI, "Mylai");
    const std::string docx = fixtures::make_docx(d), odt = fixtures::make_odt(d);
    // `document.xml` is split at its root element. A DOCTYPE can then be put between the XML
    // declaration and the root.
    const std::string doc_xml = doctext::unzip(docx)["word/document.xml"];
    const std::string header = doc_xml.substr(0, doc_xml.find("<w:document"));
    const std::string body = doc_xml.substr(doc_xml.find("<w:document"));
    // The entities are built in ten levels. "a" is 10 characters and each later level refers ten
    // times to the one before, so "j" would expand to 10^10 characters.
    std::string laughs = "<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\">";
    for (char e = 'b'; e <= 'j'; ++e) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int k = 0; k < 10; ++k) laughs += std::string("&") + static_cast<char>(e - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    std::string laughing = body;
    // A reference to "j" is placed just before "Report: ", so the text a reader must process would
    // expand.
    laughing.insert(laughing.find("Report: "), "&j;");
    std::string external = body;
    // The same spot gets "&ext;". It is used once with an external declaration and once with no
    // declaration at all.
    external.insert(external.find("Report: "), "&ext;");
    std::string big_part = doc_xml;
    // A 3 MiB run of spaces compresses to very little, so this part's ratio of expanded to stored
    // size is very high.
    big_part.insert(big_part.find("</w:body>"), "<w:p><w:r><w:t>" + std::string(3 << 20, ' ') + "</w:t></w:r></w:p>");
    std::string cfb = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0');
    // The eight bytes are followed by 512 zero bytes and then the name "EncryptedPackage", with a
    // zero byte after each character.
    for (char c : std::string("EncryptedPackage")) cfb += std::string(1, c) + std::string(1, '\0');

    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string why;
    };
    // Each case gives a label, an input file name, the input bytes and a part of the expected
    // error message. 0xF0000000 claims about 3840 MiB, over the cap given in the message.
    const Case cases[] = {
        {"zip bomb by ratio", "bomb.docx", replace_entry(docx, "word/document.xml", big_part), "possible zip bomb"},
        {"zip bomb by size", "big.docx", claim_size(docx, "word/document.xml", 0xF0000000u), "beyond the cap of 1024 MiB"},
        {"wrong checksum", "crc.docx", claim_crc(docx, "word/document.xml", 0x12345678u), "its checksum does not match"},
        {"damaged deflated data", "spoilt.docx", spoil_deflated(docx, "word/document.xml"), "'word/document.xml' is damaged"},
        {"size claimed too small", "small.docx", claim_size(docx, "word/document.xml", 100), "word/document.xml"},
        {"entity expansion", "laughs.docx", replace_entry(docx, "word/document.xml", header + laughs + laughing), "DOCTYPE"},
        {"external entity", "ext.docx",
         replace_entry(docx, "word/document.xml", header + "<!DOCTYPE w:document [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" + external),
         "DOCTYPE"},
        {"undefined entity", "undef.docx", replace_entry(docx, "word/document.xml", header + external), "undefined entity reference '&ext;'"},
        {"absolute path", "abs.docx", with_entry(docx, "/etc/cron.d/evil", "x"), "unsafe entry path '/etc/cron.d/evil'"},
        {"parent path", "dots.docx", with_entry(docx, "word/../evil.xml", "x"), "unsafe entry path 'word/../evil.xml'"},
        {"truncated archive", "cut.docx", docx.substr(0, docx.size() * 2 / 3), "zip archive"},
        {"truncated odt", "cut.odt", odt.substr(0, 200), "zip archive"},
        {"invalid XML", "bad.docx", replace_entry(docx, "word/document.xml", doc_xml.substr(0, doc_xml.size() - 20)), "invalid XML in 'word/document.xml'"},
        {"invalid XML in odt", "bad.odt", replace_entry(odt, "content.xml", "<office:document-content><x></y>"), "invalid XML in 'content.xml'"},
        {"unbalanced RTF", "open.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Mylai;}}{\\f0 abc\\par}", "unbalanced RTF groups"},
        {"encrypted zip", "locked.docx", encrypted_zip(docx), "encrypted"},
        {"encrypted office file", "locked2.docx", cfb, "encrypted"},
        {"encrypted odt", "locked.odt",
         replace_entry(odt, "META-INF/manifest.xml",
                       "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                       "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                       "</manifest:file-entry></manifest:manifest>"),
         "encrypted"},
        {"mismatch", "rtf.docx", fixtures::make_rtf(d), "the name says Word document but the content is an RTF document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(path(c.file), c.bytes);
        std::string out = path("out-" + c.file);
        // The output is filled beforehand so the test can see that a failed run leaves it
        // untouched and does not empty or replace it.
        spit(out, "previous");
        testing::RunResult r = run_program({"-f", "mylai", "-t", "unicode", path(c.file), "-o", out});
        EXPECT_EQ(r.exit_code, 1);
        // Exactly one newline means the whole error is one line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("'" + path(c.file) + "'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_EQ(slurp(out), "previous");
        // Nothing new: only the inputs and the previous outputs are there.
        std::size_t files = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
        // Each case adds two files, its input and its prefilled output. After case k (counting
        // from 0) the folder must hold 2(k+1) files, so any file a failed run wrote would be
        // noticed.
        EXPECT_EQ(files, 2 * static_cast<std::size_t>(&c - cases + 1));
    }
}

class DocumentCommandLine : public ProgramFolderTest {};

TEST_F(DocumentCommandLine, ConvertsOneFileAndABatch) {
    const fixtures::Document d = fixtures::make_document(FMT_MYLAI, "Mylai");
    for (DocumentKind k : fixtures::KINDS) spit(path(std::string("in") + fixtures::extension(k)), fixtures::make(k, d));
    spit(path("in.txt"), fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, "வணக்கம்"));

    // A single file with `-o` must succeed and print nothing to standard error.
    testing::RunResult one = run_program({"-f", "mylai", "-t", "unicode", path("in.docx"), "-o", path("one.docx")});
    EXPECT_EQ(one.exit_code, 0) << one.err;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(doctext::docx(slurp(path("one.docx")))[1].text, fixtures::paragraph_text(d.opening, FMT_MYLAI, FMT_UNICODE));

    // `-d` names an output folder and `-j 2` gives the job count. The inputs are one file of each
    // container kind plus a plain text file.
    std::vector<std::string> args{"-f", "mylai", "-t", "unicode", "-d", path("out"), "-j", "2"};
    for (const char* name : {"in.docx", "in.odt", "in.rtf", "in.html", "in.txt"}) args.push_back(path(name));
    testing::RunResult batch = run_program(args);
    EXPECT_EQ(batch.exit_code, 0) << batch.err;
    for (DocumentKind k : fixtures::KINDS) {
        std::string name = std::string("out/in") + fixtures::extension(k);
        std::vector<doctext::Paragraph> p = doctext::read(k, slurp(path(name)));
        // Each batch output must read back as the fixture's six paragraphs, with the opening
        // converted.
        ASSERT_EQ(p.size(), 6u) << name;
        EXPECT_EQ(p[1].text, fixtures::paragraph_text(d.opening, FMT_MYLAI, FMT_UNICODE)) << name;
    }
    // Plain text converts as it always has.
    EXPECT_EQ(slurp(path("out/in.txt")), "வணக்கம்");

    // A document to standard output is the document itself.
    testing::RunResult to_stdout = run_program({"-f", "mylai", "-t", "unicode", path("in.rtf")});
    EXPECT_EQ(to_stdout.exit_code, 0);
    // With no `-o`, the converted RTF document is written to standard output whole. The output
    // must begin with the RTF header and not with extracted text.
    EXPECT_EQ(to_stdout.out.rfind("{\\rtf1", 0), 0u);
}

// A named pipe is never looked into for a document: its text converts whole.
TEST_F(DocumentCommandLine, APipeStaysPlainText) {
    const std::string fifo = path("pipe");
    // The pipe is made in the test's folder with owner read and write only.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = std::string(20000, 'x') + " வணக்கம்\n";
    // Opening a FIFO for writing blocks until a reader opens it. The writer therefore runs in its
    // own thread while the program reads.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    testing::RunResult r = run_program({"-f", "unicode", "-t", "mylai", fifo, "-o", path("out.txt")});
    // The writer is joined only after the program has run, since its open waits for the program's
    // read.
    writer.join();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The whole stream, including the 20000 leading 'x' characters and the newline, must be
    // converted as plain text.
    EXPECT_EQ(slurp(path("out.txt")), fixtures::convert_plain(FMT_UNICODE, FMT_MYLAI, text));
}

// The three-character command line converts documents too.
TEST_F(DocumentCommandLine, ThreeCharacterForm) {
    const fixtures::Document d = fixtures::make_document(FMT_GLYPH, "KAVIRON");
    spit(path("in.odt"), fixtures::make_odt(d));
    // A single three-character argument comes before the input and output paths. The test expects
    // the glyph document to come out as Unicode.
    testing::RunResult r = run_program({"250", path("in.odt"), path("out.odt")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(doctext::odt(slurp(path("out.odt")))[1].text, fixtures::paragraph_text(d.opening, FMT_GLYPH, FMT_UNICODE));
}

TEST_F(DocumentCommandLine, FontOptions) {
    const fixtures::Document d = fixtures::make_document(FMT_MYLAI, "Old Tamil Face");
    spit(path("in.docx"), fixtures::make_docx(d));
    // A font no rule knows, whose text is detected as another format than
    // the source: copied unchanged, with a warning.
    testing::RunResult other_text = run_program({"-f", "tscii", "-t", "unicode", path("in.docx"), "-o", path("a.docx")});
    EXPECT_EQ(other_text.exit_code, 0);
    EXPECT_NE(other_text.err.find("no text of"), std::string::npos) << other_text.err;
    EXPECT_FALSE(doctext::has_tamil(doctext::docx(slurp(path("a.docx")))[1].text));
    // Detected as the source: converted, and the program says so.
    testing::RunResult unknown = run_program({"-f", "mylai", "-t", "unicode", path("in.docx"), "-o", path("a.docx")});
    EXPECT_EQ(unknown.exit_code, 0);
    EXPECT_NE(unknown.err.find("in font 'old tamil face' are converted as mylai"), std::string::npos) << unknown.err;
    EXPECT_EQ(doctext::docx(slurp(path("a.docx")))[1].text, fixtures::paragraph_text(d.opening, FMT_MYLAI, FMT_UNICODE));
    // --font names it; --to-font chooses the font converted text is set in.
    testing::RunResult named = run_program({"-f", "mylai", "-t", "unicode", "--font", "Old Tamil Face=mylai",
                                            "--to-font", "Lohit Tamil", path("in.docx"), "-o", path("b.docx")});
    // `--font` maps the unknown font to Mylai, and `--to-font` replaces the default Unicode font.
    // The converted Tamil must then be set only in "Lohit Tamil".
    EXPECT_EQ(named.exit_code, 0) << named.err;
    std::vector<doctext::Paragraph> p = doctext::docx(slurp(path("b.docx")));
    EXPECT_EQ(p[1].text, fixtures::paragraph_text(d.opening, FMT_MYLAI, FMT_UNICODE));
    EXPECT_EQ(p[1].tamil_fonts, std::set<std::string>{"Lohit Tamil"});
    // --font for another format than the source is a usage error.
    testing::RunResult other = run_program({"-f", "mylai", "-t", "unicode", "--font", "X=tscii", path("in.docx")});
    // A `--font` rule for a format other than the source is a usage error, with exit code 2.
    // Failures with documents use exit code 1.
    EXPECT_EQ(other.exit_code, 2);
    EXPECT_NE(other.err.find("names a format other than the source"), std::string::npos) << other.err;
    // The output must be of the same kind.
    testing::RunResult kind = run_program({"-f", "mylai", "-t", "unicode", path("in.docx"), "-o", path("c.odt")});
    // Writing a Word input to an ".odt" output is refused with exit code 1, and no output file is
    // created.
    EXPECT_EQ(kind.exit_code, 1);
    EXPECT_FALSE(fs::exists(path("c.odt")));
}

}  // namespace
}  // namespace kaviron
