/// @file
/// XML tree, reader and writer. Every loop over nesting levels keeps its own stack, so that
/// reading, writing, copying or destroying a very deep document never exhausts the call stack.
#include "foundations/xml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Turns XML text into a tree of nodes and a tree back into XML, with names, values and file names
// held as symbols of one shared table. On the way in, a parser hands the whole text to a one-pass
// reader that decodes and interns it while building nodes; on the way out, a writer walks the
// nodes and gathers the output in a buffer before it reaches the stream. In memory, text counts as
// ISO-8859-1: the reader folds two-byte UTF-8 into single bytes, and the writer expands them again
// when `utf8_output` is set. The switches below are globals consulted during writing. A parser
// holds one tree at a time and needs `release` before the next load.
bool pretty_output = true;
// When false, the declaration names no encoding, whatever `utf8_output` says; the bytes written
// for the text still follow `utf8_output`.
bool declare_encoding = true;
bool utf8_output = false;

// Built on first use, so code that runs during static initialization in other translation units
// can already intern names.
SYMBOL_TAB& xml_symbols() {
    static SYMBOL_TAB table;
    return table;
}

// The text is cut at its first NUL, and empty text becomes 0 rather than the table's own symbol
// for the empty string. Tests such as `value() != 0` in the writer therefore mean "there is text".
SYMBOL xml_intern(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    return text.empty() ? 0 : xml_symbols().intern(text);
}

const char* xml_text(SYMBOL symbol) {
    return xml_symbols().text(symbol);
}

std::string format_real(double value, const char* format) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+INF" : "-INF";
    // Room for the longest plain `%f` result: the largest double has 309 digits before the point,
    // plus a sign, the point and six decimals. Longer output from another format is cut by
    // `snprintf`, not written past the end.
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, format != nullptr ? format : "%g", value);
    return n < 0 ? std::string() : std::string(buffer);
}

// ---------------------------------------------------------------------------------------------
// Tree

XML_NODE::XML_NODE(SYMBOL name, SYMBOL file, int line) : file_(file), line_(line), name_(name) {}

XML_NODE::XML_NODE(const char* name, const char* value)
    : name_(name != nullptr ? xml_intern(name) : 0),
      value_(value != nullptr ? xml_intern(value) : 0) {}

XML_NODE::~XML_NODE() {
    // Children are detached before their node dies, so each destructor finds no children and
    // the depth of the tree never turns into depth of nested calls.
    std::vector<std::unique_ptr<XML_NODE>> doomed = std::move(children_);
    while (!doomed.empty()) {
        // The node is moved out before `pop_back` because the loop below pushes onto the same
        // vector. It dies at the end of this turn, when its children have already gone to
        // `doomed`.
        std::unique_ptr<XML_NODE> node = std::move(doomed.back());
        doomed.pop_back();
        for (std::unique_ptr<XML_NODE>& child : node->children_)
            doomed.push_back(std::move(child));
        node->children_.clear();
    }
}

void XML_NODE::set_value(const char* value) {
    value_ = value != nullptr ? xml_intern(value) : 0;
}

// A linear search in which the first of several equal names wins. Symbol 0 matches nothing, even
// though an attribute added with a null name is stored under 0.
const XML_ATTRIBUTE* XML_NODE::find_attribute(SYMBOL name) const {
    if (name == 0)
        return nullptr;
    for (const XML_ATTRIBUTE& a : attributes_)
        if (a.name == name)
            return &a;
    return nullptr;
}

// Uses `find` instead of interning, so asking for an unknown name never adds to the symbol table;
// it yields 0, which the other overload answers with null.
const XML_ATTRIBUTE* XML_NODE::find_attribute(const char* name) const {
    return name == nullptr ? nullptr : find_attribute(xml_symbols().find(name));
}

// Gives 0 both for a missing attribute and for one whose value is empty; `find_attribute` tells
// the two apart.
SYMBOL XML_NODE::attribute_value(SYMBOL name) const {
    const XML_ATTRIBUTE* a = find_attribute(name);
    return a == nullptr ? 0 : a->value;
}

SYMBOL XML_NODE::attribute_value(const char* name) const {
    const XML_ATTRIBUTE* a = find_attribute(name);
    return a == nullptr ? 0 : a->value;
}

// Never null: a missing attribute goes through symbol 0, whose text is the empty string.
const char* XML_NODE::attribute_text(SYMBOL name) const {
    return xml_text(attribute_value(name));
}

