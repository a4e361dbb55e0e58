/// @file
/// The parser: model files in both vocabularies filling the container, expression trees and
/// precedences, equations brought to sum form, rules and their facets, the messages of the
/// entries it drops or repairs, syntax errors, expression texts and deep input.
#include "foundations/process.h"
#include "frontend/model/law_table.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NAMES = std::vector<std::string>;

/// A compact form of a parse-time tree: code(operand, operand); constants by their value,
/// symbols between quotes, identifiers as attribute or attribute@object.
class TREE_DUMP {
public:
    // Only references are kept, so both tables must outlive the dump. They must also come from the
    // same container, since the symbols in the nodes have no meaning in another table.
    TREE_DUMP(const PARSE_EXPR_TAB& expressions, const SYMBOL_TAB& symbols)
        : expressions_(expressions), symbols_(symbols) {}

    // `node` and `operand` call each other down the tree, so the call depth follows the depth of
    // the expression. A number that is not valid, such as 0 for "no expression", comes out as a
    // readable text and makes the comparison fail instead of reading outside the table.
    std::string node(EXPR_NUMBER number) const {
        if (!expressions_.valid(number))
            return "<no node " + std::to_string(number) + ">";
        const PARSE_EXPR& e = expressions_.node(number);
        std::string out = std::to_string(e.code) + "(";
        if (e.operand1.kind != OPERAND_NONE)
            out += operand(e.operand1);
        if (e.operand2.kind != OPERAND_NONE)
            out += "," + operand(e.operand2);
        return out + ")";
    }

    std::string operand(const PARSE_OPERAND& o) const {
        switch (o.kind) {
        case OPERAND_CONSTANT:
            return constant(o);
        case OPERAND_NODE:
            return node(o.payload.node);
        // Object 0 means that the text named no object, and the attribute is then written alone:
        // `x` gives x, while `x(o)` gives x@o.
        case OPERAND_IDENTIFIER: {
            std::string name = symbols_.text(o.payload.names.attribute);
            if (o.payload.names.object != 0)
                name += std::string("@") + symbols_.text(o.payload.names.object);
            return name;
        }
        // A kind the dump does not know is written out with its number, so that it shows up in the
        // failed comparison.
        default:
            return "<kind " + std::to_string(o.kind) + ">";
        }
    }

private:
    std::string constant(const PARSE_OPERAND& o) const {
        std::ostringstream out;
        // The domain says which member of the payload is in use and must be tested before reading
        // one. Domains other than the three listed are read as a symbol.
        switch (o.domain) {
        case DOMAIN_BOOLEEN:
            out << (o.payload.boolean != 0 ? "VRAI" : "FAUX");
            break;
        case DOMAIN_ENTIER:
            out << o.payload.integer;
            break;
        case DOMAIN_REEL:
            // The suffix keeps reals apart from integers, which would print alike: the implied
            // coefficient 1 of an unknown shows as 1r, a written 1 as 1.
            out << o.payload.real << 'r';
            break;
        default:
            out << '\'' << symbols_.text(o.payload.symbol) << '\'';
        }
        return out.str();
    }

    const PARSE_EXPR_TAB& expressions_;
    const SYMBOL_TAB& symbols_;
};

// Base of the parser tests. The scanner, the language and the reporter are shared by the whole
// process, so `SetUp` puts them in a known state and `TearDown` puts them back. Messages go to an
// accumulator, where the tests read them as one text.
class ParserTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so this container starts with nothing
    // but the implicit groups. Tests that parse several texts in a loop use a container of their
    // own for each text.
    PARSE_PARAM model;

    void SetUp() override {
        // The depth is noted before any parse, so that `TearDown` can tell the entries a test left
        // behind from those that were there already.
        depth_ = process_reporter().context_depth();
        scanner_set_language(0);
        set_process_language(LANG_FRENCH);
        process_reporter().install_accumulator();
    }
    void TearDown() override {
        // Checked while the accumulator is still installed and before anything is reset. The
        // parser pushes a context for the object or rule being read, and each one must be popped,
        // after a syntax error too.
        EXPECT_EQ(process_reporter().context_depth(), depth_) << "context entries left behind";
        scanner_close();
        scanner_set_language(0);
        set_process_language(LANG_NONE);
        process_reporter().remove_accumulator();
    }

    /// Parses `text` as a model file named m.tv, with the restricted vocabulary as the loader
    /// sets it.
    bool parse(const std::string& text, PARSE_PARAM& into) {
        // `fmemopen` may refuse a buffer of length 0, so an empty text is replaced by one blank.
        // The copy also gives the writable pointer the call asks for, and it must live until the
        // stream is closed.
        std::string copy = text.empty() ? std::string(" ") : text;
        std::FILE* f = fmemopen(copy.data(), copy.size(), "r");
        scanner_set_restricted(true);
        // The name given here is the one the messages print, as in `m.tv(2) : `, which is why so
        // many expected texts begin with it.
        bool ok = parse_model_file(f, "m.tv", into);
        std::fclose(f);
        return ok;
    }
    bool parse(const std::string& text) { return parse(text, model); }

    bool parse_fixture(const char* name) {
        std::string path = std::string(FIXTURES_DIR) + "/models/" + name;
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (f == nullptr) {
            // The failure is recorded here with the path, and the false result then stops the test
            // at its `ASSERT_TRUE`, before it looks at records that were not filled.
            ADD_FAILURE() << "missing fixture " << path;
            return false;
        }
        scanner_set_restricted(true);
        bool ok = parse_model_file(f, name, model);
        std::fclose(f);
        return ok;
    }

    // Parses into the tables of `model`, so nodes and symbols of several texts pile up there. The
    // result is the number of the top node, or 0 when the text is refused.
    EXPR_NUMBER expression_text(const std::string& text) {
        return parse_expression_text(model.expressions, model.symbols, text.c_str());
    }

    std::string messages() { return process_reporter().accumulated_text(); }
    // Installing the accumulator again empties it. A loop that compares the whole text of the
    // messages must do this before each case.
    void forget_messages() { process_reporter().install_accumulator(); }

    // Reads the fixture's own tables. Node numbers from another container need a `TREE_DUMP` built
    // on that container.
    std::string tree(EXPR_NUMBER n) const {
        return TREE_DUMP(model.expressions, model.symbols).node(n);
    }
    const char* name(SYMBOL s) const { return model.symbols.text(s); }
    NAMES names(const std::vector<SYMBOL>& symbols) const {
        NAMES out;
        for (SYMBOL s : symbols)
            out.emplace_back(model.symbols.text(s));
        return out;
    }
    // Goes from the set number to its group numbers and from these to the names, in the order
    // stored in the set. The group of all rules therefore comes first.
    NAMES group_names(RECORD_NUMBER set) const {
        NAMES out;
        for (RECORD_NUMBER g : model.group_set(set).groups)
            out.emplace_back(name(model.group(g).name));
        return out;
    }
    // An unknown name is recorded as a failure, and object 1 is returned because the function must
    // give a reference. The model therefore has to hold at least one object.
    const PARSE_OBJECT& object(const char* object_name) const {
        RECORD_NUMBER n = model.object_number(model.symbols.find(object_name));
        EXPECT_NE(n, 0u) << object_name;
        return model.object(n == 0 ? 1 : n);
    }
    // Compares texts and not symbols, and takes the first match. When there is none, the failure
    // is recorded and the first attribute stands in, so the object must have at least one.
    const PARSE_ATTRIBUTE& attribute(const PARSE_OBJECT& o, const char* attribute_name) const {
        for (const PARSE_ATTRIBUTE& a : o.attributes)
            if (std::string(name(a.name)) == attribute_name)
                return a;
        ADD_FAILURE() << "no attribute " << attribute_name;
        return o.attributes.front();
    }
    std::string action(const PARSE_CONSEQUENT& c) const {
        // Attribute 0 marks an action that solves a system of equations, and `object` then holds
        // the name of that system. Otherwise the action sets an attribute, and object 0 means that
        // the rule named no object.
        if (c.attribute == 0)
            return std::string("solve ") + name(c.object);
        std::string target = name(c.attribute);
        if (c.object != 0)
            target += std::string("@") + name(c.object);
        return target + " <-- " + tree(c.value);
    }
    std::vector<std::string> actions(const std::vector<PARSE_CONSEQUENT>& list) const {
        std::vector<std::string> out;
        for (const PARSE_CONSEQUENT& c : list)
            out.push_back(action(c));
        return out;
    }
    // A term keeps its unknown apart from its coefficient, which is an expression tree: 2 * ?debit
    // is shown as `84(2) * debit`.
    std::string term(const PARSE_TERM& t) const {
        std::string unknown = name(t.attribute);
        if (t.object != 0)
            unknown += std::string("@") + name(t.object);
        return tree(t.coefficient) + " * " + unknown;
    }
    std::vector<std::string> terms(const PARSE_EQUATION& e) const {
        std::vector<std::string> out;
        for (const PARSE_TERM& t : e.terms)
            out.push_back(term(t));
        return out;
    }

private:
    // Context depth found by `SetUp`, compared again by `TearDown`.
    int depth_ = 0;
};

using STRINGS = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Whole models

