/// @file
/// XML documents of the system's files: a tree of interned texts, its reader and its writer.
#pragma once

#include "foundations/catalogue.h"
#include "foundations/error_reporter.h"
#include "foundations/symbol_tab.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The table holding every XML element name, attribute name and text; kept apart from the
/// message keys and the model names.
SYMBOL_TAB& xml_symbols();

/// The symbol of a text in the XML table. The empty text is never interned and gives 0; the
/// table's strings end at a NUL byte, so only the part before one counts.
SYMBOL xml_intern(std::string_view text);

/// The text of an XML symbol; "" for 0.
const char* xml_text(SYMBOL symbol);

/// The XML_ message rows, registered by every parser into its reporter.
const ERROR_MESSAGE_ROW* xml_message_rows();

/// Writer settings shared by the whole process. The debugger turns `utf8_output` on (with
/// `pretty_output`) before writing its files; the fault-tree generator leaves it off.
extern bool pretty_output;    ///< One element per line, tab indentation. Default on.
extern bool declare_encoding; ///< The declaration names the encoding. Default on.
extern bool utf8_output;      ///< Texts are written as UTF-8 instead of ISO-8859-1. Default off.

/// "+INF", "-INF" or "NaN" for the special values, else `value` printed with the printf
/// `format` (at most 399 characters).
std::string format_real(double value, const char* format = "%g");

/// One attribute as read or added; lookups find the first of duplicate names.
struct XML_ATTRIBUTE {
    SYMBOL file = 0; ///< file the attribute was read from; 0 when built
    int line = 0;    ///< line on which its name ends; 0 when built
    SYMBOL name = 0;
    SYMBOL value = 0;
};

/// An element: name, text content, attributes and owned children, all as XML symbols.
/// A nameless node is a transparent group when it has children and raw text when it has only
/// a value. Nodes are neither copied nor moved implicitly (children point at their parent);
/// `copy` makes a deep copy.
class XML_NODE {
public:
    /// A nameless, empty node.
    XML_NODE() = default;
    explicit XML_NODE(SYMBOL name, SYMBOL file = 0, int line = 0);
    /// The value is interned when given.
    explicit XML_NODE(const char* name, const char* value = nullptr);
    /// Destroys the subtree without nesting a call per level, however deep it is.
    ~XML_NODE();
    XML_NODE(const XML_NODE&) = delete;
    XML_NODE& operator=(const XML_NODE&) = delete;

    SYMBOL file() const { return file_; }
    int line() const { return line_; }
    SYMBOL name() const { return name_; }
    SYMBOL value() const { return value_; }
    const char* name_text() const { return xml_text(name_); }
    const char* value_text() const { return xml_text(value_); }
    void set_value(SYMBOL value) { value_ = value; }
    void set_value(const char* value);

    XML_NODE* parent() const { return parent_; }
    std::size_t child_count() const { return children_.size(); }
    XML_NODE* child(std::size_t index) const { return children_[index].get(); }

    std::size_t attribute_count() const { return attributes_.size(); }
    const XML_ATTRIBUTE& attribute(std::size_t index) const { return attributes_[index]; }

    /// The first attribute of that name, or null. A text that was never interned, like the
    /// symbol 0, matches nothing.
    const XML_ATTRIBUTE* find_attribute(SYMBOL name) const;
    const XML_ATTRIBUTE* find_attribute(const char* name) const;
    /// The value symbol of the first attribute of that name; 0 when absent.
    SYMBOL attribute_value(SYMBOL name) const;
    SYMBOL attribute_value(const char* name) const;
    /// The value text of the first attribute of that name; "" when absent.
    const char* attribute_text(SYMBOL name) const;
    const char* attribute_text(const char* name) const;

    /// Appends a child and gives it.
    XML_NODE& add_child(SYMBOL name);
    /// The value is interned when given.
    XML_NODE& add_child(const char* name, const char* value = nullptr);
    /// The value is written with "%d".
    XML_NODE& add_child(const char* name, int value);
    /// Takes ownership of a node that has no parent.
    XML_NODE& add_child(std::unique_ptr<XML_NODE> child);
    /// Appends a deep copy of `source`.
    XML_NODE& add_copy(const XML_NODE& source);
    /// Moves every child of `from`, in order, to the end of this node's children; `from` must
    /// not be an ancestor of this node.
    void adopt_children(XML_NODE& from);