const char* XML_NODE::attribute_text(const char* name) const {
    return xml_text(attribute_value(name));
}

// Takes ownership of `child`, which must not be null. The reference returned stays good while more
// children are added, because the vector moves the pointers and not the nodes.
XML_NODE& XML_NODE::add_child(std::unique_ptr<XML_NODE> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

// Appends the children of `from` after the present ones, in order. Adopting from itself must stop
// here, since the loop would push onto the vector it is iterating over.
void XML_NODE::adopt_children(XML_NODE& from) {
    if (&from == this)
        return;
    children_.reserve(children_.size() + from.children_.size());
    for (std::unique_ptr<XML_NODE>& child : from.children_) {
        child->parent_ = this;
        children_.push_back(std::move(child));
    }
    // The moves left null pointers behind; without this the source would still count them as
    // children.
    from.children_.clear();
}

XML_NODE& XML_NODE::add_child(SYMBOL name) {
    return add_child(std::make_unique<XML_NODE>(name));
}

XML_NODE& XML_NODE::add_child(const char* name, const char* value) {
    return add_child(std::make_unique<XML_NODE>(name, value));
}

XML_NODE& XML_NODE::add_child(const char* name, int value) {
    return add_child(name, std::to_string(value).c_str());
}

// The copy is complete before it is attached, so `source` may be this very node or one of its
// ancestors without the copy chasing its own growth.
XML_NODE& XML_NODE::add_copy(const XML_NODE& source) {
    return add_child(source.copy());
}

// Works from a stack of source and target pairs. All children of a node are added in order when
// its pair is popped, so sibling order survives even though subtrees are visited last first.
std::unique_ptr<XML_NODE> XML_NODE::copy() const {
    // Copies everything but the links: `add_child` sets the parent when the new node is attached.
    auto shallow = [](const XML_NODE& source) {
        auto node = std::make_unique<XML_NODE>(source.name_, source.file_, source.line_);
        node->value_ = source.value_;
        node->attributes_ = source.attributes_;
        return node;
    };
    std::unique_ptr<XML_NODE> top = shallow(*this);
    std::vector<std::pair<const XML_NODE*, XML_NODE*>> pending{{this, top.get()}};
    while (!pending.empty()) {
        auto [source, target] = pending.back();
        pending.pop_back();
        for (const std::unique_ptr<XML_NODE>& child : source->children_)
            pending.emplace_back(child.get(), &target->add_child(shallow(*child)));
    }
    return top;
}

void XML_NODE::add_attribute(const char* name, const char* value) {
    // The two zeros are the file and line, as an attribute made by code comes from no source text.
    add_attribute(XML_ATTRIBUTE{0, 0, name != nullptr ? xml_intern(name) : 0,
                                value != nullptr ? xml_intern(value) : 0});
}

void XML_NODE::add_attribute(const char* name, bool value) {
    // The files are read by both language versions, so booleans have one spelling.
    add_attribute(name, value ? "VRAI" : "FAUX");
}

void XML_NODE::add_attribute(const char* name, int value) {
    add_attribute(name, std::to_string(value).c_str());
}

void XML_NODE::add_attribute(const char* name, double value) {
    // `%g` keeps six significant digits, so 1234567.0 is stored as "1.23457e+06"; a caller that
    // needs more must format the number itself.
    add_attribute(name, format_real(value, "%g").c_str());
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

/// Appends `text` with the characters that would end a value or an attribute escaped, as
/// UTF-8 when the writer is set to it.
void append_escaped(std::string& buffer, std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            buffer.append("&quot;");
            break;
        case '&':
            buffer.append("&amp;");
            break;
        case '<':
            buffer.append("&lt;");
            break;
        case '>':
            buffer.append("&gt;");
            break;
        default:
            if (c >= 0x80 && utf8_output) {
                buffer.push_back(static_cast<char>(0xC0 | (c >> 6)));
                buffer.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                // No XML document may hold these, even as references: a document with one
                // would not be read back by any reader.
                buffer.push_back('?');
            } else {
                buffer.push_back(ch);
            }
        }
    }
}

/// Indentation stops growing past this depth, so that a deeply nested document costs output
/// in proportion to its size rather than to the square of its depth.
constexpr int deepest_indentation = 32;