TEST_F(ParserTest, FrenchModelFillsEveryTable) {
    // Takes back the French chosen by `SetUp`, so that the keywords of the file have to settle the
    // language. The catalogue is asked for it below.
    set_process_language(LANG_NONE); // the file decides
    ASSERT_TRUE(parse_fixture("centrale.tv")) << messages();
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(message_catalogue().language(), LANG_FRENCH);

    ASSERT_EQ(model.steps.size(), 4u);
    EXPECT_EQ(names(model.steps[0].names), (NAMES{"propagation", "prop"}));
    EXPECT_STREQ(name(model.steps[0].label), "Propagation");
    EXPECT_EQ(model.steps[0].turn_count, 0);
    // Number 0 stands for "no expression" here, as symbol 0 does for "no text" in the missing
    // label below.
    EXPECT_EQ(model.steps[0].condition, 0u);
    EXPECT_EQ(model.steps[0].line, 3);
    EXPECT_EQ(model.steps[1].turn_count, 5);
    EXPECT_EQ(model.steps[1].label, 0u);
    // Code 84 wraps a lone operand, so a condition made of one name is still a node. Code 98,
    // below, is the negation.
    EXPECT_EQ(tree(model.steps[2].condition), "84(demande)");
    EXPECT_EQ(model.steps[2].turn_count, 0);
    EXPECT_STREQ(name(model.steps[3].label), "Fin");
    EXPECT_EQ(model.steps[3].turn_count, 2);
    EXPECT_EQ(tree(model.steps[3].condition), "98(demande)");

    ASSERT_EQ(model.systems.systems.size(), 1u);
    EXPECT_STREQ(name(model.systems.systems[0].name), "hydraulique");
    EXPECT_STREQ(name(model.systems.systems[0].label), "Bilan des debits");

    // The implicit groups come first and took the French texts.
    ASSERT_EQ(model.groups.groups.size(), 4u);
    EXPECT_STREQ(name(model.groups.groups[0].name), "SANS_NOM");
    EXPECT_STREQ(name(model.groups.groups[1].name), "TOUT");
    EXPECT_STREQ(name(model.groups.groups[2].name), "pompes");
    EXPECT_STREQ(name(model.groups.groups[2].label), "Les pompes");
    EXPECT_STREQ(name(model.groups.groups[3].name), "secours");

    ASSERT_EQ(model.types.size(), 2u);
    EXPECT_STREQ(name(model.types[0].name), "composant");
    EXPECT_STREQ(name(model.types[0].description), "Un composant");
    EXPECT_TRUE(model.types[0].super_types.empty());
    // Super types are kept as names and not as type numbers, so what is compared here is the text
    // as it was written.
    EXPECT_EQ(names(model.types[1].super_types), (NAMES{"composant", "materiel"}));
    EXPECT_EQ(model.types[1].description, 0u);

    // GLOBAL is an object of its own class, and the expression table knows it.
    ASSERT_EQ(model.objects.size(), 2u);
    const PARSE_OBJECT& global = model.objects[0];
    EXPECT_STREQ(name(global.name), "GLOBAL");
    EXPECT_STREQ(name(global.type), "GLOBAL");
    // The expression table keeps the number of the GLOBAL object, counted from 1, so 1 means
    // `objects[0]`.
    EXPECT_EQ(model.expressions.global_object(), 1u);
    ASSERT_EQ(global.attributes.size(), 2u);
    const PARSE_ATTRIBUTE& demande = global.attributes[0];
    EXPECT_EQ(demande.nature, NATURE_CONSTANTE);
    EXPECT_EQ(demande.domain, DOMAIN_BOOLEEN);
    EXPECT_EQ(tree(demande.value), "84(VRAI)");
    EXPECT_STREQ(name(demande.object), "GLOBAL");
    const PARSE_ATTRIBUTE& lambda = global.attributes[1];
    EXPECT_EQ(lambda.nature, NATURE_PARAMETRE_LOI);
    EXPECT_EQ(lambda.domain, DOMAIN_REEL);
    EXPECT_EQ(tree(lambda.value), "84(0.001r)");
    EXPECT_STREQ(name(lambda.label), "Taux");

    const PARSE_OBJECT& p1 = model.objects[1];
    EXPECT_STREQ(name(p1.name), "p1");
    EXPECT_STREQ(name(p1.type), "pompe");
    EXPECT_STREQ(name(p1.description), "Pompe principale");
    EXPECT_EQ(p1.line, 23);
    ASSERT_EQ(p1.interfaces.size(), 1u);
    EXPECT_STREQ(name(p1.interfaces[0].name), "amont");
    EXPECT_EQ(names(p1.interfaces[0].objects), (NAMES{"r1", "r2"}));

    NAMES attribute_names;
    for (const PARSE_ATTRIBUTE& a : p1.attributes)
        attribute_names.emplace_back(name(a.name));
    EXPECT_EQ(attribute_names, (NAMES{"etat", "debit", "compteur", "alarme", "signal", "nominal"}));
    const PARSE_ATTRIBUTE& etat = attribute(p1, "etat");
    EXPECT_EQ(etat.domain, DOMAIN_SYMBOLIC);
    EXPECT_EQ(names(etat.symbolic_values), (NAMES{"marche", "arret", "panne"}));
    EXPECT_EQ(tree(etat.value), "84('marche')");
    // Compares node numbers, not trees: both fields point to the very same node.
    EXPECT_EQ(etat.written_value, etat.value);
    EXPECT_EQ(etat.reinitialised, 0);
    EXPECT_STREQ(name(etat.label), "Etat");
    EXPECT_STREQ(name(etat.object), "p1");
    EXPECT_EQ(etat.nature, NATURE_ATTRIBUT);
    const PARSE_ATTRIBUTE& debit = attribute(p1, "debit");
    EXPECT_EQ(debit.domain, DOMAIN_REEL);
    // A reinitialisation value is stored in `value`, like a default value, and the flag tells the
    // two apart. The attribute etat has a plain default and keeps 0.
    EXPECT_EQ(debit.reinitialised, 1);
    EXPECT_EQ(tree(debit.value), "84(0r)");
    // Effects are booleans reset to FAUX at every reinitialisation.
    for (const char* effect : {"alarme", "signal"}) {
        const PARSE_ATTRIBUTE& e = attribute(p1, effect);
        EXPECT_EQ(e.nature, NATURE_ATTRIBUT) << effect;
        EXPECT_EQ(e.domain, DOMAIN_BOOLEEN) << effect;
        EXPECT_EQ(e.reinitialised, 1) << effect;
        EXPECT_EQ(tree(e.value), "84(FAUX)") << effect;
    }
    EXPECT_STREQ(name(attribute(p1, "alarme").label), "Alarme");
    EXPECT_EQ(attribute(p1, "nominal").nature, NATURE_CONSTANTE);

    // 2 * ?debit + ?niveau(r1) - 3 = ?debit DE r2 / 4, in sum form.
    ASSERT_EQ(model.equations.size(), 1u);
    const PARSE_EQUATION& bilan = model.equations[0];
    EXPECT_STREQ(name(bilan.name), "bilan1");
    EXPECT_STREQ(name(bilan.object), "p1");
    EXPECT_STREQ(name(bilan.label), "Bilan");
    EXPECT_EQ(bilan.linear, 1);
    EXPECT_EQ(names(bilan.systems), (NAMES{"hydraulique"}));
    // Unknowns are gathered on the left. The one on the right is divided by 4, which gives
    // 86(1r,4), and is negated by 89 when it crosses. The unknowns debit and debit@r2 stay
    // separate terms because their objects differ.
    EXPECT_EQ(terms(bilan),
              (STRINGS{"84(2) * debit", "84(1r) * niveau@r1", "89(86(1r,4)) * debit@r2"}));
    // The constant -3 stood on the left and becomes 3 on crossing. The right side had no constant
    // part to add to it.
    EXPECT_EQ(tree(bilan.right_hand_side), "84(3)");

    ASSERT_EQ(model.occurrences.size(), 2u);
    const PARSE_OCCURRENCE& panne = model.occurrences[0];
    EXPECT_STREQ(name(panne.name), "panne_p1");
    EXPECT_STREQ(name(panne.object), "p1");
    EXPECT_STREQ(name(panne.label), "Panne");
    EXPECT_EQ(tree(panne.condition), "90(etat,'marche')");
    // The rule's own group comes second, after the group of all rules, which the group set puts in
    // front.
    EXPECT_EQ(group_names(panne.group_set), (NAMES{"TOUT", "pompes"}));
    ASSERT_EQ(panne.transitions.size(), 1u);
    const PARSE_TRANSITION& casse = panne.transitions[0];
    EXPECT_EQ(casse.kind, TRANSITION_DEFAILLANCE);
    EXPECT_STREQ(name(casse.name), "casse");
    EXPECT_EQ(casse.law, LAW_EXP);
    ASSERT_EQ(casse.law_parameters.size(), 1u);
    EXPECT_EQ(tree(casse.law_parameters[0]), "84(lambda)");
    EXPECT_EQ(actions(casse.inducing), (STRINGS{"etat <-- 84('panne')", "alarme <-- 84(VRAI)"}));

    const PARSE_OCCURRENCE& choix = model.occurrences[1];
    EXPECT_EQ(choix.condition, 0u);
    // A rule without a group gets the default set, which holds the two implicit groups. The field
    // is therefore usable as a set number in this case too.
    EXPECT_EQ(choix.group_set, model.group_sets.default_set);
    ASSERT_EQ(choix.transitions.size(), 2u);
    EXPECT_EQ(choix.transitions[0].kind, TRANSITION_TRANSITION);
    EXPECT_EQ(choix.transitions[0].law, LAW_INS);
    EXPECT_EQ(tree(choix.transitions[0].law_parameters.at(0)), "84(0.3r)");
    EXPECT_EQ(choix.transitions[1].kind, TRANSITION_REPARATION);
    EXPECT_STREQ(name(choix.transitions[1].name), "t2");
    EXPECT_STREQ(name(choix.transitions[1].label), "Autre");
    // Law 0 means that the transition has no law; its parameter list is then empty.
    EXPECT_EQ(choix.transitions[1].law, 0);
    EXPECT_TRUE(choix.transitions[1].law_parameters.empty());
    EXPECT_TRUE(choix.transitions[1].inducing.empty());

    ASSERT_EQ(model.interactions.size(), 1u);
    const PARSE_INTERACTION& arret = model.interactions[0];
    EXPECT_STREQ(name(arret.name), "arret");
    EXPECT_STREQ(name(arret.object), "p1");
    EXPECT_STREQ(name(arret.label), "Arret");
    // Steps are held by number, counted from 1, so 1 is `steps[0]` and 3 is `steps[2]`.
    EXPECT_EQ(arret.steps, (std::vector<RECORD_NUMBER>{1, 3}));
    EXPECT_EQ(tree(arret.condition), "90(etat,'panne')");
    // The second action solves the system declared in the same model, which takes the branch of
    // `action` for attribute 0.
    EXPECT_EQ(actions(arret.then_actions), (STRINGS{"debit <-- 84(0r)", "solve hydraulique"}));
    EXPECT_EQ(actions(arret.else_actions), (STRINGS{"compteur <-- 87(compteur,1)"}));
    EXPECT_EQ(group_names(arret.group_set), (NAMES{"TOUT", "pompes", "secours"}));
}

