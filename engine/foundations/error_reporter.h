/// @file
/// The error reporter: every diagnostic of the system goes through one, by message key.
#pragma once

#include "foundations/catalogue.h"
#include "foundations/symbol_tab.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/// Formats catalogued messages in the language of its display catalogue, counts errors and
/// warnings, and writes to its stream or appends to a text accumulator.
class ERROR_REPORTER {
public:
    /// Message texts are cut to this many characters.
    static constexpr std::size_t max_text = 1123;
    /// Context file names are cut to this many characters.
    static constexpr std::size_t max_file_name = 259;
    /// The keyword part ("Erreur  : ") is cut to this many characters.
    static constexpr std::size_t max_keyword = 99;

    /// Registers the shared ALL_ rows and the criticity keywords, then `rows` when given.
    ERROR_REPORTER(DISPLAY_CATALOGUE& catalogue, const ERROR_MESSAGE_ROW* rows, std::FILE* stream);
    ~ERROR_REPORTER();
    ERROR_REPORTER(const ERROR_REPORTER&) = delete;
    ERROR_REPORTER& operator=(const ERROR_REPORTER&) = delete;

    /// Adds rows up to the terminating null key; a row replaces the record of a known key.
    void register_messages(const ERROR_MESSAGE_ROW* rows);

    /// The record of a key; the criticity-6 "Undefined message" record for an unknown one.
    const ERROR_MESSAGE& message(const char* key) const;

    /// Reports in keyword form. True exactly when the message is an error (criticity 6),
    /// whether or not it was written.
    bool report(const char* key, ...);
    bool vreport(const char* key, std::va_list args);
    /// Reports in plain form: no keyword, no flush.
    bool report_plain(const char* key, ...);
    /// Reports an uncatalogued text in plain form.
    bool report_text(int criticity, const char* format, ...);
    /// Reports with a file(line) context line before the message.
    bool report_at(const char* file, int line, const char* key, ...);
    bool vreport_at(const char* file, int line, const char* key, std::va_list args);

    /// Pushes a context line made of the key's text; gives the index of the new entry.
    int push_context(const char* file, int line, const char* key, ...);
    int vpush_context(const char* file, int line, const char* key, std::va_list args);
    /// Pushes a context line whose text is made only when a message shows it, as a correct
    /// model never does: `file` and the key's string argument `name` are symbols of `names`,
    /// read at that time, so that the table may grow meanwhile. The key's text is the one of
    /// the language in force at the push; the key itself must stay valid while the entry is
    /// in force (a catalogue key is). File symbol 0 is no file: as for push_context without
    /// a file, an entry pushed over two or more takes the file and line of the one below the
    /// top, and otherwise keeps its own line with an empty file name.
    int push_context(const SYMBOL_TAB& names, SYMBOL file, int line, const char* key, SYMBOL name);
    /// Removes the top entry; gives the new depth.
    int pop_context();
    /// Removes entries until the depth is at most `depth`; gives the new depth.
    int pop_context(int depth);
    int context_depth() const { return static_cast<int>(depth_); }

    int minimum_criticity() const { return minimum_criticity_; }
    void set_minimum_criticity(int criticity) { minimum_criticity_ = criticity; }

    int error_count() const { return error_count_; }
    int warning_count() const { return warning_count_; }
    void set_error_count(int count) { error_count_ = count; }
    void set_warning_count(int count) { warning_count_ = count; }
    void reset_counts() { error_count_ = warning_count_ = 0; }
    int total_error_count() const { return total_error_count_; }
    int total_warning_count() const { return total_warning_count_; }
    /// Every report asked for since the reporter was made, shown or below the minimum
    /// criticity: what lets a caller know that a computation reported nothing at all.
    std::uint64_t report_count() const { return report_count_; }

    /// Replaces any accumulator by a new empty one; reports are appended to it instead of
    /// being written to the stream.
    void install_accumulator();
    void remove_accumulator();
    bool has_accumulator() const { return accumulator_ != nullptr; }
    /// Null without an accumulator, else a copy of its text valid until the next call.
    const char* accumulated_text();
    /// One report the accumulator took: its key (empty for an uncatalogued text), criticity
    /// and text, without the keyword and the context lines that its text holds.
    struct ACCUMULATED_MESSAGE {
        std::string key;
        int criticity = 0;
        std::string text;
        std::vector<std::string> context; ///< the context lines written before it
    };
    /// The reports of the accumulator, in order; empty without one.
    const std::vector<ACCUMULATED_MESSAGE>& accumulated_messages() const {
        return accumulated_messages_;
    }

