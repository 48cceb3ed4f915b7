// Throughput of each converter, each reader chain, each writer chain and
// whole conversions, beside two floors: memcpy and a map through a
// 256-entry table.  Every figure counts input bytes, so the MB/s columns
// compare directly; bench/ratios turns them into ratios to the floor.
//
// Times are CPU times: the machines these run on are shared, and the time a
// process waits for a core says nothing about the code.
//
// The converters run as the pipeline runs them: pieces of 64 KiB, the
// look-ahead they leave handed in again in front of the next piece.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "conversion/unicode_tscii.h"
#include "core/stream.h"
#include "readers/font_encoding.h"
#include "readers/legacy.h"
#include "readers/legacy_unicode.h"
#include "readers/romanized.h"
#include "readers/tscii.h"
#include "readers/tscii_unicode.h"
#include "readers/unicode.h"
#include "readers/university.h"
#include "writers/cdac.h"
#include "writers/glyph_font.h"
#include "writers/legacy.h"
#include "writers/madurai.h"
#include "writers/nelvi.h"
#include "writers/tscii.h"
#include "writers/unicode.h"
#include "writers/mylai.h"
#include "writers/typewriter.h"

namespace kaviron::bench {
namespace {

// About 20 MiB of input for each benchmark, so one pass takes milliseconds.
constexpr std::size_t INPUT_SIZE = std::size_t{20} << 20;
// The piece size the pipeline feeds converters, 64 KiB.
constexpr std::size_t PIECE = std::size_t{1} << 16;

// The texts every benchmark reads. They are built once in main and read through the `inputs`
// pointer.
struct Inputs {
    std::string unicode;
    std::string letters;
    std::map<FormatCode, std::string> text;  // each format with a writer, about INPUT_SIZE bytes
};

// Whole copies of `text` up to about `size` bytes, cut at a line end.
std::string tile(const std::string& text, std::size_t size) {
    std::string out;
    while (out.size() < size) out += text;
    // Cuts at the last newline at or before `size`, but only when it lies past half of `size`.
    // Otherwise the whole copies stay, so a text with no newline is never cut to almost nothing.
    if (std::size_t end = out.rfind('\n', size); end != std::string::npos && end > size / 2) out.resize(end + 1);
    return out;
}

Inputs make_inputs() {
    Inputs in;
    in.unicode = unicode_text(INPUT_SIZE);
    // Each format is written from the untiled letter code and tiled afterwards. Every text ends up
    // near INPUT_SIZE, whatever its bytes per letter.
    const std::string letters = letter_code_of(in.unicode);
    in.letters = tile(letters, INPUT_SIZE);
    for (const FormatName& f : all_formats()) {
        if (std::optional<std::string> t = format_text(f.code, letters, in.unicode)) {
            in.text[f.code] = tile(*t, INPUT_SIZE);
        }
    }
    return in;
}

// Set by main before register_all, which takes addresses into it.
const Inputs* inputs = nullptr;

ByteSpan bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

void set_processed(benchmark::State& st, std::size_t per_iteration) {
    // Counts input bytes per iteration, so the MB/s of every benchmark compare directly.
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(per_iteration));
}

// The floors.

void floor_memcpy(benchmark::State& st, const std::string* text) {
    // One reused piece-sized buffer. DoNotOptimize and ClobberMemory keep each copy from being
    // dropped as dead.
    std::vector<std::uint8_t> out(PIECE);
    for (auto _ : st) {
        for (std::size_t i = 0; i < text->size(); i += PIECE) {
            std::size_t n = std::min(PIECE, text->size() - i);
            std::memcpy(out.data(), text->data() + i, n);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    set_processed(st, text->size());
}

// A fixed permutation of the byte values, so no map is the identity.
constexpr std::array<std::uint8_t, 256> FLOOR_MAP = [] {
    std::array<std::uint8_t, 256> map{};
    // 167 is odd, so multiplying by it modulo 256 is a bijection and the map is a permutation
    // (0→13, 1→180).
    for (unsigned b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b * 167u + 13u);
    return map;
}();

void floor_table_map(benchmark::State& st, const std::string* text) {
    std::vector<std::uint8_t> out(PIECE);
    const ByteSpan in = bytes(*text);
    for (auto _ : st) {
        for (std::size_t i = 0; i < in.size(); i += PIECE) {
            std::size_t n = std::min(PIECE, in.size() - i);
            const std::uint8_t* from = in.data() + i;
            std::uint8_t* to = out.data();
            for (std::size_t k = 0; k < n; ++k) to[k] = FLOOR_MAP[from[k]];
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    set_processed(st, text->size());
}

// One converter over the whole text, piece by piece.
template <class State, Progress (*Convert)(State&, ByteSpan, MutableByteSpan, bool) noexcept>
void converter(benchmark::State& st, const std::string* text, State initial) {
    // Room for eight pieces (512 KiB) of output for each call.
    std::vector<std::uint8_t> out(8 * PIECE);
    for (auto _ : st) {
        // A fresh copy of the initial state on every iteration, so iterations do not depend on one
        // another.
        State state = initial;
        ByteSpan rest = bytes(*text);
        while (!rest.empty()) {
            const ByteSpan piece = rest.first(std::min(PIECE, rest.size()));
            // Only the final piece is marked last, which lets the converter flush any look-ahead
            // it still holds.
            const bool last = piece.size() == rest.size();
            const Progress p = Convert(state, piece, out, last);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
            // A call that neither reads nor writes would repeat forever on the same piece, so the
            // benchmark stops with an error.
            if (p.read == 0 && p.written == 0) {
                st.SkipWithError("the converter made no progress");
                return;
            }
            // Only the bytes the converter read are dropped. Look-ahead it left unread begins the
            // next piece.
            rest = rest.subspan(p.read);
        }
        // The result of finish is passed to DoNotOptimize, so the work it does is kept.
        benchmark::DoNotOptimize(finish(state, out));
    }
    set_processed(st, text->size());
}

// Stages from the format table, through the pipeline's Chain.
template <class MakeStages>
void chain(benchmark::State& st, const std::string* text, MakeStages make) {
    for (auto _ : st) {
        // Stages are made anew on every iteration because the Chain takes them. The sink only
        // touches each span.
        Chain c(make(), [](ByteSpan b) { benchmark::DoNotOptimize(b.data()); });
        c.push(bytes(*text));
        c.finish();
    }
    set_processed(st, text->size());
}

const char* name_of(FormatCode code) {
    for (const FormatName& f : all_formats())
        if (f.code == code) return f.name;
    // Any code missing from all_formats gets "?" in the benchmark name.
    return "?";
}

// The text each converter reads.
const std::string* text_of(FormatCode code) {
    auto it = inputs->text.find(code);
    // nullptr for a format that has no text; add then registers nothing for it.
    return it == inputs->text.end() ? nullptr : &it->second;
}

// Registers a benchmark under `name` when there is text for it. The lambda copies the pointer and
// `f`, and the pointer refers into the static inputs built in main.
template <class F>
void add(const std::string& name, const std::string* text, F f) {
    if (text == nullptr) return;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { f(st, text); })
        ->Unit(benchmark::kMillisecond);
}

void register_all() {
    add("floor/memcpy", &inputs->unicode, floor_memcpy);
    add("floor/table_map", &inputs->unicode, floor_table_map);

    // The converters by themselves.
    for (FormatCode f : {FMT_MYLAI, FMT_GLYPH, FMT_TYPEWRITER, FMT_CDAC}) {
        // A format-encoding state set to each format before its benchmark is registered.
        FontEncodingState s;
        s.format = f;
        add(std::string("converter/read_font_encoding/") + name_of(f), text_of(f), [s](auto& st, auto* t) {
            converter<FontEncodingState, read_font_encoding>(st, t, s);
        });
    }
    add("converter/write_glyph_font", &inputs->letters, [](auto& st, auto* t) {
        converter<GlyphFontState, write_glyph_font>(st, t, GlyphFontState{});
    });
    add("converter/reencode_mylai", text_of(FMT_GLYPH), [](auto& st, auto* t) {
        converter<MylaiState, reencode_mylai>(st, t, MylaiState{});
    });
    add("converter/reencode_typewriter", text_of(FMT_GLYPH), [](auto& st, auto* t) {
        converter<TypewriterState, reencode_typewriter>(st, t, TypewriterState{});
    });
    add("converter/reencode_cdac", text_of(FMT_GLYPH), [](auto& st, auto* t) {
        converter<CdacState, reencode_cdac>(st, t, CdacState{});
    });

    add("converter/read_romanized/nelvi", text_of(FMT_NELVI), [](auto& st, auto* t) {
        converter<RomanizedState, read_romanized>(st, t, RomanizedState{});
    });
    add("converter/read_romanized/madurai", text_of(FMT_MADURAI), [](auto& st, auto* t) {
        converter<RomanizedState, read_romanized>(st, t, RomanizedState{});
    });
    add("converter/read_university", text_of(FMT_UNIVERSITY), [](auto& st, auto* t) {
        converter<UniversityState, read_university>(st, t, UniversityState{});
    });
    add("converter/write_nelvi", &inputs->letters, [](auto& st, auto* t) {
        converter<NelviState, write_nelvi>(st, t, NelviState{});
    });
    add("converter/write_madurai", &inputs->letters, [](auto& st, auto* t) {
        converter<MaduraiState, write_madurai>(st, t, MaduraiState{});
    });

    add("converter/read_unicode", text_of(FMT_UNICODE), [](auto& st, auto* t) {
        converter<UnicodeReaderState, read_unicode>(st, t, UnicodeReaderState{});
    });
    add("converter/write_unicode", &inputs->letters, [](auto& st, auto* t) {
        converter<UnicodeWriterState, write_unicode>(st, t, UnicodeWriterState{});
    });
    add("converter/read_tscii", text_of(FMT_TSCII), [](auto& st, auto* t) {
        converter<TsciiReaderState, read_tscii>(st, t, TsciiReaderState{});
    });
    add("converter/write_tscii", &inputs->letters, [](auto& st, auto* t) {
        converter<TsciiWriterState, write_tscii>(st, t, TsciiWriterState{});
    });
    add("converter/convert_tscii_to_unicode", text_of(FMT_TSCII), [](auto& st, auto* t) {
        converter<TsciiUnicodeState, convert_tscii_to_unicode>(st, t, TsciiUnicodeState{});
    });
    add("converter/convert_unicode_to_tscii", text_of(FMT_UNICODE), [](auto& st, auto* t) {
        converter<UnicodeTsciiState, convert_unicode_to_tscii>(st, t, UnicodeTsciiState{});
    });
    for (FormatCode f : {FMT_TAM, FMT_TAB, FMT_BAMINI}) {
        LegacyReaderState r;
        LegacyWriterState w;
        LegacyUnicodeState u;
        // One format shared by the legacy reader, writer and direct converter, each benchmarked on
        // its own.
        r.format = w.format = u.format = f;
        add(std::string("converter/read_legacy/") + name_of(f), text_of(f), [r](auto& st, auto* t) {
            converter<LegacyReaderState, read_legacy>(st, t, r);
        });
        add(std::string("converter/write_legacy/") + name_of(f), &inputs->letters, [w](auto& st, auto* t) {
            converter<LegacyWriterState, write_legacy>(st, t, w);
        });
        add(std::string("converter/convert_legacy_to_unicode/") + name_of(f), text_of(f), [u](auto& st, auto* t) {
            converter<LegacyUnicodeState, convert_legacy_to_unicode>(st, t, u);
        });
    }

    // Every reader and every writer chain from the format table.
    for (const FormatName& f : all_formats()) {
        const FormatCode code = f.code;
        // Registers a reader benchmark only when the table has reader stages for the format. The
        // same check guards writers below.
        if (reader_stages(code)) {
            add(std::string("reader/") + f.name, text_of(code), [code](auto& st, auto* t) {
                // The optional is dereferenced and moved on every call, giving each iteration a
                // fresh set of stages.
                chain(st, t, [code] { return std::move(*reader_stages(code)); });
            });
        }
        if (writer_stages(code, STYLE_MODERN)) {
            add(std::string("writer/") + f.name, &inputs->letters, [code](auto& st, auto* t) {
                chain(st, t, [code] { return std::move(*writer_stages(code, STYLE_MODERN)); });
            });
        }
    }

    // Whole conversions, the ones bench/compare runs as processes: every
    // source into the hub format and the hub into every target.
    const FormatCode hub = reader_stages(FMT_UNICODE) && writer_stages(FMT_UNICODE, STYLE_MODERN) ? FMT_UNICODE : FMT_GLYPH;
    // The hub is Unicode when the table both reads and writes it, and glyph otherwise.
    for (const FormatName& f : all_formats()) {
        std::vector<std::pair<FormatCode, FormatCode>> pairs;
        // Skips hub to hub, which would convert the hub format into itself.
        if (f.code != hub && reader_stages(f.code)) pairs.emplace_back(f.code, hub);
        if (writer_stages(f.code, STYLE_MODERN)) pairs.emplace_back(hub, f.code);
        for (auto [from, to] : pairs) {
            add(std::string("chain/") + name_of(from) + "/" + name_of(to), text_of(from), [from, to](auto& st, auto* t) {
                chain(st, t, [from, to] { return std::move(*conversion_stages(from, to, STYLE_MODERN)); });
            });
        }
    }
}

}  // namespace
}  // namespace kaviron::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Built after the arguments are checked, and static, so the texts outlive every benchmark run
    // that reads them.
    static const kaviron::bench::Inputs inputs = kaviron::bench::make_inputs();
    // Must be set before register_all, since add takes addresses such as &inputs->unicode.
    kaviron::bench::inputs = &inputs;
    kaviron::bench::register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
