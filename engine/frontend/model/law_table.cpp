/// @file
/// The law table and the law names in both model languages.
#include "frontend/model/law_table.h"

#include "foundations/process.h"

#include <cstring>

namespace {

// Describes each probability law by number: its name, how many parameters it takes and which of
// them are integers. The four small builders fill the table rows, and every query by number goes
// through lawDescription, which maps bad numbers to the unknown law. Most names are fixed text,
// but the constant-time laws store a catalogue key, so turning them into text or back needs a
// catalogue that already holds the law rows. The overloads without a catalogue argument see to
// that by calling lawKeywordCatalogue first.
constexpr LAW_DESCRIPTION reals(const char* name, int count) {
    return {name, false, count, LAW_ALL_REAL};
}
// For laws whose first parameter is an integer and the rest real: WEI takes four, one integer
// followed by three reals.
constexpr LAW_DESCRIPTION selected(const char* name, int count) {
    return {name, false, count, LAW_FIRST_INTEGER};
}
// LAW_PAIRS stands in for a fixed count here, and the second member of each pair is an integer.
// POINT also uses LAW_PAIRS but is built with reals, so both members of its pairs are real.
constexpr LAW_DESCRIPTION pairs(const char* name) {
    return {name, false, LAW_PAIRS, LAW_EVERY_SECOND_INTEGER};
}
// The name field holds a display key, not text to show or compare directly.
constexpr LAW_DESCRIPTION keyword(const char* key, int count) {
    return {key, true, count, LAW_ALL_REAL};
}

// Indexed by law number.
// clang-format off
const LAW_DESCRIPTION law_table[LAW_TABLE_SIZE] = {
    /*  0 */ reals("INCONNU", 0),
    /*  1 */ reals("INS", 1),
    /*  2 */ reals("EXP", 1),
    /*  3 */ keyword("TLV0_ctm", 1),
    /*  4 */ selected("WEI", 4),
    /*  5 */ reals("CYCLE", 2),
    /*  6 */ reals("POINT", LAW_PAIRS),
    /*  7 */ reals("UNI", 2),
    /*  8 */ reals("TRIANG", 3),
    /*  9 */ reals("GUMBEL", 2),
    /* 10 */ reals("FRECHET", 3),
    /* 11 */ reals("PARETO", 4),
    /* 12 */ reals("NORMAL", 2),
    /* 13 */ pairs("ERL"),
    /* 14 */ selected("LGN", 3),
    /* 15 */ selected("GAMMA", 4),
    /* 16 */ reals("BETA", 4),
    /* 17 */ keyword("TLV0_ctm_m", 1),
    /* 18 */ reals("CYCLE_M", 2),
    /* 19 */ reals("POINT_M", LAW_PAIRS),
    /* 20 */ reals("UNI_M", 2),
    /* 21 */ reals("TRIANG_M", 3),
    /* 22 */ selected("WEI_M", 4),
    /* 23 */ reals("GUMBEL_M", 2),
    /* 24 */ reals("FRECHET_M", 3),
    /* 25 */ reals("PARETO_M", 4),
    /* 26 */ reals("NORMAL_M", 2),
    /* 27 */ pairs("ERL_M"),
    /* 28 */ selected("LGN_M", 3),
    /* 29 */ selected("GAMMA_M", 4),
    /* 30 */ reals("BETA_M", 4),
    /* 31 */ reals("TRIANG_C", 4),
    /* 32 */ selected("WEI_C", 5),
    /* 33 */ reals("GUMBEL_C", 3),
    /* 34 */ reals("FRECHET_C", 4),
    /* 35 */ reals("PARETO_C", 5),
    /* 36 */ reals("NORMAL_C", 3),
    /* 37 */ selected("LGN_C", 4),
    /* 38 */ selected("GAMMA_C", 5),
    /* 39 */ reals("BETA_C", 5),
};
// clang-format on

const DISPLAY_MESSAGE_ROW law_display_rows[] = {
    {"TLV0_ctm", "T_C", "C_T"},
    {"TLV0_ctm_m", "T_C_M", "C_T_M"},
    {nullptr, nullptr, nullptr},
};

// Long spellings accepted on input only; lawName never returns them.
struct SYNONYM {
    const char* name;
    int law;
};
const SYNONYM synonyms[] = {
    {"EXPONENTIELLE", LAW_EXP}, {"EXPONENTIAL", LAW_EXP},    {"INSTANTANEE", LAW_INS},
    {"INSTANTANEOUS", LAW_INS}, {"TEMPS_CONSTANT", LAW_C_T}, {"CONSTANT_TIME", LAW_C_T},
    {"WEIBULL", LAW_WEI},
};

} // namespace

