/// @file
/// Bilingual message and display-text catalogues, keyed by symbols of the message-key table.
#pragma once

#include "foundations/htable.h"
#include "foundations/symbol_tab.h"

#include <cstdint>

/// 0 = not chosen, 1 = French, 2 = English. 0 and 1 both select the French text.
using LANGUAGE = int;
constexpr LANGUAGE LANG_NONE = 0;
constexpr LANGUAGE LANG_FRENCH = 1;
constexpr LANGUAGE LANG_ENGLISH = 2;

/// Reads a "-lang" option value: empty or absent gives 0, "f..." French, "a..." or "e..."
/// English. Any other text fails and leaves `language` unchanged.
bool parse_language(const char* text, LANGUAGE& language);

/// The text of every key that was never registered.
extern const char* const UNDEFINED_MESSAGE;

/// A catalogued diagnostic; the texts are static printf formats, not owned.
struct ERROR_MESSAGE {
    int criticity = 6;
    const char* french = UNDEFINED_MESSAGE;
    const char* english = UNDEFINED_MESSAGE;

    const char* text(LANGUAGE language) const {
        return language == LANG_ENGLISH ? english : french;
    }
};

/// A display text that is not a diagnostic (keywords, labels).
struct DISPLAY_MESSAGE {
    const char* french = UNDEFINED_MESSAGE;
    const char* english = UNDEFINED_MESSAGE;

    const char* text(LANGUAGE language) const {
        return language == LANG_ENGLISH ? english : french;
    }
};

/// One row of a subsystem's static message table; a row whose key is null ends the table.
struct ERROR_MESSAGE_ROW {
    const char* key;
    int criticity;
    const char* french;
    const char* english;
};

/// One row of a static display-text table; a row whose key is null ends the table.
struct DISPLAY_MESSAGE_ROW {
    const char* key;
    const char* french;
    const char* english;
};

template <typename RECORD>
struct CORRESP {
    SYMBOL key = 0;
    RECORD record{};
};

namespace catalogue_detail {
template <typename RECORD>
struct key_of {
    SYMBOL operator()(const CORRESP<RECORD>& c) const { return c.key; }
};
struct symbol_hash {
    std::size_t operator()(SYMBOL s) const { return s; }
};
} // namespace catalogue_detail

/// Records keyed by message-key symbol: 1009 buckets, the symbol itself as hash.
template <typename RECORD>
class CORRESP_TAB : public HTABLE<CORRESP<RECORD>, SYMBOL, catalogue_detail::key_of<RECORD>,
                                  catalogue_detail::symbol_hash> {
public:
    static constexpr std::size_t buckets = 1009;
    static constexpr std::size_t block = 1000;
    CORRESP_TAB()
        : HTABLE<CORRESP<RECORD>, SYMBOL, catalogue_detail::key_of<RECORD>,
                 catalogue_detail::symbol_hash>(buckets, block) {}

    /// The record of a key, or the default record when the key was never registered.
    const RECORD& record_of(SYMBOL key) const {
        static const RECORD none{};
        const CORRESP<RECORD>* c = this->find(key);
        return c == nullptr ? none : c->record;
    }
};

/// The process-wide table of message and display keys.
SYMBOL_TAB& message_keys();

/// Display texts in two languages; its language is that of everything looked up through it,
/// including the messages of the reporters that use it.
class DISPLAY_CATALOGUE {
public:
    LANGUAGE language() const { return language_; }
    void set_language(LANGUAGE language) { language_ = language; }

    /// Adds every row up to the terminating null key; a key registered twice is found with its
    /// newer texts.
    void register_texts(const DISPLAY_MESSAGE_ROW* rows);

    /// The key's text in the catalogue's language; UNDEFINED_MESSAGE for an unknown key.
    const char* text_of(SYMBOL key) const;
    const char* text_of(const char* key) const;

    /// 3 when `word` is the key's own name, else 1 for its French text, 2 for its English text
    /// (with `current_language_only`, only the catalogue language's text is tried), else 0.
    int match_text(SYMBOL key, const char* word, bool current_language_only) const;

private:
    LANGUAGE language_ = LANG_NONE;
    CORRESP_TAB<DISPLAY_MESSAGE> table_;
};