// The codes for natures, laws and operators must not depend on the vocabulary, so the same
// constants are expected as for the French model. Only names and the texts of the implicit groups
// differ.
TEST_F(ParserTest, EnglishModelFillsTheSameRecords) {
    set_process_language(LANG_NONE);
    ASSERT_TRUE(parse_fixture("plant.tv")) << messages();
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(message_catalogue().language(), LANG_ENGLISH);
    EXPECT_STREQ(name(model.groups.groups[0].name), "WITHOUT_NAME");
    EXPECT_STREQ(name(model.groups.groups[1].name), "ALL");

    const PARSE_OBJECT& v1 = object("v1");
    EXPECT_STREQ(name(v1.type), "valve");
    // VRAI is the dump's own spelling of a true boolean and says nothing about the word used in
    // the file.
    EXPECT_EQ(tree(attribute(v1, "open").value), "84(VRAI)");
    EXPECT_EQ(tree(attribute(v1, "leak").value), "84(FAUX)");
    EXPECT_EQ(attribute(v1, "mu").nature, NATURE_PARAMETRE_LOI);

    ASSERT_EQ(model.equations.size(), 1u);
    // Two terms with the same unknown are merged by adding their coefficients as a tree. The sum 2
    // + 1 is kept as 87(84(2),84(1r)) and not worked out to 3.
    EXPECT_EQ(terms(model.equations[0]), (STRINGS{"87(84(2),84(1r)) * flow"}));
    EXPECT_EQ(tree(model.equations[0].right_hand_side), "84(3)");

    const PARSE_TRANSITION& stuck = model.occurrences.at(0).transitions.at(0);
    EXPECT_EQ(stuck.kind, TRANSITION_DEFAILLANCE);
    EXPECT_EQ(stuck.law, LAW_EXP);
    EXPECT_EQ(actions(stuck.inducing), (STRINGS{"open <-- 84(FAUX)"}));
    EXPECT_EQ(group_names(model.occurrences[0].group_set), (NAMES{"ALL", "pumps"}));

    const PARSE_INTERACTION& close = model.interactions.at(0);
    EXPECT_EQ(close.steps, (std::vector<RECORD_NUMBER>{1}));
    EXPECT_EQ(tree(close.condition), "98(open)");
    EXPECT_EQ(actions(close.then_actions), (STRINGS{"flow <-- 84(0r)"}));
    EXPECT_EQ(actions(close.else_actions), (STRINGS{"leak <-- 84(VRAI)"}));
}

TEST_F(ParserTest, TheDisplayLanguageChoosesTheVocabulary) {
    // Undetermined before each file: each file decides, whatever the previous one was.
    set_process_language(LANG_NONE);
    ASSERT_TRUE(parse_fixture("plant.tv")) << messages();
    // The first file has settled the language as English, so it must be made undetermined again
    // before a French text can decide.
    set_process_language(LANG_NONE);
    PARSE_PARAM french;
    ASSERT_TRUE(parse("OBJET o ;\nATTRIBUT a DOMAINE BOOLEEN ;", french)) << messages();
    EXPECT_STREQ(french.symbols.text(french.groups.groups[1].name), "TOUT");

    // A chosen language is imposed: the other vocabulary's words are names.
    set_process_language(LANG_ENGLISH);
    forget_messages();
    PARSE_PARAM imposed;
    // With English imposed, OBJET is an ordinary name, which the grammar accepts as the start of
    // an expression. The error therefore falls on the next word, o, and the list of expected
    // tokens holds what may follow a name in an expression.
    EXPECT_FALSE(parse("OBJET o ;", imposed));
    EXPECT_EQ(messages(),
              "Error   : m.tv(1) : Error on 'o'. parse error.\n"
              "Info    : Expected here: the end of the file, '(', 'OR', 'AND', '>', "
              "'>=', '<', '<=', '=', '<>', '+', '-', '*', '/', '%', '**', '?=', 'OF'\n");
}

// Covers no text at all, a nested comment and blanks. In these cases the parse succeeds and leaves
// the two implicit groups alone in the container.
TEST_F(ParserTest, EmptyAndCommentOnlyFilesGiveAnEmptyModel) {
    for (const char* text : {"", "(* rien (* du tout *) *)\n\n", "  \n"}) {
        PARSE_PARAM m;
        EXPECT_TRUE(parse(text, m)) << text;
        EXPECT_TRUE(m.objects.empty());
        EXPECT_TRUE(m.occurrences.empty());
        EXPECT_TRUE(m.interactions.empty());
        EXPECT_EQ(m.groups.groups.size(), 2u);
    }
    EXPECT_EQ(messages(), "");
}

// ---------------------------------------------------------------------------------------------
// Expressions

TEST_F(ParserTest, ExpressionTreesFollowThePrecedences) {
    // The numbers are operator codes: 87 to 86 are +, - as 88 and * as 85 with / as 86, 90 to 95
    // the comparisons, 96 ET, 97 OU, 98 NON, 89 the unary minus, 102 the power. A changed
    // precedence or grouping gives another nesting, so comparing the dump is enough to catch it.
    struct CASE {
        // Some bindings are easy to get wrong. `NON a = b` gives 90(98(a),b), so NON takes a
        // alone. `-a ** b` gives 89(102(a,b)), so the power comes before the minus, and `a ** b **
        // c` groups from the left. In `AU_MOINS 1 PARMI a ET b` the count covers a alone.
        const char* text;
        // Lists are pairs of code 100 nested to the right: `(a, b, c)` is 100(a,100(b,c)), and a
        // list of one is the item itself. A function puts such a list in its first operand, while
        // a function without arguments has no operand and prints as `105()`.
        const char* tree;
    } cases[] = {
        {"a + b * c", "87(a,85(b,c))"},
        {"a - b - c", "88(88(a,b),c)"},
        {"a / b % c * d", "85(101(86(a,b),c),d)"},
        {"a OU b ET c", "97(a,96(b,c))"},
        {"a ET b OU c", "97(96(a,b),c)"},
        {"a + 1 < b", "92(87(a,1),b)"},
        {"a <= b ET c >= d", "96(93(a,b),95(c,d))"},
        {"a > b OU a <> b", "97(94(a,b),91(a,b))"},
        {"NON a = b", "90(98(a),b)"},
        {"NON a ET b", "96(98(a),b)"},
        {"-a ** b", "89(102(a,b))"},
        {"-a * b", "85(89(a),b)"},
        {"a ** b ** c", "102(102(a,b),c)"},
        {"a * b ?= (x, y)", "85(a,103(b,100(x,y)))"},
        {"c ?= (x) ** 2", "102(103(c,x),2)"},
        {"AU_MOINS 1 PARMI a ET b", "96(99(1,a),b)"},
        {"AU_MOINS 2 PARMI (a, b, c)", "99(2,100(a,100(b,c)))"},
        {"AU_MOINS n + 1 PARMI (a)", "99(87(n,1),a)"},
        {"(a + b) * c", "85(87(a,b),c)"},
        {"((a))", "84(a)"},
        {"x(o) + x DE o", "87(x@o,x@o)"},
        {"x DE GLOBAL = x(GLOBAL)", "90(x@GLOBAL,x@GLOBAL)"},
        {"MIN(a, b, c)", "104(100(a,100(b,c)))"},
        {"SQRT(a) + LOG(b)", "87(113(a),112(b))"},
        {"RAND_EXP(0.5)", "125(0.5r)"},
        {"RAND_ERL(1, 2, 3, 4)", "135(100(1,100(2,100(3,4))))"},
        {"MAX", "105()"},
        {"RAND + DATE_COURANTE", "87(120(),121())"},
        {"INTEGRALE(a) + TEMPS_DE_SEJOUR(b) + DEJA_REALISE(c)", "87(87(122(a),124(b)),123(c))"},
        {"'on' = x", "90('on',x)"},
        {"VRAI", "84(VRAI)"},
        {"FAUX", "84(FAUX)"},
        {"42", "84(42)"},
        {"2.5", "84(2.5r)"},
        {"min", "84(min)"}, // function names are case-sensitive
    };
    for (const CASE& c : cases) {
        EXPR_NUMBER n = expression_text(c.text);
        // Stops at the first refused text, because node 0 would only give the dump's "no node"
        // text, while the accumulated messages say why it was refused.
        ASSERT_NE(n, 0u) << c.text << "\n" << messages();
        EXPECT_EQ(tree(n), c.tree) << c.text;
    }
    EXPECT_EQ(messages(), "");
}

TEST_F(ParserTest, NodesKeepTheLineOfTheirOperator) {
    ASSERT_TRUE(parse("OBJET o ;\nATTRIBUT a DOMAINE ENTIER =\n 1\n + 2 ;"));
    const PARSE_ATTRIBUTE& a = object("o").attributes.at(0);
    EXPECT_EQ(model.expressions.node(a.value).line, 4);
    EXPECT_EQ(model.expressions.node(a.value).operand1.line, 3);
    EXPECT_EQ(a.line, 2);
}

TEST_F(ParserTest, CallOfANameThatIsNoFunction) {
    set_process_language(LANG_ENGLISH);
    // A bare name as argument names the object; anything else is an unknown operator.
    EXPR_NUMBER n = expression_text("speed(pump)");
    // The call form is read as `attribute(object)` when the name is no function and the argument
    // is a bare name, which gives the same operand as `speed DE pump` would in French.
    EXPECT_EQ(tree(n), "84(speed@pump)");
    EXPECT_EQ(messages(), "");
    n = expression_text("speed(1)");
    // The argument is dropped but a node for the name is still returned, so the parse goes on and
    // later errors can be reported. An expression text has no line of its own here, hence the 0 in
    // the message.
    EXPECT_EQ(tree(n), "84(speed)");
    EXPECT_EQ(messages(), "While parsing\nError   : Line 0 : the operator speed is unknown\n");
}

