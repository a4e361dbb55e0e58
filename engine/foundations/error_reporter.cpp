/// @file
/// The error reporter.
#include "foundations/error_reporter.h"

#include <cstring>

#include "foundations/foundations_messages.h"
#include "foundations/platform/platform.h"

namespace {

std::string format_text(const char* format, std::va_list args) {
    char buffer[ERROR_REPORTER::max_text + 1];
    std::va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

/// Context texts only substitute %s and %d themselves; any other conversion falls back to
/// the standard printf rules for the whole text.
std::string format_context(const char* format, std::va_list args) {
    bool simple = true;
    for (const char* p = format; *p != '\0'; ++p)
        if (*p == '%') {
            if (p[1] != 's' && p[1] != 'd') {
                simple = false;
                break;
            }
            ++p;
        }
    if (!simple)
        return format_text(format, args);
    std::string text;
    std::va_list copy;
    va_copy(copy, args);
    for (const char* p = format; *p != '\0' && text.size() < ERROR_REPORTER::max_text; ++p) {
        if (*p == '%' && p[1] == 's') {
            const char* s = va_arg(copy, const char*);
            text.append(s != nullptr ? s : "");
            ++p;
        } else if (*p == '%' && p[1] == 'd') {
            text.append(std::to_string(va_arg(copy, int)));
            ++p;
        } else {
            text.push_back(*p);
        }
    }
    va_end(copy);
    if (text.size() > ERROR_REPORTER::max_text)
        text.resize(ERROR_REPORTER::max_text);
    return text;
}

std::string cut(const char* s, std::size_t max) {
    std::string text = s != nullptr ? s : "";
    if (text.size() > max)
        text.resize(max);
    return text;
}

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
    for (; rows != nullptr && rows->key != nullptr; ++rows) {
        ERROR_MESSAGE m{rows->criticity, rows->french != nullptr ? rows->french : UNDEFINED_MESSAGE,
                        nullptr};
        m.english = rows->english != nullptr ? rows->english : m.french;
        SYMBOL key = message_keys().intern(rows->key);
        if (CORRESP<ERROR_MESSAGE>* existing = messages_.find(key))
            existing->record = m;
        else
            messages_.add({key, m});
    }
}

const ERROR_MESSAGE& ERROR_REPORTER::message(const char* key) const {
    return messages_.record_of(message_keys().intern(key));
}

bool ERROR_REPORTER::emit(int criticity, const char* format, std::va_list args, FORM form) {
    if (criticity < minimum_criticity_)
        return criticity == 6;

    std::string text = format_text(format, args);

    std::string keyword;
    if (const char* key = keyword_key(criticity)) {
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
        return convert ? platform::latin1_to_utf8(s) : s;
    };

    for (const MESSAGE_CONTEXT& c : contexts_) {
        if (c.line != 0)
            output(c.file + "(" + std::to_string(c.line) + ") : " + shown(c.text) + "\n", false);
        else
            output(shown(c.text) + "\n", false);
    }
    if (form == FORM::keyword)
        output(keyword + shown(text) + "\n", true);
    else
        output(shown(text) + "\n", false);
    return criticity == 6;
}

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
    return emit(m.criticity, m.text(language()), args, FORM::keyword);
}

bool ERROR_REPORTER::report(const char* key, ...) {
    std::va_list args;
    va_start(args, key);
    bool result = vreport(key, args);
    va_end(args);
    return result;
}

bool ERROR_REPORTER::report_plain(const char* key, ...) {
    const ERROR_MESSAGE& m = message(key);
    std::va_list args;
    va_start(args, key);
    bool result = emit(m.criticity, m.text(language()), args, FORM::plain);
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

bool ERROR_REPORTER::vreport_at(const char* file, int line, const char* key, std::va_list args) {
    contexts_.push_back({cut(file, max_file_name), line, std::string()});
    int depth = context_depth() - 1;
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

int ERROR_REPORTER::vpush_context(const char* file, int line, const char* key, std::va_list args) {
    MESSAGE_CONTEXT c;
    if (file == nullptr && contexts_.size() >= 2) {
        const MESSAGE_CONTEXT& below = contexts_[contexts_.size() - 2];
        c.file = below.file;
        c.line = below.line;
    } else {
        c.file = cut(file, max_file_name);
        c.line = line;
    }
    c.text = format_context(message(key).text(language()), args);
    contexts_.push_back(std::move(c));
    return context_depth() - 1;
}

int ERROR_REPORTER::push_context(const char* file, int line, const char* key, ...) {
    std::va_list args;
    va_start(args, key);
    int index = vpush_context(file, line, key, args);
    va_end(args);
    return index;
}

int ERROR_REPORTER::pop_context() {
    if (!contexts_.empty())
        contexts_.pop_back();
    return context_depth();
}

int ERROR_REPORTER::pop_context(int depth) {
    while (!contexts_.empty() && context_depth() > depth)
        contexts_.pop_back();
    return context_depth();
}

void ERROR_REPORTER::install_accumulator() { accumulator_ = std::make_unique<std::string>(); }

void ERROR_REPORTER::remove_accumulator() { accumulator_.reset(); }

const char* ERROR_REPORTER::accumulated_text() {
    if (accumulator_ == nullptr)
        return nullptr;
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

CONTEXT_SCOPE::~CONTEXT_SCOPE() { reporter_.pop_context(depth_); }

void report_assertion(const char* unit, int line, const char* tag) {
    std::fprintf(stderr, "%s line %u: Assertion <%s> failed\n", unit, static_cast<unsigned>(line),
                 tag);
}
