/// @file
/// The RAND_xxx law indexes, the law draws of every generator and the RAND_xxx sampler.
#include "exec/laws.h"

#include "exec/rng.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <algorithm>
#include <cmath>
#include <limits>

const char* const LAW_PARAMETER_COUNT_KEY = "TLV_law_nb_parameters_error";

namespace {

/// Law numbers of the RAND_xxx functions by law index; slot 0 is unused.
const int random_law_numbers[] = {0,          LAW_EXP,    LAW_WEI,    LAW_CYCLE,   LAW_POINT,
                                  LAW_UNI,    LAW_TRIANG, LAW_GUMBEL, LAW_FRECHET, LAW_PARETO,
                                  LAW_NORMAL, LAW_ERL,    LAW_LGN,    LAW_GAMMA,   LAW_BETA};
constexpr int random_law_count = 14;

constexpr double two_pi = 6.283185307179586;
constexpr double euler_gamma = 0.57721566;
constexpr double gumbel_sd_factor = 1.282549830162; // pi / sqrt(6)
constexpr double ln_four = 1.3862944;
constexpr double error_factor_quantile = 1.645; // the 95 % quantile of the standard normal
constexpr double point_start_t = -1e-20;
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

int randomLawOfOperator(int code) {
    if (code >= RANDOM_FIRST_TYPED_CODE && code < RANDOM_FIRST_TYPED_CODE + random_law_count)
        return code - RANDOM_FIRST_TYPED_CODE + 1;
    if (code >= RANDOM_FIRST_UNTYPED_CODE && code < RANDOM_FIRST_UNTYPED_CODE + random_law_count)
        return code - RANDOM_FIRST_UNTYPED_CODE + 1;
    return 0;
}

int lawOfRandomLaw(int index) {
    return index >= 1 && index <= random_law_count ? random_law_numbers[index] : LAW_INCONNU;
}

int randomLawParameterCount(int index) {
    return lawParameterCount(lawOfRandomLaw(index));
}

// ---------------------------------------------------------------------------------------------
// Law draws shared by every generator (slots 8 to 19)

double RNG::exponential(double rate) {
    return -std::log(uniformAboveZero()) / rate;
}

double RNG::normal(double mean, double sd) {
    // The radius draw comes first: reproducing a run depends on the order of the two draws.
    double radius = std::sqrt(-2.0 * std::log(uniformAboveZero()));
    double angle = two_pi * uniform();
    return mean + sd * radius * std::cos(angle);
}

double RNG::truncatedNormal(double mean, double sd, double low, double high) {
    double v = 0.0;
    for (int attempt = 0; attempt < maxAttempts(); ++attempt) {
        v = normal(mean, sd);
        if (v >= low && v <= high)
            return v;
    }
    // Every attempt fell outside: the nearer bound keeps the promise of a value in range,
    // which the non-negative normal relies on.
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v; // only a NaN draw gets here
}

double RNG::logNormal(double mu, double sigma) {
    return std::exp(normal(mu, sigma));
}

double RNG::uniformBetween(double low, double high) {
    return low + uniform() * (high - low);
}

double RNG::triangular(double minimum, double mode, double maximum) {
    const double a = minimum, b = mode, c = maximum;
    const double t = a == c ? 0.0 : (b - a) / (c - a);
    const double u = uniform();
    if (u > t)
        return c - std::sqrt((c - a) * (1.0 - u) * (c - b));
    return a + std::sqrt((b - a) * u * (c - a));
}

namespace {

/// Cheng's acceptance test for the gamma law, as written; when the product overflows (shapes
/// beyond about 140), the same inequality is taken in logarithms, where it simplifies to
/// k ln(X/k) + k - X - ln 4 - ln V - ln(1 - V) >= ln W.
bool chengAccepts(double k, double b, double c, double x, double m, double v, double w) {
    if (std::isfinite(b) && std::isfinite(c)) {
        double lhs =
            x * (m + b) * (m + b) * std::exp(k - x) * std::pow(x, k - 1.0) * 0.25 / c / b / m;
        if (std::isfinite(lhs))
            return lhs >= w;
    }
    return k * std::log(x / k) + k - x - ln_four - std::log(v) - std::log(1.0 - v) >= std::log(w);
}

} // namespace

double RNG::gamma(double scale, double shape) {
    const double k = shape;
    if (k > 0.0 && k < 1.0) {
        // Johnk. X + Y = 0 (two zero draws) would make the ratio 0/0, so it is rejected too.
        double x = 0.0, y = 1.0;
        for (int attempt = 0; attempt < maxAttempts(); ++attempt) {
            x = std::pow(uniform(), 1.0 / k);
            y = std::pow(uniform(), 1.0 / (1.0 - k));
            if (x + y <= 1.0 && x + y > 0.0)
                break;
        }
        const double ratio = x + y > 0.0 ? x / (x + y) : 0.0;
        return -std::log(uniformAboveZero()) * scale * ratio;
    }
    if (!(k > 1.0))
        return -std::log(uniformAboveZero()) * scale;
    // Cheng's log-logistic rejection.
    const double l = std::sqrt(2.0 * k - 1.0);
    const double b = std::pow(k, l);
    const double c = std::pow(k, k);
    double x = k;
    for (int attempt = 0; attempt < maxAttempts(); ++attempt) {
        const double v = uniformBelowOne();
        // k × (V/(1-V))^(1/l) equals (V b/(1-V))^(1/l) and survives an infinite b.
        x = std::isfinite(b) ? std::pow(v * b / (1.0 - v), 1.0 / l)
                             : k * std::pow(v / (1.0 - v), 1.0 / l);
        const double m = std::pow(x, l);
        const double w = uniform();
        if (chengAccepts(k, b, c, x, m, v, w))
            break;
    }
    return x * scale;
}

double RNG::beta(double a, double b, double low, double high) {
    // Cheng's BA. Shapes that are not positive never satisfy the test; after maxAttempts() the
    // last candidate is kept so that the draw ends.
    const double s = a + b;
    const double h = (a <= 1.0 || b <= 1.0) ? std::max(1.0 / a, 1.0 / b)
                                            : std::sqrt((s - 2.0) / (2.0 * a * b - s));
    const double g = a + 1.0 / h;
    double w = 0.0;
    for (int attempt = 0; attempt < maxAttempts(); ++attempt) {
        const double u = uniformOpen();
        const double v = h * std::log(u / (1.0 - u));
        w = a * std::exp(v);
        const double r = uniformAboveZero();
        if (std::log(r * u * u) <= s * std::log(s / (b + w)) + g * v - ln_four)
            break;
    }
    return low + (high - low) * w / (b + w);
}

double RNG::gumbel(double mean, double sd) {
    return mean - (std::log(-std::log(uniformOpen())) + euler_gamma) * sd / gumbel_sd_factor;
}

double RNG::frechet(double scale, double shape) {
    return scale * std::pow(-std::log(uniformAboveZero()), -1.0 / shape);
}

double RNG::paretoCore(double scale, double b, double c) {
    return scale * std::pow(std::pow(uniformAboveZero(), -1.0 / c) - 1.0, 1.0 / b);
}

double RNG::weibull(double scale, double shape) {
    return scale * std::pow(-std::log(uniformAboveZero()), 1.0 / shape);
}

// ---------------------------------------------------------------------------------------------
// Γ

double gammaFunction(double x) {
    static const double coefficients[6] = {76.18009173,  -86.50532033,  24.01409822,
                                           -1.231739516, 0.00120858003, -5.36382e-06};
    double shifted = x - 1.0;
    double tmp = shifted + 5.5;
    tmp -= (shifted + 0.5) * std::log(tmp);
    double series = 1.0;
    for (double coefficient : coefficients) {
        shifted += 1.0;
        series += coefficient / shifted;
    }
    return std::exp(-tmp + std::log(2.50662827465 * series));
}

// ---------------------------------------------------------------------------------------------
// Sampler

namespace {

/// The selector S: p1 truncated toward zero, compared as a real so that huge values cannot
/// overflow an integer conversion.
double selector(double p) {
    return std::trunc(p);
}

bool enoughParameters(int law, int count) {
    const int needed = randomLawParameterCount(law);
    if (needed == LAW_PAIRS)
        return count >= 2 && count % 2 == 0;
    return count >= needed;
}

const char* samplePoint(RNG& rng, const double* p, int count, double& r) {
    const double v = rng.uniformBelowOne();
    double previousT = point_start_t;
    double previousF = 0.0;
    for (int i = 0; i + 1 < count && v >= previousF; i += 2) {
        const double t = p[i], f = p[i + 1];
        if (f < previousF || f > 1.0)
            return "TLV_point_F_error";
        if (t < previousT)
            return "TLV_point_T_error";
        previousT = t;
        previousF = f;
    }
    r += previousT;
    // The cumulative probabilities must reach past the draw.
    return v < previousF ? nullptr : "TLV_point_F_error";
}

const char* sampleErlang(RNG& rng, const double* p, int count, double& r) {
    for (int i = 0; i + 1 < count; i += 2) {
        const double lambda = p[i];
        const double k = std::round(p[i + 1]);
        if (lambda <= 0.0)
            return "TLV_erlang_lambda_error";
        // An infinite or NaN k would pass "k < 1" and never end the loop below.
        if (k < 1.0 || !std::isfinite(k))
            return "TLV_erlang_k_error";
        for (double n = 0.0; n < k; n += 1.0)
            r -= std::log(rng.uniformAboveZero()) / lambda;
    }
    return nullptr;
}

const char* sampleWeibull(RNG& rng, const double* p, double& r) {
    const double s = selector(p[0]);
    const double t = p[1], a = p[2], beta = p[3];
    if (s != 1.0 && s != 2.0 && s != 3.0)
        return "TLV_weibull_S_error";
    if (t < 0.0 || a < 0.0)
        return "TLV_weibull_TAbeta_error";
    if (beta <= 0.0)
        return "TLV_weibull_TAbeta_error";
    if (a <= t)
        return "TLV_weibull_AT_error";
    double scale = a; // S = 3: A is the scale itself
    if (s == 1.0)
        scale = (a - t) / gammaFunction(1.0 + 1.0 / beta); // A is the mean
    else if (s == 2.0)
        scale = (a - t) * std::pow(std::log(2.0), -1.0 / beta); // A is the median
    r += t + rng.weibull(scale, beta);
    return nullptr;
}

const char* sampleLogNormal(RNG& rng, const double* p, double& r) {
    const double s = selector(p[0]);
    const double a = p[1], b = p[2];
    if (s != 1.0 && s != 2.0 && s != 3.0)
        return "TLV_lgn_S_error";
    if (a <= 0.0)
        return "TLV_lgn_AT_error";
    if (b <= 0.0)
        return "TLV_lgn_ABT_error";
    double mu = 0.0, sigma = 0.0;
    if (s == 1.0) { // A mean, B standard deviation
        sigma = std::sqrt(std::log(b * b / (a * a) + 1.0));
        mu = std::log(a * a / std::sqrt(a * a + b * b));
    } else if (s == 2.0) { // A median, B error factor
        mu = std::log(a);
        sigma = std::log(b) / error_factor_quantile;
    } else { // A mean, B error factor
        sigma = std::log(b) / error_factor_quantile;
        mu = std::log(a) - sigma * sigma / 2.0;
    }
    r += rng.logNormal(mu, sigma);
    return nullptr;
}

const char* sampleGamma(RNG& rng, const double* p, double& r) {
    const double s = selector(p[0]);
    const double t = p[1], a = p[2], b = p[3];
    if (s != 1.0 && s != 2.0)
        return "TLV_gamma_S_error";
    if (a <= t)
        return "TLV_gamma_AT_error";
    double scale = a, shape = b;
    if (s == 1.0) {
        // A is the mean and B the standard deviation: the shape (D/B)^2 and the scale B^2/D
        // give the mean D above T and the deviation B.
        const double d = a - t;
        scale = b * b / d;
        shape = d * d / (b * b);
    }
    r += t + rng.gamma(scale, shape);
    return nullptr;
}

} // namespace

const char* sampleLaw(RNG& rng, int law, const double* p, int count, bool nonNegativeOnly,
                      double& r) {
    if (!TLV_ASSERT(law >= 1 && law <= random_law_count, "unknown_law"))
        return nullptr;
    // The callers' parameter lists are checked against the law when a model is verified; a
    // short list that gets here anyway is refused before any parameter is read.
    if (p == nullptr || !enoughParameters(law, count))
        return LAW_PARAMETER_COUNT_KEY;

    switch (law) {
    case RANDOM_EXP:
        if (p[0] <= 0.0)
            return "TLV_exp_error";
        r += rng.exponential(p[0]);
        return nullptr;
    case RANDOM_WEIBULL:
        return sampleWeibull(rng, p, r);
    case RANDOM_CYCLE: {
        const double t = p[0], phase = p[1];
        if (t <= 0.0)
            return "TLV_cycle_T_error";
        r = phase <= r ? phase + (std::trunc((r - phase) / t) + 1.0) * t : phase - t;
        return nullptr;
    }
    case RANDOM_POINT:
        return samplePoint(rng, p, count, r);
    case RANDOM_UNIFORM:
        if ((nonNegativeOnly && p[0] < 0.0) || p[0] > p[1])
            return "TLV_uniform_AB_error";
        r += rng.uniformBetween(p[0], p[1]);
        return nullptr;
    case RANDOM_TRIANGLE: {
        const double a = p[0], b = p[1], m = p[2];
        if ((nonNegativeOnly && a < 0.0) || a > m || m > b)
            return "TLV_triang_ABM_error";
        r += rng.triangular(a, m, b);
        return nullptr;
    }
    case RANDOM_GUMBEL:
        if (p[0] < 0.0 || p[1] <= 0.0)
            return "TLV_gumbel_error";
        r += rng.gumbel(p[0], p[1]);
        return nullptr;
    case RANDOM_FRECHET:
        if (p[0] < 0.0 || p[1] <= 0.0 || p[2] <= 0.0)
            return "TLV_frechet_error";
        r += p[0] + rng.frechet(p[1], p[2]);
        return nullptr;
    case RANDOM_PARETO:
        if (p[0] < 0.0 || p[1] < 0.0 || p[2] <= 0.0 || p[3] <= 0.0)
            return "TLV_pareto_error";
        r += p[0] + rng.paretoCore(p[1], p[2], p[3]);
        return nullptr;
    case RANDOM_NORMAL:
        if (p[0] < 0.0 || p[1] <= 0.0)
            return "TLV_normal_error";
        r += rng.truncatedNormal(p[0], p[1], nonNegativeOnly ? 0.0 : -infinity, infinity);
        return nullptr;
    case RANDOM_ERLANG:
        return sampleErlang(rng, p, count, r);
    case RANDOM_LGN:
        return sampleLogNormal(rng, p, r);
    case RANDOM_GAMMA:
        return sampleGamma(rng, p, r);
    case RANDOM_BETA:
        if (p[3] < p[2])
            return "TLV_beta_ab_error";
        r += rng.beta(p[0], p[1], p[2], p[3]);
        return nullptr;
    default:
        return nullptr;
    }
}

const char* sampleLaw(int law, const double* p, int count, bool nonNegativeOnly, double& r) {
    return sampleLaw(currentRng(), law, p, count, nonNegativeOnly, r);
}
