/// @file
/// The error reporter.
#include "foundations/error_reporter.h"

#include "foundations/foundations_messages.h"
#include "foundations/platform/platform.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Formats into a fixed buffer, so a result longer than max_text bytes is cut there. It reads a
// copy of `args`, which leaves the caller's list where it was.
std::string format_text(const char* format, std::va_list args) {
    char buffer[ERROR_REPORTER::max_text + 1];
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    // A negative count means the formatting failed and the buffer's content can't be relied on, so
    // the result is empty.
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

/// printf's own formatting of a text, for the context texts it alone can make.
std::string format_printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = format_text(format, args);
    va_end(args);
    return text;
}

/// Context texts only substitute %s and %d themselves; any other conversion falls back to
/// the standard printf rules for the whole text.
bool is_simple_context(const char* format) {
    // Each step passes the '%' and its letter. A '%' at the very end has the terminator as its
    // letter and returns false first, so `p + 2` stays within the text. "%s(%d)" is simple; "%5d"
    // and "%%" are not.
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p + 2, '%'))
        if (p[1] != 's' && p[1] != 'd')
            return false;
    return true;
}

/// Builds a simple context text into `text`, whose storage is reused, taking the arguments
/// in order from `next_string` and `next_int`.
template <class NEXT_STRING, class NEXT_INT>
void build_context(const char* format, std::string& text, NEXT_STRING next_string,
                   NEXT_INT next_int) {
    text.clear();
    // Literal runs and arguments are appended whole; cutting the whole text at the end gives
    // the same prefix as stopping at the limit.
    const char* p = format;
    // The limit is tested before each literal run and, below, before each argument, so the text
    // can exceed it by at most one appended piece before the final cut.
    while (*p != '\0' && text.size() < ERROR_REPORTER::max_text) {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            text.append(p);
            break;
        }
        text.append(p, static_cast<std::size_t>(percent - p));
        if (text.size() >= ERROR_REPORTER::max_text)
            break;
        // A null string argument adds nothing but is still consumed, which keeps the following
        // arguments in step. The other branch takes any letter as %d, so the format must have
        // passed is_simple_context.
        if (percent[1] == 's') {
            const char* arg = next_string();
            if (arg != nullptr)
                text.append(arg);
        } else {
            // A 32-bit int needs at most 11 characters ("-2147483648"). to_chars writes no
            // terminator, hence the length taken from `result.ptr`.
            char digits[16];
            auto result = std::to_chars(digits, digits + sizeof digits, next_int());
            text.append(digits, static_cast<std::size_t>(result.ptr - digits));
        }
        p = percent + 2;
    }
    if (text.size() > ERROR_REPORTER::max_text)
        text.resize(ERROR_REPORTER::max_text);
}

// Replaces `text` with the formatted context, leaving `args` unread when the format is simple as
// well as when it goes through format_text.
void format_context(const char* format, std::va_list args, std::string& text) {
    if (!is_simple_context(format)) {
        text = format_text(format, args);
        return;
    }
    std::va_list copy;
    va_copy(copy, args);
    // Both lambdas hold the same list by reference: each call moves it on, so strings and integers
    // come out in the order of the conversions. Separate copies would each start again at the
    // first argument.
    build_context(
        format, text, [&copy] { return va_arg(copy, const char*); },
        [&copy] { return va_arg(copy, int); });
    va_end(copy);
}

// A null `s` gives an empty text; `max` counts bytes.
std::string cut(const char* s, std::size_t max) {
    std::string text = s != nullptr ? s : "";
    if (text.size() > max)
        text.resize(max);
    return text;
}

// Null for a criticity outside 2 to 6: emit then prints the message with no keyword before it.
const char* keyword_key(int criticity) {
    if (criticity == 2)
        return "ERR_info_keyword";
    if (criticity >= 3 && criticity <= 5)
        return "ERR_warning_keyword";
    if (criticity == 6)
        return "ERR_error_keyword";
    return nullptr;
}

} // namespace