TEST_F(ParserTest, FunctionNamesFollowTheKeywordLanguage) {
    // |...| lets a model write a keyword's text as a name.
    model_keyword_catalogue().set_language(LANG_FRENCH);
    EXPECT_EQ(tree(expression_text("|NON|(a)")), "98(a)");
    // With the French keywords NOT is no function, so the rule for unknown names applies and a
    // becomes its object. After the switch to English the same text is the negation, code 98.
    EXPECT_EQ(tree(expression_text("|NOT|(a)")), "84(NOT@a)");
    model_keyword_catalogue().set_language(LANG_ENGLISH);
    EXPECT_EQ(tree(expression_text("|NOT|(a)")), "98(a)");
}

TEST_F(ParserTest, ExpressionTextErrors) {
    set_process_language(LANG_ENGLISH);
    // In English, VRAI and ET are plain names, so the first case fails because two names follow
    // each other, just like `a b`.
    struct CASE {
        const char* text;
        // The expected list follows from the parser's position. After `a = b` it holds no
        // comparison, because comparisons do not chain, whereas after a single name they are all
        // offered. The context line is printed before the error and again before the information.
        const char* output;
    } cases[] = {
        {"VRAI ET",
         "While parsing\n"
         "Error   : Error on 'ET'. parse error.\n"
         "While parsing\n"
         "Info    : Expected here: the end of the text, '(', 'OR', 'AND', '>', '>=', '<', '<=', "
         "'=', '<>', '+', '-', '*', '/', '%', '**', '?=', 'OF'\n"},
        {"a = b = c",
         "While parsing\n"
         "Error   : Error on '='. parse error.\n"
         "While parsing\n"
         "Info    : Expected here: the end of the text, '(', 'OR', 'AND', '+', '-', '*', '/', "
         "'%', '**', '?=', 'OF'\n"},
        {"a b",
         "While parsing\n"
         "Error   : Error on 'b'. parse error.\n"
         "While parsing\n"
         "Info    : Expected here: the end of the text, '(', 'OR', 'AND', '>', '>=', '<', '<=', "
         "'=', '<>', '+', '-', '*', '/', '%', '**', '?=', 'OF'\n"},
        // Paragraphs are part of the grammar, but must be complete.
        {"OBJECT", "While parsing\n"
                   "Error   : Error on 'OBJECT'. parse error.\n"
                   "While parsing\n"
                   "Info    : Expected here: a name\n"},
    };
    for (const CASE& c : cases) {
        forget_messages();
        // A refused text gives 0, which is what a caller has to test before using the number as a
        // node.
        EXPECT_EQ(expression_text(c.text), 0u) << c.text;
        EXPECT_EQ(messages(), c.output) << c.text;
    }
    set_process_language(LANG_FRENCH);
    forget_messages();
    // The same text as the first case fails for another reason in French: VRAI is a constant and
    // ET an operator, and the text ends where an operand is due. The expected list therefore holds
    // the tokens that can start an operand.
    EXPECT_EQ(expression_text("VRAI ET"), 0u);
    EXPECT_EQ(messages(),
              "Pendant l'analyse syntaxique\nErreur  : Erreur sur 'ET'. parse error.\n"
              "Pendant l'analyse syntaxique\n"
              "Info    : Attendu ici : un entier, un reel, un nom, 'AU_MOINS', '(', 'VRAI', "
              "'FAUX', une valeur symbolique entre apostrophes, 'RAND', 'DATE_COURANTE', "
              "'INTEGRALE', 'DEJA_REALISE', 'TEMPS_DE_SEJOUR', '-', 'NON'\n");
}

// The expected tokens are named in the message language, with the keywords of the text's own
// vocabulary, whichever the messages use.
TEST_F(ParserTest, SyntaxErrorsNameTheExpectedTokensInTheTextsVocabulary) {
    // The cases cross the two languages: messages in one and keywords in the other, then both ways
    // round.
    struct CASE {
        LANGUAGE messages;
        const char* text;
        // After DIST the parser asks for a name and not for a choice of keywords, because law
        // names are ordinary names to the grammar and are looked up later.
        const char* expected;
    } cases[] = {
        {LANG_ENGLISH, "ORDRE_DES_ETAPES e ;\nOBJET o ;\nINTERACTION r ETAPE e SI a ALORS ALORS ;",
         "Info    : Expected here: a name, 'RESOUDRE_SYSTEME'\n"},
        {LANG_FRENCH, "STEPS_ORDER e ;\nOBJECT o ;\nINTERACTION r STEP e IF a THEN THEN ;",
         "Info    : Attendu ici : un nom, 'SOLVE_SYSTEM'\n"},
        {LANG_FRENCH, "OBJECT o ;\nATTRIBUTE a DOMAIN 'x' ;\nOCCURRENCE r MAY_OCCUR FAULT f DIST",
         "Info    : Attendu ici : un nom\n"},
        {LANG_ENGLISH, "OBJET o ;\nATTRIBUT a DOMAINE BOOLEEN LIBELLE ;",
         "Info    : Expected here: a string in double quotes\n"},
    };
    for (const CASE& c : cases) {
        // The messages' language is imposed; the vocabulary is the text's own.
        set_process_language(LANG_NONE);
        // Must come after `set_process_language`, which would otherwise undo it. Only the message
        // catalogue is set, so the keywords are still open for the text to decide.
        message_catalogue().set_language(c.messages);
        forget_messages();
        PARSE_PARAM m;
        EXPECT_FALSE(parse(c.text, m)) << c.text;
        const std::string out = messages();
        // The information is the last message, so the search runs from the end and everything from
        // there on is compared, the final line break included.
        const std::size_t info = out.rfind("Info    : ");
        // Has to stop the test, since `substr` throws when given `npos` as its position.
        ASSERT_NE(info, std::string::npos) << out;
        EXPECT_EQ(out.substr(info), c.expected) << c.text;
        // The catalogued error text stays as it was, before the information line.
        EXPECT_NE(out.find(". parse error.\n"), std::string::npos) << out;
    }
}

TEST_F(ParserTest, ExpressionTextCannotChangeTheModel) {
    // Gives the model two objects, GLOBAL and o, so that any record added or replaced by the text
    // below would show in the counts.
    ASSERT_TRUE(parse("GLOBAL ATTRIBUT g DOMAINE BOOLEEN ;\nOBJET o ;"));
    // A valid model text is not an expression.
    EXPR_NUMBER n = expression_text("NOMS_DES_GROUPES h ; ORDRE_DES_ETAPES e ; OBJET p ; GLOBAL "
                                    "ATTRIBUT a DOMAINE ENTIER = 1 ; INTERACTION r ETAPE e ;");
    // The text follows the grammar, so no message is given, and the refusal shows only in the
    // result 0. Silence alone does not mean that an expression was obtained.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(model.objects.size(), 2u);
    EXPECT_TRUE(model.steps.empty());
    EXPECT_TRUE(model.interactions.empty());
    EXPECT_EQ(model.groups.groups.size(), 2u);
    // The text declares a GLOBAL of its own; the table must still point to object 1 of the model.
    EXPECT_EQ(model.expressions.global_object(), 1u);
    EXPECT_EQ(expression_text(""), 0u);
}

// ---------------------------------------------------------------------------------------------
// Equations

TEST_F(ParserTest, EquationsAreBroughtToSumForm) {
    // Each unknown ends on the left with its coefficient, and what holds no unknown ends on the
    // right. In `?x - ?y = ?z - 1` z crosses and gets 89(84(1r)), while the -1 is already on the
    // right and stays 89(84(1)).
    struct CASE {
        // When the left side has no unknown, the sides trade places instead of crossing one by
        // one. `b = ?x - ?x(o) - ?x DE o` keeps x with 1r, adds the two negated coefficients of
        // x@o, and leaves b on the right without a sign.
        const char* formula;
        // Terms are listed in the order in which their unknowns first appear. `?x` and `?x(o)` are
        // different unknowns, but `?x(o)` and `?x DE o` are the same and share a term.
        STRINGS terms;
        // Nothing is simplified: `(?x + 1) = 0` gives 87(89(1),0), that is -1 + 0.
        const char* right_hand_side; // "" when there is none
    } cases[] = {
        {"2 * ?x + ?x = 3", {"87(84(2),84(1r)) * x"}, "84(3)"},
        {"- (?x) = 1", {"89(84(1r)) * x"}, "84(1)"},
        {"?x * k = ?y", {"84(k) * x", "89(84(1r)) * y"}, ""},
        {"?x / 4 = 0", {"86(1r,4) * x"}, "84(0)"},
        {"a + ?x = b", {"84(1r) * x"}, "87(89(a),b)"},
        {"?x + a = b", {"84(1r) * x"}, "87(89(a),b)"},
        {"a - ?x = b", {"89(84(1r)) * x"}, "87(89(a),b)"},
        {"?x - a = b", {"84(1r) * x"}, "87(84(a),b)"},
        {"b = ?x - ?x(o) - ?x DE o", {"84(1r) * x", "87(89(84(1r)),89(84(1r))) * x@o"}, "84(b)"},
        {"?x - ?y = ?z - 1", {"84(1r) * x", "89(84(1r)) * y", "89(84(1r)) * z"}, "89(84(1))"},
        {"(?x + 1) = 0", {"84(1r) * x"}, "87(89(1),0)"},
    };
    for (const CASE& c : cases) {
        // A container for each case, so that the equation is `equations[0]` and its node numbers
        // belong to the tables given to the dump below.
        PARSE_PARAM m;
        std::string text = std::string("OBJET p ; EQUATION e FORMULE ") + c.formula + " ;";
        ASSERT_TRUE(parse(text, m)) << c.formula << "\n" << messages();
        ASSERT_EQ(m.equations.size(), 1u) << c.formula;
        const PARSE_EQUATION& e = m.equations[0];
        TREE_DUMP dump(m.expressions, m.symbols);
        STRINGS got;
        for (const PARSE_TERM& t : e.terms) {
            std::string unknown = m.symbols.text(t.attribute);
            if (t.object != 0)
                unknown += std::string("@") + m.symbols.text(t.object);
            got.push_back(dump.node(t.coefficient) + " * " + unknown);
        }
        EXPECT_EQ(got, c.terms) << c.formula;
        // Number 0 means that no constant part was written, as in `?x * k = ?y`; it is not the
        // same as a written 0, which has a node.
        EXPECT_EQ(e.right_hand_side == 0 ? "" : dump.node(e.right_hand_side),
                  std::string(c.right_hand_side))
            << c.formula;
    }
    EXPECT_EQ(messages(), "");
}

