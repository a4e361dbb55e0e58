/// @file
/// Expression-test helpers: trees from a compact prefix text, a shape text showing the codes
/// and conversions of a typed tree, a small model, and capture of the reported messages.
#pragma once

#include "foundations/process.h"
#include "frontend/model/parse_param.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

/// Builds parse-time trees the way the parser does from a prefix text:
///   leaves  12  2.5  VRAI  FAUX  'sym'  name  name@object
///   nodes   (op operand...)   op: + - * / % ** = <> < <= > >= ET OU NON , ?= AU_MOINS,
///           DATE_COURANTE INTEGRALE DEJA_REALISE TEMPS_DE_SEJOUR, a function name, or #code.
/// A function, ?= and AU_MOINS given several arguments get them as a right-nested list
/// (code 100), as a parenthesised argument list is parsed; "-" with one operand is unary.
class EXPR_BUILDER {
public:
    // Both references are stored, so the table and the symbols must outlive the builder.
    EXPR_BUILDER(PARSE_EXPR_TAB& table, SYMBOL_TAB& symbols) : table_(table), symbols_(symbols) {}

    // Stamped on the leaves and nodes made from here on; set it before build() when a test checks
    // reported line numbers.
    int line = 1;

    /// The expression's node number; a leaf alone is wrapped (code 84).
    EXPR_NUMBER build(const std::string& text) {
        // The text and position are reset on each call, so one builder can serve several
        // expressions; their nodes pile up in the same table.
        text_ = text;
        pos_ = 0;
        PARSE_OPERAND o = operand();
        skip();
        // One operand must use up the whole text: "1 2" stops at position 2 of 3 and is reported.
        // The expectation does not stop the build, so a number is still returned.
        EXPECT_EQ(pos_, text_.size()) << "trailing text in " << text;
        return table_.add_operand(o);
    }

private:
    // The cast to unsigned char is needed because std::isspace is undefined for negative char
    // values, which accented letters can give.
    void skip() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Cuts the next token: a single parenthesis, a quoted symbol with both its quotes, or a run of
    // characters up to white space or a parenthesis. Operators do not end a token, so "(+ i j)"
    // needs its spaces; "(+i j)" would look up an operator named "+i".
    std::string token() {
        skip();
        if (pos_ < text_.size() && (text_[pos_] == '(' || text_[pos_] == ')'))
            return std::string(1, text_[pos_++]);
        std::size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '\'') {
            // The search starts after the opening quote and the position ends after the closing
            // one, so a symbol may hold spaces or parentheses. The closing quote must be present.
            pos_ = text_.find('\'', pos_ + 1) + 1;
            return text_.substr(start, pos_ - start);
        }
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
               text_[pos_] != '(' && text_[pos_] != ')')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Folds items[from..] from the right. With a, b, c and from 0 the tail starts as c, then
    // becomes list(b, c), then list(a, list(b, c)). The vector must not be empty; if only one item
    // lies in the range, it comes back without a list node.
    PARSE_OPERAND list_of(std::vector<PARSE_OPERAND>& items, std::size_t from) {
        PARSE_OPERAND tail = items.back();
        // The comparison uses k before the decrement, so the body sees k from size - 2 down to
        // from and the unsigned index never wraps inside it.
        for (std::size_t k = items.size() - 1; k-- > from;)
            tail = table_.make_node(UOP_LIST, items[k], tail, line);
        return tail;
    }

    // The words in this table are French whatever the process language is. Names not found here go
    // to function_code(), which follows the current language and gives -1 for an unknown name.
    static int fixed_code(const std::string& op, std::size_t operands) {
        static const std::pair<const char*, int> codes[] = {
            {"+", UOP_ADD},
            {"*", UOP_MUL},
            {"/", UOP_DIV},
            {"%", UOP_MOD},
            {"**", UOP_POWER},
            {"=", UOP_EQ},
            {"<>", UOP_NE},
            {"<", UOP_LT},
            {"<=", UOP_LE},
            {">", UOP_GT},
            {">=", UOP_GE},
            {"ET", UOP_AND},
            {"OU", UOP_OR},
            {"NON", UOP_NOT},
            {",", UOP_LIST},
            {"?=", UOP_SELECT},
            {"AU_MOINS", UOP_AT_LEAST},
            {"DATE_COURANTE", UOP_CURRENT_DATE},
            {"INTEGRALE", UOP_INTEGRAL},
            {"DEJA_REALISE", UOP_ALREADY_REALIZED},
            {"TEMPS_DE_SEJOUR", UOP_STATE_TIME},
        };
        if (op == "-")
            return operands == 1 ? UOP_NEG : UOP_SUB;
        // A numeric code reaches the operators that have no text form here, such as typed ones:
        // "#17" gives code 17.
        if (op[0] == '#')
            return std::stoi(op.substr(1));
        for (const auto& [name, code] : codes)
            if (op == name)
                return code;
        return function_code(op.c_str());
    }

    PARSE_OPERAND operand() {
        // Recursive descent: one token decides between a node and a leaf, and each operand of a
        // node is read by calling this method again.
        std::string t = token();
        if (t == "(") {
            std::string op = token();
            std::vector<PARSE_OPERAND> items;
            skip();
            // White space is skipped before each test, otherwise a blank before ")" would start
            // another operand. The end of the text also ends the loop.
            while (pos_ < text_.size() && text_[pos_] != ')') {
                items.push_back(operand());
                skip();
            }
            token(); // ")"
            // The code can only be chosen once the operands are read, since "-" depends on their
            // number.
            int code = fixed_code(op, items.size());
            EXPECT_GE(code, 0) << "unknown operator " << op;
            if (items.empty())
                return table_.make_node(code, line);
            // These operators take their operands directly, without a list node. Only the first
            // two reach the node, so give them at most two.
            bool raw = op[0] == '#' || code == UOP_LIST || (code >= UOP_MUL && code <= UOP_NEG) ||
                       (code >= UOP_EQ && code <= UOP_NOT) || code == UOP_MOD || code == UOP_POWER;
            if (raw)
                return table_.make_node(code, items[0],
                                        items.size() > 1 ? items[1] : PARSE_OPERAND{}, line);
            // The first operand stays apart and the rest form the list: (?= b 1 2) becomes
            // select(b, list(1, 2)). With a single operand, at(1) throws instead of reading past
            // the end.
            if (code == UOP_SELECT || code == UOP_AT_LEAST)
                return table_.make_node(code, items[0],
                                        items.size() > 2 ? list_of(items, 1) : items.at(1), line);
            // Function arguments all go into the first operand: (MAX 1 2 3) becomes MAX(list(1,
            // list(2, 3))), while one argument is passed as it is.
            return table_.make_node(code, items.size() > 1 ? list_of(items, 0) : items[0], line);
        }
        if (t == "VRAI" || t == "FAUX")
            return boolean_operand(t == "VRAI", line);
        if (t[0] == '\'')
            return symbol_operand(symbols_.intern(t.substr(1, t.size() - 2)), line);
        // A minus sign joined to digits belongs to the constant, so "-5" is an integer leaf,
        // whereas "(- 5)" is a unary node over 5.
        if (std::isdigit(static_cast<unsigned char>(t[0])) || (t[0] == '-' && t.size() > 1)) {
            // A point or an exponent makes the constant real: "1e3" and "2.0" are real, "12" is an
            // integer.
            if (t.find_first_of(".e") != std::string::npos)
                return real_operand(std::stod(t), line);
            return integer_operand(std::stoi(t), line);
        }
        std::size_t at = t.find('@');
        // Object 0 stands for a name written without "@". In that case the position is npos and
        // substr(0, at) below keeps the whole text.
        SYMBOL object = at == std::string::npos ? 0 : symbols_.intern(t.substr(at + 1));
        return identifier_operand(object, symbols_.intern(t.substr(0, at)), line);
    }

    PARSE_EXPR_TAB& table_;
    SYMBOL_TAB& symbols_;
    std::string text_;
    std::size_t pos_ = 0;
};