    /// What an accumulator holds, taken out so that a nested piece of work can collect on its
    /// own and the outer collection be given back as it was.
    struct COLLECTION {
        std::unique_ptr<std::string> text;
        std::vector<ACCUMULATED_MESSAGE> messages;
    };
    /// Takes the accumulator out (none stays) and returns it.
    COLLECTION take_collection();
    /// Puts `collection` back as the accumulator, dropping the one in place.
    void restore_collection(COLLECTION&& collection);

    std::FILE* stream() const { return stream_; }
    void set_stream(std::FILE* stream) { stream_ = stream; }
    DISPLAY_CATALOGUE& catalogue() const { return catalogue_; }
    LANGUAGE language() const { return catalogue_.language(); }

private:
    /// The file and the text are either held as strings or, for an entry pushed with symbols,
    /// made from them when shown.
    struct MESSAGE_CONTEXT {
        std::string file;
        const SYMBOL_TAB* file_names = nullptr; // set: the file is file_symbol's text
        SYMBOL file_symbol = 0;
        int line = 0;
        std::string text;
        const char* format = nullptr; // set: the text is this format applied to name's text
        const char* key = nullptr;    // set: the format is still to be found, in `language`
        LANGUAGE language = LANG_NONE;
        const SYMBOL_TAB* names = nullptr;
        SYMBOL name = 0;
    };

    enum class FORM { keyword, plain };

    /// A context key's symbol and record, remembered by the key's address; the record holds
    /// while no rows were registered since (`generation`).
    struct CONTEXT_KEY {
        const char* key = nullptr;
        SYMBOL symbol = 0;
        const ERROR_MESSAGE* record = nullptr;
        unsigned generation = 0;
    };

    const ERROR_MESSAGE& context_message(const char* key);
    MESSAGE_CONTEXT& new_context_entry();
    /// Without a file of its own, an entry nested in two others is placed where the entry below
    /// the top is, as the entries pushed from file texts are.
    void place_as_below_top(MESSAGE_CONTEXT& c) const;
    void find_context_formats();
    static std::string context_text(const MESSAGE_CONTEXT& c);
    static std::string context_file(const MESSAGE_CONTEXT& c);

    bool emit(int criticity, const char* format, std::va_list args, FORM form);
    void output(const std::string& line, bool flush);

    DISPLAY_CATALOGUE& catalogue_;
    CORRESP_TAB<ERROR_MESSAGE> messages_;
    std::vector<MESSAGE_CONTEXT> contexts_; // the first depth_ are in force
    std::size_t depth_ = 0;
    std::array<CONTEXT_KEY, 32> context_keys_{};
    unsigned generation_ = 1;
    int minimum_criticity_ = 1;
    int error_count_ = 0;
    int warning_count_ = 0;
    int total_error_count_ = 0;
    int total_warning_count_ = 0;
    std::uint64_t report_count_ = 0;
    std::FILE* stream_;
    std::unique_ptr<std::string> accumulator_;
    std::vector<ACCUMULATED_MESSAGE> accumulated_messages_;
    /// The key of the report being emitted; null for an uncatalogued text.
    const char* emitting_key_ = nullptr;
    std::string handed_out_;
};

/// Pushes a context entry without file or line for its lifetime.
class CONTEXT_SCOPE {
public:
    CONTEXT_SCOPE(ERROR_REPORTER& reporter, const char* key, ...);
    ~CONTEXT_SCOPE();
    CONTEXT_SCOPE(const CONTEXT_SCOPE&) = delete;
    CONTEXT_SCOPE& operator=(const CONTEXT_SCOPE&) = delete;

private:
    ERROR_REPORTER& reporter_;
    int depth_;
};

/// A collection of its own for one piece of work inside whatever was collecting before: the
/// outer accumulator (or the stream) is given back when the scope ends, so that an operation
/// that gathers its own messages never drops those its caller was gathering.
class COLLECTION_SCOPE {
public:
    explicit COLLECTION_SCOPE(ERROR_REPORTER& reporter);
    ~COLLECTION_SCOPE();
    COLLECTION_SCOPE(const COLLECTION_SCOPE&) = delete;
    COLLECTION_SCOPE& operator=(const COLLECTION_SCOPE&) = delete;

private:
    ERROR_REPORTER& reporter_;
    ERROR_REPORTER::COLLECTION outer_;
};

/// Writes the internal-inconsistency line "unit line N: Assertion <tag> failed" on standard
/// error. Used for states a verified model cannot produce; the caller goes on with a neutral
/// result.
void report_assertion(const char* unit, int line, const char* tag);
/// The assertion lines written since the process started; they bypass every reporter, so a
/// caller that must know that a computation wrote nothing looks at this as well.
std::uint64_t assertion_count();
#define TLV_ASSERT(condition, tag)                                                                 \
    ((condition) ? true : (report_assertion(__FILE__, __LINE__, tag), false))
