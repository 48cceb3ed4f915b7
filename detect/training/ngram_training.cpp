/*
 * Estimates an n-gram model by interpolated absolute discounting and writes it as key-ordered
 * tables of quantized costs. Estimator counts every n-gram of order 1 up to order that ends at
 * each symbol, starting each text's history with line ends. For each context it then sums the
 * counts of what followed it and how many distinct symbols those were. train_ngram asks it for
 * each kept n-gram's probability and each context's interpolation weight, turns both into
 * negative-log costs scaled by COST_SCALE, and merges them by key into the parallel keys, costs
 * and backoffs vectors.
 */
#include "detect/training/ngram_training.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace kaviron::training {
namespace {

using detection::gram_key;
using detection::NOT_A_GRAM;
using detection::Symbol;

struct Context {
    double total = 0;  // times the context was followed by a symbol
    double types = 0;  // distinct symbols that followed it
};

class Estimator {
public:
    Estimator(const std::vector<std::vector<Symbol>>& texts, unsigned order, double discount)
        : order_(order), discount_(discount) {
        if (order < 1 || order > detection::MAX_ORDER) throw std::invalid_argument("n-gram order out of range");
        order = std::min(order, detection::MAX_ORDER);
        for (const auto& text : texts) {
            Symbol history[detection::MAX_ORDER];
            std::fill(std::begin(history), std::end(history), detection::NEWLINE);
            for (Symbol s : text) {
                // Characters of other scripts stay unseen, so that each
                // costs a Tamil model the most it can, however many follow.
                if (s == detection::NO_SYMBOL || s == detection::OTHER) continue;
                Symbol gram[detection::MAX_ORDER];
                // The gram is the last order - 1 symbols of the history followed by s: with order
                // 3, a history ending x y and s = z gives x y z.
                for (unsigned i = 0; i + 1 < order; ++i) gram[i] = history[detection::MAX_ORDER - order + 1 + i];
                gram[order - 1] = s;
                // Every suffix is counted, so for x y z the keys of z, y z and x y z each gain
                // one.
                for (unsigned n = 1; n <= order; ++n) ++counts_[gram_key(gram + order - n, n)];
                std::copy(history + 1, history + detection::MAX_ORDER, history);
                history[detection::MAX_ORDER - 1] = s;
                ++total_;
            }
        }
        for (const auto& [key, count] : counts_) {
            const unsigned n = key >> 28;
            if (n == 1) {
                ++unigram_types_;
                continue;
            }
            // The context: the same symbols less the last, one order down.
            Context& c = contexts_[((n - 1) << 28) | ((key & 0x0FFFFFFFu) >> 7)];
            c.total += count;
            ++c.types;
        }
    }

    // P(g[n-1] | g[0..n-2]), 1 <= n <= MAX_ORDER.
    double probability(const Symbol* g, unsigned n) const {
        if (n <= 1) {
            return std::max(count(gram_key(g, 1)) - discount_, 0.0) / total_ + unseen_unigram();
        }
        const double lower = probability(g + 1, n - 1);
        auto c = contexts_.find(gram_key(g, n - 1));
        // With a context never seen there is nothing to interpolate, so the shorter history
        // decides alone.
        if (c == contexts_.end()) return lower;
        // This is the discounted count over the context's total, plus the mass held back by
        // discounting times the lower-order estimate: for a context seen 8 times with 3 distinct
        // followers, a gram seen 4 times gets (4 - 0.75) / 8 + 0.28125 * lower.
        return std::max(count(gram_key(g, n)) - discount_, 0.0) / c->second.total + lambda(c->second) * lower;
    }

    double unseen_unigram() const { return discount_ * unigram_types_ / total_ / detection::SYMBOL_COUNT; }
    double lambda(const Context& c) const { return discount_ * c.types / c.total; }
    double count(std::uint32_t key) const {
        auto it = counts_.find(key);
        return it == counts_.end() ? 0.0 : it->second;
    }

    unsigned order_;
    double discount_;
    double total_ = 0;
    double unigram_types_ = 0;
    std::unordered_map<std::uint32_t, double> counts_;
    std::unordered_map<std::uint32_t, Context> contexts_;
};

std::uint8_t quantize(double nats, std::uint8_t limit) {
    const double units = std::round(nats * detection::COST_SCALE);
    return static_cast<std::uint8_t>(std::clamp(units, 0.0, static_cast<double>(limit)));
}

// The symbols of a key, first to last (out holds MAX_ORDER).
unsigned symbols_of(std::uint32_t key, Symbol* out) {
    const unsigned n = std::min<unsigned>(key >> 28, detection::MAX_ORDER);
    for (unsigned i = 0; i < n; ++i) out[i] = static_cast<Symbol>((key >> (7 * (n - 1 - i))) & 0x7F);
    return n;
}

}  // namespace

TrainedNgram train_ngram(const std::vector<std::vector<Symbol>>& texts, unsigned order, unsigned min_top_count,
                         double discount) {
    Estimator e(texts, order, discount);
    // Every n-gram kept, and every context, in key order.
    std::map<std::uint32_t, std::pair<std::uint8_t, std::uint8_t>> entries;
    for (const auto& [key, count] : e.counts_) {
        // Only top-order grams below min_top_count are dropped; every shorter one is kept, so a
        // dropped gram's cost can be rebuilt from them.
        if ((key >> 28) == order && count < min_top_count) continue;
        Symbol g[detection::MAX_ORDER];
        const unsigned n = symbols_of(key, g);
        // Costs stop at NOT_A_GRAM - 1, so NOT_A_GRAM is left to mark an entry that is present
        // only as a context.
        entries[key].first = quantize(-std::log(e.probability(g, n)), NOT_A_GRAM - 1);
    }
    for (const auto& [key, context] : e.contexts_) {
        auto [it, fresh] = entries.try_emplace(key, NOT_A_GRAM, 0);
        it->second.second = quantize(-std::log(e.lambda(context)), 255);
    }
    TrainedNgram t;
    t.order = order;
    for (const auto& [key, values] : entries) {
        t.keys.push_back(key);
        t.costs.push_back(values.first);
        t.backoffs.push_back(values.second);
    }
    t.unseen_cost = static_cast<std::uint16_t>(std::lround(-std::log(e.unseen_unigram()) * detection::COST_SCALE));
    return t;
}

}  // namespace kaviron::training