// The foundation rows go in first, so a row of `rows` with the same key replaces the foundation's
// text.
ERROR_REPORTER::ERROR_REPORTER(DISPLAY_CATALOGUE& catalogue, const ERROR_MESSAGE_ROW* rows,
                               std::FILE* stream)
    : catalogue_(catalogue), stream_(stream) {
    register_messages(foundation_message_rows());
    catalogue_.register_texts(criticity_keyword_rows());
    if (rows != nullptr)
        register_messages(rows);
}

ERROR_REPORTER::~ERROR_REPORTER() = default;

void ERROR_REPORTER::register_messages(const ERROR_MESSAGE_ROW* rows) {
    // The entries in force take their texts before a row may replace them; the context keys'
    // remembered records may move or change.
    find_context_formats();
    // Makes every record remembered by context_message out of date, including a default record
    // kept for a key that these rows may now define.
    ++generation_;
    for (; rows != nullptr && rows->key != nullptr; ++rows) {
        ERROR_MESSAGE m{rows->criticity, rows->french != nullptr ? rows->french : UNDEFINED_MESSAGE,
                        nullptr};
        // A row without an English text shows its French one in both languages; a row with neither
        // shows UNDEFINED_MESSAGE.
        m.english = rows->english != nullptr ? rows->english : m.french;
        SYMBOL key = message_keys().intern(rows->key);
        if (CORRESP<ERROR_MESSAGE>* existing = messages_.find(key))
            existing->record = m;
        else
            messages_.add({key, m});
    }
}

// A key without a registered row gives the default record, whose criticity is 6: reporting it
// counts as an error.
const ERROR_MESSAGE& ERROR_REPORTER::message(const char* key) const {
    return messages_.record_of(message_keys().intern(key));
}

// Every report passes here. The contexts are written from the outermost to the innermost, then the
// message; the result is true for criticity 6 alone.
bool ERROR_REPORTER::emit(int criticity, const char* format, std::va_list args, FORM form) {
    ++report_count_;
    // A message below the minimum is counted in `report_count_` only and writes nothing, yet the
    // caller still learns that it was an error.
    if (criticity < minimum_criticity_)
        return criticity == 6;

    std::string text = format_text(format, args);

    std::string keyword;
    if (const char* key = keyword_key(criticity)) {
        // The cut leaves 3 bytes for " : ", so the whole keyword keeps within max_keyword.
        keyword = cut(catalogue_.text_of(key), max_keyword - 3) + " : ";
    }
    if (criticity >= 3 && criticity <= 5) {
        ++warning_count_;
        ++total_warning_count_;
    } else if (criticity == 6) {
        ++error_count_;
        ++total_error_count_;
    }

    // On a console the Latin-1 texts are shown in UTF-8; file names are the system's own
    // bytes and pass unchanged.
    bool convert = accumulator_ == nullptr && platform::console_conversion_enabled() &&
                   platform::is_console_stream(stream_);
    auto shown = [convert](const std::string& s) {
        return convert ? platform::console_text(s) : s;
    };
    // Collected text is shown later as a text inside: a file name joins it in that form, so
    // that the later conversion gives its bytes back.
    auto file = [this](const MESSAGE_CONTEXT& c) {
        return accumulator_ != nullptr ? platform::name_text(context_file(c)) : context_file(c);
    };
    // context_text takes a null format to mean a text already built. Without this step, an entry
    // pushed by symbol would show whatever text its reused storage last held.
    find_context_formats();

    std::vector<std::string> context;
    // Bounded by `depth_` and not by the size of `contexts_`, which also holds popped entries kept
    // for reuse.
    for (std::size_t i = 0; i < depth_; ++i) {
        const MESSAGE_CONTEXT& c = contexts_[i];
        std::string line =
            c.line != 0 ? file(c) + "(" + std::to_string(c.line) + ") : " + shown(context_text(c))
                        : shown(context_text(c));
        output(line + "\n", false);
        if (accumulator_ != nullptr)
            context.push_back(std::move(line));
    }
    // The record holds the message without its keyword. Its key is empty when the report came
    // through report_text, which sets none.
    if (accumulator_ != nullptr)
        accumulated_messages_.push_back(
            {emitting_key_ != nullptr ? emitting_key_ : "", criticity, text, std::move(context)});
    // Only the keyword form flushes, which also pushes out the context lines written just before
    // it.
    if (form == FORM::keyword)
        output(keyword + shown(text) + "\n", true);
    else
        output(shown(text) + "\n", false);
    return criticity == 6;
}