TEST_F(ParserTest, EquationFacets) {
    set_process_language(LANG_ENGLISH);
    // The two FORMULA facets of e1 are added side by side: x gets 1r + 1r, y gets 1r, and the
    // right side becomes 1 + 2. One equation is stored, not two.
    ASSERT_TRUE(parse("OBJECT p ;\nEQUATION\n"
                      " e1 IF c FORMULA ?x = 1 FORMULA ?x + ?y = 2 EQUATION_SYSTEM s1 s2 ;\n"
                      " e2 LABEL \"nothing\" ;\n"
                      " e3 FORMULA a = b ;\n"));
    // e2 has no term and e3 no unknown: both are dropped, e3 with a warning.
    EXPECT_EQ(messages(), "m.tv(1) : During the reading of the object p.\n"
                          "m.tv(5) : During the reading of the equation e3.\n"
                          "Warning : Line 5 : The equation is not used.\n");
    // The count shows that e2, which is dropped without a message, has left no record either.
    ASSERT_EQ(model.equations.size(), 1u);
    const PARSE_EQUATION& e1 = model.equations[0];
    EXPECT_EQ(e1.line, 3);
    EXPECT_EQ(e1.linear, 0);
    EXPECT_EQ(tree(e1.condition), "84(c)");
    EXPECT_EQ(names(e1.systems), (NAMES{"s1", "s2"}));
    EXPECT_EQ(terms(e1), (STRINGS{"87(84(1r),84(1r)) * x", "84(1r) * y"}));
    EXPECT_EQ(tree(e1.right_hand_side), "87(84(1),84(2))");
}

// ---------------------------------------------------------------------------------------------
// Rules

TEST_F(ParserTest, InteractionRuleFacets) {
    ASSERT_TRUE(parse("ORDRE_DES_ETAPES s1 ; s2, deux ;\n"
                      "NOMS_DES_GROUPES g1 ; g2 ;\n"
                      "OBJET o ;\n"
                      "INTERACTION\n"
                      " r1 ETAPE s2 s1 deux ALORS a <-- b DE q, c(q) <-- 1 ;\n"
                      " r2 GROUPE g2 g1 ETAPE s1 SINON a ;\n"
                      " r3 ETAPE s1 GROUPE g1 g2 ;\n"))
        << messages();
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(model.interactions.size(), 3u);
    const PARSE_INTERACTION& r1 = model.interactions[0];
    // The same step under two of its names is listed twice.
    EXPECT_EQ(r1.steps, (std::vector<RECORD_NUMBER>{2, 1, 2}));
    EXPECT_EQ(r1.condition, 0u);
    EXPECT_EQ(r1.group_set, model.group_sets.default_set);
    // Both ways of naming an object work on either side of the arrow: `b DE q` is a value and
    // `c(q)` a target.
    EXPECT_EQ(actions(r1.then_actions), (STRINGS{"a <-- 84(b@q)", "c@q <-- 84(1)"}));
    EXPECT_EQ(r1.then_actions[0].line, 5);
    EXPECT_EQ(r1.then_actions[0].object, 0u);
    EXPECT_TRUE(r1.else_actions.empty());
    // An action without an arrow sets the attribute to true, so `SINON a` gets a constant node of
    // its own.
    EXPECT_EQ(actions(model.interactions[1].else_actions), (STRINGS{"a <-- 84(VRAI)"}));
    // Two rules naming the same groups share one set.
    EXPECT_EQ(model.interactions[1].group_set, model.interactions[2].group_set);
    // The order g2, g1 is that of r2, which made the set. r3 names them as g1, g2 and finds the
    // same set, so it does not keep its own order.
    EXPECT_EQ(group_names(model.interactions[1].group_set), (NAMES{"TOUT", "g2", "g1"}));
    // The default set and the one shared by r2 and r3.
    EXPECT_EQ(model.group_sets.sets.size(), 2u);
}

// LIBELLE, GROUPE and SI stand before IL_PEUT_SE_PRODUIRE here, and OU_BIEN separates the
// transitions after it. Those of r are kept as three entries in the order written.
TEST_F(ParserTest, OccurrenceRuleFacetsComeInAnyOrderBeforeMayOccur) {
    ASSERT_TRUE(parse("NOMS_DES_GROUPES g ;\nOBJET o ;\nOCCURRENCE\n"
                      " r LIBELLE \"l\" GROUPE g SI a IL_PEUT_SE_PRODUIRE\n"
                      "   TRANSITION t1 LOI INS(0.2) PROVOQUE x, y <-- 2 LIBELLE \"un\"\n"
                      "   OU_BIEN TRANSITION t2 LOI INS(0.5) OU_BIEN DEFAILLANCE t3 ;\n"
                      " s IL_PEUT_SE_PRODUIRE REPARATION u LOI T_C(10) LOI WEI(1, 2, 3, 4) ;\n"))
        << messages();
    ASSERT_EQ(model.occurrences.size(), 2u);
    const PARSE_OCCURRENCE& r = model.occurrences[0];
    EXPECT_STREQ(name(r.label), "l");
    EXPECT_EQ(tree(r.condition), "84(a)");
    EXPECT_EQ(r.line, 4);
    ASSERT_EQ(r.transitions.size(), 3u);
    EXPECT_EQ(actions(r.transitions[0].inducing), (STRINGS{"x <-- 84(VRAI)", "y <-- 84(2)"}));
    // A label written after the transition has begun belongs to that transition. The rule keeps
    // its own label, "l", given before IL_PEUT_SE_PRODUIRE.
    EXPECT_STREQ(name(r.transitions[0].label), "un");
    EXPECT_EQ(r.transitions[0].line, 5);
    EXPECT_TRUE(r.transitions[1].inducing.empty());
    EXPECT_EQ(r.transitions[2].kind, TRANSITION_DEFAILLANCE);
    // A second LOI facet gives the law and appends its parameters.
    const PARSE_TRANSITION& u = model.occurrences[1].transitions.at(0);
    // The law of the last facet wins, but the parameter of T_C(10) stays in front: 1 + 4 gives the
    // 5 values checked next. The first parameter of WEI is therefore at index 1 here.
    EXPECT_EQ(u.law, LAW_WEI);
    EXPECT_EQ(u.law_parameters.size(), 5u);
}

TEST_F(ParserTest, LawNamesAndTheirSynonyms) {
    // Several spellings lead to one number, for instance T_C and C_T. The parser does not check
    // the number of parameters against the law either: each case passes a single one and no
    // message is given.
    struct CASE {
        const char* law;
        int number;
    } cases[] = {{"INS", LAW_INS},         {"EXP", LAW_EXP},  {"EXPONENTIELLE", LAW_EXP},
                 {"WEIBULL", LAW_WEI},     {"T_C", LAW_C_T},  {"C_T", LAW_C_T},
                 {"INSTANTANEE", LAW_INS}, {"BETA", LAW_BETA}};
    for (const CASE& c : cases) {
        PARSE_PARAM m;
        std::string text = std::string("OBJET o ; OCCURRENCE r IL_PEUT_SE_PRODUIRE "
                                       "TRANSITION t LOI ") +
                           c.law + "(1) ;";
        ASSERT_TRUE(parse(text, m)) << c.law;
        EXPECT_EQ(m.occurrences.at(0).transitions.at(0).law, c.number) << c.law;
    }
    EXPECT_EQ(messages(), "");
}

// ---------------------------------------------------------------------------------------------
// Entries dropped or repaired with a message

