#include "detect/scoring.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "detect/readings.h"

namespace kaviron::detection {
namespace {

double nats(std::uint64_t cost_units) { return static_cast<double>(cost_units) / COST_SCALE; }

bool holds_tamil(const std::vector<Symbol>& symbols) {
    return std::any_of(symbols.begin(), symbols.end(), is_tamil_letter_symbol);
}

std::size_t control_bytes(ByteSpan sample) {
    return static_cast<std::size_t>(
        std::count_if(sample.begin(), sample.end(), [](std::uint8_t b) { return READING_ASCII[b & 0x7F] == CONTROL && b < 0x80; }));
}

}  // namespace

Scorer::Scorer(const DetectModel& model) : model_(model), reading_(model.reading) {
    spellings_.reserve(model.spellings.size());
    for (const NgramTable& t : model.spellings) spellings_.emplace_back(t);
}

std::vector<Score> Scorer::scores(ByteSpan sample) const {
    std::vector<Score> out;
    out.reserve(model_.candidates.size());
    const double controls = CONTROL_PENALTY * static_cast<double>(control_bytes(sample));
    std::vector<Symbol> spelling;
    for (const CandidateModel& c : model_.candidates) {
        Score s;
        s.format = c.format;
        if (c.method == Method::PLAIN) {
            s.eligible = true;
            const PlainText plain = plain_text(sample);
            s.cost = nats(reading_.cost(plain.ascii)) + FOREIGN_CHARACTER_COST * static_cast<double>(plain.foreign) +
                     STRAY_BYTE_COST * static_cast<double>(plain.stray) + DATA_BYTE_COST * static_cast<double>(plain.controls) +
                     TAMIL_IN_PLAIN_COST * static_cast<double>(plain.tamil);
            out.push_back(s);
            continue;
        }
        const std::string text = unicode_reading(c.format, sample);
        const std::vector<Symbol> reading =
            reading_symbols(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        s.eligible = holds_tamil(reading);
        s.cost = controls + REPLACEMENT_PENALTY * static_cast<double>(std::count(reading.begin(), reading.end(), REPLACEMENT));
        if (c.method == Method::READING) {
            s.cost += nats(reading_.cost(reading));
        } else {
            if (spelling.empty()) spelling = spelling_symbols(sample);
            s.cost += nats(spellings_.at(c.spelling).cost(spelling));
        }
        out.push_back(s);
    }
    return out;
}

Detection Scorer::detection(const std::vector<Score>& scores) const {
    const std::size_t n = scores.size();
    std::vector<double> logits(n);
    for (std::size_t i = 0; i < n; ++i) logits[i] = -scores[i].cost * model_.sharpness + model_.candidates[i].bias;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Eligible candidates first, each group by logit; ties keep the model's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (scores[a].eligible != scores[b].eligible) return scores[a].eligible;
        return logits[a] > logits[b];
    });
    double top = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        if (scores[i].eligible) top = std::max(top, logits[i]);
    }
    double sum = 0.0;
    std::vector<double> weight(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (scores[i].eligible) sum += weight[i] = std::exp(logits[i] - top);
    }
    Detection d;
    for (std::size_t i : order) d.candidates.push_back({scores[i].format, sum > 0.0 ? weight[i] / sum : 0.0});
    if (!d.candidates.empty()) d.best = d.candidates[0];
    if (d.candidates.size() > 1) d.runner_up = d.candidates[1];
    return d;
}

}  // namespace kaviron::detection