/// code(operand,operand) for a typed tree: conversions show as nodes, reals always carry a
/// decimal point, identifiers show the object typing resolved them to.
inline std::string shape(const PARSE_EXPR_TAB& table, const SYMBOL_TAB& symbols,
                         const PARSE_OPERAND& o) {
    char buffer[64];
    switch (o.kind) {
    case OPERAND_CONSTANT:
        switch (o.domain) {
        case DOMAIN_BOOLEEN:
            return o.payload.boolean ? "VRAI" : "FAUX";
        case DOMAIN_ENTIER:
            return std::to_string(o.payload.integer);
        case DOMAIN_REEL: {
            // %g keeps six significant digits, so reals that differ only beyond them get the same
            // shape.
            std::snprintf(buffer, sizeof buffer, "%g", o.payload.real);
            std::string s = buffer;
            // 2.0 prints as "2" and needs the suffix to differ from the integer 2. The letters e
            // and n leave exponents, "inf" and "nan" alone.
            if (s.find_first_of(".en") == std::string::npos)
                s += ".0";
            return s;
        }
        default:
            return std::string("'") + symbols.text(o.payload.symbol) + "'";
        }
    case OPERAND_IDENTIFIER: {
        std::string s = symbols.text(o.payload.names.attribute);
        if (o.payload.names.object != 0)
            s += std::string("@") + symbols.text(o.payload.names.object);
        return s;
    }
    case OPERAND_NODE: {
        const PARSE_EXPR& n = table.node(o.payload.node);
        std::string s = std::to_string(n.code) + "(" + shape(table, symbols, n.operand1);
        // An absent second operand leaves no comma, and an absent first one prints as nothing, so
        // a node without operands reads like "66()".
        if (n.operand2.kind != OPERAND_NONE)
            s += "," + shape(table, symbols, n.operand2);
        return s + ")";
    }
    case OPERAND_NONE:
        return "";
    default:
        return "?";
    }
}

