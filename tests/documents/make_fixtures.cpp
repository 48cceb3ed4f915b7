// Writes the fixture documents into a directory, for a look at them and
// for the seed corpora of the document fuzz targets:
//   documents_make_fixtures DIR
// DIR/FORMAT.KIND for every legacy font format and Unicode, and
// DIR/seeds/ with the fuzz seeds (a selector byte before each document).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "../document_fixtures.h"

int main(int argc, char** argv) {
    using namespace kaviron;
    if (argc != 2) {
        std::cerr << "usage: documents_make_fixtures DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "seeds" / "convert_documents");
    std::filesystem::create_directories(dir / "seeds" / "tokenize_rtf");
    std::vector<FormatCode> formats = fixtures::legacy_font_formats();
    formats.push_back(FMT_UNICODE);
    for (FormatCode f : formats) {
        const std::string font = f == FMT_UNICODE ? fixtures::UNICODE_SOURCE_FONT : target_font_name(f);
        const fixtures::Document d = fixtures::make_document(f, font);
        for (std::size_t k = 0; k < std::size(fixtures::KINDS); ++k) {
            const DocumentKind kind = fixtures::KINDS[k];
            const std::string bytes = fixtures::make(kind, d);
            std::ofstream(dir / (format_name(f) + fixtures::extension(kind)), std::ios::binary) << bytes;
            if (f != FMT_MYLAI && f != FMT_UNICODE) continue;
            // The selector: the kind, and bit 2 for the way from Unicode.
            const char selector = static_cast<char>(k | (f == FMT_UNICODE ? 4 : 0));
            std::ofstream(dir / "seeds" / "convert_documents" / (format_name(f) + fixtures::extension(kind)), std::ios::binary)
                << selector << bytes;
            if (kind == DocumentKind::Rtf) {
                std::ofstream(dir / "seeds" / "tokenize_rtf" / (format_name(f) + ".rtf"), std::ios::binary) << bytes;
            }
        }
    }
    return 0;
}
