/// @file
/// Model text of a loaded model and the text form of action lists.
#include "exec/model_printer.h"

#include "exec/laws.h"
#include "frontend/model/operator_table.h"

#include <cstddef>
#include <unordered_map>

namespace {

// The structure of the text is always written with the French keywords, whatever the message
// language; only the words of the model-keyword catalogue (domains, constant-time laws and
// the words inside expressions) follow its language.
constexpr const char* kw_stage_order = "ORDRE_DES_ETAPES";
constexpr const char* kw_system_names = "NOMS_DES_SYSTEMES";
constexpr const char* kw_group_names = "NOM_DES_GROUPES";
// The keywords carry their own blanks, tabs and line feeds, since the printing code adds none
// around them; changing one here changes the layout of the text.
constexpr const char* kw_label = " LIBELLE ";
constexpr const char* kw_condition = " CONDITION ";
constexpr const char* kw_object = "OBJET ";
constexpr const char* kw_description = "\tDESCRIPTION ";
constexpr const char* kw_attribute = "ATTRIBUT ";
// Written between ATTRIBUT and the attribute's name when the attribute has no variable, that is
// when its variable number is 0.
constexpr const char* kw_never_assigned = "(*const*)";
constexpr const char* kw_constant = "CONSTANTE ";
constexpr const char* kw_law_parameter = "PARAMETRE_LOI ";
constexpr const char* kw_domain = " DOMAINE ";
constexpr const char* kw_reinitialisation = " REINITIALISATION ";
constexpr const char* kw_default_value = " =";
constexpr const char* kw_interaction = "INTERACTION";
constexpr const char* kw_occurrence = "OCCURRENCE";
constexpr const char* kw_equation = "EQUATION";
constexpr const char* kw_rule_label = "\tLIBELLE ";
constexpr const char* kw_stage = "\tETAPE ";
constexpr const char* kw_group = "\tGROUPE";
constexpr const char* kw_if = "\tSI ";
constexpr const char* kw_then = "\tALORS ";
// Starts with a line feed because print_actions leaves its line open; SINON, OU_BIEN and PROVOQUE
// each close the line before them in this way.
constexpr const char* kw_else = "\n\tSINON ";
constexpr const char* kw_may_occur = "\tIL_PEUT_SE_PRODUIRE\n";
constexpr const char* kw_or_else = "\n\tOU_BIEN ";
constexpr const char* kw_law = " LOI ";
constexpr const char* kw_inducing = "\n\t\tPROVOQUE ";
constexpr const char* kw_equation_system = "\tSYSTEME_EQUATIONS ";
constexpr const char* kw_formula = "\tFORMULE ";
constexpr const char* kw_unknown = "*?";
constexpr const char* kw_solve = "RESOUDRE ";
// Its parenthesis closes the one attribute_reference leaves open.
constexpr const char* kw_assign = ")<--";

/// Where the text goes: a caller's string, or a stream fed by a bounded buffer so that a
/// large model is never held whole in memory.
class TEXT_SINK {
public:
    // Appends to what the string already holds. The stream stays null, so checkpoint and flush do
    // nothing; the string must outlive the sink.
    explicit TEXT_SINK(std::string& out) : out_(out) {}
    // Here out_ refers to the sink's own buffer_, so the same printing code serves both targets.
    explicit TEXT_SINK(std::FILE* stream) : out_(buffer_), stream_(stream) {}
    // Hands over the tail that no checkpoint wrote, so the text is complete in the stream only
    // once the sink is destroyed.
    ~TEXT_SINK() { flush(); }
    // A copy would keep a reference to the other sink's buffer and write the same tail a second
    // time.
    TEXT_SINK(const TEXT_SINK&) = delete;
    TEXT_SINK& operator=(const TEXT_SINK&) = delete;

    // Lets the expression printer append directly; checkpoint looks at the string's size, so text
    // added this way counts too.
    std::string& text() { return out_; }
    TEXT_SINK& operator<<(const char* text) {
        out_ += text;
        return *this;
    }
    TEXT_SINK& operator<<(char c) {
        out_ += c;
        return *this;
    }
    /// Called between records: hands the buffer to the stream once it is large enough.
    void checkpoint() {
        // Tested only between records, so the buffer can pass the limit by the length of a record:
        // at 65,500 characters it is kept, at 65,600 it is written whole.
        if (stream_ != nullptr && out_.size() >= flush_size)
            flush();
    }

private:
    static constexpr std::size_t flush_size = 1 << 16;