// An accumulator takes precedence over the stream, so text is collected even when the stream is
// null.
void ERROR_REPORTER::output(const std::string& line, bool flush) {
    if (accumulator_ != nullptr) {
        accumulator_->append(line);
        return;
    }
    if (stream_ == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), stream_);
    if (flush)
        std::fflush(stream_);
}

bool ERROR_REPORTER::vreport(const char* key, std::va_list args) {
    const ERROR_MESSAGE& m = message(key);
    emitting_key_ = key;
    const bool result = emit(m.criticity, m.text(language()), args, FORM::keyword);
    // Cleared so that a later report_text isn't recorded under this key.
    emitting_key_ = nullptr;
    return result;
}

bool ERROR_REPORTER::report(const char* key, ...) {
    std::va_list args;
    va_start(args, key);
    bool result = vreport(key, args);
    va_end(args);
    return result;
}

// Same counting and result as report, but without the keyword and without a flush.
bool ERROR_REPORTER::report_plain(const char* key, ...) {
    const ERROR_MESSAGE& m = message(key);
    std::va_list args;
    va_start(args, key);
    emitting_key_ = key;
    bool result = emit(m.criticity, m.text(language()), args, FORM::plain);
    emitting_key_ = nullptr;
    va_end(args);
    return result;
}

bool ERROR_REPORTER::report_text(int criticity, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    bool result = emit(criticity, format != nullptr ? format : "", args, FORM::plain);
    va_end(args);
    return result;
}

// Call find_context_formats first: an entry whose key is still pending has no format yet and would
// be read as a ready text.
std::string ERROR_REPORTER::context_text(const MESSAGE_CONTEXT& c) {
    if (c.format == nullptr)
        return c.text;
    const char* name = c.names->text(c.name);
    // The name is the one argument passed, so a format that takes this path may ask for a single
    // string and nothing more.
    if (!is_simple_context(c.format))
        return format_printf(c.format, name);
    std::string text;
    // The first %s takes the name, later ones add nothing, and each %d gives 0: "%s at %d" with
    // the name "R" becomes "R at 0".
    build_context(
        c.format, text,
        [name, first = true]() mutable {
            const char* arg = first ? name : nullptr;
            first = false;
            return arg;
        },
        [] { return 0; });
    return text;
}

// A file given by symbol is looked up and cut only here; one given as text was cut when it was
// stored.
std::string ERROR_REPORTER::context_file(const MESSAGE_CONTEXT& c) {
    return c.file_names != nullptr ? cut(c.file_names->text(c.file_symbol), max_file_name) : c.file;
}

// Gives the slot just above the top without counting it: the caller fills it, then increments
// `depth_`. Clearing the pointers keeps a reused slot from passing for an entry by symbol; file,
// line and text keep their old values until the caller sets them.
ERROR_REPORTER::MESSAGE_CONTEXT& ERROR_REPORTER::new_context_entry() {
    // Entries above the depth keep their strings, so that a push reuses their storage.
    if (contexts_.size() == depth_)
        contexts_.emplace_back();
    MESSAGE_CONTEXT& c = contexts_[depth_];
    c.file_names = nullptr;
    c.format = nullptr;
    c.key = nullptr;
    c.names = nullptr;
    return c;
}

