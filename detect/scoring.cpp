/*
 * Prices a sample under every candidate of a model and ranks the candidates by confidence. scores
 * first costs each line as text that is not Tamil. Each Tamil candidate then pays, line by line,
 * the cheaper of its own penalized cost and that plain cost plus ENGLISH_LINE_COST, while the
 * PLAIN candidate pays the plain total. detection turns the costs into logits with the model's
 * sharpness and biases and normalizes them over the eligible candidates.
 */
#include "detect/scoring.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "detect/readings.h"

namespace kaviron::detection {
namespace {

// Splits a reading into lines as NgramScorer::walk does (NO_SYMBOL ignored, each NEWLINE closing a
// line, trailing symbols a line of their own), so its entries pair one to one with line_costs of
// the same symbols.
std::vector<Scorer::ReadingLine> reading_lines(const std::vector<Symbol>& reading) {
    std::vector<Scorer::ReadingLine> out;
    Scorer::ReadingLine line;
    bool open_line = false;
    for (Symbol s : reading) {
        if (s == NO_SYMBOL) continue;
        open_line = true;
        line.tamil = line.tamil || is_tamil_letter_symbol(s);
        line.replacements += s == REPLACEMENT ? 1 : 0;
        if (s == NEWLINE) {
            out.push_back(line);
            line = {};
            open_line = false;
        }
    }
    if (open_line) out.push_back(line);
    return out;
}

}  // namespace

Scorer::Scorer(const DetectModel& model) : model_(model), reading_(model.reading) {
    spellings_.reserve(model.spellings.size());
    for (const NgramTable& t : model.spellings) spellings_.emplace_back(t);
}

Scorer::Lines Scorer::candidate_lines(const CandidateModel& c, ByteSpan sample, std::size_t lines,
                                      const std::vector<Symbol>& spelling) const {
    auto read = [&](ByteSpan text) {
        const std::string unicode = unicode_reading(c.format, text);
        return reading_symbols(ByteSpan(reinterpret_cast<const std::uint8_t*>(unicode.data()), unicode.size()));
    };
    Lines out;
    const std::vector<Symbol> reading = read(sample);
    out.read = reading_lines(reading);
    // The whole-sample result is kept only when both the readings and the costs have one entry per
    // line of the sample, so each cost pairs with plain_text's line of the same index.
    if (out.read.size() == lines) {
        out.cost = c.method == Method::READING ? reading_.line_costs(reading)
                                               : spellings_.at(c.spelling).line_costs(spelling, lines);
        if (out.cost.size() == lines) return out;
    }

    // The reader joined or split lines (a sign may reach back over a line
    // end in text that is not in its format): read each line by itself.
    out.read.clear();
    out.cost.clear();
    // Splitting at each line feed, keeping the feed on its line and treating trailing bytes as a
    // last line, gives the same lines as plain_text, so the fallback also yields `lines` entries.
    for (std::size_t start = 0; start < sample.size();) {
        std::size_t end = start;
        while (end < sample.size() && sample[end] != '\n') ++end;
        end = std::min(end + 1, sample.size());
        const ByteSpan line = sample.subspan(start, end - start);
        const std::vector<Symbol> line_reading = read(line);
        ReadingLine r;
        for (Symbol s : line_reading) {
            r.tamil = r.tamil || is_tamil_letter_symbol(s);
            r.replacements += s == REPLACEMENT ? 1 : 0;
        }
        out.read.push_back(r);
        const std::vector<double> parts = c.method == Method::READING
                                              ? reading_.line_costs(line_reading)
                                              : spellings_.at(c.spelling).line_costs(spelling_symbols(line));
        // A line read alone may yield several NEWLINE-ended parts or a single open part, and their
        // sum is the line's cost.
        double cost = 0.0;
        for (double part : parts) cost += part;
        out.cost.push_back(cost);
        start = end;
    }
    return out;
}

std::vector<Score> Scorer::scores(ByteSpan sample) const {
    // Each line as text that is not Tamil.
    const PlainText plain = plain_text(sample);
    const std::size_t lines = plain.lines.size();
    std::vector<double> plain_cost = reading_.line_costs(plain.ascii, lines);
    double plain_total = 0.0;
    for (std::size_t i = 0; i < lines; ++i) {
        const PlainLine& p = plain.lines[i];
        // E.g. a line with two non-UTF-8 bytes in one run adds 2 * 3.7 + 3.7 = 11.1 nats.
        plain_cost[i] +=
            FOREIGN_CHARACTER_COST * static_cast<double>(p.foreign) + STRAY_BYTE_COST * static_cast<double>(p.stray) +
            STRAY_RUN_COST * static_cast<double>(p.stray_runs) + DATA_BYTE_COST * static_cast<double>(p.controls) +
            TAMIL_IN_PLAIN_COST * static_cast<double>(p.tamil);
        plain_total += plain_cost[i];
    }

    std::vector<Score> out;
    out.reserve(model_.candidates.size());
    // Built once from the whole sample and shared by every SPELLING candidate.
    const std::vector<Symbol> spelling = spelling_symbols(sample);
    for (const CandidateModel& c : model_.candidates) {
        Score s;
        s.format = c.format;
        if (c.method == Method::PLAIN) {
            s.eligible = true;
            s.cost = plain_total;
            out.push_back(s);
            continue;
        }
        // Line by line, Tamil read in the candidate's format or not Tamil.
        const Lines l = candidate_lines(c, sample, lines, spelling);
        for (std::size_t i = 0; i < lines; ++i) {
            const double tamil = l.cost[i] + CONTROL_PENALTY * static_cast<double>(plain.lines[i].controls) +
                                 REPLACEMENT_PENALTY * static_cast<double>(l.read[i].replacements);
            const double english = plain_cost[i] + ENGLISH_LINE_COST;
            // E.g. a Tamil cost of 20 against a plain cost of 15 takes the line as not Tamil at
            // 18, and a tie goes to Tamil. Only a line taken as Tamil whose reading holds a Tamil
            // letter makes the candidate eligible.
            if (tamil <= english) {
                s.cost += tamil;
                s.eligible = s.eligible || l.read[i].tamil;
            } else {
                s.cost += english;
            }
        }
        out.push_back(s);
    }
    return out;
}

Detection Scorer::detection(const std::vector<Score>& scores) const {
    const std::size_t n = scores.size();
    std::vector<double> logits(n);
    // Indexes the model's candidates in parallel with scores, so scores must be in the model's
    // order, as scores() returns them.
    for (std::size_t i = 0; i < n; ++i) logits[i] = -scores[i].cost * model_.sharpness + model_.candidates[i].bias;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Eligible candidates first, each group by logit; ties keep the model's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (scores[a].eligible != scores[b].eligible) return scores[a].eligible;
        return logits[a] > logits[b];
    });
    // Subtracting the top eligible logit keeps every exp at most 1; e.g. logits -10 and -12 give
    // weights 1 and 0.135, which become confidences 0.881 and 0.119.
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
    // With no eligible candidate, sum stays 0 and every confidence is 0.
    for (std::size_t i : order) d.candidates.push_back({scores[i].format, sum > 0.0 ? weight[i] / sum : 0.0});
    if (!d.candidates.empty()) d.best = d.candidates[0];
    // The runner-up may be an ineligible candidate with confidence 0, and with no scores best
    // keeps its default.
    if (d.candidates.size() > 1) d.runner_up = d.candidates[1];
    return d;
}

}  // namespace kaviron::detection