TEST_F(ParserTest, MessagesOfRepairedEntries) {
    // These errors concern the meaning of an entry and not the grammar. The parser reports them,
    // drops or repairs the entry and reads on, so each text still parses.
    struct CASE {
        LANGUAGE language;
        const char* text;
        // The context comes first, outermost entry before innermost, and is repeated for each
        // message. Declarations outside an object, such as groups and systems, have no context
        // line.
        const char* output;
    } cases[] = {
        {LANG_FRENCH, "NOMS_DES_SYSTEMES s ;\n s LIBELLE \"bis\" ;",
         "Warning : Ligne 2 : Systeme s deja declare\n"},
        {LANG_ENGLISH, "SYSTEM_NAMES s ;\n s ;",
         "Warning : Line 2 : the system s has already been defined\n"},
        {LANG_FRENCH, "NOMS_DES_GROUPES g ;\n g ;",
         "Erreur  : Ligne 2 : Groupe g defini deux fois\n"},
        {LANG_ENGLISH, "GROUP_NAMES g ;\n g ;",
         "Error   : Line 2 : the group g has already been defined.\n"},
        {LANG_FRENCH, "OBJET o ;\nOCCURRENCE r GROUPE x IL_PEUT_SE_PRODUIRE TRANSITION t ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'occurrence r\n"
         "Erreur  : Ligne 2 : Groupe x non defini\n"},
        {LANG_ENGLISH, "GROUP_NAMES g ;\nOBJECT o ;\nINTERACTION r STEP 1 GROUP g\n g ;",
         "m.tv(2) : During the reading of the object o.\n"
         "m.tv(3) : During the reading of the interaction rule r.\n"
         "Error   : Line 4 : the group g has already been used.\n"
         "m.tv(2) : During the reading of the object o.\n"
         "m.tv(3) : During the reading of the interaction rule r.\n"
         "Error   : Line 3 : rule without step.\n"},
        {LANG_FRENCH,
         "ORDRE_DES_ETAPES e ;\nNOMS_DES_GROUPES g ;\nOBJET o ;\n"
         "INTERACTION r ETAPE e GROUPE g\n GROUPE g ;",
         "m.tv(3) : Pendant la lecture de l'objet o\n"
         "m.tv(4) : Pendant la lecture de la regle d'interaction r\n"
         "Erreur  : Ligne 5 : Facette groupe deja renseignee\n"},
        {LANG_ENGLISH, "OBJECT o ;\nDESCRIPTION \"a\" ;\nDESCRIPTION \"b\" ;",
         "m.tv(1) : During the reading of the object o.\n"
         "Error   : Line 3 : a description has already been defined.\n"},
        {LANG_FRENCH, "OBJET o ;\nATTRIBUT a DOMAINE BOOLEEN ;\n a DOMAINE ENTIER ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : Ligne 3 : L'attribut a est deja declare\n"},
        {LANG_ENGLISH, "OBJECT o ;\nCONSTANT k = 1 ;",
         "m.tv(1) : During the reading of the object o.\n"
         "Error   : Line 2 : the attribute k has no domain.\n"},
        {LANG_FRENCH, "OBJET o ;\nATTRIBUT a DOMAINE ENTIER = 1 LIBELLE \"l\"\n = 2 ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : Ligne 3 : L'attribut a a deja une valeur par defaut\n"},
        {LANG_ENGLISH, "OBJECT o ;\nATTRIBUTE a DOMAIN INTEGER = 1 REINITIALISATION 2 ;",
         "m.tv(1) : During the reading of the object o.\n"
         "Error   : Line 2 : the attribute a has already included the value de "
         "reinitialisation.\n"},
        {LANG_FRENCH, "OBJET o ;\nATTRIBUT a DOMAINE ENTIER REINITIALISATION 1 LIBELLE \"l\" = 2 ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : Ligne 2 : L'attribut a ne peut pas avoir, a la fois,une valeur de "
         "reinitialisation et une valeur par defaut\n"},
        {LANG_ENGLISH,
         "OBJECT o ;\nEFFECT e ;\nATTRIBUTE a DOMAIN BOOLEAN REINITIALISATION TRUE "
         "REINITIALISATION FALSE ;",
         "m.tv(1) : During the reading of the object o.\n"
         "Error   : Line 3 : the attribute a can't get in the same time a reinitialisation "
         "value and a default value\n"},
        {LANG_FRENCH, "OBJET o ;\nPARAMETRE_LOI p LIBELLE \"un\"\n LIBELLE \"deux\" ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : Ligne 3 : L'attribut p a deja un label : un\n"},
        {LANG_ENGLISH, "OBJECT o ;\nATTRIBUTE a LABEL \"one\" DOMAIN BOOLEAN LABEL \"two\" ;",
         "m.tv(1) : During the reading of the object o.\n"
         "Error   : Line 2 : the attribute a has already included the label one.\n"},
        {LANG_FRENCH, "OBJET o ;\nEQUATION e FORMULE 1 = x ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de l'equation e\n"
         "Warning : Ligne 2 : Equation ignoree\n"},
        {LANG_ENGLISH, "OBJECT o ;\nOCCURRENCE r IF a\n IF b MAY_OCCUR TRANSITION t ;",
         "m.tv(1) : During the reading of the object o.\n"
         "m.tv(2) : During the reading of the occurrence rule r.\n"
         "Error   : Line 3 : The slot IF has already been defined.\n"},
        {LANG_FRENCH, "ORDRE_DES_ETAPES e ;\nOBJET o ;\nINTERACTION r ETAPE e SI a SI b ;",
         "m.tv(2) : Pendant la lecture de l'objet o\n"
         "m.tv(3) : Pendant la lecture de la regle d'interaction r\n"
         "Erreur  : Ligne 3 : Facette SI deja declaree\n"},
        {LANG_ENGLISH, "STEPS_ORDER e ;\nOBJECT o ;\nINTERACTION r STEP e THEN a THEN b ;",
         "m.tv(2) : During the reading of the object o.\n"
         "m.tv(3) : During the reading of the interaction rule r.\n"
         "Error   : Line 3 : The slot THEN has already been defined.\n"},
        {LANG_FRENCH, "ORDRE_DES_ETAPES e ;\nOBJET o ;\nINTERACTION r ETAPE e SINON a\n SINON b ;",
         "m.tv(2) : Pendant la lecture de l'objet o\n"
         "m.tv(3) : Pendant la lecture de la regle d'interaction r\n"
         "Erreur  : Ligne 4 : Facette SINON deja declaree\n"},
        {LANG_ENGLISH, "OBJECT o ;\nINTERACTION r LABEL \"x\" ;",
         "m.tv(1) : During the reading of the object o.\n"
         "m.tv(2) : During the reading of the interaction rule r.\n"
         "Error   : Line 2 : rule without step.\n"},
        {LANG_FRENCH, "ORDRE_DES_ETAPES e ;\nOBJET o ;\nINTERACTION r ETAPE e\n f ;",
         "m.tv(2) : Pendant la lecture de l'objet o\n"
         "m.tv(3) : Pendant la lecture de la regle d'interaction r\n"
         "Erreur  : Ligne 3 : Etape f inconnue\n"},
        {LANG_ENGLISH, "OBJECT o ;\nOCCURRENCE r MAY_OCCUR FAULT t\n DIST NONE(1) ;",
         "m.tv(1) : During the reading of the object o.\n"
         "m.tv(2) : During the reading of the occurrence rule r.\n"
         "Error   : Line 3 : the law NONE is unknown\n"},
        {LANG_FRENCH, "GLOBAL ATTRIBUT a DOMAINE REEL = f(2) ;",
         "m.tv(1) : Pendant la lecture de l'objet GLOBAL\n"
         "Erreur  : Ligne 1 : L'operateur f est inconnu\n"},
        {LANG_ENGLISH, "GLOBAL ATTRIBUTE a DOMAIN REAL = f(x + 1) ;",
         "m.tv(1) : During the reading of the object GLOBAL.\n"
         "Error   : Line 1 : the operator f is unknown\n"},
    };
    for (const CASE& c : cases) {
        // Sets the messages and the keywords together, so each text must be written in the
        // vocabulary of its case.
        set_process_language(c.language);
        forget_messages();
        PARSE_PARAM m;
        // The result is true although a message follows. A caller that wants to know about dropped
        // entries has to look at the messages.
        EXPECT_TRUE(parse(c.text, m)) << c.text;
        EXPECT_EQ(messages(), c.output) << c.text;
    }
}

TEST_F(ParserTest, RepairedEntriesKeepOrDropWhatTheMessagesSay) {
    // Each entry is declared twice or contains a fault, and what remains shows which version is
    // kept. The texts of the messages are not compared here.
    ASSERT_TRUE(parse("ORDRE_DES_ETAPES e ;\n"
                      "NOMS_DES_SYSTEMES s LIBELLE \"un\" ; s LIBELLE \"deux\" ;\n"
                      "NOMS_DES_GROUPES g ;\n"
                      "OBJET o ;\n"
                      " DESCRIPTION \"premiere\" ; DESCRIPTION \"seconde\" ;\n"
                      " ATTRIBUT a DOMAINE ENTIER = 1 LIBELLE \"un\" = 2 LIBELLE \"deux\" ;\n"
                      "          a DOMAINE REEL ;\n"
                      "          sans = 1 ;\n"
                      "          s DOMAINE 'x' DOMAINE 'y' 'x' ;\n"
                      " INTERACTION r ETAPE 2 ALORS a <-- 1 SINON b ALORS c GROUPE inconnu g ;\n"));
    EXPECT_EQ(model.systems.systems.size(), 1u);
    // For a system declared twice the first label stays, while the object's second description,
    // checked below, replaces the first.
    EXPECT_STREQ(name(model.systems.systems[0].label), "un");
    const PARSE_OBJECT& o = object("o");
    EXPECT_STREQ(name(o.description), "seconde");
    // The second declaration of a is dropped, and so is sans, which has no domain. The attributes
    // a and s are left.
    ASSERT_EQ(o.attributes.size(), 2u);
    const PARSE_ATTRIBUTE& a = o.attributes[0];
    EXPECT_EQ(a.domain, DOMAIN_ENTIER);
    // A second default value is refused and 1 stays, but a second label, reported as well, does
    // replace the first.
    EXPECT_EQ(tree(a.value), "84(1)");
    EXPECT_STREQ(name(a.label), "deux");
    // A later DOMAINE replaces the domain and keeps adding values, duplicates included.
    EXPECT_EQ(o.attributes[1].domain, DOMAIN_SYMBOLIC);
    EXPECT_EQ(names(o.attributes[1].symbolic_values), (NAMES{"x", "y", "x"}));
    const PARSE_INTERACTION& r = model.interactions.at(0);
    // The numeric ETAPE form counts for nothing: the rule gets step 1.
    EXPECT_EQ(r.steps, (std::vector<RECORD_NUMBER>{1}));
    // Both ALORS facets fill one list.
    EXPECT_EQ(actions(r.then_actions), (STRINGS{"a <-- 84(1)", "c <-- 84(VRAI)"}));
    // The unknown group is left out and the rest of the list still counts, so the rule does not
    // fall back to the default set.
    EXPECT_EQ(group_names(r.group_set), (NAMES{"TOUT", "g"}));
}