// Shows the node of that number as the root, so the wrapper code around a lone leaf is visible
// too.
inline std::string shape(const PARSE_EXPR_TAB& table, const SYMBOL_TAB& symbols,
                         EXPR_NUMBER number) {
    return shape(table, symbols, node_operand(number, 0));
}

/// Collects what process_reporter() reports while it lives, in the chosen language.
class REPORT_CAPTURE {
public:
    explicit REPORT_CAPTURE(LANGUAGE language = LANG_ENGLISH)
        : previous_(model_keyword_catalogue().language()) {
        set_process_language(language);
        process_reporter().install_accumulator();
        // The reporter's count runs on for the whole process, so the starting value is kept and
        // errors() returns the difference.
        errors_ = process_reporter().total_error_count();
    }
    ~REPORT_CAPTURE() {
        process_reporter().remove_accumulator();
        set_process_language(previous_);
    }
    // A copy would remove the accumulator and restore the language a second time when destroyed.
    REPORT_CAPTURE(const REPORT_CAPTURE&) = delete;
    REPORT_CAPTURE& operator=(const REPORT_CAPTURE&) = delete;

    std::string text() { return process_reporter().accumulated_text(); }
    int errors() const { return process_reporter().total_error_count() - errors_; }

private:
    LANGUAGE previous_;
    int errors_;
};

/// Objects O (the usual owner), P and GLOBAL:
///   O: b1 b2 b3 BOOLEEN, i j ENTIER, r REEL, s symbolic, k CONSTANTE ENTIER,
///      q PARAMETRE_LOI REEL, shared ENTIER
///   P: x REEL, b BOOLEEN
///   GLOBAL: g REEL, shared REEL
class EXPR_MODEL : public ::testing::Test {
protected:
    PARSE_PARAM model;
    // Bound to the model's own tree table, so it must be declared after the model.
    PARSE_EXPR_TAB& table = model.expressions;

