/// @file
/// Bilingual catalogues.
#include "foundations/catalogue.h"

#include <cstring>

// Holds texts in French and English under interned keys and gives them back in the language set on
// the catalogue. Registration interns each row's key in one process-wide table, so that lookups
// work on symbols. A missing French text becomes UNDEFINED_MESSAGE and a missing English one
// repeats the French, so no stored text is null.
const char* const UNDEFINED_MESSAGE = "Undefined message";

bool parse_language(const char* text, LANGUAGE& language) {
    if (text == nullptr || text[0] == '\0') {
        language = LANG_NONE;
        return true;
    }
    // Only the first letter counts, and only in lower case: "english" and "anglais" both give 2,
    // "F" fails.
    switch (text[0]) {
    case 'f':
        language = LANG_FRENCH;
        return true;
    case 'a':
    case 'e':
        language = LANG_ENGLISH;
        return true;
    default:
        return false;
    }
}

SYMBOL_TAB& message_keys() {
    static SYMBOL_TAB table;
    return table;
}

void DISPLAY_CATALOGUE::register_texts(const DISPLAY_MESSAGE_ROW* rows) {
    for (; rows != nullptr && rows->key != nullptr; ++rows) {
        DISPLAY_MESSAGE m;
        m.french = rows->french != nullptr ? rows->french : UNDEFINED_MESSAGE;
        m.english = rows->english != nullptr ? rows->english : m.french;
        table_.add({message_keys().intern(rows->key), m});
    }
}

const char* DISPLAY_CATALOGUE::text_of(SYMBOL key) const {
    return table_.record_of(key).text(language_);
}

const char* DISPLAY_CATALOGUE::text_of(const char* key) const {
    return text_of(message_keys().find(key));
}

int DISPLAY_CATALOGUE::match_text(SYMBOL key, const char* word, bool current_language_only) const {
    if (word == nullptr)
        return 0;
    if (std::strcmp(word, message_keys().text(key)) == 0 && key != 0)
        return 3;
    const DISPLAY_MESSAGE& m = table_.record_of(key);
    // Language 0 counts as French. Without the restriction French is tried first, so a word
    // spelled alike in both languages gives 1.
    bool french_only = current_language_only && language_ != LANG_ENGLISH;
    bool english_only = current_language_only && language_ == LANG_ENGLISH;
    if (!english_only && std::strcmp(word, m.french) == 0)
        return 1;
    if (!french_only && std::strcmp(word, m.english) == 0)
        return 2;
    return 0;
}
