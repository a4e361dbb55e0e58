/// @file
/// Codes shared by the front end, the compiled model file, the engine and both programs.
#pragma once

#include <cstdint>

/// Domain of an attribute or an expression. Expressions also use 0 while their domain is not
/// known yet and -1 once an error has been reported for them. Any code of 4 or more is the
/// symbolic domain.
enum DOMAIN : std::int32_t {
    DOMAIN_ERROR = -1,
    DOMAIN_NONE = 0,
    DOMAIN_BOOLEEN = 1,
    DOMAIN_ENTIER = 2,
    DOMAIN_REEL = 3,
    DOMAIN_SYMBOLIC = 5,
};

inline bool is_symbolic_domain(std::int32_t domain) {
    return domain >= 4;
}
inline bool is_numeric_domain(std::int32_t domain) {
    return domain >= DOMAIN_BOOLEEN && domain <= DOMAIN_REEL;
}

/// What an attribute is. An EFFET is an ATTRIBUT of domain BOOLEEN reinitialised to FAUX.
enum NATURE : std::uint8_t {
    NATURE_CONSTANTE = 1,
    NATURE_PARAMETRE_LOI = 2,
    NATURE_ATTRIBUT = 4,
};

enum TRANSITION_KIND : std::uint8_t {
    TRANSITION_TRANSITION = 1,
    TRANSITION_DEFAILLANCE = 2,
    TRANSITION_REPARATION = 3,
};

enum ACTION_KIND : std::uint8_t {
    ACTION_ASSIGNMENT = 1,
    ACTION_SOLVE_SYSTEM = 2,
};