    void flush() {
        // The null test also protects a caller's string, which the clear below would otherwise
        // empty.
        if (stream_ == nullptr || out_.empty())
            return;
        std::fwrite(out_.data(), 1, out_.size(), stream_);
        out_.clear();
    }

    std::string buffer_;
    std::string& out_;
    std::FILE* stream_ = nullptr;
};

// Table numbers start at 1 and 0 means none: in a table of 3 records, number 3 gives the last one,
// while 0 and 4 give null, which callers must test.
template <typename T>
const T* record(const std::vector<T>& table, RECORD_NUMBER number) {
    return number >= 1 && number <= table.size() ? &table[number - 1] : nullptr;
}

class MODEL_PRINTER {
public:
    // Keeps references only, so the model and the sink must outlive the printer. The indexes are
    // not built here: print_actions and print_law work without them, but the rule and equation
    // printers need index_rules first.
    MODEL_PRINTER(const RIR_MODEL& model, TEXT_SINK& sink) : model_(model), out_(sink) {}

    void print_model();
    void print_actions(const std::vector<RECORD_NUMBER>& actions);
    void print_law(const RIR_OCCURRENCE& rule, const RIR_TRANSITION& transition);

private:
    const char* name(SYMBOL symbol) const { return model_.symbols.text(symbol); }
    void expression(EXPR_NUMBER number) {
        model_.expressions.print_number(out_.text(), number, true);
    }
    void quoted(SYMBOL symbol) { out_ << '"' << name(symbol) << '"'; }
    /// The label of a step, system or group: on the entry's own line.
    void inline_label(SYMBOL label) {
        // Symbol 0 stands for no label, and then nothing is written, not even the keyword.
        if (label != 0) {
            out_ << kw_label;
            quoted(label);
        }
    }
    /// The label of a rule or equation: a line of its own.
    void label_line(SYMBOL label) {
        if (label != 0) {
            out_ << kw_rule_label;
            quoted(label);
            out_ << '\n';
        }
    }
    // Writes attribute(object without the closing parenthesis, which the caller supplies: ")<--"
    // in an assignment, a plain ")" in an equation term.
    void attribute_reference(RECORD_NUMBER object, RECORD_NUMBER attribute) {
        SYMBOL object_name = 0;
        SYMBOL attribute_name = 0;
        model_.expressions.attribute_names(object, attribute, object_name, attribute_name);
        out_ << name(attribute_name) << '(' << name(object_name);
    }

    void index_rules();
    void print_steps();
    void print_systems();
    void print_groups();
    void print_object(const RIR_OBJECT& object);
    void print_attribute(const RIR_ATTRIBUTE& attribute);
    void print_group_line(RECORD_NUMBER group_set);
    void print_condition_line(EXPR_NUMBER condition);
    void print_interaction(std::size_t index);
    void print_occurrence(const RIR_OCCURRENCE& rule);
    void print_transition(const RIR_OCCURRENCE& rule, const RIR_TRANSITION& transition);
    void print_equation(std::size_t index);

    const RIR_MODEL& model_;
    TEXT_SINK& out_;

