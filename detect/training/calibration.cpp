/*
 * Fits the sharpness and per-candidate biases that detection uses. It minimizes, over training
 * examples, the negative log-probability of each example's true candidate under the same softmax
 * over eligible candidates, plus a ridge term on the biases. evaluate returns that loss and, on
 * request, its gradient and Hessian. calibrate takes Newton steps found by solve and halves them
 * until the loss drops. Each example's scores must be indexed like the candidates.
 */
#include "detect/training/calibration.h"

#include <algorithm>
#include <cmath>

namespace kaviron::training {
namespace {

// Keeps the biases from drifting together (only their differences matter)
// and small where the data say little.
constexpr double RIDGE = 1.0;

struct Fit {
    double loss = 0.0;
    std::vector<double> gradient;
    std::vector<std::vector<double>> hessian;
};

// Parameters: [0] sharpness, [1 + j] bias of candidate j.
Fit evaluate(const std::vector<Example>& examples, const std::vector<double>& theta, bool derivatives) {
    const std::size_t m = theta.size();
    Fit f;
    f.gradient.assign(m, 0.0);
    if (derivatives) f.hessian.assign(m, std::vector<double>(m, 0.0));
    std::vector<double> logit, p;
    for (const Example& e : examples) {
        const auto& s = e.scores;
        // An example whose true candidate is ineligible is left out: its true logit would be
        // -infinity and its loss infinite, so every example kept also has sum > 0.
        if (!s[e.truth].eligible) continue;
        logit.assign(s.size(), -INFINITY);
        double top = -INFINITY;
        for (std::size_t j = 0; j < s.size(); ++j) {
            if (!s[j].eligible) continue;
            logit[j] = -theta[0] * s[j].cost + theta[1 + j];
            top = std::max(top, logit[j]);
        }
        double sum = 0.0;
        p.assign(s.size(), 0.0);
        for (std::size_t j = 0; j < s.size(); ++j) {
            if (s[j].eligible) sum += p[j] = std::exp(logit[j] - top);
        }
        for (double& q : p) q /= sum;
        // The loss is -ln p(truth), computed as log-sum-exp minus the true logit; e.g. a true
        // logit 2 beside a logit 1 gives 2 + ln(1 + e^-1) - 2 = 0.313 = -ln 0.731.
        f.loss += top + std::log(sum) - logit[e.truth];
        if (!derivatives) continue;
        // d logit_j / d theta: -cost_j for the sharpness, 1 for bias j.
        double mean_cost = 0.0;
        for (std::size_t j = 0; j < s.size(); ++j) mean_cost += p[j] * -s[j].cost;
        // Each gradient entry is the expected derivative under p minus the true candidate's: sum
        // of p_j(-cost_j) + cost_truth for the sharpness, and p_j minus 1 for the truth's bias.
        f.gradient[0] += mean_cost - -s[e.truth].cost;
        for (std::size_t j = 0; j < s.size(); ++j) f.gradient[1 + j] += p[j];
        f.gradient[1 + e.truth] -= 1.0;
        // Covariance of the derivatives under p.
        for (std::size_t j = 0; j < s.size(); ++j) {
            // Ineligible candidates have p 0 and would add nothing.
            if (p[j] == 0.0) continue;
            const double dc = -s[j].cost - mean_cost;
            f.hessian[0][0] += p[j] * dc * dc;
            f.hessian[0][1 + j] += p[j] * dc;
            f.hessian[1 + j][0] += p[j] * dc;
            f.hessian[1 + j][1 + j] += p[j];
            for (std::size_t k = 0; k < s.size(); ++k) f.hessian[1 + j][1 + k] -= p[j] * p[k];
        }
    }
    // Only the biases are penalized; the sharpness, at index 0, is not.
    for (std::size_t j = 1; j < m; ++j) {
        f.loss += 0.5 * RIDGE * theta[j] * theta[j];
        f.gradient[j] += RIDGE * theta[j];
        if (derivatives) f.hessian[j][j] += RIDGE;
    }
    return f;
}

// Solves a x = b by Gaussian elimination with partial pivoting.
std::vector<double> solve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        }
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        // A column with no nonzero pivot is left as it is, and back substitution sets its unknown
        // to 0 instead of dividing by zero.
        if (a[c][c] == 0.0) continue;
        for (std::size_t r = c + 1; r < n; ++r) {
            const double factor = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= factor * a[c][k];
            b[r] -= factor * b[c];
        }
    }
    std::vector<double> x(n, 0.0);
    for (std::size_t c = n; c-- > 0;) {
        double v = b[c];
        for (std::size_t k = c + 1; k < n; ++k) v -= a[c][k] * x[k];
        x[c] = a[c][c] == 0.0 ? 0.0 : v / a[c][c];
    }
    return x;
}

}  // namespace

Calibration calibrate(const std::vector<Example>& examples, std::size_t candidates) {
    std::vector<double> theta(1 + candidates, 0.0);
    theta[0] = 0.5;
    Fit f = evaluate(examples, theta, true);
    // Newton's method with step halving: the loss is convex in theta.
    for (int iteration = 0; iteration < 100; ++iteration) {
        std::vector<double> minus_g(f.gradient.size());
        for (std::size_t i = 0; i < minus_g.size(); ++i) minus_g[i] = -f.gradient[i];
        const std::vector<double> step = solve(f.hessian, minus_g);
        double scale = 1.0;
        bool improved = false;
        // Tries scales 1, 1/2, 1/4 and so on, up to 40 halvings, and takes the first that lowers
        // the loss by more than 1e-9; if none does, the fit stops.
        for (int halving = 0; halving < 40 && !improved; ++halving, scale /= 2) {
            std::vector<double> next = theta;
            for (std::size_t i = 0; i < next.size(); ++i) next[i] += scale * step[i];
            // The sharpness is held at 1e-4 or above, so a higher cost always lowers a logit.
            next[0] = std::max(next[0], 1e-4);
            const double loss = evaluate(examples, next, false).loss;
            if (loss < f.loss - 1e-9) {
                theta = std::move(next);
                improved = true;
            }
        }
        if (!improved) break;
        f = evaluate(examples, theta, true);
    }
    Calibration c;
    c.sharpness = theta[0];
    c.biases.assign(theta.begin() + 1, theta.end());
    std::size_t used = 0;
    for (const Example& e : examples) used += e.scores[e.truth].eligible ? 1 : 0;
    double ridge = 0.0;
    for (double b : c.biases) ridge += 0.5 * RIDGE * b * b;
    // f holds the loss at the final theta; removing the ridge term and dividing by the examples
    // used gives the mean -ln p(truth) per scored example, or 0 when none were scored.
    c.mean_loss = used == 0 ? 0.0 : (f.loss - ridge) / static_cast<double>(used);
    return c;
}

}  // namespace kaviron::training
