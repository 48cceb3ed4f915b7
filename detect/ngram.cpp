/*
 * Scores symbol streams with a backoff n-gram model by first unpacking its sorted key list into
 * direct lookups. The constructor splits entries by the length in each key's top bits: single
 * symbols and pairs go into arrays indexed by their 7-bit symbols, and triples go into per-pair
 * runs of followers, with a dense cost row for busy pairs. symbol_cost tries the triple, then the
 * pair, then the single symbol. walk and line_costs sum those costs line by line, carrying the
 * history across line ends.
 */
#include "detect/ngram.h"

namespace kaviron::detection {

// Key layout, e.g. a triple of symbols 10 20 30 is 3<<28 | 10<<14 | 20<<7 | 30: for a pair the low
// 14 bits are its index, and for a triple bits 7 to 20 (10<<7|20 = 1300) name the context pair it
// follows.
NgramScorer::NgramScorer(const NgramTable& table)
    : table_(table),
      unigram_costs_(SYMBOL_COUNT, table.unseen_cost),
      unigram_backoffs_(SYMBOL_COUNT, 0),
      bigram_costs_(SYMBOL_COUNT * SYMBOL_COUNT, ABSENT),
      bigram_backoffs_(SYMBOL_COUNT * SYMBOL_COUNT, 0),
      followers_begin_(SYMBOL_COUNT * SYMBOL_COUNT + 1, 0) {
    // Keys ascend, so the triples that share a pair come together, in order.
    std::vector<std::uint32_t> count(SYMBOL_COUNT * SYMBOL_COUNT, 0);
    for (std::size_t i = 0; i < table.keys.size(); ++i) {
        const std::uint32_t key = table.keys[i];
        const std::uint32_t last_two = key & 0x3FFF;
        switch (key >> 28) {
            case 1:
                // A NOT_A_GRAM entry is only a context: the default cost stays, but its backoff is
                // still recorded.
                if (table.costs[i] != NOT_A_GRAM) unigram_costs_[last_two] = table.costs[i];
                unigram_backoffs_[last_two] = table.backoffs[i];
                break;
            case 2:
                if (table.costs[i] != NOT_A_GRAM) bigram_costs_[last_two] = table.costs[i];
                bigram_backoffs_[last_two] = table.backoffs[i];
                break;
            case 3:
                ++count[(key >> 7) & 0x3FFF];
                follower_symbols_.push_back(static_cast<Symbol>(key & 0x7F));
                follower_costs_.push_back(table.costs[i]);
                break;
            default:
                break;  // longer n-grams: none in a model of order three
        }
    }
    // Prefix sums give pair p the range followers_begin_[p] to followers_begin_[p+1]; e.g. counts
    // 0, 3, 2 give offsets 0, 0, 3, 5.
    for (std::size_t p = 0; p < count.size(); ++p) followers_begin_[p + 1] = followers_begin_[p] + count[p];
    row_of_pair_.assign(count.size(), NO_ROW);
    constexpr std::uint32_t MANY = 12;
    for (std::size_t p = 0; p < count.size(); ++p) {
        // Only pairs with at least MANY followers get a row, and rows stop once their number would
        // reach NO_ROW, because a row number is kept in 16 bits and NO_ROW marks a pair without
        // one.
        if (count[p] < MANY || rows_.size() / SYMBOL_COUNT >= NO_ROW) continue;
        row_of_pair_[p] = static_cast<std::uint16_t>(rows_.size() / SYMBOL_COUNT);
        // The pointer is taken after the insert, so growth of rows_ cannot leave it dangling;
        // followers not listed stay NOT_A_GRAM.
        std::uint8_t* row = &*rows_.insert(rows_.end(), SYMBOL_COUNT, NOT_A_GRAM);
        for (std::uint32_t i = followers_begin_[p]; i < followers_begin_[p + 1]; ++i)
            row[follower_symbols_[i]] = follower_costs_[i];
    }
}

// E.g. a triple miss followed by a pair hit costs bigram_backoffs_[h2 h1] + bigram_costs_[h1 s]; a
// miss on both adds unigram_backoffs_[h1] and the symbol's own cost, which is the unseen cost for
// a symbol never listed.
std::uint32_t NgramScorer::symbol_cost(Symbol h2, Symbol h1, Symbol s) const noexcept {
    std::uint32_t total = 0;
    const unsigned pair = (h1 & 0x7Fu) << 7 | (s & 0x7Fu);
    if (table_.order >= 3) {
        const unsigned context = (h2 & 0x7Fu) << 7 | (h1 & 0x7Fu);
        if (const std::uint16_t row = row_of_pair_[context]; row != NO_ROW) {
            const std::uint8_t cost = rows_[std::size_t{row} * SYMBOL_COUNT + (s & 0x7Fu)];
            if (cost != NOT_A_GRAM) return cost;
        } else {
            for (std::uint32_t i = followers_begin_[context]; i < followers_begin_[context + 1]; ++i) {
                if (follower_symbols_[i] == s) return follower_costs_[i];
                if (follower_symbols_[i] > s) break;
            }
        }
        total += bigram_backoffs_[context];
    }
    if (table_.order >= 2) {
        if (bigram_costs_[pair] != ABSENT) return total + bigram_costs_[pair];
        total += unigram_backoffs_[h1 & 0x7F];
    }
    return total + unigram_costs_[s & 0x7F];
}

template <class LineEnd>
void NgramScorer::walk(std::span<const Symbol> symbols, LineEnd line_end) const noexcept {
    // A line end before the text.
    Symbol h2 = NEWLINE, h1 = NEWLINE;
    std::uint64_t total = 0;
    bool open_line = false;  // symbols since the last line end
    for (Symbol s : symbols) {
        // Skipped before the history shifts, so a carriage return never becomes part of a context.
        if (s == NO_SYMBOL) continue;
        open_line = true;
        total += symbol_cost(h2, h1, s);
        h2 = h1;
        h1 = s;
        // The history is not reset: the NEWLINE becomes h1, so each line's first symbol is scored
        // after a line end, just as the first line's is.
        if (s == NEWLINE) {
            line_end(total, true);
            total = 0;
            open_line = false;
        }
    }
    line_end(total, open_line);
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
