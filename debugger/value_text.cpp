/// @file
/// Value texts of the state view and the evaluation tool.
#include "debugger/value_text.h"

#include "debugger/numbers.h"
#include "exec/tlv_state.h"
#include "foundations/process.h"
#include "frontend/model/model_codes.h"
#include "frontend/model/model_keywords.h"

#include <cstring>

namespace {

/// The English text of a keyword, read from the keyword table itself: the catalogues only
/// answer in their current language.
const char* englishKeyword(const char* key) {
    // The scan stops at the row whose key is null, so a key missing from the table falls through
    // to UNDEFINED_MESSAGE.
    for (const DISPLAY_MESSAGE_ROW* row = model_keyword_rows(); row->key != nullptr; ++row)
        if (std::strcmp(row->key, key) == 0)
            return row->english;
    return UNDEFINED_MESSAGE;
}

} // namespace

const char* booleanText(bool value, CBooleanWords words) {
    const char* key = value ? "TLV0_VRAI" : "TLV0_FAUX";
    if (words == CBooleanWords::english)
        return englishKeyword(key);
    // Registration comes before the lookup, so the keywords are in the catalogue even when a value
    // is written before anything else has registered them.
    register_model_keywords();
    return message_catalogue().text_of(key);
}

std::string valueText(std::int32_t domain, const ValueRecord& value, const SYMBOL_TAB& symbols,
                      CBooleanWords words) {
    // Tested before the domain: without a produced value the payload must not be read, whatever
    // the domain says.
    if (value.present == 0)
        return {};
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return booleanText(value.payload.boolean != 0, words);
    case DOMAIN_ENTIER:
        return std::to_string(value.payload.integer);
    case DOMAIN_REEL:
        return formatReal(value.payload.real);
    case DOMAIN_SYMBOLIC:
        // The payload holds only a symbol number, so the text depends on the table passed in; the
        // same number looked up in another model's table could name something else.
        return std::string("'") + symbols.text(value.payload.symbol) + "'";
    default:
        return {};
    }
}

const char* domainWord(std::int32_t domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return "boolean";
    case DOMAIN_ENTIER:
        return "integer";
    case DOMAIN_REEL:
        return "real";
    case DOMAIN_SYMBOLIC:
        return "symbol";
    // Callers must test for this null before building a std::string from the result.
    default:
        return nullptr;
    }
}

const char* stateKindWord(std::int32_t kind) {
    switch (kind) {
    case STATE_INSTANTANEOUS:
        return "instantaneous";
    case STATE_TIMED:
        return "timed";
    // Unlike domainWord, this gives a word for every kind, so the result can be used untested.
    default:
        return "absorbing";
    }
}