    // Rules and equations belong to the objects that bear their owner's name.
    std::unordered_map<SYMBOL, std::vector<std::size_t>> interactions_of_;
    // Each list holds positions from 0 in the model's table, in table order. A rule whose owner's
    // name matches no object is never reached by print_object, and so is not printed.
    std::unordered_map<SYMBOL, std::vector<std::size_t>> occurrences_of_;
    std::unordered_map<SYMBOL, std::vector<std::size_t>> equations_of_;
    // Steps listing each interaction rule and systems listing each equation, in table order,
    // each once; built in one pass so that printing stays linear in the model's size.
    std::vector<std::vector<std::size_t>> steps_of_rule_;
    // Indexed by position from 0, while steps and systems refer to rules and equations by number
    // from 1.
    std::vector<std::vector<std::size_t>> systems_of_equation_;
};

// Must run once, before any object is printed: it appends to the lists, so a second call would
// print every rule twice.
void MODEL_PRINTER::index_rules() {
    for (std::size_t i = 0; i < model_.interactions.size(); ++i)
        interactions_of_[model_.interactions[i].object].push_back(i);
    for (std::size_t i = 0; i < model_.occurrences.size(); ++i)
        occurrences_of_[model_.occurrences[i].object].push_back(i);
    for (std::size_t i = 0; i < model_.equations.size(); ++i)
        equations_of_[model_.equations[i].object].push_back(i);

    // Sized for every rule, so that print_interaction can index it without a test; a rule that no
    // step lists keeps an empty list and gets no ETAPE line.
    steps_of_rule_.resize(model_.interactions.size());
    for (std::size_t s = 0; s < model_.steps.size(); ++s)
        for (RECORD_NUMBER rule : model_.steps[s].rules) {
            // A number that designates no rule is passed over; 0 would otherwise turn into a huge
            // index once 1 is subtracted.
            if (rule == 0 || rule > steps_of_rule_.size())
                continue;
            std::vector<std::size_t>& steps = steps_of_rule_[rule - 1];
            // Steps are visited in ascending order, so a repeat within one step can only be at the
            // back. A rule listed twice by step 0 and once by step 2 ends with 0, 2.
            if (steps.empty() || steps.back() != s)
                steps.push_back(s);
        }

    systems_of_equation_.resize(model_.equations.size());
    for (std::size_t s = 0; s < model_.systems.size(); ++s)
        for (RECORD_NUMBER equation : model_.systems[s].equations) {
            if (equation == 0 || equation > systems_of_equation_.size())
                continue;
            std::vector<std::size_t>& systems = systems_of_equation_[equation - 1];
            // As for the steps, comparing with the last entry is enough because s only grows.
            if (systems.empty() || systems.back() != s)
                systems.push_back(s);
        }
}

void MODEL_PRINTER::print_model() {
    // print_object and the functions it calls look their rules up in these indexes, so they come
    // before everything else.
    index_rules();
    print_steps();
    print_systems();
    print_groups();
    for (const RIR_OBJECT& object : model_.objects)
        print_object(object);
}

void MODEL_PRINTER::print_steps() {
    // Written even when the model has no step, unlike the system and group headings, which
    // disappear with their lists.
    out_ << kw_stage_order << '\n';
    for (const RIR_STEP& step : model_.steps) {
        // Only the first of a step's names is written, here and in the ETAPE lines, so both places
        // name the step alike; a step with no name falls back on symbol 0.
        out_ << '\t' << name(step.names.empty() ? 0 : step.names.front());
        inline_label(step.label);
        if (step.condition != 0) {
            out_ << kw_condition;
            expression(step.condition);
        }
        // A step's line ends without the semicolon that closes the system and group lines.
        out_ << '\n';
        out_.checkpoint();
    }
}

void MODEL_PRINTER::print_systems() {
    if (model_.systems.empty())
        return;
    out_ << kw_system_names << '\n';
    for (const RIR_SYSTEM& system : model_.systems) {
        out_ << '\t' << name(system.name);
        inline_label(system.label);
        out_ << ";\n";
    }
    out_.checkpoint();
}

void MODEL_PRINTER::print_groups() {
    // The first two groups are the implicit ones every model has.
    constexpr std::size_t implicit_groups = 2;
    // A model with only the implicit groups gets no heading; with 3 groups, one line is written,
    // for group number 3 at position 2.
    if (model_.groups.size() <= implicit_groups)
        return;
    out_ << kw_group_names << '\n';
    for (std::size_t g = implicit_groups; g < model_.groups.size(); ++g) {
        out_ << '\t' << name(model_.groups[g].name);
        inline_label(model_.groups[g].label);
        out_ << ";\n";
    }
    out_.checkpoint();
}

void MODEL_PRINTER::print_object(const RIR_OBJECT& object) {
    out_ << '\n' << kw_object << name(object.name) << ";\n";
    if (object.description != 0) {
        out_ << kw_description;
        quoted(object.description);
        out_ << ";\n";
    }
    for (const RIR_ATTRIBUTE& attribute : object.attributes)
        print_attribute(attribute);
    // The attributes count as one record for the buffer; the rules and equations below each make
    // their own checkpoint.
    out_.checkpoint();

    // A lookup with find, unlike operator[], adds no empty list for an object without rules, and
    // the heading is then left out.
    auto found = interactions_of_.find(object.name);
    if (found != interactions_of_.end()) {
        out_ << kw_interaction << '\n';
        for (std::size_t index : found->second)
            print_interaction(index);
    }
    found = occurrences_of_.find(object.name);
    if (found != occurrences_of_.end()) {
        out_ << kw_occurrence << '\n';
        for (std::size_t index : found->second)
            print_occurrence(model_.occurrences[index]);
    }
    found = equations_of_.find(object.name);
    if (found != equations_of_.end()) {
        out_ << kw_equation << '\n';
        for (std::size_t index : found->second)
            print_equation(index);
    }
}

void MODEL_PRINTER::print_attribute(const RIR_ATTRIBUTE& attribute) {
    switch (attribute.nature) {
    case NATURE_ATTRIBUT:
        out_ << kw_attribute;
        if (attribute.variable == 0)
            out_ << kw_never_assigned;
        break;
    case NATURE_CONSTANTE:
        out_ << kw_constant;
        break;
    // Any nature other than the two above is written as a law parameter.
    default:
        out_ << kw_law_parameter;
        break;
    }
    out_ << name(attribute.name);
    inline_label(attribute.label);
    out_ << kw_domain;
    // A symbolic domain has no keyword: its values are listed instead, each between single quotes
    // and preceded by a blank.
    if (attribute.domain == DOMAIN_SYMBOLIC) {
        for (SYMBOL value : attribute.symbolic_values)
            out_ << " '" << name(value) << '\'';
    } else {
        out_ << domain_name(attribute.domain);
    }
    if (attribute.value != 0) {
        // The expression is the same in both cases; the reinitialised mark only chooses the
        // keyword before it.
        out_ << (attribute.reinitialised != 0 ? kw_reinitialisation : kw_default_value);
        expression(attribute.value);
    }
    out_ << ";\n";
}

void MODEL_PRINTER::print_group_line(RECORD_NUMBER group_set) {
    // Set 1 is the default set of the rules written without GROUPE.
    if (group_set == 0 || group_set == 1)
        return;
    // No trailing blank, because each group name brings its own leading one.
    out_ << kw_group;
    // A set number outside the table leaves the keyword alone on its line.
    if (const RIR_GROUP_SET* set = record(model_.group_sets, group_set))
        for (RECORD_NUMBER group : set->groups) {
            const RIR_GROUP* g = record(model_.groups, group);
            // A group number outside the table still takes its place in the list, written as
            // symbol 0.
            out_ << ' ' << name(g != nullptr ? g->name : 0);
        }
    out_ << '\n';
}

void MODEL_PRINTER::print_condition_line(EXPR_NUMBER condition) {
    if (condition == 0)
        return;
    out_ << kw_if;
    expression(condition);
    out_ << '\n';
}

void MODEL_PRINTER::print_interaction(std::size_t index) {
    const RIR_INTERACTION& rule = model_.interactions[index];
    out_ << '\t' << name(rule.name) << '\n';
    label_line(rule.label);
    for (std::size_t step : steps_of_rule_[index]) {
        const RIR_STEP& s = model_.steps[step];
        out_ << kw_stage << name(s.names.empty() ? 0 : s.names.front()) << '\n';
    }
    print_group_line(rule.group_set);
    print_condition_line(rule.condition);
    // An empty action list drops its keyword as well. Neither branch ends its line, so the closing
    // semicolon follows the last action directly.
    if (!rule.then_actions.empty()) {
        out_ << kw_then;
        print_actions(rule.then_actions);
    }
    if (!rule.else_actions.empty()) {
        out_ << kw_else;
        print_actions(rule.else_actions);
    }
    out_ << ";\n";
    out_.checkpoint();
}

void MODEL_PRINTER::print_occurrence(const RIR_OCCURRENCE& rule) {
    out_ << '\t' << name(rule.name) << '\n';
    label_line(rule.label);
    print_group_line(rule.group_set);
    print_condition_line(rule.condition);
    out_ << kw_may_occur;
    for (std::size_t t = 0; t < rule.transitions.size(); ++t) {
        // The first transition follows IL_PEUT_SE_PRODUIRE, which has already ended its line, so
        // it needs only a tab; each later one must first close the previous transition's line.
        out_ << (t == 0 ? "\t" : kw_or_else);
        print_transition(rule, rule.transitions[t]);
    }
    out_ << ";\n";
    out_.checkpoint();
}

void MODEL_PRINTER::print_transition(const RIR_OCCURRENCE& rule, const RIR_TRANSITION& transition) {
    // No blank is added between the kind word and the name, since transitionKindWord returns the
    // word with its own.
    out_ << transitionKindWord(transition.kind) << name(transition.name) << kw_law;
    print_law(rule, transition);
    if (!transition.inducing.empty()) {
        out_ << kw_inducing;
        print_actions(transition.inducing);
    }
}

// The law comes from the rule, the parameters from the transition, so the alternatives of one rule
// share a law name but each show their own values.
void MODEL_PRINTER::print_law(const RIR_OCCURRENCE& rule, const RIR_TRANSITION& transition) {
    out_ << lawName(rule.law) << '(';
    // Pair laws have no fixed count and show no parameters; a transition holding fewer
    // parameters than its rule's law shows the ones it has.
    int count = lawParameterCount(rule.law);
    // A count of zero or less becomes 0; a negative one converted directly to an unsigned size
    // would be huge.
    std::size_t written = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (written > transition.law_parameters.size())
        written = transition.law_parameters.size();
    // Parameters are written from the last to the first: with a law of two parameters and a
    // transition holding p0, p1, the text shows p1,p0. The index stays one above the element so
    // that the unsigned counter can stop at 0.
    for (std::size_t i = written; i > 0; --i) {
        if (i != written)
            out_ << ',';
        expression(transition.law_parameters[i - 1]);
    }
    out_ << ')';
}

void MODEL_PRINTER::print_equation(std::size_t index) {
    const RIR_EQUATION& equation = model_.equations[index];
    out_ << '\t' << name(equation.name) << '\n';
    label_line(equation.label);
    for (std::size_t system : systems_of_equation_[index])
        out_ << kw_equation_system << name(model_.systems[system].name) << '\n';
    print_condition_line(equation.condition);
    out_ << kw_formula;
    for (std::size_t t = 0; t < equation.terms.size(); ++t) {
        const RIR_TERM& term = equation.terms[t];
        // Terms are joined by a plus whatever their coefficient, which gives a*?x(o)+b*?y(o) for
        // two terms.
        out_ << (t == 0 ? ' ' : '+');
        expression(term.coefficient);
        out_ << kw_unknown;
        attribute_reference(term.object, term.attribute);
        out_ << ')';
    }
    out_ << " = ";
    // Expression number 0 means that there is no right-hand side, so a literal 0 keeps the
    // equation complete.
    if (equation.right_hand_side != 0)
        expression(equation.right_hand_side);
    else
        out_ << '0';
    out_ << ";\n";
    out_.checkpoint();
}

void MODEL_PRINTER::print_actions(const std::vector<RECORD_NUMBER>& actions) {
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The comma goes out before the lookup, so an action that cannot be found still leaves its
        // place visible: three actions with an unknown second one give two commas in a row.
        if (i != 0)
            out_ << ',';
        const TLV_AFFECTATION* action = record(model_.actions, actions[i]);
        if (action == nullptr)
            continue;
        switch (action->kind) {
        case ACTION_ASSIGNMENT:
            // For an assignment, the operand is the number of the expression whose value is
            // assigned.
            attribute_reference(action->target_object, action->target_attribute);
            out_ << kw_assign;
            expression(action->operand);
            break;
        case ACTION_SOLVE_SYSTEM: {
            // The table's name is authoritative; the action's own copy serves when the
            // system number designates nothing.
            const RIR_SYSTEM* system = record(model_.systems, action->operand);
            // Here the operand is a system number, and target_object holds the symbol of the
            // system's name rather than an object number.
            out_ << kw_solve << name(system != nullptr ? system->name : action->target_object);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

void printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions,
                  std::string& out) {
    TEXT_SINK sink(out);
    MODEL_PRINTER(model, sink).print_actions(actions);
}

void printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions,
                  std::FILE* stream) {
    // The sink's destructor flushes on return, so an action list far below the buffer limit still
    // reaches the stream.
    TEXT_SINK sink(stream);
    MODEL_PRINTER(model, sink).print_actions(actions);
}

std::string printActions(const RIR_MODEL& model, const std::vector<RECORD_NUMBER>& actions) {
    std::string out;
    printActions(model, actions, out);
    return out;
}

std::string printLaw(const RIR_MODEL& model, const RIR_OCCURRENCE& rule,
                     const RIR_TRANSITION& transition) {
    std::string out;
    TEXT_SINK sink(out);
    // Needs no index_rules, since a law uses only the rule and the transition passed in; both
    // should belong to this model, whose tables resolve their expression numbers.
    MODEL_PRINTER(model, sink).print_law(rule, transition);
    return out;
}

void printModel(const RIR_MODEL& model, std::string& out) {
    TEXT_SINK sink(out);
    MODEL_PRINTER(model, sink).print_model();
}

void printModel(const RIR_MODEL& model, std::FILE* stream) {
    // The sink belongs to this call, so what remains in its buffer is handed to the stream before
    // the function returns.
    TEXT_SINK sink(stream);
    MODEL_PRINTER(model, sink).print_model();
}

const char* transitionKindWord(std::int32_t kind) {
    // Model texts give only the first three kinds.
    constexpr std::int32_t unavailability = 4;
    // Each result is a string literal: it stays valid for the whole run and the caller must not
    // free it.
    switch (kind) {
    case TRANSITION_TRANSITION:
        return "TRANSITION ";
    case TRANSITION_DEFAILLANCE:
        return "DEFAILLANCE ";
    case TRANSITION_REPARATION:
        return "REPARATION ";
    case unavailability:
        return "INDISPONIBILITE ";
    default:
        return "ERREUR ";
    }
}
