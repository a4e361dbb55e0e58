/// @file
/// Probability laws: the RAND_xxx law indexes and the sampler behind them; the law table
/// itself belongs to the model language.
#pragma once

#include "frontend/model/law_table.h"

class RNG;

/// Law indexes of the RAND_xxx functions, in their operator order.
enum RANDOM_LAW : int {
    RANDOM_EXP = 1,
    RANDOM_WEIBULL = 2,
    RANDOM_CYCLE = 3,
    RANDOM_POINT = 4,
    RANDOM_UNIFORM = 5,
    RANDOM_TRIANGLE = 6,
    RANDOM_GUMBEL = 7,
    RANDOM_FRECHET = 8,
    RANDOM_PARETO = 9,
    RANDOM_NORMAL = 10,
    RANDOM_ERLANG = 11,
    RANDOM_LGN = 12,
    RANDOM_GAMMA = 13,
    RANDOM_BETA = 14,
};

/// Typed operator codes of RAND_EXP ... RAND_BETA, and their untyped forms.
constexpr int RANDOM_FIRST_TYPED_CODE = 70;
constexpr int RANDOM_FIRST_UNTYPED_CODE = 125;

/// The law index (1 to 14) of a typed (70 to 83) or untyped (125 to 138) random law
/// function operator; 0 for any other code.
int randomLawOfOperator(int code);

/// The law number whose parameters a random law function takes (index 1 is EXP, 2 WEI, ...,
/// 14 BETA); 0 for an index outside 1 to 14.
int lawOfRandomLaw(int index);

/// The parameter count of a random law function (LAW_PAIRS for POINT and ERLANG).
int randomLawParameterCount(int index);

/// Draws one value of the law of index `law` from `parameters` and adds it to `accumulator`
/// (the cycle law replaces it instead). Gives nullptr on success, otherwise the key of the
/// first failing check, the accumulator keeping whatever was added before that check.
const char* sampleLaw(RNG& generator, int law, const double* parameters, int count,
                      bool nonNegativeOnly, double& accumulator);
/// The same with the current generator.
const char* sampleLaw(int law, const double* parameters, int count, bool nonNegativeOnly,
                      double& accumulator);

/// Key returned when a law is given fewer parameters than it needs (or an incomplete pair).
extern const char* const LAW_PARAMETER_COUNT_KEY;

/// Γ(x) by the six-term Lanczos series of the classic log-gamma routine; meant for x > 0.
double gammaFunction(double x);
