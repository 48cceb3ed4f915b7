#pragma once
// The tables of TAM, TAB and Bamini as the project keeps them
// (core/legacy/*.tsv), read for the tests that take their truth from them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kaviron::testing {

struct Row {
    std::vector<char32_t> codepoints;
    std::string kind, sources, note;
};

// Byte value to row; bytes 0x00..0x1F and, in Bamini, most of 0x80..0xFF have none.
inline std::map<int, Row> load_legacy_table(const std::string& name) {
    std::ifstream file(std::string(KAVIRON_SOURCE_DIR) + "/core/legacy/" + name, std::ios::binary);
    std::map<int, Row> rows;
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "byte_hex\tunicode\tcodepoints\tkind\tsources_agreeing\tnote") << name;
    while (std::getline(file, line)) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
        cells.resize(6);
        Row r{{}, cells[3], cells[4], cells[5]};
        std::stringstream points(cells[2]);
        for (std::string p; points >> p;) r.codepoints.push_back(static_cast<char32_t>(std::stoul(p.substr(2), nullptr, 16)));
        rows[std::stoi(cells[0], nullptr, 16)] = r;
    }
    return rows;
}

}  // namespace kaviron::testing