// Needs `depth_` of at least 2, before the new entry is counted. At depth 3 the top is entry 2 and
// the new one entry 3, and the place copied is that of entry 1.
void ERROR_REPORTER::place_as_below_top(MESSAGE_CONTEXT& c) const {
    const MESSAGE_CONTEXT& below = contexts_[depth_ - 2];
    c.file = below.file;
    c.file_names = below.file_names;
    c.file_symbol = below.file_symbol;
    c.line = below.line;
}

// Gives each pending entry its format, in the language in force when it was pushed. Clearing the
// key makes this happen once per entry, so rows registered later don't alter it.
void ERROR_REPORTER::find_context_formats() {
    for (std::size_t i = 0; i < depth_; ++i) {
        MESSAGE_CONTEXT& c = contexts_[i];
        if (c.key != nullptr) {
            c.format = context_message(c.key).text(c.language);
            c.key = nullptr;
        }
    }
}

// Shows the place through a temporary context with an empty text, written as the innermost line,
// then goes back to the depth found on entry.
bool ERROR_REPORTER::vreport_at(const char* file, int line, const char* key, std::va_list args) {
    MESSAGE_CONTEXT& c = new_context_entry();
    c.file = cut(file, max_file_name);
    c.line = line;
    c.text.clear();
    int depth = context_depth();
    ++depth_;
    bool result = vreport(key, args);
    pop_context(depth);
    return result;
}

bool ERROR_REPORTER::report_at(const char* file, int line, const char* key, ...) {
    std::va_list args;
    va_start(args, key);
    bool result = vreport_at(file, line, key, args);
    va_end(args);
    return result;
}

// Builds the text at once, since the arguments don't outlive the call. The result is the new
// entry's index: pushed at depth 2 it is 2, and pop_context(2) removes that entry and those above
// it.
int ERROR_REPORTER::vpush_context(const char* file, int line, const char* key, std::va_list args) {
    MESSAGE_CONTEXT& c = new_context_entry();
    if (file == nullptr && depth_ >= 2) {
        place_as_below_top(c);
    } else {
        std::size_t length = file != nullptr ? std::strlen(file) : 0;
        // Assigning in place reuses the slot's storage, where `cut` would build a new string.
        c.file.assign(file != nullptr ? file : "", std::min(length, max_file_name));
        c.line = line;
    }
    format_context(context_message(key).text(language()), args, c.text);
    ++depth_;
    return context_depth() - 1;
}

// Stores symbols and pointers instead of text, so that a context never shown costs no formatting.
// `names` and `key` must stay valid as long as the entry does.
int ERROR_REPORTER::push_context(const SYMBOL_TAB& names, SYMBOL file, int line, const char* key,
                                 SYMBOL name) {
    MESSAGE_CONTEXT& c = new_context_entry();
    if (file == 0 && depth_ >= 2) {
        place_as_below_top(c);
    } else {
        c.file_names = &names;
        c.file_symbol = file;
        c.line = line;
    }
    // Even the key's record is looked up only when shown, or before rows are registered:
    // the text is then the one the entry would have had at once, in the language of now.
    c.key = key;
    c.language = language();
    c.names = &names;
    c.name = name;
    ++depth_;
    return context_depth() - 1;
}

const ERROR_MESSAGE& ERROR_REPORTER::context_message(const char* key) {
    // The few keys of the contexts come back for every construct of a model: their symbols
    // are remembered by address and confirmed by text, which costs less than interning.
    CONTEXT_KEY& slot =
        context_keys_[(reinterpret_cast<std::uintptr_t>(key) >> 3) % context_keys_.size()];
    // Symbol 0 marks an unused slot and is tested before its text is asked for. The comparison
    // catches a buffer that holds another key at the same address; two keys sharing a slot simply
    // replace each other.
    if (slot.key != key || slot.symbol == 0 ||
        std::strcmp(message_keys().text(slot.symbol), key) != 0) {
        slot.key = key;
        slot.symbol = message_keys().intern(key);
        slot.record = nullptr;
    }
    // The pointer is into `messages_`, so it is looked up again after any registration.
    if (slot.record == nullptr || slot.generation != generation_) {
        slot.record = &messages_.record_of(slot.symbol);
        slot.generation = generation_;
    }
    return *slot.record;
}