// Accepts any integer: -1 or LAW_TABLE_SIZE gives the unknown law's row, so callers need no range
// check.
const LAW_DESCRIPTION& lawDescription(int law) {
    return law >= 0 && law < LAW_TABLE_SIZE ? law_table[law] : law_table[LAW_INCONNU];
}

// May return the LAW_PAIRS marker, as for ERL or POINT, so test for it before using the result as
// a count.
int lawParameterCount(int law) {
    return lawDescription(law).parameterCount;
}

// Positions count from 1. For ERL, positions 2, 4 and 6 are integers while 1, 3 and 5 are real;
// the lower bound of 2 keeps position 0 from passing the even test.
bool lawParameterIsInteger(int law, int position) {
    switch (lawDescription(law).integerParameters) {
    case LAW_FIRST_INTEGER:
        return position == 1;
    case LAW_EVERY_SECOND_INTEGER:
        return position >= 2 && position % 2 == 0;
    case LAW_ALL_REAL:
        break;
    }
    return false;
}

const DISPLAY_MESSAGE_ROW* lawDisplayRows() {
    return law_display_rows;
}

void registerLawTexts(DISPLAY_CATALOGUE& catalogue) {
    catalogue.register_texts(law_display_rows);
}

const DISPLAY_CATALOGUE& lawKeywordCatalogue() {
    // Both catalogues hold the model keywords; the law names must be there whether or not the
    // front end has registered its keyword table.
    static const bool registered = [] {
        registerLawTexts(model_keyword_catalogue());
        registerLawTexts(message_catalogue());
        return true;
    }();
    (void)registered;
    return model_keyword_catalogue();
}

const char* lawName(int law, const DISPLAY_CATALOGUE& keywords) {
    const LAW_DESCRIPTION& d = lawDescription(law);
    // For key-based laws the result depends on the catalogue given: TLV0_ctm reads as T_C or C_T.
    return d.isDisplayKey ? keywords.text_of(d.name) : d.name;
}

const char* lawName(int law) {
    return lawName(law, lawKeywordCatalogue());
}

int lawNumberOf(const char* name, const DISPLAY_CATALOGUE& keywords) {
    if (name == nullptr)
        return LAW_INCONNU;
    // Table names are tried before synonyms, and plain names must match whole and in the same
    // case. "WEI" stops at law 4, while "WEIBULL" matches no row and is resolved by the synonym
    // loop.
    for (int law = 1; law < LAW_TABLE_SIZE; ++law) {
        const LAW_DESCRIPTION& d = law_table[law];
        if (d.isDisplayKey ? keywords.match_text(message_keys().intern(d.name), name, false) != 0
                           : std::strcmp(name, d.name) == 0)
            return law;
    }
    for (const SYNONYM& s : synonyms)
        if (std::strcmp(name, s.name) == 0)
            return s.law;
    // Unrecognised names end up with the same result as a null name, so callers test for
    // LAW_INCONNU.
    return LAW_INCONNU;
}

int lawNumberOf(const char* name) {
    return lawNumberOf(name, lawKeywordCatalogue());
}
