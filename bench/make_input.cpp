// Writes text in one format to standard output, for bench/compare:
//   make_input FORMAT MEGABYTES
// The corpus, shuffled with a fixed seed and written by the program's own
// converters, is repeated until the output reaches the size; it ends at a
// line end.  Large sizes stream, so a 2 GiB input needs no disk.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_inputs.h"

int main(int argc, char** argv) {
    using namespace kaviron::bench;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_input FORMAT MEGABYTES\n");
        return 2;
    }
    const std::string name = argv[1];
    const auto size = static_cast<unsigned long long>(std::strtod(argv[2], nullptr) * 1024 * 1024);
    const std::string unicode = unicode_text(std::size_t{8} << 20);
    std::optional<std::string> block;
    for (const FormatName& f : all_formats()) {
        if (name == f.name) block = format_text(f.code, letter_code_of(unicode), unicode);
    }
    if (!block || block->empty()) {
        std::fprintf(stderr, "make_input: nothing writes '%s'\n", argv[1]);
        return 1;
    }
    for (unsigned long long written = 0; written < size; written += block->size()) {
        if (std::fwrite(block->data(), 1, block->size(), stdout) != block->size()) return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
