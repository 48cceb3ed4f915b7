#include "detect/ngram.h"

#include <bit>

namespace kaviron::detection {
namespace {

// Fibonacci hashing: the key's bits spread over the top of the product.
std::uint32_t slot_of(std::uint32_t key, unsigned shift) noexcept { return (key * 0x9E3779B1u) >> shift; }

}  // namespace

NgramScorer::NgramScorer(const NgramTable& table) : table_(table) {
    // Half full at most, so a miss ends after a probe or two.
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * table.keys.size()));
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
    slot_keys_.assign(capacity, 0);
    slot_indices_.assign(capacity, 0);
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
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

std::uint64_t NgramScorer::cost(std::span<const Symbol> symbols) const noexcept {
    const unsigned order = table_.order;
    // The last order-1 symbols, oldest first; a line end before the text.
    Symbol history[MAX_ORDER] = {NEWLINE, NEWLINE, NEWLINE, NEWLINE};
    std::uint64_t total = 0;
    for (Symbol s : symbols) {
        if (s == NO_SYMBOL) continue;
        Symbol gram[MAX_ORDER];
        for (unsigned i = 0; i + 1 < order; ++i) gram[i] = history[MAX_ORDER - order + 1 + i];
        gram[order - 1] = s;
        std::uint32_t cost = table_.unseen_cost;
        for (unsigned n = order; n >= 1; --n) {
            const Symbol* g = gram + (order - n);
            std::ptrdiff_t i = find(gram_key(g, n));
            if (i >= 0 && table_.costs[static_cast<std::size_t>(i)] != NOT_A_GRAM) {
                cost = table_.costs[static_cast<std::size_t>(i)];
                break;
            }
            if (n > 1) {
                std::ptrdiff_t c = find(gram_key(g, n - 1));
                if (c >= 0) total += table_.backoffs[static_cast<std::size_t>(c)];
            }
        }
        total += cost;
        for (unsigned i = 0; i + 1 < MAX_ORDER; ++i) history[i] = history[i + 1];
        history[MAX_ORDER - 1] = s;
    }
    return total;
}

}  // namespace kaviron::detection
