#pragma once
// Character n-gram models in backoff form, and their scoring.
//
// A model is a sorted list of n-grams of one to `order` symbols.  Each
// n-gram has the cost of its last symbol after the others (-ln P, in
// sixteenths of a nat) and, as the context of a longer n-gram, the cost of
// backing off from it to a shorter context.  The cost of a symbol after a
// history is that of the longest n-gram found, plus the backoff costs of the
// longer contexts that did not have it.  Text is scored as if it followed a
// line end, because a sample starts at one more often than not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "detect/symbols.h"

namespace kaviron::detection {

inline constexpr unsigned MAX_ORDER = 3;
inline constexpr double COST_SCALE = 16.0;       // cost units per nat
inline constexpr std::uint8_t NOT_A_GRAM = 255;  // an entry that is only a context

// The key of the n-gram s[0..n-1]: its length in the top bits, then seven
// bits a symbol, the last symbol lowest.
constexpr std::uint32_t gram_key(const Symbol* s, unsigned n) noexcept {
    n = n < MAX_ORDER ? n : MAX_ORDER;
    std::uint32_t key = n << 28;
    for (unsigned i = 0; i < n; ++i) key |= static_cast<std::uint32_t>(s[i] & 0x7F) << (7 * (n - 1 - i));
    return key;
}

struct NgramTable {
    unsigned order = 0;
    std::span<const std::uint32_t> keys;     // ascending
    std::span<const std::uint8_t> costs;     // per key; NOT_A_GRAM when the key is only a context
    std::span<const std::uint8_t> backoffs;  // per key
    std::uint16_t unseen_cost = 0;           // a symbol the model never saw
};

class NgramScorer {
public:
    explicit NgramScorer(const NgramTable& table);
    // The cost of the symbols (NO_SYMBOL skipped) shared out by line, each
    // line with its NEWLINE, in nats: at least `lines` entries (lines past
    // the symbols cost nothing), more when the symbols hold more lines.
    std::vector<double> line_costs(std::span<const Symbol> symbols, std::size_t lines = 0) const;

private:
    // Calls line_end(cost in units, true) after each NEWLINE, and at the end
    // line_end(cost, whether symbols followed the last NEWLINE).
    template <class LineEnd>
    void walk(std::span<const Symbol> symbols, LineEnd line_end) const noexcept;
    // The cost of `s` after the symbols h2 h1, in units.
    std::uint32_t symbol_cost(Symbol h2, Symbol h1, Symbol s) const noexcept;

    const NgramTable& table_;
    // Single symbols and pairs in plain arrays, indexed by their symbols;
    // triples as the symbols that follow each pair, in order, with their costs.
    static constexpr std::uint16_t ABSENT = 0xFFFF;
    std::vector<std::uint16_t> unigram_costs_;  // unseen symbols: the unseen cost
    std::vector<std::uint16_t> unigram_backoffs_;
    std::vector<std::uint16_t> bigram_costs_;  // ABSENT: not seen
    std::vector<std::uint16_t> bigram_backoffs_;
    std::vector<std::uint32_t> followers_begin_;  // per pair, and one past the last pair
    std::vector<Symbol> follower_symbols_;
    std::vector<std::uint8_t> follower_costs_;
    // Pairs with many followers have a row of costs by symbol instead
    // (NOT_A_GRAM: not seen), so common contexts are not searched.
    static constexpr std::uint16_t NO_ROW = 0xFFFF;
    std::vector<std::uint16_t> row_of_pair_;
    std::vector<std::uint8_t> rows_;
};

}  // namespace kaviron::detection
