// The C++ charts of TAM, TAB and Bamini against the tables they were made
// from (core/legacy/*.tsv): every byte's characters, kind and role, and
// whether the program trusts it, so that neither can change without the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "legacy_tables.h"
#include "core/legacy/charts.h"

namespace kaviron {
namespace {

using legacy::Encoding;
using legacy::Glyph;
using legacy::Kind;
using legacy::Role;
using testing::Row;
using testing::load_legacy_table;

std::string kind_name(const Glyph& g) {
    switch (g.kind) {
        case Kind::Unused: return "unused";
        case Kind::Ascii: {
            const char32_t c = g.chars[0];
            if (c >= '0' && c <= '9') return "digit";
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return "letter";
            return "punctuation";
        }
        case Kind::Letter: return "letter";
        case Kind::Ligature: return "ligature";
        case Kind::Sign: return "vowel sign";
        case Kind::Prebase: return "prebase sign";
        case Kind::Punctuation: return "punctuation";
        case Kind::Symbol: return "symbol";
    }
    return "?";
}

struct Table {
    const char* file;
    Encoding encoding;
    // Bytes the README calls uncertain or variant-only, though a source gives them.
    std::set<int> uncertain;
};

const Table TABLES[] = {
    {"tam.tsv", Encoding::Tam, {0xA0}},
    {"tab.tsv", Encoding::Tab, {}},
    {"bamini.tsv", Encoding::Bamini, {0xA7, 0xBF}},
};

TEST(LegacyCharts, EveryByteAsTheTableGivesIt) {
    for (const Table& t : TABLES) {
        const std::map<int, Row> rows = load_legacy_table(t.file);
        ASSERT_GT(rows.size(), 95u) << t.file;
        int trusted = 0;
        for (int b = legacy::FIRST_CHARTED; b < 256; ++b) {
            char where[32];
            std::snprintf(where, sizeof where, "%s byte 0x%02X", t.file, b);
            SCOPED_TRACE(where);
            const Glyph g = legacy::glyph_at(t.encoding, static_cast<std::uint8_t>(b));
            const auto it = rows.find(b);
            if (it == rows.end() || it->second.kind == "unused") {
                // Not in the table (Bamini above 0x80), or unused.
                EXPECT_EQ(g.kind, Kind::Unused);
                EXPECT_FALSE(g.trusted);
                continue;
            }
            const Row& r = it->second;
            EXPECT_EQ(kind_name(g), r.kind);
            EXPECT_EQ(std::vector<char32_t>(g.chars, g.chars + g.size), r.codepoints);
            if (g.kind == Kind::Ascii) { EXPECT_EQ(g.chars[0], static_cast<char32_t>(b)); }
            const bool vouched = !r.sources.empty() && !t.uncertain.count(b);
            EXPECT_EQ(g.trusted, vouched);
            trusted += g.trusted;
            // The roles are the context rules the notes describe.
            EXPECT_EQ(g.role == Role::LengthMark, r.note.find("length mark") != std::string::npos);
            EXPECT_EQ(g.role == Role::Completion, r.note.find("COMPLETION") != std::string::npos);
            EXPECT_EQ(g.role == Role::AaOrRa, r.note.find("read h as") != std::string::npos);
        }
        RecordProperty(std::string(t.file) + "_trusted", trusted);
    }
}

TEST(LegacyCharts, ControlBytesStandForThemselves) {
    for (const Table& t : TABLES) {
        for (int b = 0; b < legacy::FIRST_CHARTED; ++b) {
            const Glyph g = legacy::glyph_at(t.encoding, static_cast<std::uint8_t>(b));
            EXPECT_EQ(g.kind, Kind::Ascii);
            EXPECT_TRUE(g.trusted);
            EXPECT_EQ(g.size, 1);
            EXPECT_EQ(g.chars[0], static_cast<char32_t>(b));
        }
    }
}

}  // namespace
}  // namespace kaviron