    EXPR_MODEL() {
        // Objects are numbered from 1 in the order they are added: O is 1, P is 2, GLOBAL is 3.
        // "shared" is in both O and GLOBAL with different domains, so a typed tree reveals which
        // one was taken.
        add_object("O", {{"b1", DOMAIN_BOOLEEN, NATURE_ATTRIBUT},
                         {"b2", DOMAIN_BOOLEEN, NATURE_ATTRIBUT},
                         {"b3", DOMAIN_BOOLEEN, NATURE_ATTRIBUT},
                         {"i", DOMAIN_ENTIER, NATURE_ATTRIBUT},
                         {"j", DOMAIN_ENTIER, NATURE_ATTRIBUT},
                         {"r", DOMAIN_REEL, NATURE_ATTRIBUT},
                         {"s", DOMAIN_SYMBOLIC, NATURE_ATTRIBUT},
                         {"k", DOMAIN_ENTIER, NATURE_CONSTANTE},
                         {"q", DOMAIN_REEL, NATURE_PARAMETRE_LOI},
                         {"shared", DOMAIN_ENTIER, NATURE_ATTRIBUT}});
        add_object("P",
                   {{"x", DOMAIN_REEL, NATURE_ATTRIBUT}, {"b", DOMAIN_BOOLEEN, NATURE_ATTRIBUT}});
        add_object("GLOBAL",
                   {{"g", DOMAIN_REEL, NATURE_ATTRIBUT}, {"shared", DOMAIN_REEL, NATURE_ATTRIBUT}});
        // The number of GLOBAL, the third object added. Changing the order above means changing it
        // here and in table_with_fold_level().
        table.set_global_object(3);
    }

    // Points into the model's object list. Fetch it again after add_object(), because push_back
    // may move the elements.
    const PARSE_OBJECT* owner() const { return &model.objects[0]; }

    struct ATTRIBUTE_DECLARATION {
        const char* name;
        int domain;
        NATURE nature;
    };

    void add_object(const char* name, std::vector<ATTRIBUTE_DECLARATION> attributes) {
        PARSE_OBJECT o;
        o.name = model.symbols.intern(name);
        // Only GLOBAL gets a type, its own name. Comparing through std::string compares the
        // characters, not the pointers.
        o.type = name == std::string("GLOBAL") ? o.name : 0;
        for (const ATTRIBUTE_DECLARATION& declared : attributes) {
            PARSE_ATTRIBUTE a;
            a.name = model.symbols.intern(declared.name);
            a.object = o.name;
            a.domain = declared.domain;
            a.nature = declared.nature;
            o.attributes.push_back(a);
        }
        model.objects.push_back(o);
    }

    // Returns a reference so that a test can alter a declaration in place. Attribute numbers start
    // at 1: "i" of O is number 4 and sits at index 3. Both names must exist in the model.
    PARSE_ATTRIBUTE& attribute(const char* object, const char* name) {
        RECORD_NUMBER o = model.object_number(model.symbols.find(object));
        return model.object(o).attributes[model.attribute_number(o, model.symbols.find(name)) - 1];
    }

    /// A table of another fold level over the same model.
    std::unique_ptr<PARSE_EXPR_TAB> table_with_fold_level(int level) {
        // The new table refers to the model's symbols and objects, so it must not outlive the
        // fixture. Its nodes are separate from those in the model's table.
        auto t = std::make_unique<PARSE_EXPR_TAB>(model.symbols, 64, level);
        t->set_objects(&model.objects);
        t->set_global_object(3);
        return t;
    }

    // Names are interned in the model's symbols whichever table is used, so symbol numbers agree
    // between tables.
    EXPR_NUMBER build(PARSE_EXPR_TAB& t, const std::string& text, int line = 1) {
        EXPR_BUILDER b(t, model.symbols);
        b.line = line;
        return b.build(text);
    }
    EXPR_NUMBER build(const std::string& text, int line = 1) { return build(table, text, line); }

    std::string shape_of(const PARSE_EXPR_TAB& t, EXPR_NUMBER n) const {
        return shape(t, model.symbols, n);
    }
};
