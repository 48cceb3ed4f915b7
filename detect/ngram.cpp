#include "detect/ngram.h"

#include <bit>

namespace kaviron::detection {
namespace {

// Fibonacci hashing: the key's bits spread over the top of the product.
std::uint32_t slot_of(std::uint32_t key, unsigned shift) noexcept { return (key * 0x9E3779B1u) >> shift; }

}  // namespace

NgramScorer::NgramScorer(const NgramTable& table)
    : table_(table),
      unigram_costs_(SYMBOL_COUNT, table.unseen_cost),
      unigram_backoffs_(SYMBOL_COUNT, 0),
      bigram_costs_(SYMBOL_COUNT * SYMBOL_COUNT, ABSENT),
      bigram_backoffs_(SYMBOL_COUNT * SYMBOL_COUNT, 0) {
    std::size_t longer = 0;
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        const std::uint32_t key = table.keys[i];
        const std::uint32_t symbols = key & 0x3FFF;  // the last two symbols
        switch (key >> 28) {
            case 1:
                if (table.costs[i] != NOT_A_GRAM) unigram_costs_[symbols] = table.costs[i];
                unigram_backoffs_[symbols] = table.backoffs[i];
                break;
            case 2:
                if (table.costs[i] != NOT_A_GRAM) bigram_costs_[symbols] = table.costs[i];
                bigram_backoffs_[symbols] = table.backoffs[i];
                break;
            default:
                ++longer;
        }
    }
    // Half full at most, so a miss ends after a probe or two.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * longer));
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
    slot_keys_.assign(capacity, 0);
    slot_indices_.assign(capacity, 0);
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        if ((table.keys[i] >> 28) <= 2) continue;
        std::uint32_t s = slot_of(table.keys[i], shift_);
        while (slot_keys_[s] != 0) s = (s + 1) & static_cast<std::uint32_t>(capacity - 1);
        slot_keys_[s] = table.keys[i];
        slot_indices_[s] = static_cast<std::uint32_t>(i);
    }
}

std::ptrdiff_t NgramScorer::find(std::uint32_t key) const noexcept {
    const auto mask = static_cast<std::uint32_t>(slot_keys_.size() - 1);
    for (std::uint32_t s = slot_of(key, shift_);; s = (s + 1) & mask) {
        if (slot_keys_[s] == key) return slot_indices_[s];
        if (slot_keys_[s] == 0) return -1;
    }
}

std::uint32_t NgramScorer::symbol_cost(const Symbol* history, Symbol s) const noexcept {
    const unsigned order = table_.order;
    Symbol gram[MAX_ORDER];
    for (unsigned i = 0; i + 1 < order; ++i) gram[i] = history[MAX_ORDER - order + 1 + i];
    gram[order - 1] = s;
    std::uint32_t total = 0;
    for (unsigned n = order; n >= 3; --n) {
        const Symbol* g = gram + (order - n);
        const std::ptrdiff_t i = find(gram_key(g, n));
        if (i >= 0 && table_.costs[static_cast<std::size_t>(i)] != NOT_A_GRAM) {
            return total + table_.costs[static_cast<std::size_t>(i)];
        }
        // Backing off from the context g[0 .. n-2].
        if (n > 3) {
            const std::ptrdiff_t c = find(gram_key(g, n - 1));
            if (c >= 0) total += table_.backoffs[static_cast<std::size_t>(c)];
        } else {
            total += bigram_backoffs_[(g[0] & 0x7F) << 7 | (g[1] & 0x7F)];
        }
    }
    const unsigned pair = (history[MAX_ORDER - 1] & 0x7Fu) << 7 | (s & 0x7Fu);
    if (order >= 2) {
        if (bigram_costs_[pair] != ABSENT) return total + bigram_costs_[pair];
        total += unigram_backoffs_[history[MAX_ORDER - 1] & 0x7F];
    }
    return total + unigram_costs_[s & 0x7F];
}

template <class LineEnd>
void NgramScorer::walk(std::span<const Symbol> symbols, LineEnd line_end) const noexcept {
    // The last symbols, oldest first; a line end before the text.
    Symbol history[MAX_ORDER] = {NEWLINE, NEWLINE, NEWLINE, NEWLINE};
    std::uint64_t total = 0;
    bool open_line = false;  // symbols since the last line end
    for (Symbol s : symbols) {
        if (s == NO_SYMBOL) continue;
        open_line = true;
        total += symbol_cost(history, s);
        for (unsigned i = 0; i + 1 < MAX_ORDER; ++i) history[i] = history[i + 1];
        history[MAX_ORDER - 1] = s;
        if (s == NEWLINE) {
            line_end(total, true);
            total = 0;
            open_line = false;
        }
    }
    line_end(total, open_line);
}

std::uint64_t NgramScorer::cost(std::span<const Symbol> symbols) const noexcept {
    std::uint64_t sum = 0;
    walk(symbols, [&](std::uint64_t units, bool) { sum += units; });
    return sum;
}

std::vector<double> NgramScorer::line_costs(std::span<const Symbol> symbols, std::size_t lines) const {
    std::vector<double> out;
    out.reserve(lines);
    walk(symbols, [&](std::uint64_t units, bool is_line) {
        if (is_line) out.push_back(static_cast<double>(units) / COST_SCALE);
    });
    if (out.size() < lines) out.resize(lines, 0.0);
    return out;
}

}  // namespace kaviron::detection