void append_tabs(std::string& buffer, int depth) {
    if (depth > 0)
        buffer.append(static_cast<std::size_t>(std::min(depth, deepest_indentation)), '\t');
}

void append_line_feed(std::string& buffer, int depth) {
    if (depth >= 0)
        buffer.push_back('\n');
}

/// Collects output in memory and hands it to the stream in large pieces.
class OUTPUT {
public:
    explicit OUTPUT(std::FILE* out) : out_(out) {}

    void put(char c) { buffer_.push_back(c); }
    void put(std::string_view text) {
        if (text.size() >= flush_size) {
            // A large piece goes as it is, not copied once more.
            flush();
            std::fwrite(text.data(), 1, text.size(), out_);
            return;
        }
        buffer_.append(text);
        if (buffer_.size() >= flush_size)
            flush();
    }
    void tabs(int depth) { append_tabs(buffer_, depth); }
    void line_feed(int depth) { append_line_feed(buffer_, depth); }
    void escaped(std::string_view text) {
        append_escaped(buffer_, text);
        if (buffer_.size() >= flush_size)
            flush();
    }
    bool finish() {
        flush();
        return std::ferror(out_) == 0;
    }

private:
    static constexpr std::size_t flush_size = 1 << 16;

    void flush() {
        if (!buffer_.empty())
            std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
        buffer_.clear();
    }

    std::FILE* out_;
    std::string buffer_;
};

/// A negative depth is compact output: no tabs, no line feeds, and children stay at it.
/// `more` is written as it stands after the children of `top`, before its end.
void write_tree(OUTPUT& out, const XML_NODE& top, int depth, std::string_view more = {}) {
    struct FRAME {
        const XML_NODE* node;
        std::size_t next_child;
        int depth;
    };
    std::vector<FRAME> open;

    // Writes what comes before the children; a node whose children follow is pushed.
    auto enter = [&](const XML_NODE& node, int d) {
        if (node.name() == 0) {
            if (node.child_count() > 0) {
                open.push_back({&node, 0, d});
            } else if (node.value() != 0) {
                out.tabs(d);
                out.put(node.value_text());
                out.line_feed(d);
            }
            return;
        }
        out.tabs(d);
        out.put('<');
        out.put(node.name_text());
        for (std::size_t i = 0; i < node.attribute_count(); ++i) {
            const XML_ATTRIBUTE& a = node.attribute(i);
            out.put(' ');
            out.put(xml_text(a.name));
            out.put("=\"");
            out.escaped(xml_text(a.value));
            out.put('"');
        }
        if (node.value() != 0) {
            // A value hides the children: the format has no mixed content.
            out.put('>');
            out.escaped(node.value_text());
            out.put("</");
            out.put(node.name_text());
            out.put('>');
            out.line_feed(d);
        } else if (node.child_count() == 0 && (&node != &top || more.empty())) {
            out.put("/>");
            out.line_feed(d);
        } else {
            out.put('>');
            out.line_feed(d);
            open.push_back({&node, 0, d});
        }
    };

    enter(top, depth);
    while (!open.empty()) {
        FRAME& frame = open.back();
        if (frame.next_child < frame.node->child_count()) {
            const XML_NODE& child = *frame.node->child(frame.next_child++);
            bool nested = frame.node->name() != 0 && frame.depth >= 0;
            enter(child, nested ? frame.depth + 1 : frame.depth);
            continue;
        }
        const XML_NODE& node = *frame.node;
        int d = frame.depth;
        open.pop_back();
        if (&node == &top)
            out.put(more);
        if (node.name() != 0) {
            out.tabs(d);
            out.put("</");
            out.put(node.name_text());
            out.put('>');
            out.line_feed(d);
        }
    }
}

} // namespace

bool XML_NODE::write_node(std::FILE* out, int depth) const {
    OUTPUT output(out);
    write_tree(output, *this, depth);
    return output.finish();
}

bool XML_NODE::write_document(std::FILE* out, const char* doctype, const char* stylesheet) const {
    return write_document(out, doctype, stylesheet, {});
}

