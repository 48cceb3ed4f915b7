// Runs one conversion once, for counting its instructions under callgrind
// (bench/instructions): a steady figure where timings on a shared machine
// are not.  Only the conversion itself is counted: the input is made first,
// with the count off.
//   chain_cost FROM TO [MiB]   one chain from the format table
//   chain_cost floor [MiB]     the 256-entry table map over the Unicode text
//   chain_cost --list          the chains bench/run times, as "FROM TO" lines
#include <valgrind/callgrind.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"

namespace {

using namespace kaviron;
using namespace kaviron::bench;

const FormatName* format_named(const std::string& name) {
    for (const FormatName& f : all_formats())
        if (name == f.name) return &f;
    return nullptr;
}

// The same pairs as convert_bench's chain/FROM/TO: every source into Unicode
// and Unicode into every target.
std::vector<std::pair<const FormatName*, const FormatName*>> chains() {
    std::vector<std::pair<const FormatName*, const FormatName*>> pairs;
    const FormatName* hub = format_named("unicode");
    for (const FormatName& f : all_formats()) {
        if (f.code != FMT_UNICODE && reader_stages(f.code)) pairs.emplace_back(&f, hub);
        if (writer_stages(f.code, STYLE_MODERN)) pairs.emplace_back(hub, &f);
    }
    return pairs;
}

// The floor's map, as convert_bench has it.
constexpr std::array<std::uint8_t, 256> FLOOR_MAP = [] {
    std::array<std::uint8_t, 256> map{};
    for (unsigned b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b * 167u + 13u);
    return map;
}();

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        for (auto [from, to] : chains()) std::printf("%s %s\n", from->name, to->name);
        return 0;
    }
    const bool floor = !args.empty() && args[0] == "floor";
    const std::size_t sizes_at = floor ? 1 : 2;
    if (args.size() < sizes_at || args.size() > sizes_at + 1) {
        std::fprintf(stderr, "usage: chain_cost FROM TO [MiB] | chain_cost floor [MiB] | chain_cost --list\n");
        return 2;
    }
    const double mib = args.size() > sizes_at ? std::strtod(args[sizes_at].c_str(), nullptr) : 2.0;
    const std::string unicode = unicode_text(static_cast<std::size_t>(mib * 1024 * 1024));
    if (floor) {
        std::vector<std::uint8_t> out(Chain::DEFAULT_BUFFER);
        CALLGRIND_TOGGLE_COLLECT;
        for (std::size_t i = 0; i < unicode.size(); i += out.size()) {
            const std::size_t n = std::min(out.size(), unicode.size() - i);
            for (std::size_t k = 0; k < n; ++k) out[k] = FLOOR_MAP[static_cast<std::uint8_t>(unicode[i + k])];
            asm volatile("" : : "r"(out.data()) : "memory");
        }
        CALLGRIND_TOGGLE_COLLECT;
        std::printf("%zu\n", unicode.size());
        return 0;
    }
    const FormatName* from = format_named(args[0]);
    const FormatName* to = format_named(args[1]);
    if (from == nullptr || to == nullptr) {
        std::fprintf(stderr, "chain_cost: unknown format\n");
        return 2;
    }
    const std::optional<std::string> text = format_text(from->code, letter_code_of(unicode), unicode);
    std::optional<Stages> stages = conversion_stages(from->code, to->code, STYLE_MODERN);
    if (!text || !stages) {
        std::fprintf(stderr, "chain_cost: no conversion from %s to %s\n", from->name, to->name);
        return 1;
    }
    std::size_t written = 0;
    Chain chain(std::move(*stages), [&](ByteSpan b) { written += b.size(); });
    CALLGRIND_TOGGLE_COLLECT;
    chain.push(ByteSpan(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    chain.finish();
    CALLGRIND_TOGGLE_COLLECT;
    std::printf("%zu %zu\n", text->size(), written);
    return 0;
}