TEST_F(ParserTest, OneRunReportsEveryErrorOfAFile) {
    // Returns true, because the file follows the grammar in spite of its many faulty entries.
    ASSERT_TRUE(parse_fixture("erreurs.tv"));
    // The context lines are put together from these pieces: a message about a rule starts with the
    // object's line and then the rule's line.
    const char* o = "erreurs.tv(4) : Pendant la lecture de l'objet o\n";
    const char* r = "erreurs.tv(15) : Pendant la lecture de la regle d'occurrence r\n";
    const char* i1 = "erreurs.tv(17) : Pendant la lecture de la regle d'interaction i1\n";
    const char* i2 = "erreurs.tv(18) : Pendant la lecture de la regle d'interaction i2\n";
    // The messages are expected in the order in which the parser meets the faults. The check for a
    // missing step comes last for each rule, because it can be made only when all the facets have
    // been read.
    std::string expected = std::string("Warning : Ligne 2 : Systeme s deja declare\n") +
                           "Erreur  : Ligne 3 : Groupe g defini deux fois\n" + o +
                           "Erreur  : Ligne 6 : Une seule description est autorisee\n" + o +
                           "Erreur  : Ligne 8 : L'attribut a est deja declare\n" + o +
                           "Erreur  : Ligne 9 : L'attribut b n'a pas de domaine\n" + o +
                           "Erreur  : Ligne 10 : L'attribut c a deja une valeur par defaut\n" + o +
                           "Erreur  : Ligne 11 : L'attribut d a deja une valeur de "
                           "reinitialisation\n" +
                           o +
                           "Erreur  : Ligne 12 : L'attribut f ne peut pas avoir, a la fois,une "
                           "valeur de reinitialisation et une valeur par defaut\n" +
                           o + "Erreur  : Ligne 13 : L'attribut h a deja un label : un\n" + o +
                           "erreurs.tv(14) : Pendant la lecture de l'equation q\n"
                           "Warning : Ligne 14 : Equation ignoree\n" +
                           o + r + "Erreur  : Ligne 15 : Facette SI deja declaree\n" + o + r +
                           "Erreur  : Ligne 15 : Groupe inconnu non defini\n" + o + r +
                           "Erreur  : Ligne 15 : Groupe g cite deux fois\n" + o + r +
                           "Erreur  : Ligne 15 : Facette groupe deja renseignee\n" + o + r +
                           "Erreur  : Ligne 16 : La loi NULLE est inconnue\n" + o + i1 +
                           "Erreur  : Ligne 17 : Etape e2 inconnue\n" + o + i1 +
                           "Erreur  : Ligne 17 : Facette ALORS deja declaree\n" + o + i1 +
                           "Erreur  : Ligne 17 : Facette SINON deja declaree\n" + o + i1 +
                           "Erreur  : Ligne 17 : Facette SI deja declaree\n" + o + i1 +
                           "Erreur  : Ligne 17 : Regle sans etape\n" + o + i2 +
                           "Erreur  : Ligne 18 : L'operateur x est inconnu\n" + o + i2 +
                           "Erreur  : Ligne 18 : Regle sans etape\n";
    EXPECT_EQ(messages(), expected);
    // Dropped: the second a, b; kept: c, d, f, h.
    EXPECT_EQ(object("o").attributes.size(), 5u);
    // The equation without unknowns is dropped, whereas the two rules reported as having no step
    // are kept as records.
    EXPECT_TRUE(model.equations.empty());
    EXPECT_EQ(model.interactions.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Syntax errors

// A model text is UTF-8 or ISO-8859-1 as a whole: the same model written either way gives the
// same Latin-1 texts, a character followed by a non-breaking space included.
TEST_F(ParserTest, AModelIsReadInTheCharacterSetItIsWrittenIn) {
    for (const char* fixture : {"utf8.tv", "latin1.tv"}) {
        // Opened here and not through `parse_fixture`, which fills the shared `model`; each file
        // needs an empty container for the counts below to hold.
        std::FILE* f =
            std::fopen((std::string(FIXTURES_DIR) + "/models/encodings/" + fixture).c_str(), "r");
        ASSERT_NE(f, nullptr) << fixture;
        PARSE_PARAM m;
        scanner_set_restricted(true);
        EXPECT_TRUE(parse_model_file(f, fixture, m)) << fixture;
        std::fclose(f);
        EXPECT_EQ(messages(), "") << fixture;
        ASSERT_EQ(m.steps.size(), 1u);
        ASSERT_EQ(m.objects.size(), 1u);
        // These sizes are checked with `ASSERT` because the lines below index the vectors
        // directly.
        ASSERT_EQ(m.objects[0].attributes.size(), 1u);
        ASSERT_EQ(m.interactions.size(), 1u);
        const auto text = [&m](SYMBOL s) { return std::string(m.symbols.text(s)); };
        EXPECT_EQ(text(m.steps[0].label), "\xC9tape unique") << fixture;
        // The literal is cut before "fin" because a hexadecimal escape takes all the hexadecimal
        // digits that follow, and the f would be read as part of it.
        EXPECT_EQ(text(m.objects[0].description), "\xC0\xA0l'arr\xEAt, \xC9\xA0"
                                                  "fin")
            << fixture;
        const PARSE_ATTRIBUTE& state = m.objects[0].attributes[0];
        EXPECT_EQ(text(state.label), "\xC9tat de la pompe") << fixture;
        ASSERT_EQ(state.symbolic_values.size(), 2u);
        EXPECT_EQ(text(state.symbolic_values[0]), "arr\xEAt") << fixture;
        EXPECT_EQ(text(m.interactions[0].label), "Mise \xE0 l'arr\xEAt") << fixture;
        forget_messages();
    }
}

// What ISO-8859-1 lacks is reported once, named and placed; an accented letter, which is no
// identifier character, is one error naming it.
TEST_F(ParserTest, CharactersOfAUtf8ModelAreReportedOnceEach) {
    // UTF-8 bytes are decoded to name the character: C5 81 gives 5 * 64 + 1 = 321, that is U+0141.
    // The C3 B3 of the first text is U+00F3, which Latin-1 has, so it gives no message.
    struct CASE {
        const char* text;
        // The message on a character Latin-1 lacks carries the file and line but no context line,
        // unlike the errors of the scanner and the parser below it. The second text also shows
        // that an empty line ended by \r\n counts as one line.
        const char* output;
    } cases[] = {
        {"OBJET v ;\nDESCRIPTION \"\xC5\x81\xC3\xB3"
         "d\xC5\xBA \xCE\xBB=1 \xE2\x82\xAC\" ;",
         "Erreur  : m.tv(2) : Le caract\xE8re U+0141 n'existe pas en ISO-8859-1 (Latin-1), le jeu "
         "de caract\xE8res des mod\xE8les.\n"
         "Erreur  : m.tv(2) : Le caract\xE8re U+017A n'existe pas en ISO-8859-1 (Latin-1), le jeu "
         "de caract\xE8res des mod\xE8les.\n"
         "Erreur  : m.tv(2) : Le caract\xE8re U+03BB n'existe pas en ISO-8859-1 (Latin-1), le jeu "
         "de caract\xE8res des mod\xE8les.\n"
         "Erreur  : m.tv(2) : Le caract\xE8re U+20AC n'existe pas en ISO-8859-1 (Latin-1), le jeu "
         "de caract\xE8res des mod\xE8les.\n"},
        // In place of a token, the replaced character is not reported a second time.
        {"OBJET v ;\r\n\r\nATTRIBUT a \xE2\x82\xAC DOMAINE BOOLEEN ;",
         "Erreur  : m.tv(3) : Le caract\xE8re U+20AC n'existe pas en ISO-8859-1 (Latin-1), le jeu "
         "de caract\xE8res des mod\xE8les.\n"},
        {"OBJET v ;\nATTRIBUT d\xC3\xA9"
         "bit DOMAINE BOOLEEN ;",
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Erreur  : m.tv(2) : Erreur de syntaxe. Caractere '\xE9' non reconnu.\n"
         // The name is cut in two, which the grammar refuses in its turn.
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Erreur  : m.tv(2) : Erreur sur 'bit'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Info    : Attendu ici : ';', 'DOMAINE', 'REINITIALISATION', 'LIBELLE', '='\n"},
        // A Latin-1 text is read as it is: its letters are just as foreign to identifiers.
        {"OBJET v ;\nATTRIBUT d\xE9"
         "bit DOMAINE BOOLEEN ;",
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Erreur  : m.tv(2) : Erreur de syntaxe. Caractere '\xE9' non reconnu.\n"
         // The name is cut in two, which the grammar refuses in its turn.
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Erreur  : m.tv(2) : Erreur sur 'bit'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet v\n"
         "Info    : Attendu ici : ';', 'DOMAINE', 'REINITIALISATION', 'LIBELLE', '='\n"},
    };
    for (const CASE& c : cases) {
        forget_messages();
        PARSE_PARAM m;
        // The result is not tested because it differs: a replaced character lets the parse
        // succeed, while a name cut in two ends it.
        parse(c.text, m);
        EXPECT_EQ(messages(), c.output) << c.text;
    }
}

// The plain ASCII beginning of a file is handed to the scanner as it is read; the character
// set of the rest, after pieces of any size, is decided and its lines still counted right.
TEST_F(ParserTest, AUtf8ModelAfterALongAsciiBeginning) {
    std::string text;
    // Each line is 28 bytes long, so about 84,000 bytes of ASCII come before the first accented
    // letter, well beyond a small read buffer.
    for (int i = 0; i < 3000; ++i)
        text += "(* ligne de commentaire *)\r\n";
    text += "OBJET v ;\nDESCRIPTION \"d\xC3\xA9"
            "bit \xE2\x82\xAC\" ;";
    PARSE_PARAM m;
    // A character that has to be replaced is reported as an error, yet the parse still succeeds
    // and the object is kept.
    EXPECT_TRUE(parse(text, m));
    EXPECT_EQ(messages(), "Erreur  : m.tv(3002) : Le caract\xE8re U+20AC n'existe pas en "
                          "ISO-8859-1 (Latin-1), le jeu de caract\xE8res des mod\xE8les.\n");
    ASSERT_EQ(m.objects.size(), 1u);
    // The two UTF-8 bytes of the accented letter have become one Latin-1 byte, and the euro sign
    // has been replaced by the byte 1A.
    EXPECT_STREQ(m.symbols.text(m.objects[0].description), "d\xE9"
                                                           "bit \x1A");
}

TEST_F(ParserTest, SyntaxErrorsStopTheParse) {
    // Unlike the repaired entries, these texts break the grammar: the parse ends at the first such
    // error and returns false.
    struct CASE {
        // `= 1 = 2` is a syntax error because the second = follows the value directly. With a
        // LIBELLE in between, the same repetition is accepted by the grammar and reported as a
        // second default value. The line `# 120 "autre.tv"` makes the next line number 120 of that
        // file.
        const char* text;
        // The expected list shows what the parser could still accept at that point. After a
        // complete declaration it includes the keywords that start the next paragraph, and after
        // EST_UN just a name.
        const char* output;
    } cases[] = {
        // The grammar allows one IL_PEUT_SE_PRODUIRE. The parser checks the token before it
        // reduces the rule, so the error is shown within the rule's context.
        {"OBJET o ;\nOCCURRENCE r IL_PEUT_SE_PRODUIRE TRANSITION t\n IL_PEUT_SE_PRODUIRE "
         "TRANSITION u ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'occurrence r\n"
         "Erreur  : m.tv(3) : Erreur sur 'IL_PEUT_SE_PRODUIRE'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'occurrence r\n"
         "Info    : Attendu ici : ';', 'PROVOQUE', 'OU_BIEN', 'LIBELLE', 'LOI'\n"},
        {"OBJET o ;\nOCCURRENCE r SI a ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'occurrence r\n"
         "Erreur  : m.tv(2) : Erreur sur ';'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'occurrence r\n"
         "Info    : Attendu ici : 'GROUPE', 'SI', 'IL_PEUT_SE_PRODUIRE', 'LIBELLE', '(', 'OU', "
         "'ET', '>', '>=', '<', '<=', '=', '<>', '+', '-', '*', '/', '%', '**', '?=', 'DE'\n"},
        {"OBJET o ;\nINTERACTION r ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'interaction r\n"
         "Erreur  : m.tv(2) : Erreur sur ';'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "m.tv(2) : Pendant la lecture de la regle d'interaction r\n"
         "Info    : Attendu ici : 'ETAPE', 'GROUPE', 'SI', 'SINON', 'ALORS', 'LIBELLE'\n"},
        {"GLOBAL ATTRIBUT a DOMAINE ENTIER = 1 = 2 ;",
         "m.tv(1) : Pendant la lecture de l'objet GLOBAL\n"
         "Erreur  : m.tv(1) : Erreur sur '='. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet GLOBAL\n"
         "Info    : Attendu ici : ';', 'DOMAINE', 'REINITIALISATION', 'LIBELLE', 'OU', 'ET', "
         "'>', '>=', '<', '<=', '<>', '+', '-', '*', '/', '%', '**', '?='\n"},
        // Words the grammar does not use.
        {"OBJET o ;\nATTRIBUT CARDINAL ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : m.tv(2) : Erreur sur 'CARDINAL'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Info    : Attendu ici : la fin du fichier, un nom, ';', 'ORDRE_DES_ETAPES', "
         "'NOMS_DES_GROUPES', 'NOMS_DES_SYSTEMES', 'TYPE', 'GLOBAL', 'OBJET', 'DESCRIPTION', "
         "'INTERACTION', 'ATTRIBUT', 'CONSTANTE', 'INTERFACE', 'OCCURRENCE', 'EFFET', "
         "'PARAMETRE_LOI', 'EQUATION'\n"},
        {"OBJET o ;\nATTRIBUT a SOIT ;",
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Erreur  : m.tv(2) : Erreur sur 'SOIT'. parse error.\n"
         "m.tv(1) : Pendant la lecture de l'objet o\n"
         "Info    : Attendu ici : ';', 'DOMAINE', 'REINITIALISATION', 'LIBELLE', '='\n"},
        {"TYPE t ;\n# 120 \"autre.tv\"\nSORTE_DE",
         "Erreur  : autre.tv(120) : Erreur sur 'SORTE_DE'. parse error.\n"
         "Info    : Attendu ici : la fin du fichier, 'ORDRE_DES_ETAPES', 'NOMS_DES_GROUPES', "
         "'NOMS_DES_SYSTEMES', 'TYPE', 'GLOBAL', 'OBJET', 'DESCRIPTION'\n"},
        {"OBJET o EST_UN ;", "m.tv(1) : Pendant la lecture de l'objet o\n"
                             "Erreur  : m.tv(1) : Erreur sur ';'. parse error.\n"
                             "m.tv(1) : Pendant la lecture de l'objet o\n"
                             "Info    : Attendu ici : un nom\n"},
    };
    for (const CASE& c : cases) {
        forget_messages();
        PARSE_PARAM m;
        // Measured again for each text, so that a context left open is blamed on the case that
        // caused it and not just found by `TearDown`.
        int depth = process_reporter().context_depth();
        EXPECT_FALSE(parse(c.text, m)) << c.text;
        EXPECT_EQ(messages(), c.output) << c.text;
        EXPECT_EQ(process_reporter().context_depth(), depth) << c.text;
    }
    // Nothing of the failed parses is left in the working state.
    forget_messages();
    // Parses a good text into the fixture's container, which the failed texts never touched. An
    // extra attribute or occurrence here could only come from what the parser itself had kept.
    ASSERT_TRUE(parse("OBJET q ;\nATTRIBUT b DOMAINE BOOLEEN ;"));
    EXPECT_EQ(messages(), "");
    ASSERT_EQ(model.objects.size(), 1u);
    ASSERT_EQ(model.objects[0].attributes.size(), 1u);
    EXPECT_STREQ(name(model.objects[0].attributes[0].name), "b");
    EXPECT_TRUE(model.occurrences.empty());
}

TEST_F(ParserTest, TheReinitialisationValueTakesAFollowingComparison) {
    // After REINITIALISATION the = continues the expression; after = it cannot.
    ASSERT_TRUE(parse("OBJET o ;\nATTRIBUT a DOMAINE BOOLEEN REINITIALISATION x = 1 ;"));
    // The whole comparison x = 1 becomes the value, code 90. It is stored in the same field as a
    // default value, with the flag checked below set to 1.
    EXPECT_EQ(tree(object("o").attributes.at(0).value), "90(x,1)");
    EXPECT_EQ(object("o").attributes.at(0).reinitialised, 1);
}

TEST_F(ParserTest, SyntaxErrorsInsideConstructsReleaseTheirState) {
    // Cut inside an equation part, a transition and an action list; the sanitizer build
    // checks that nothing is left allocated.
    for (const char* text : {"OBJET o ; EQUATION e FORMULE 2 * ?x + ?y - (?z",
                             "OBJET o ; "
                             "OCCURRENCE r IL_PEUT_SE_PRODUIRE TRANSITION t PROVOQUE a, b <-- ",
                             "ORDRE_DES_ETAPES e, f, g LIBELLE", "TYPE t SORTE_DE a b c"}) {
        PARSE_PARAM m;
        // Each text ends in the middle of a construct, when its parts have been read but not yet
        // handed to the model.
        EXPECT_FALSE(parse(text, m)) << text;
    }
    // The messages of the four texts are gathered in one accumulator, so this checks only that a
    // parse error is among them.
    EXPECT_NE(messages().find("parse error"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Deep input

TEST_F(ParserTest, LongSumsStayShallowAndNestToTheLeft) {
    // One hundred thousand operands make 99,999 additions, and so a tree of that depth.
    const int terms = 100000;
    std::string text = "a";
    for (int i = 1; i < terms; ++i)
        text += " + a";
    EXPR_NUMBER n = expression_text(text);
    // Only the beginning of the messages is printed, to keep a failure readable.
    ASSERT_NE(n, 0u) << messages().substr(0, 200);
    int depth = 0;
    const PARSE_EXPR* e = &model.expressions.node(n);
    // Follows the left operands in a loop. The fixture's `tree` would call itself at each level
    // and could use up the call stack at this depth.
    while (e->code == 87) {
        ++depth;
        ASSERT_EQ(e->operand2.kind, OPERAND_IDENTIFIER);
        // The innermost sum has a name on both sides. It has been counted already, so the loop
        // stops with `e` on it for the last check.
        if (e->operand1.kind != OPERAND_NODE)
            break;
        e = &model.expressions.node(e->operand1.payload.node);
    }
    EXPECT_EQ(depth, terms - 1);
    EXPECT_EQ(e->operand1.kind, OPERAND_IDENTIFIER);
    EXPECT_EQ(messages(), "");
}

TEST_F(ParserTest, DeepNestingIsAParseErrorBeyondTheStackLimit) {
    set_process_language(LANG_ENGLISH);
    // Deep enough for the stacks to be moved several times, values intact.
    EXPR_NUMBER n = expression_text(std::string(5000, '(') + "x" + std::string(5000, ')'));
    EXPECT_EQ(tree(n), "84(x)");
    EXPECT_EQ(messages(), "");

    // Far beyond the depth that must work above; the brackets have to end in a reported error and
    // not in a crash.
    const int depth = 100000;
    std::string nested = std::string(depth, '(') + "x" + std::string(depth, ')');
    EXPECT_EQ(expression_text(nested), 0u);
    // An overflow gives one message. No list of expected tokens follows, since the token itself
    // was acceptable.
    EXPECT_EQ(messages(), "While parsing\nError   : Error on '('. parser stack overflow.\n");

    forget_messages();
    // The same overflow inside a model file: the context of GLOBAL is printed, and must be popped
    // again for the check in `TearDown` to pass. The brackets start on the second line, hence the
    // 2 in the message.
    EXPECT_FALSE(parse("GLOBAL ATTRIBUTE a DOMAIN BOOLEAN =\n" + nested + " ;"));
    EXPECT_EQ(messages(), "m.tv(1) : During the reading of the object GLOBAL.\n"
                          "Error   : m.tv(2) : Error on '('. parser stack overflow.\n");
}

} // namespace