bool XML_NODE::write_document(std::FILE* out, const char* doctype, const char* stylesheet,
                              std::string_view more) const {
    OUTPUT output(out);
    if (!declare_encoding)
        output.put("<?xml version=\"1.0\"?>");
    else if (utf8_output)
        output.put("<?xml version= \"1.0\" encoding=\"UTF-8\" ?>");
    else
        output.put("<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>");
    if (stylesheet != nullptr) {
        output.put("<?xml-stylesheet type=\"text/xsl\" href=\"file:///");
        output.put(stylesheet);
        output.put("\"?>");
    }
    if (pretty_output)
        output.put('\n');
    if (doctype != nullptr && doctype[0] != '\0' && name_ != 0) {
        output.put("<!DOCTYPE ");
        output.put(name_text());
        output.put(" SYSTEM \"");
        output.put(doctype);
        output.put("\">\n");
    }
    write_tree(output, *this, pretty_output ? 0 : -1, more);
    return output.finish();
}

void XML_TEXT::open(const char* name, int depth) {
    append_tabs(text_, depth);
    text_.push_back('<');
    text_.append(name);
    text_.push_back('>');
    append_line_feed(text_, depth);
}

void XML_TEXT::close(const char* name, int depth) {
    append_tabs(text_, depth);
    text_.append("</");
    text_.append(name);
    text_.push_back('>');
    append_line_feed(text_, depth);
}