int ERROR_REPORTER::push_context(const char* file, int line, const char* key, ...) {
    std::va_list args;
    va_start(args, key);
    int index = vpush_context(file, line, key, args);
    va_end(args);
    return index;
}

int ERROR_REPORTER::pop_context() {
    if (depth_ > 0)
        --depth_;
    return context_depth();
}

// Only ever lowers the depth: at depth 3, 5 changes nothing, and a negative value empties the
// stack.
int ERROR_REPORTER::pop_context(int depth) {
    if (depth < 0)
        depth = 0;
    if (context_depth() > depth)
        depth_ = static_cast<std::size_t>(depth);
    return context_depth();
}

// Starts an empty collection; anything collected before is discarded, so use take_collection first
// to keep it.
void ERROR_REPORTER::install_accumulator() {
    accumulator_ = std::make_unique<std::string>();
    accumulated_messages_.clear();
}

// Drops what was collected without writing it; later output goes to the stream again.
void ERROR_REPORTER::remove_accumulator() {
    accumulator_.reset();
    accumulated_messages_.clear();
}

ERROR_REPORTER::COLLECTION ERROR_REPORTER::take_collection() {
    COLLECTION taken{std::move(accumulator_), std::move(accumulated_messages_)};
    // A moved-from vector has no guaranteed content, so both members are put explicitly in the
    // state of no collection.
    accumulator_.reset();
    accumulated_messages_.clear();
    return taken;
}

// Replaces the current collection. A null text, as taken when nothing was being collected, turns
// collecting off.
void ERROR_REPORTER::restore_collection(COLLECTION&& collection) {
    accumulator_ = std::move(collection.text);
    accumulated_messages_ = std::move(collection.messages);
}

// The outer collection is taken before the new one is installed, which would otherwise erase it;
// scopes can therefore nest.
COLLECTION_SCOPE::COLLECTION_SCOPE(ERROR_REPORTER& reporter)
    : reporter_(reporter), outer_(reporter.take_collection()) {
    reporter_.install_accumulator();
}

// What the scope collected is lost here and isn't added to the outer collection: read it before
// the scope ends.
COLLECTION_SCOPE::~COLLECTION_SCOPE() {
    reporter_.restore_collection(std::move(outer_));
}

const char* ERROR_REPORTER::accumulated_text() {
    if (accumulator_ == nullptr)
        return nullptr;
    // The caller gets a copy, so the pointer survives further output and the end of the
    // collection, until a later call replaces the copy.
    handed_out_ = *accumulator_;
    return handed_out_.c_str();
}

CONTEXT_SCOPE::CONTEXT_SCOPE(ERROR_REPORTER& reporter, const char* key, ...)
    : reporter_(reporter), depth_(reporter.context_depth()) {
    std::va_list args;
    va_start(args, key);
    reporter_.vpush_context(nullptr, 0, key, args);
    va_end(args);
}

// Returns to the depth recorded before the push, which also removes contexts pushed inside the
// scope and left there.
CONTEXT_SCOPE::~CONTEXT_SCOPE() {
    reporter_.pop_context(depth_);
}

namespace {
std::uint64_t assertions = 0;
} // namespace

std::uint64_t assertion_count() {
    return assertions;
}

// Writes straight to stderr, outside any reporter's counts or collection, and then returns: the
// caller carries on after a failed assertion.
void report_assertion(const char* unit, int line, const char* tag) {
    ++assertions;
    std::fprintf(stderr, "%s line %u: Assertion <%s> failed\n", unit, static_cast<unsigned>(line),
                 tag);
}