    /// A copy of this node and its subtree, parents set, with no parent itself.
    std::unique_ptr<XML_NODE> copy() const;

    void add_attribute(const XML_ATTRIBUTE& attribute) { attributes_.push_back(attribute); }
    void add_attribute(const char* name, const char* value);
    /// "VRAI" or "FAUX", whatever the language.
    void add_attribute(const char* name, bool value);
    /// Written with "%d".
    void add_attribute(const char* name, int value);
    /// Written by `format_real` with "%g".
    void add_attribute(const char* name, double value);

    /// Writes the node and its subtree at `depth` tabs, one element per line; a negative depth
    /// writes everything without tabs or line feeds. False when the stream reports an error.
    bool write_node(std::FILE* out, int depth) const;

    /// Writes the declaration line (with a stylesheet reference when `stylesheet` is given),
    /// a DOCTYPE line when `doctype` is given and not empty and this node has a name, then
    /// this node as the root. False when the stream reports an error.
    bool write_document(std::FILE* out, const char* doctype = nullptr,
                        const char* stylesheet = nullptr) const;
    /// The same, with `more` written as it stands after the root's children, before its end:
    /// the text of further children, made by `XML_TEXT` at depth 1 (or -1 when the output is
    /// not pretty).
    bool write_document(std::FILE* out, const char* doctype, const char* stylesheet,
                        std::string_view more) const;

private:
    SYMBOL file_ = 0;
    int line_ = 0;
    SYMBOL name_ = 0;
    SYMBOL value_ = 0;
    XML_NODE* parent_ = nullptr;
    std::vector<std::unique_ptr<XML_NODE>> children_;
    std::vector<XML_ATTRIBUTE> attributes_;
};

/// Elements written as text one at a time, byte for byte as `XML_NODE::write_node` writes the
/// same elements at the same depth: for a document whose bulk would take far more room built as
/// nodes than written. A negative depth writes without tabs or line feeds.
class XML_TEXT {
public:
    explicit XML_TEXT(std::string& text) : text_(text) {}

    /// The start of an element whose children follow, at `depth + 1`; `close` ends it.
    void open(const char* name, int depth);
    void close(const char* name, int depth);
    /// An element holding `value` (escaped), or empty (`<name/>`) when the value is.
    void leaf(const char* name, std::string_view value, int depth);

private:
    std::string& text_;
};

/// Reads one document into a tree it owns and reports syntax errors, with file and line, to
/// its reporter. Holds at most one document at a time: `release` it before reading another.
class XML_PARSER {
public:
    /// File names are cut to this many characters.
    static constexpr std::size_t max_file_name = 1023;

    /// Registers the XML_ messages into `reporter`.
    explicit XML_PARSER(ERROR_REPORTER& reporter);
    virtual ~XML_PARSER();
    XML_PARSER(const XML_PARSER&) = delete;
    XML_PARSER& operator=(const XML_PARSER&) = delete;

    /// Reads the whole file. Fails when a document is already held, the file cannot be read,
    /// or its text is not a document; the root then holds what was read before the failure.
    bool load_file(const char* path);

    /// Reads `text` as if it were the content of the file `name`, with the same rules and
    /// messages as `load_file` once the file is read.
    bool load_text(const char* name, std::string_view text);

    /// Destroys the document; another can then be read.
    void release();

    /// Null before a read; after a failed read, the part read so far.
    XML_NODE* root() const { return root_.get(); }

    /// The name of the file being or last read, and the line reached in it.
    const char* file_name() const { return file_name_.c_str(); }
    int line() const { return line_; }

private:
    bool start(const char* name);
    bool read_document(std::string_view text);

    std::unique_ptr<XML_NODE> root_;
    int line_ = 0;
    ERROR_REPORTER& reporter_;
    std::string file_name_;
};