void XML_TEXT::leaf(const char* name, std::string_view value, int depth) {
    // As an element read or built: only the part before a NUL byte is its value.
    value = value.substr(0, value.find('\0'));
    append_tabs(text_, depth);
    text_.push_back('<');
    text_.append(name);
    if (value.empty()) {
        text_.append("/>");
    } else {
        text_.push_back('>');
        append_escaped(text_, value);
        text_.append("</");
        text_.append(name);
        text_.push_back('>');
    }
    append_line_feed(text_, depth);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Outside 0 to 255, the range `peek` gives for real bytes, so that a 0xFF byte is not taken for
// the end.
constexpr int end_of_text = -1;

bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_name_char(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || (c >= 0xC0 && c <= 0xFE);
}

/// Attribute values and element text: entities, two-byte UTF-8 to ISO-8859-1, blanks trimmed.
std::string decode_text(std::string_view raw) {
    struct ENTITY {
        std::string_view text;
        char replacement;
    };
    // Each entry ends in a semicolon and none is the start of another, so their order does not
    // affect the match.
    static constexpr ENTITY entities[] = {
        {"&lt;", '<'},   {"&gt;", '>'},    {"&amp;", '&'},
        {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '},
    };

    std::size_t i = 0;
    // A leading double quote is skipped too: files written by hand sometimes quote element
    // text.
    while (i < raw.size() && (is_blank(static_cast<unsigned char>(raw[i])) || raw[i] == '"'))
        ++i;
    std::string text;
    text.reserve(raw.size() - i);
    while (i < raw.size()) {
        auto c = static_cast<unsigned char>(raw[i]);
        if (c == '&') {
            const ENTITY* found = nullptr;
            for (const ENTITY& e : entities)
                if (raw.substr(i).starts_with(e.text)) {
                    found = &e;
                    break;
                }
            // The replacement is not looked at again: "&amp;lt;" becomes "&lt;" and not "<". An
            // unknown entity falls through, and its ampersand is kept as plain text.
            if (found != nullptr) {
                text.push_back(found->replacement);
                i += found->text.size();
                continue;
            }
        } else if ((c & 0xE0) == 0xC0 && i + 1 < raw.size() &&
                   (static_cast<unsigned char>(raw[i + 1]) & 0xC0) == 0x80) {
            // For the bytes 0xC3 0xA9 the shift and the low six bits give 0x30E9, and the mask
            // leaves 0xE9. Only the low eight bits of the character remain.
            auto low = static_cast<unsigned char>(raw[i + 1]) & 0x3F;
            text.push_back(static_cast<char>(((c << 6) | low) & 0xFF));
            i += 2;
            continue;
        }
        // Text already in ISO-8859-1 comes through here unchanged: 0xC9 followed by an ASCII
        // letter has no continuation byte after it and so is not read as UTF-8.
        text.push_back(raw[i]);
        ++i;
    }
    // Only blanks: a trailing line feed or tab is part of the text.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

enum class TOKEN {
    name,        ///< an element or attribute name
    self_closed, ///< a name followed by "/", skipped up to its ">"
    cdata,       ///< the content of a CDATA section
    skipped,     ///< a comment, processing instruction or declaration, up to its ">"
    nothing,     ///< no name: the current character decides
    failed,      ///< the text ended inside a construct; reported
};

// What follows a start tag: content, nothing because the element is complete, or a failure that
// has already been reported.
enum class START_TAG { open, closed, failed };

/// One pass over a document's text. The position is that of the current character, which
/// is not consumed until a rule takes it.
class DOCUMENT_READER {
public:
    // The file name and the line counter are held by reference and belong to the caller, so both
    // must outlive the reader; the counter keeps its last value after the pass.
    DOCUMENT_READER(std::string_view text, ERROR_REPORTER& reporter, const std::string& file_name,
                    int& line)
        : text_(text), reporter_(reporter), file_name_(file_name), file_(xml_intern(file_name)),
          line_(line) {}

    bool read(std::unique_ptr<XML_NODE>& root);

private:
    int peek() const {
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : end_of_text;
    }
    void advance() { advance_to(pos_ + 1); }
    // Keeps `line_` in step by counting the line feeds passed over, so `pos` must not lie before
    // the current position. A target beyond the end is clamped to it.
    void advance_to(std::size_t pos) {
        pos = std::min(pos, text_.size());
        line_ +=
            static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                        text_.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
        pos_ = pos;
    }
    /// Moves to the next occurrence of `c` (or the end) and gives the text passed over.
    std::string_view take_until(char c) {
        // When `c` does not occur, `find` gives the largest value and `min` turns it into the end.
        // Callers learn of this by checking `peek` for `end_of_text`.
        std::size_t end = std::min(text_.find(c, pos_), text_.size());
        std::string_view taken = text_.substr(pos_, end - pos_);
        advance_to(end);
        return taken;
    }
    void skip_blanks() {
        while (is_blank(peek()))
            advance();
    }
    std::string_view read_name() {
        std::size_t start = pos_;
        // Moving `pos_` directly is fine here, as a line feed is not a name character and the line
        // count cannot change.
        while (is_name_char(peek()))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Passes on the reporter's answer. Only `read` uses it, to decide whether stray text before
    // the root ends the pass.
    template <typename... ARGS>
    bool report(const char* key, ARGS... args) {
        return reporter_.report_at(file_name_.c_str(), line_, key, args...);
    }
    TOKEN unterminated() {
        // Moving to the end first makes the message carry the last line of the text.
        advance_to(text_.size());
        report("XML_no_tag_ending");
        return TOKEN::failed;
    }
    START_TAG without_value() {
        report("XML_attr_without_value");
        return START_TAG::failed;
    }

    TOKEN read_token(SYMBOL& symbol);
    START_TAG read_attributes(XML_NODE& node);
    START_TAG read_start_tag(XML_NODE& node, TOKEN token);
    // Stops at the next "<" and leaves it current for `read_token`. Indentation before a first
    // child decodes to nothing, so such an element gets value 0 and the writer will show its
    // children.
    void read_text(XML_NODE& node) { node.set_value(xml_intern(decode_text(take_until('<')))); }
    bool read_content(XML_NODE& root);

    std::string_view text_;
    std::size_t pos_ = 0;
    ERROR_REPORTER& reporter_;
    const std::string& file_name_;
    SYMBOL file_;
    int& line_;
    int name_line_ = 0; ///< line of the last name read by `read_token`
};

// Serves element and attribute names alike, which is why the "<" is optional. `symbol` is 0 unless
// a name or non-empty CDATA content was read.
TOKEN DOCUMENT_READER::read_token(SYMBOL& symbol) {
    symbol = 0;
    skip_blanks();
    if (peek() == '<')
        advance();
    if (peek() == '!' || peek() == '?') {
        advance();
        constexpr std::string_view cdata_start = "[CDATA[";
        if (text_.substr(pos_).starts_with(cdata_start)) {
            // A ">" before the closing "]]" belongs to the content.
            std::size_t content = pos_ + cdata_start.size();
            std::size_t close = text_.find("]]", content);
            if (close == std::string_view::npos)
                return unterminated();
            std::size_t end = text_.find('>', close + 2);
            if (end == std::string_view::npos)
                return unterminated();
            // CDATA content is interned as it stands, with no entity decoding and no trimming of
            // blanks.
            symbol = xml_intern(text_.substr(content, close - content));
            advance_to(end + 1);
            return TOKEN::cdata;
        }
        std::size_t end = text_.find('>', pos_);
        if (end == std::string_view::npos)
            return unterminated();
        advance_to(end + 1);
        return TOKEN::skipped;
    }
    std::string_view name = read_name();
    if (name.empty())
        return TOKEN::nothing;
    symbol = xml_intern(name);
    name_line_ = line_;
    // Only a slash directly after the name is handled here, as in "<a/>". For "<a />" the name is
    // returned first, and `read_attributes` meets the slash.
    if (peek() == '/') {
        std::size_t end = text_.find('>', pos_);
        if (end == std::string_view::npos)
            return unterminated();
        advance_to(end + 1);
        return TOKEN::self_closed;
    }
    return TOKEN::name;
}

START_TAG DOCUMENT_READER::read_attributes(XML_NODE& node) {
    for (;;) {
        SYMBOL name = 0;
        switch (read_token(name)) {
        case TOKEN::failed:
            return START_TAG::failed;
        case TOKEN::skipped:
            // The ">" of a "<!" or "<?" construct ends the start tag as well.
            return START_TAG::open;
        case TOKEN::self_closed:
        case TOKEN::cdata:
            return without_value();
        case TOKEN::nothing:
            if (peek() == '/') {
                advance();
                skip_blanks();
                if (peek() != '>') {
                    report("XML_no_tag_ending");
                    return START_TAG::failed;
                }
                advance();
                return START_TAG::closed;
            }
            if (peek() == '>') {
                advance();
                return START_TAG::open;
            }
            if (peek() == end_of_text) {
                report("XML_no_tag_ending");
                return START_TAG::failed;
            }
            // Where a name should be: a nameless attribute is not kept.
            return without_value();
        case TOKEN::name: {
            // The attribute is recorded at the line of its name, although line feeds may follow
            // before the "=" or inside the value.
            int line = name_line_;
            skip_blanks();
            if (peek() != '=')
                return without_value();
            advance();
            skip_blanks();
            if (peek() != '"')
                return without_value();
            advance();
            std::string_view raw = take_until('"');
            // `take_until` stops either on the closing quote or at the end of the text; the latter
            // means the quote never came.
            if (peek() == end_of_text) {
                report("XML_no_tag_ending");
                return START_TAG::failed;
            }
            advance();
            node.add_attribute(XML_ATTRIBUTE{file_, line, name, xml_intern(decode_text(raw))});
            break;
        }
        }
    }
}

START_TAG DOCUMENT_READER::read_start_tag(XML_NODE& node, TOKEN token) {
    // `read_token` has already gone past the ">" of such a tag, so there is nothing left to take.
    if (token == TOKEN::self_closed)
        return START_TAG::closed;
    if (peek() == '>') {
        advance();
        return START_TAG::open;
    }
    return read_attributes(node);
}

// Skips declarations, comments and stray text until a name turns up, makes that the root, and then
// reads its attributes and content.
bool DOCUMENT_READER::read(std::unique_ptr<XML_NODE>& root) {
    SYMBOL name = 0;
    TOKEN token = TOKEN::nothing;
    while (token != TOKEN::name && token != TOKEN::self_closed) {
        // Text around the constructs before the root is not part of the document; it is worth
        // a warning, not a failure.
        std::string_view junk = take_until('<');
        if (std::any_of(junk.begin(), junk.end(),
                        [](char c) { return !is_blank(static_cast<unsigned char>(c)); }) &&
            report("XML_unknown_char"))
            return false;
        if (peek() == end_of_text) {
            report("XML_no_tag_ending");
            return false;
        }
        // The "<" is consumed even when no name follows it, so each turn of the loop moves
        // forward.
        token = read_token(name);
        if (token == TOKEN::failed)
            return false;
    }
    // The root is handed over before its attributes are read, so a later failure still leaves the
    // caller with the part that was built.
    root = std::make_unique<XML_NODE>(name, file_, name_line_);
    switch (read_start_tag(*root, token)) {
    case START_TAG::failed:
        return false;
    case START_TAG::closed:
        return true;
    case START_TAG::open:
        break;
    }
    return read_content(*root);
}

bool DOCUMENT_READER::read_content(XML_NODE& root) {
    // The open elements below the root; each is appended to its parent once its end tag is
    // read, so a failure drops the unfinished branch and keeps what was complete.
    std::vector<std::unique_ptr<XML_NODE>> open;
    read_text(root);
    for (;;) {
        // Chosen anew on each turn, because start and end tags change which element is innermost.
        XML_NODE& element = open.empty() ? root : *open.back();
        SYMBOL symbol = 0;
        TOKEN token = read_token(symbol);
        switch (token) {
        case TOKEN::failed:
            return false;
        case TOKEN::cdata:
            // Replaces the text read after the start tag; the two are not joined.
            element.set_value(symbol);
            break;
        case TOKEN::skipped:
            break;
        case TOKEN::self_closed:
            element.add_child(std::make_unique<XML_NODE>(symbol, file_, name_line_));
            break;
        case TOKEN::name: {
            auto child = std::make_unique<XML_NODE>(symbol, file_, name_line_);
            switch (read_start_tag(*child, token)) {
            case START_TAG::failed:
                return false;
            case START_TAG::closed:
                element.add_child(std::move(child));
                break;
            case START_TAG::open:
                open.push_back(std::move(child));
                // `child` is empty after the move, so the element has to be reached through the
                // stack.
                read_text(*open.back());
                break;
            }
            break;
        }
        case TOKEN::nothing: {
            if (peek() == '>') {
                advance();
                break;
            }
            // The end of the text arrives here as well, and the message then names the innermost
            // element still open.
            if (peek() != '/') {
                report("XML_no_ending_tag", element.name_text());
                return false;
            }
            advance();
            // A copy, because the message needs a NUL-terminated string and the view points into
            // the middle of the text. Comparing as text also keeps a mistaken end name out of the
            // symbol table.
            std::string end_name(read_name());
            skip_blanks();
            if (end_name != element.name_text() || peek() != '>') {
                report("XML_no_good_ending_tag", end_name.c_str(), element.name_text());
                return false;
            }
            advance();
            // With nothing open, this was the root's own end tag. Whatever follows it is not read.
            if (open.empty())
                return true;
            // Taken off the stack first, so that the new top, or the root, is the parent it is
            // added to.
            std::unique_ptr<XML_NODE> done = std::move(open.back());
            open.pop_back();
            (open.empty() ? root : *open.back()).add_child(std::move(done));
            break;
        }
        }
    }
}

/// The whole file, with line ends as text mode gives them on the system the files come from:
/// a carriage return before a line feed is dropped.
bool read_file(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char buffer[1 << 14];
    std::size_t n;
    bool ok = true;
    // No document holds a NUL byte: a file that does is not a document, and a device that
    // gives nothing else (/dev/zero) would otherwise be read until memory runs out.
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        ok = std::memchr(buffer, '\0', n) == nullptr;
        text.append(buffer, n);
    }
    ok = ok && std::ferror(file) == 0;
    std::fclose(file);
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            text[out++] = text[i];
    text.resize(out);
    return ok;
}

} // namespace

XML_PARSER::XML_PARSER(ERROR_REPORTER& reporter) : reporter_(reporter) {
    // Done at construction so that the messages are registered before any load can report one.
    reporter_.register_messages(xml_message_rows());
}

XML_PARSER::~XML_PARSER() = default;

// Refuses to begin while an earlier tree is still held. The name is cut to `max_file_name` for
// messages and nodes only; `load_file` still opens the full path.
bool XML_PARSER::start(const char* name) {
    file_name_ = name != nullptr ? name : "";
    if (file_name_.size() > max_file_name)
        file_name_.resize(max_file_name);
    if (root_ != nullptr) {
        reporter_.report("XML_parser_not_empty");
        return false;
    }
    return true;
}

bool XML_PARSER::load_file(const char* path) {
    if (!start(path))
        return false;
    std::string text;
    // A null path passes `start` as an empty name and is then reported like a file that cannot be
    // read.
    if (path == nullptr || !read_file(path, text)) {
        reporter_.report("XML_error_on_loading_file", path != nullptr ? path : "");
        return false;
    }
    return read_document(text);
}

bool XML_PARSER::load_text(const char* name, std::string_view text) {
    return start(name) && read_document(text);
}

bool XML_PARSER::read_document(std::string_view text) {
    line_ = 1;
    DOCUMENT_READER reader(text, reporter_, file_name_, line_);
    // A false result can still leave a partial tree in `root_`, so `release` is needed after such
    // a failure too before loading again.
    return reader.read(root_);
}

// Lets `start` accept another document. Nodes of the old tree are destroyed, while their symbols
// stay in the shared table.
void XML_PARSER::release() {
    root_.reset();
}
