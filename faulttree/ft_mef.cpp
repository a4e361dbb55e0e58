/// @file
/// The MEF document of a finished fault tree: names, formulas, and the basic events'
/// probabilities from the laws of their transitions.
#include "ft_mef.h"

#include "exec/laws.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "ft_export_messages.h"
#include "tree/ft_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Only ASCII letters, digits and the underscore pass. The ranges are spelled out instead of
// calling a ctype function, so the answer does not change with the locale, and a Latin-1 accented
// byte or a hyphen is refused. ft_mef_base_name relies on the hyphen being refused: it stays free
// as the separator in "object-transition" names and in numbered duplicates.
bool keptByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Folds A to Z only and leaves other bytes as they are. FT_MEF_NAMES folds names with it both when
// it stores one and when it looks one up; the two uses must stay the same or clashes go unnoticed.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// The shortest text that reads back as the same double, which the schema's xsd:double
/// accepts for every finite value.
std::string realText(double value) {
    // A double in its shortest form needs at most 24 characters, as in -1.7976931348623157e+308,
    // so to_chars cannot run out of room here and its error code is not tested. The shorter of
    // plain and exponent notation is chosen: 0.001 stays "0.001" while 100000 becomes "1e+05".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

/// Labels and attribute values are normalised strings for the schema: no line feed, carriage
/// return or tab, and XML 1.0 has no other control character either.
std::string normalisedText(std::string_view text) {
    // Each control byte is replaced by one blank, so the text keeps its length; runs of blanks are
    // not merged.
    std::string out(text);
    for (char& c : out) {
        // The cast matters where char is signed: an accented Latin-1 byte such as 0xE9 would
        // otherwise be negative, pass the test below 0x20 and be blanked.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = ' ';
    }
    return out;
}

/// The writer's process-wide settings for one MEF document, restored afterwards so that the
/// normal output keeps its ISO-8859-1 form.
class UTF8_DOCUMENT_SETTINGS {
public:
    // The initialisers save the three globals before the body overwrites them. Since the globals
    // are process-wide, anything else written through the same writer while this object lives
    // takes the MEF form too, so its scope should hold the one write_document call and nothing
    // more.
    UTF8_DOCUMENT_SETTINGS()
        : pretty_(pretty_output), declare_(declare_encoding), utf8_(utf8_output) {
        pretty_output = true;
        declare_encoding = true;
        utf8_output = true;
    }
    // Runs on every way out of the scope, a failed write or an exception included, so the saved
    // values come back whatever happened to the document.
    ~UTF8_DOCUMENT_SETTINGS() {
        pretty_output = pretty_;
        declare_encoding = declare_;
        utf8_output = utf8_;
    }
    // A copy would restore the settings a second time, possibly after someone else had changed
    // them.
    UTF8_DOCUMENT_SETTINGS(const UTF8_DOCUMENT_SETTINGS&) = delete;
    UTF8_DOCUMENT_SETTINGS& operator=(const UTF8_DOCUMENT_SETTINGS&) = delete;

private:
    bool pretty_;
    bool declare_;
    bool utf8_;
};

// A gate whose list of children is empty has no formula to write. It answers false here and is
// then treated as a basic event of kind UNDECIDED.
bool hasSons(const FT_TREE_ELT& e) {
    return e.isGate() && !e.children.empty();
}

/// What stands for an element inside a formula.
enum class REFERENCE : int {
    GATE,        // a gate with sons: <gate>
    EVENT,       // a transition, an external reference or an undecided gate: <basic-event>
    HOUSE_EVENT, // a flag
    CONSTANT,    // inline <constant>
};

// The order of the tests decides the outcome: constants and flags are taken out first, and what
// remains is split by hasSons. collect, appendReference and, through hasSons, appendFormula depend
// on this one classification, so that an element referred to as a gate or an event is also defined
// as one.
REFERENCE referenceOf(const FT_TREE_ELT& e) {
    if (e.isConstant())
        return REFERENCE::CONSTANT;
    if (e.type == FT_TYPE_FLAG)
        return REFERENCE::HOUSE_EVENT;
    return hasSons(e) ? REFERENCE::GATE : REFERENCE::EVENT;
}

/// One event of the model data.
struct MEF_EVENT {
    enum KIND : int { TRANSITION, EXTERNAL, UNDECIDED, FLAG };
    KIND kind = TRANSITION;
    const FT_TREE_ELT* element = nullptr; // the first element met for it
    const RIR_OCCURRENCE* rule = nullptr; // TRANSITION: null when the model has none
    std::size_t transition = 0;           // index in the rule's transitions
    // Empty until assignNames has run; both the references in formulas and the definition in the
    // model data read it from here, which keeps the two identical.
    std::string name;
};

// Gathers, names and then writes, in that order, for a single call of build. It keeps references
// to the tree, the model and the parameters, and pointers into the model's rules, so all of these
// must outlive it and the rule list must not be resized meanwhile.
class MEF_DOCUMENT_BUILDER {
public:
    MEF_DOCUMENT_BUILDER(const FT_TREE_ELT_RECUP& root, TLV_MODEL& model, const FT_PARAMS& params)
        : root_(root), model_(model), params_(params) {}

    std::unique_ptr<XML_NODE> build();

private:
    std::string display(SYMBOL s) const {
        return ft_display_name(model_.symbols, s, params_.prefix);
    }
    // Symbol 0 gives the text "NULL", not an empty string, so addAttribute still writes an
    // attribute for it.
    std::string original(SYMBOL s) const { return s == 0 ? "NULL" : model_.symbols.text(s); }

    void collect();
    void collectEvent(const FT_TREE_ELT& e);
    const RIR_OCCURRENCE* ruleOf(const FT_TREE_ELT& e, std::size_t& transition) const;
    void assignNames();

    void appendReference(XML_NODE& parent, const FT_TREE_LINK& link) const;
    void appendFormula(XML_NODE& parent, const FT_TREE_ELT& e) const;
    void appendLabel(XML_NODE& out, const FT_TREE_ELT& e) const;
    void appendGate(XML_NODE& tree, const FT_TREE_ELT& gate, const std::string& name,
                    bool top) const;
    void appendEvent(XML_NODE& data, const MEF_EVENT& event);
    void appendProbability(XML_NODE& out, XML_NODE& attributes, const MEF_EVENT& event);

    /// What undoes the failure of a transition event, as the document can say it.
    struct REPAIR {
        enum STATE : int { NONE, PAIRED, UNPAIRED };
        STATE state = NONE;
        const RIR_OCCURRENCE* rule = nullptr; // PAIRED: the repair's rule, of one transition
        double rate = 0.0;                    // PAIRED: its exponential rate
        const char* whyKey = nullptr;         // UNPAIRED: the display text saying why
    };
    REPAIR repairOf(const MEF_EVENT& event);
    /// The selected occurrence rules' transitions by the attributes they assign, made on
    /// first use: a large model's repairs are then found without a walk over every rule for
    /// every event.
    using TRANSITION_REF = std::pair<const RIR_OCCURRENCE*, std::size_t>;
    // Not const, since the first call fills the table. That is also why repairOf,
    // appendProbability and appendEvent are not const.
    const std::vector<TRANSITION_REF>& assigners(std::uint32_t object, std::uint32_t attribute);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<TRANSITION_REF>> assigners_;
    bool assignersMade_ = false;
    /// The placeholder probability, flagged by the catalogue text of `whyKey`.
    void placeholder(XML_NODE& out, XML_NODE& attributes, const char* whyKey) const;

    // An empty value writes no attribute at all, so callers can pass optional texts without
    // testing them first.
    static void addAttribute(XML_NODE& attributes, const char* name, const std::string& value) {
        const std::string text = normalisedText(value);
        if (text.empty())
            return;
        XML_NODE& a = attributes.add_child("attribute");
        a.add_attribute("name", name);
        a.add_attribute("value", text.c_str());
    }

    using EVENT_KEY = std::tuple<int, std::uintptr_t, std::uintptr_t, std::uintptr_t>;

    const FT_TREE_ELT_RECUP& root_;
    TLV_MODEL& model_;
    const FT_PARAMS& params_;
    // One name space for gates and events together: a gate and a basic event of the document never
    // get the same name, even when the model names them alike.
    FT_MEF_NAMES names_;
    /// Gates with sons in document order, then their names.
    std::vector<const FT_TREE_ELT*> gates_;
    std::map<const FT_TREE_ELT*, std::string> gateNames_;
    /// The names of the top events' own gates (a top event that is no gate with sons still
    /// gets one).
    std::vector<std::string> topNames_;
    std::vector<std::string> negatedTopNames_; // "" when the top link is positive
    std::vector<MEF_EVENT> events_;
    // Finds the event already made for the same model item, so that several tree elements standing
    // for one transition, external reference or flag share one definition.
    std::map<EVENT_KEY, std::size_t> eventIndex_;
    // Leads from an element met in the tree to its index in events_. Indices are kept because the
    // vector grows during collection, which would invalidate pointers into it.
    std::map<const FT_TREE_ELT*, std::size_t> elementEvent_;
};

// Walks the tree depth first with its own stack, so a deep tree cannot exhaust the machine stack.
// Each element is handled at its first visit, which fixes the document order of gates_ and
// events_, and later the numbering of names that clash.
void MEF_DOCUMENT_BUILDER::collect() {
    std::map<const FT_TREE_ELT*, bool> seen;
    std::vector<const FT_TREE_ELT*> work;
    // Pushed from last to first so that they are popped from first to last; the sons of a gate are
    // pushed the same way below.
    for (std::size_t i = root_.children.size(); i-- > 0;)
        work.push_back(root_.children[i].element());
    while (!work.empty()) {
        const FT_TREE_ELT* e = work.back();
        work.pop_back();
        // An element shared by several parents can be on the stack more than once, because it is
        // marked when popped and not when pushed. The later copies are dropped here.
        if (e == nullptr || seen[e])
            continue;
        seen[e] = true;
        switch (referenceOf(*e)) {
        case REFERENCE::GATE:
            gates_.push_back(e);
            for (std::size_t i = e->children.size(); i-- > 0;)
                work.push_back(e->children[i].element());
            break;
        case REFERENCE::EVENT:
        case REFERENCE::HOUSE_EVENT:
            collectEvent(*e);
            break;
        case REFERENCE::CONSTANT:
            break;
        }
    }
}

// Finds the occurrence rule behind a basic event and sets `transition` to the index within it.
// Rules recorded by the explanation are tried first, then every occurrence rule of the same object
// in model order. A null result is legitimate: the event is still written, with a placeholder
// probability, and `transition` then has no meaning.
const RIR_OCCURRENCE* MEF_DOCUMENT_BUILDER::ruleOf(const FT_TREE_ELT& e,
                                                   std::size_t& transition) const {
    // The transition named like the event, the failure preferred, as the explanation picks
    // the basic event's transition.
    auto named = [&](const RIR_OCCURRENCE& rule, std::size_t& index) {
        bool found = false;
        // Going from last to first, the last transition of that name is taken, and it gives way
        // only to a failure when it is not one itself. With kinds repair, failure, repair under
        // one name, index 2 is picked first, index 1 replaces it as a failure, and index 0 changes
        // nothing.
        for (std::size_t t = rule.transitions.size(); t-- > 0;)
            if (rule.transitions[t].name == e.name &&
                (!found || (rule.transitions[t].kind == TRANSITION_DEFAILLANCE &&
                            rule.transitions[index].kind != TRANSITION_DEFAILLANCE))) {
                index = t;
                found = true;
            }
        return found;
    };
    // The occurrence rule the explanation recorded, on the event or on its occurrence gate:
    // two rules of one object may name transitions alike.
    std::vector<const RULE_EXPLANATION*> recorded;
    if (e.rule != nullptr)
        recorded.push_back(e.rule);
    for (const FT_TREE_LINK& p : e.parents)
        if (p.element() != nullptr && p.element()->rule != nullptr)
            recorded.push_back(p.element()->rule);
    // Rule numbers start at 1, hence the range test and the subtraction. A recorded rule counts
    // only if it belongs to the event's object and has a transition of that name; otherwise the
    // search goes on.
    for (const RULE_EXPLANATION* r : recorded)
        if (r->occurrence && r->number >= 1 && r->number <= model_.occurrences.size()) {
            const RIR_OCCURRENCE& rule = model_.occurrences[r->number - 1];
            if (rule.object == e.tree && named(rule, transition))
                return &rule;
        }
    for (const RIR_OCCURRENCE& rule : model_.occurrences)
        if (rule.object == e.tree && named(rule, transition))
            return &rule;
    return nullptr;
}

// Builds a key that says when two elements are the same event, then either reuses the event found
// under it or appends a new one. elementEvent_ is filled in both cases, since appendReference
// looks up every event element it meets.
void MEF_DOCUMENT_BUILDER::collectEvent(const FT_TREE_ELT& e) {
    MEF_EVENT event;
    event.element = &e;
    EVENT_KEY key;
    if (e.type == FT_TYPE_BASIC_EVENT) {
        event.kind = MEF_EVENT::TRANSITION;
        event.rule = ruleOf(e, event.transition);
        // The rule is part of the key: two rules of one object may name their transitions alike,
        // and these are separate events with separate laws. They end up with names such as
        // "P1-fail" and "P1-fail-2".
        key = EVENT_KEY(MEF_EVENT::TRANSITION, e.tree, e.name,
                        reinterpret_cast<std::uintptr_t>(event.rule));
    } else if (e.type == FT_TYPE_FLAG) {
        event.kind = MEF_EVENT::FLAG;
        // A flag is identified by its name alone, so elements with that name share one house event
        // wherever they stand in the tree.
        key = EVENT_KEY(MEF_EVENT::FLAG, e.name, 0, 0);
    } else if (e.type == FT_TYPE_EXTERNAL) {
        event.kind = MEF_EVENT::EXTERNAL;
        key = EVENT_KEY(MEF_EVENT::EXTERNAL, e.tree, e.name, 0);
    } else {
        event.kind = MEF_EVENT::UNDECIDED;
        // An undecided gate has no model item to identify it, so its address serves as the key and
        // two such gates stay two events even under one name.
        key = EVENT_KEY(MEF_EVENT::UNDECIDED, reinterpret_cast<std::uintptr_t>(&e), 0, 0);
    }
    const auto found = eventIndex_.find(key);
    if (found != eventIndex_.end()) {
        elementEvent_[&e] = found->second;
        return;
    }
    eventIndex_[key] = events_.size();
    elementEvent_[&e] = events_.size();
    events_.push_back(event);
}

// The order gives priority: top events come first and so keep their plain names, then the other
// gates, then the events. The item named later takes the number, so changing this order changes
// names in the document. It needs collect to have run and the root's links to be non-null, which
// ft_mef_document checks.
void MEF_DOCUMENT_BUILDER::assignNames() {
    // A top event's gate is named once, however many times the root links it.
    std::map<const FT_TREE_ELT*, std::string> topName;
    for (const FT_TREE_LINK& link : root_.children) {
        const FT_TREE_ELT& top = *link.element();
        const auto known = topName.find(&top);
        const std::string name = known != topName.end()
                                     ? known->second
                                     : names_.assign(ft_mef_base_name(display(top.name)));
        topName[&top] = name;
        if (hasSons(top))
            gateNames_[&top] = name;
        topNames_.push_back(name);
        // A negated top link needs a gate of its own holding the negation. It asks for the same
        // name as the gate it negates, already taken by then, so "TOP" gives "TOP-2" if that is
        // free.
        negatedTopNames_.push_back(link.positive() ? std::string() : names_.assign(name));
    }
    // Top events with sons are in gates_ as well and already have their name; assigning again
    // would give them a second, numbered one.
    for (const FT_TREE_ELT* g : gates_)
        if (gateNames_.find(g) == gateNames_.end())
            gateNames_[g] = names_.assign(ft_mef_base_name(display(g->name)));
    for (MEF_EVENT& event : events_) {
        const FT_TREE_ELT& e = *event.element;
        // Transitions and external references are named after two symbols, since the second alone
        // may recur from one object or tree to another. Each half is cleaned apart, so the only
        // hyphen of the wanted name is the one joining them.
        if (event.kind == MEF_EVENT::TRANSITION || event.kind == MEF_EVENT::EXTERNAL)
            event.name = names_.assign(ft_mef_base_name(display(e.tree)) + "-" +
                                       ft_mef_base_name(display(e.name)));
        else
            event.name = names_.assign(ft_mef_base_name(display(e.name)));
    }
}

// Writes the use of an element in a formula, never its definition. The lookups with at() require
// that collect and assignNames have already seen the element.
void MEF_DOCUMENT_BUILDER::appendReference(XML_NODE& parent, const FT_TREE_LINK& link) const {
    // A negative link wraps the reference in a "not" of its own, so the sign belongs to this use
    // and the shared element is still defined once, unnegated.
    XML_NODE& holder = link.positive() ? parent : parent.add_child("not");
    const FT_TREE_ELT& e = *link.element();
    switch (referenceOf(e)) {
    case REFERENCE::CONSTANT:
        holder.add_child("constant")
            .add_attribute("value", e.type == FT_TYPE_TRUE ? "true" : "false");
        break;
    case REFERENCE::GATE:
        holder.add_child("gate").add_attribute("name", gateNames_.at(&e).c_str());
        break;
    case REFERENCE::EVENT:
        holder.add_child("basic-event")
            .add_attribute("name", events_[elementEvent_.at(&e)].name.c_str());
        break;
    case REFERENCE::HOUSE_EVENT:
        holder.add_child("house-event")
            .add_attribute("name", events_[elementEvent_.at(&e)].name.c_str());
        break;
    }
}

// Writes exactly one formula under `parent`. Sons are written as references and not expanded, so
// the depth of the XML does not follow the depth of the tree.
void MEF_DOCUMENT_BUILDER::appendFormula(XML_NODE& parent, const FT_TREE_ELT& e) const {
    if (!hasSons(e)) {
        // Reached for a top event that is no gate with sons: its defining gate just refers to the
        // event, house event or constant. The cast is there because the link holds a non-const
        // pointer; appendReference only reads through it.
        appendReference(parent, FT_TREE_LINK{const_cast<FT_TREE_ELT*>(&e), true});
        return;
    }
    const auto n = static_cast<std::int32_t>(e.children.size());
    // Any gate type other than OR and AND is handled as a vote with threshold k. For three sons, k
    // 0 gives "true", k 1 an "or", k 2 an "atleast" with min 2, k 3 an "and", and k 4 "false". The
    // out-of-range test must come before the single-son case, or a 2-out-of-1 vote would be
    // written as its son.
    const bool vote = e.type != FT_TYPE_OR && e.type != FT_TYPE_AND;
    if (vote && (e.k <= 0 || e.k > n)) {
        // An unreduced K-out-of-N gate outside 1..N is a constant; the schema's min cannot
        // say "more than all".
        parent.add_child("constant").add_attribute("value", e.k <= 0 ? "true" : "false");
        return;
    }
    // The quantification tools take connectives of two arguments or more, and a vote
    // strictly between them: a single son is the formula itself, a 1-out-of-N vote an or,
    // an N-out-of-N vote an and.
    if (n == 1) {
        appendReference(parent, e.children.front());
        return;
    }
    XML_NODE* op = nullptr;
    if (e.type == FT_TYPE_OR || (vote && e.k == 1)) {
        op = &parent.add_child("or");
    } else if (e.type == FT_TYPE_AND || (vote && e.k == n)) {
        op = &parent.add_child("and");
    } else {
        op = &parent.add_child("atleast");
        op->add_attribute("min", static_cast<int>(e.k));
    }
    for (const FT_TREE_LINK& link : e.children)
        appendReference(*op, link);
}

// A label number of 0 means no label. For a negated label the catalogue's text goes directly in
// front, with no blank added, so any separator has to be part of that text.
void MEF_DOCUMENT_BUILDER::appendLabel(XML_NODE& out, const FT_TREE_ELT& e) const {
    if (e.label == 0)
        return;
    std::string text;
    if (e.labelNegated != 0) {
        const char* negation = message_catalogue().text_of("FT_non_label");
        if (negation != UNDEFINED_MESSAGE)
            text = negation;
    }
    text = normalisedText(text + model_.symbols.text(e.label));
    if (!text.empty())
        out.add_child("label", text.c_str());
}

// Writes label, attributes and formula in that order. The name is passed in because a top event
// without sons has no entry in gateNames_, and `top` is false for a gate that is a top event only
// through its negation.
void MEF_DOCUMENT_BUILDER::appendGate(XML_NODE& tree, const FT_TREE_ELT& gate,
                                      const std::string& name, bool top) const {
    XML_NODE& out = tree.add_child("define-gate");
    out.add_attribute("name", name.c_str());
    appendLabel(out, gate);
    XML_NODE& attributes = out.add_child("attributes");
    addAttribute(attributes, "original-name", original(gate.name));
    if (gate.attribute != nullptr) {
        addAttribute(attributes, "object", original(gate.attribute->objectName));
        addAttribute(attributes, "attribute", original(gate.attribute->attributeName));
    }
    if (gate.rule != nullptr) {
        addAttribute(attributes, "rule", original(gate.rule->name));
        // The attribute's explanation has already supplied "object" when there is one; this avoids
        // giving the same attribute name twice on one gate.
        if (gate.attribute == nullptr)
            addAttribute(attributes, "object", original(gate.rule->object));
    }
    if (top)
        addAttribute(attributes, "top-event", "true");
    appendFormula(out, gate);
}

// Two places receive output: the reason goes into `attributes` and the number into `out`, so that
// a reader of the document can tell an invented probability from a computed one.
void MEF_DOCUMENT_BUILDER::placeholder(XML_NODE& out, XML_NODE& attributes,
                                       const char* whyKey) const {
    addAttribute(attributes, "placeholder", message_catalogue().text_of(whyKey));
    out.add_child("float").add_attribute("value", realText(ftMefPlaceholderProbability).c_str());
}

namespace {

// An absent value equals nothing, not even another absent one. The domain selects which member of
// the payload is compared; domains other than boolean, integer and real compare the symbol.
bool sameValue(std::int32_t domain, const ValueRecord& a, const ValueRecord& b) {
    if (a.present == 0 || b.present == 0)
        return false;
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return (a.payload.boolean != 0) == (b.payload.boolean != 0);
    case DOMAIN_ENTIER:
        return a.payload.integer == b.payload.integer;
    case DOMAIN_REEL:
        return a.payload.real == b.payload.real;
    default:
        return a.payload.symbol == b.payload.symbol;
    }
}

} // namespace

// Replays the failure on a copy of the initial state, notes which attributes really changed, then
// looks for transitions of other rules that set them back. NONE means no repair was found or the
// failure's effect could not be worked out; UNPAIRED means there is a repair but the document
// cannot express it; PAIRED needs a single repair that undoes the failure exactly, at an
// exponential rate.
MEF_DOCUMENT_BUILDER::REPAIR MEF_DOCUMENT_BUILDER::repairOf(const MEF_EVENT& event) {
    REPAIR repair;
    if (event.rule == nullptr || model_.referenceValues.empty())
        return repair;
    ERROR_REPORTER& reporter = process_reporter();
    // Evaluation problems are noticed by comparing the reporter's running count with this value,
    // so errors reported earlier for other events do not count against this one.
    const int errors = reporter.total_error_count();
    const RIR_TRANSITION& failure = event.rule->transitions[event.transition];
    // Action numbers start at 1. Null is returned for a number out of range and for an action that
    // is not an assignment, and the callers treat both as an effect they cannot judge.
    auto assignment = [&](RECORD_NUMBER n) -> const TLV_AFFECTATION* {
        return n >= 1 && n <= model_.actions.size() &&
                       model_.actions[n - 1].kind == ACTION_ASSIGNMENT
                   ? &model_.actions[n - 1]
                   : nullptr;
    };
    // Indexes without checking, so targetKnown must have accepted the assignment first.
    auto domainOf = [&](const TLV_AFFECTATION& a) {
        return model_.objects[a.target_object - 1].attributes[a.target_attribute - 1].domain;
    };
    auto targetKnown = [&](const TLV_AFFECTATION& a) {
        return a.target_object >= 1 && a.target_object <= model_.objects.size() &&
               a.target_attribute >= 1 &&
               a.target_attribute <= model_.objects[a.target_object - 1].attributes.size();
    };
    // A failure that solves an equation system changes what the document cannot tell.
    for (RECORD_NUMBER n : failure.inducing)
        if (assignment(n) == nullptr || !targetKnown(*assignment(n)))
            return repair;

    // What the failure changes, from the initial state where the failure's rate was read.
    ATTR_VALUES initial(model_.referenceValues);
    ATTR_VALUES failed(model_.referenceValues);
    if (!model_.actionTable.applyActions(failure.inducing, failed) ||
        reporter.total_error_count() != errors)
        return repair;
    struct CHANGE {
        std::uint32_t object;
        std::uint32_t attribute;
        ValueRecord before;
    };
    std::vector<CHANGE> changes;
    for (RECORD_NUMBER n : failure.inducing) {
        const TLV_AFFECTATION& a = *assignment(n);
        // The two complete states are compared, not the assignment's operand. An attribute
        // assigned twice therefore counts by its net effect and is entered once, and an assignment
        // that leaves the value as it was is no change.
        const ValueRecord before = initial.attributeValue(a.target_object, a.target_attribute);
        const ValueRecord after = failed.attributeValue(a.target_object, a.target_attribute);
        bool known = false;
        for (const CHANGE& c : changes)
            known = known || (c.object == a.target_object && c.attribute == a.target_attribute);
        if (!known && !sameValue(domainOf(a), before, after))
            changes.push_back({a.target_object, a.target_attribute, before});
    }
    // A failure that changes nothing from the initial state leaves nothing for a repair to
    // restore.
    if (changes.empty())
        return repair;

    // The transitions that give a changed attribute back its value: repairs of this failure.
    // One that restores every change and touches nothing else undoes it exactly.
    std::vector<TRANSITION_REF> assigning;
    for (const CHANGE& c : changes)
        for (const TRANSITION_REF& t : assigners(c.object, c.attribute))
            if (t.first != event.rule &&
                std::find(assigning.begin(), assigning.end(), t) == assigning.end())
                assigning.push_back(t);
    // `found` and `undoes` describe the last candidate seen; they are meaningful only when the
    // count ends at exactly 1, which is tested before they are used.
    int candidates = 0;
    const RIR_OCCURRENCE* found = nullptr;
    bool undoes = false;
    for (const auto& [rule, index] : assigning) {
        const RIR_TRANSITION& t = rule->transitions[index];
        // One mark per change. If a failure changes two attributes and a transition resets only
        // the first, the marks are true and false: it is a candidate repair but does not undo the
        // failure.
        std::vector<bool> restored(changes.size(), false);
        bool pure = true;
        for (RECORD_NUMBER n : t.inducing) {
            const TLV_AFFECTATION* a = assignment(n);
            ValueRecord value;
            // Operands are evaluated in the failed state, the one the repair would start from. An
            // action that cannot be judged rules out an exact undoing, yet the loop goes on,
            // because another action may still restore a change and make this a candidate.
            if (a == nullptr || !targetKnown(*a) || !failed.evaluateChecked(a->operand, value)) {
                pure = false;
                continue;
            }
            bool changed = false;
            for (std::size_t c = 0; c < changes.size(); ++c)
                if (changes[c].object == a->target_object &&
                    changes[c].attribute == a->target_attribute) {
                    changed = true;
                    const bool back = sameValue(domainOf(*a), value, changes[c].before);
                    restored[c] = back;
                    pure = pure && back;
                }
            // An assignment to some other attribute is harmless only if it writes the value that
            // attribute already has after the failure; anything else is a side effect that a plain
            // failure and repair pair would lose.
            if (!changed)
                pure =
                    pure && sameValue(domainOf(*a), value,
                                      failed.attributeValue(a->target_object, a->target_attribute));
        }
        const bool any = std::find(restored.begin(), restored.end(), true) != restored.end();
        const bool every = std::find(restored.begin(), restored.end(), false) == restored.end();
        if (!any)
            continue;
        ++candidates;
        found = rule;
        // A rule with several transitions is refused even if this one fits, because its other
        // outcomes would not bring the component back.
        undoes = pure && every && rule->transitions.size() == 1;
    }
    // An evaluation error makes the comparison unreliable, so the event is then treated as having
    // no repair instead of being reported as unpaired.
    if (reporter.total_error_count() != errors || candidates == 0)
        return repair;
    repair.state = REPAIR::UNPAIRED;
    if (candidates > 1) {
        repair.whyKey = "FT_MEF_repair_several";
        return repair;
    }
    // A repair that can occur before the failure does not undo it.
    ValueRecord open;
    // The condition is tested in the initial state, before the failure. One that is already true
    // there, or that cannot be evaluated, refuses the pairing.
    if (!undoes || (found->condition != 0 && (!initial.evaluateChecked(found->condition, open) ||
                                              open.payload.boolean != 0))) {
        repair.whyKey = "FT_MEF_repair_not_undoing";
        return repair;
    }
    const RIR_TRANSITION& law = found->transitions.front();
    double rate = 0.0;
    // The rate is read in the failed state, where the repair applies, as it may depend on
    // attributes the failure changed. For another law or another number of parameters it stays 0
    // and is refused just below.
    if (found->law == LAW_EXP && law.law_parameters.size() == 1) {
        const TLV_EXPR_TAB& nodes = *failed.expressions();
        rate = failed.evaluateReal(nodes[law.law_parameters[0]]);
    }
    if (found->law != LAW_EXP || reporter.total_error_count() != errors || !std::isfinite(rate) ||
        rate <= 0.0) {
        repair.whyKey = "FT_MEF_repair_not_exponential";
        return repair;
    }
    repair.state = REPAIR::PAIRED;
    repair.rule = found;
    repair.rate = rate;
    return repair;
}

// Returns the transitions that assign the given attribute, in rule order, or an empty list. The
// reference points into a table that is not changed after the first call, so it stays valid for
// the builder's life.
const std::vector<MEF_DOCUMENT_BUILDER::TRANSITION_REF>&
MEF_DOCUMENT_BUILDER::assigners(std::uint32_t object, std::uint32_t attribute) {
    if (!assignersMade_) {
        assignersMade_ = true;
        std::vector<RECORD_NUMBER> all;
        const std::vector<RECORD_NUMBER>* rules = &model_.selectedOccurrences;
        // An empty selection stands for every occurrence rule of the model, not for none.
        if (rules->empty()) {
            for (std::size_t r = 1; r <= model_.occurrences.size(); ++r)
                all.push_back(static_cast<RECORD_NUMBER>(r));
            rules = &all;
        }
        for (RECORD_NUMBER r : *rules) {
            if (r == 0 || r > model_.occurrences.size())
                continue;
            const RIR_OCCURRENCE& rule = model_.occurrences[r - 1];
            for (std::size_t t = 0; t < rule.transitions.size(); ++t)
                for (RECORD_NUMBER n : rule.transitions[t].inducing)
                    if (n >= 1 && n <= model_.actions.size() &&
                        model_.actions[n - 1].kind == ACTION_ASSIGNMENT) {
                        std::vector<TRANSITION_REF>& list =
                            assigners_[{model_.actions[n - 1].target_object,
                                        model_.actions[n - 1].target_attribute}];
                        // All actions of one transition are visited together, so comparing with
                        // the last entry is enough to list a transition once when it assigns the
                        // same attribute twice.
                        if (list.empty() || list.back() != TRANSITION_REF(&rule, t))
                            list.push_back({&rule, t});
                    }
        }
    }
    static const std::vector<TRANSITION_REF> none;
    const auto found = assigners_.find({object, attribute});
    return found == assigners_.end() ? none : found->second;
}

// Evaluates the law's parameters in the reference state and turns the law into a MEF expression
// under `out`, with the explanation under `attributes`. What cannot be expressed gets a reported
// placeholder, so the event always ends with one value and the document can still be completed.
void MEF_DOCUMENT_BUILDER::appendProbability(XML_NODE& out, XML_NODE& attributes,
                                             const MEF_EVENT& event) {
    ERROR_REPORTER& reporter = process_reporter();
    const std::string placeholderText = realText(ftMefPlaceholderProbability);
    if (event.rule == nullptr) {
        reporter.report("FT_MEF_no_transition", event.name.c_str(), placeholderText.c_str());
        placeholder(out, attributes, "FT_MEF_placeholder_transition");
        return;
    }
    const RIR_OCCURRENCE& rule = *event.rule;
    const int law = rule.law;
    // The engine reads an instantaneous rule's probability from each alternative and every
    // other law from the rule's first transition.
    const RIR_TRANSITION& source =
        law == LAW_INS ? rule.transitions[event.transition] : rule.transitions.front();
    std::vector<double> values;
    // Without reference values nothing is evaluated: the law's text then has empty parentheses,
    // and the instantaneous, exponential and Weibull laws go to refuse().
    bool evaluated = !model_.referenceValues.empty();
    if (evaluated) {
        ATTR_VALUES state(model_.referenceValues);
        const TLV_EXPR_TAB& nodes = *state.expressions();
        const int errors = reporter.total_error_count();
        for (std::size_t p = 0; p < source.law_parameters.size(); ++p) {
            const TLV_EXPR& node = nodes[source.law_parameters[p]];
            // Parameter positions are counted from 1 in this query, hence p + 1. Integers are
            // widened to double so that all parameters travel in one list.
            values.push_back(lawParameterIsInteger(law, static_cast<int>(p + 1))
                                 ? static_cast<double>(state.evaluateInteger(node))
                                 : state.evaluateReal(node));
        }
        evaluated = reporter.total_error_count() == errors;
    }
    std::string lawText = lawName(law);
    lawText += '(';
    for (std::size_t i = 0; i < values.size(); ++i)
        lawText += (i == 0 ? "" : ", ") + realText(values[i]);
    lawText += ')';
    addAttribute(attributes, "law", lawText);

    auto finite = [&] {
        for (double v : values)
            if (!std::isfinite(v))
                return false;
        return true;
    };
    // The law's text is already complete here, so the message shows the very values that were
    // turned down.
    auto refuse = [&] {
        reporter.report("FT_MEF_bad_law_parameters", lawText.c_str(), event.name.c_str(),
                        placeholderText.c_str());
        placeholder(out, attributes, "FT_MEF_placeholder_parameters");
    };
    const bool usable = evaluated && finite();
    if (law == LAW_INS) {
        // The parameter is used directly as the probability, so both ends, 0 and 1, are accepted.
        if (!usable || values.size() != 1 || values[0] < 0.0 || values[0] > 1.0)
            return refuse();
        out.add_child("float").add_attribute("value", realText(values[0]).c_str());
    } else if (law == LAW_EXP) {
        if (!usable || values.size() != 1 || values[0] <= 0.0)
            return refuse();
        const REPAIR repair = repairOf(event);
        if (repair.state == REPAIR::PAIRED) {
            // Failing and repaired at constant rates: the unavailability at the mission time,
            // never failed at the start (gamma 0).
            const RIR_TRANSITION& fix = repair.rule->transitions.front();
            addAttribute(attributes, "probability", "unavailability");
            addAttribute(attributes, "repair-object", original(repair.rule->object));
            addAttribute(attributes, "repair-rule", original(repair.rule->name));
            addAttribute(attributes, "repair-transition", original(fix.name));
            addAttribute(attributes, "repair-law", "EXP(" + realText(repair.rate) + ")");
            // The arguments go by position: gamma, failure rate, repair rate, time. With rates
            // 0.001 and 0.1 the unavailability levels off near 0.001 / 0.101, about 0.0099,
            // whereas the exponential law alone would climb towards 1.
            XML_NODE& g = out.add_child("GLM");
            g.add_child("float").add_attribute("value", "0");
            g.add_child("float").add_attribute("value", realText(values[0]).c_str());
            g.add_child("float").add_attribute("value", realText(repair.rate).c_str());
            g.add_child("system-mission-time");
            return;
        }
        // The event keeps its failure law and is written as if never repaired; the reason is both
        // reported and left in the document. With state NONE neither happens.
        if (repair.state == REPAIR::UNPAIRED) {
            const char* why = message_catalogue().text_of(repair.whyKey);
            reporter.report("FT_MEF_repair_not_paired", event.name.c_str(), why);
            addAttribute(attributes, "repair-not-paired", why);
        }
        XML_NODE& e = out.add_child("exponential");
        e.add_child("float").add_attribute("value", realText(values[0]).c_str());
        e.add_child("system-mission-time");
    } else if (law == LAW_WEI) {
        // The sampler's checks and scale: A is the mean (S 1), the median (S 2) or the scale
        // itself (S 3); T shifts the law in time.
        if (!usable || values.size() != 4)
            return refuse();
        const int s = static_cast<int>(values[0]);
        const double t = values[1];
        const double a = values[2];
        const double beta = values[3];
        // Has to precede the scale: it keeps beta above zero for the divisions below and the
        // difference a - t positive.
        if ((s != 1 && s != 2 && s != 3) || t < 0.0 || a < 0.0 || beta <= 0.0 || a <= t)
            return refuse();
        // With T 10, A 110 and beta 1: S 1 gives 100 / gamma(2) = 100, S 2 gives 100 / ln 2, about
        // 144.27, and S 3 gives 110.
        const double scale = s == 1   ? (a - t) / gammaFunction(1.0 + 1.0 / beta)
                             : s == 2 ? (a - t) * std::pow(std::log(2.0), -1.0 / beta)
                                      : a;
        // Valid parameters can still overflow: for S 2 with beta 0.0001 the exponent is -10000 and
        // the scale becomes infinite.
        if (!std::isfinite(scale) || scale <= 0.0)
            return refuse();
        XML_NODE& w = out.add_child("Weibull");
        w.add_child("float").add_attribute("value", realText(scale).c_str());
        w.add_child("float").add_attribute("value", realText(beta).c_str());
        w.add_child("float").add_attribute("value", realText(t).c_str());
        w.add_child("system-mission-time");
    } else {
        reporter.report("FT_MEF_law_placeholder", lawText.c_str(), event.name.c_str(),
                        placeholderText.c_str());
        placeholder(out, attributes, "FT_MEF_placeholder_law");
    }
}

// Writes the definition that the references of the same name point to. The label and descriptive
// attributes come from the first element met for the event, so other elements sharing it add
// nothing.
void MEF_DOCUMENT_BUILDER::appendEvent(XML_NODE& data, const MEF_EVENT& event) {
    const FT_TREE_ELT& e = *event.element;
    XML_NODE& out =
        data.add_child(event.kind == MEF_EVENT::FLAG ? "define-house-event" : "define-basic-event");
    out.add_attribute("name", event.name.c_str());
    appendLabel(out, e);
    XML_NODE& attributes = out.add_child("attributes");
    // The value comes after the attributes in the schema; it is gathered apart meanwhile.
    XML_NODE value;
    switch (event.kind) {
    case MEF_EVENT::TRANSITION:
        addAttribute(attributes, "object", original(e.tree));
        if (event.rule != nullptr)
            addAttribute(attributes, "rule", original(event.rule->name));
        addAttribute(attributes, "transition", original(e.name));
        appendProbability(value, attributes, event);
        break;
    case MEF_EVENT::EXTERNAL:
        addAttribute(attributes, "original-name", original(e.name));
        addAttribute(attributes, "external-tree", original(e.tree));
        placeholder(value, attributes, "FT_MEF_placeholder_external");
        break;
    case MEF_EVENT::UNDECIDED:
        addAttribute(attributes, "original-name", original(e.name));
        if (e.expression != 0)
            addAttribute(attributes, "expression", model_.expressions.text(e.expression));
        placeholder(value, attributes, "FT_MEF_placeholder_undecided");
        break;
    case MEF_EVENT::FLAG: {
        addAttribute(attributes, "original-name", original(e.name));
        addAttribute(attributes, "flag", "true");
        const ATTRIBUTE_EXPLANATION* a = e.attribute;
        // The house event gets a constant only when its boolean attribute has a readable value in
        // the reference state; otherwise it is written without one.
        if (a != nullptr && a->domain == DOMAIN_BOOLEEN && !model_.referenceValues.empty()) {
            ATTR_VALUES state(model_.referenceValues);
            const int errors = process_reporter().total_error_count();
            const ValueRecord v = state.attributeValue(a->object, a->attribute);
            if (v.present != 0 && process_reporter().total_error_count() == errors)
                value.add_child("constant")
                    .add_attribute("value", v.payload.boolean != 0 ? "true" : "false");
        }
        break;
    }
    }
    // The children are copied because `value` is a local node that disappears on return.
    for (std::size_t i = 0; i < value.child_count(); ++i)
        out.add_copy(*value.child(i));
}

// Collection and naming must be finished before any XML is made, since a formula may refer to a
// gate or event defined further down. A separate name table serves the tree, so its name does not
// push a gate of the same name to a numbered one.
std::unique_ptr<XML_NODE> MEF_DOCUMENT_BUILDER::build() {
    collect();
    assignNames();
    auto document = std::make_unique<XML_NODE>("opsa-mef");
    XML_NODE& tree = document->add_child("define-fault-tree");
    FT_MEF_NAMES treeNames;
    tree.add_attribute("name",
                       treeNames.assign(ft_mef_base_name(display(params_.treeName))).c_str());
    XML_NODE& treeAttributes = tree.add_child("attributes");
    addAttribute(treeAttributes, "original-name", original(params_.treeName));
    if (params_.prefix != 0)
        addAttribute(treeAttributes, "prefix", original(params_.prefix));

    std::map<const FT_TREE_ELT*, bool> written;
    for (std::size_t i = 0; i < root_.children.size(); ++i) {
        const FT_TREE_LINK& link = root_.children[i];
        const FT_TREE_ELT& top = *link.element();
        // A top event linked several times is defined once, at its first link; a negative link
        // still adds its own negating gate each time.
        if (!written[&top])
            appendGate(tree, top, topNames_[i], link.positive());
        written[&top] = true;
        if (!link.positive()) {
            XML_NODE& negated = tree.add_child("define-gate");
            negated.add_attribute("name", negatedTopNames_[i].c_str());
            XML_NODE& attributes = negated.add_child("attributes");
            addAttribute(attributes, "original-name", original(top.name));
            addAttribute(attributes, "top-event", "true");
            negated.add_child("not").add_child("gate").add_attribute("name", topNames_[i].c_str());
        }
    }
    // The top events that have sons are in gates_ too, and `written` keeps them from being defined
    // again.
    for (const FT_TREE_ELT* g : gates_)
        if (!written[g]) {
            appendGate(tree, *g, gateNames_.at(g), false);
            written[g] = true;
        }

    XML_NODE& data = document->add_child("model-data");
    for (const MEF_EVENT& event : events_)
        appendEvent(data, event);
    return document;
}

} // namespace

// Works byte by byte, so the length is kept and different names can become equal: "P.1" and "P 1"
// both give "P_1". Telling them apart, and putting an underscore before a leading digit, is left
// to FT_MEF_NAMES::assign.
std::string ft_mef_base_name(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1)
        out.push_back(keptByte(static_cast<unsigned char>(c)) ? c : '_');
    return out.empty() ? std::string("_") : out;
}

// Returns a name not given out before by this object and records it. Comparison ignores ASCII case
// while the returned name keeps its own: after "Pump", asking for "pump" gives "pump-2", then
// "pump-3". A name starting with a digit, such as "1A", becomes "_1A" before the test.
std::string FT_MEF_NAMES::assign(const std::string& wanted) {
    std::string base = wanted.empty() ? std::string("_") : wanted;
    if (base[0] >= '0' && base[0] <= '9')
        base.insert(base.begin(), '_');
    std::string name = base;
    for (unsigned n = 2; taken(name); ++n)
        name = base + "-" + std::to_string(n);
    std::string folded = name;
    for (char& c : folded)
        c = asciiLower(c);
    folded_.insert(folded);
    return name;
}

bool FT_MEF_NAMES::taken(const std::string& name) const {
    std::string folded = name;
    for (char& c : folded)
        c = asciiLower(c);
    return folded_.count(folded) != 0;
}

// Depth-first search with an explicit stack, returning the element at which a loop closes, or
// null. An element is OPEN while it lies on the current path and DONE once all below it is
// explored. Meeting an OPEN one is a cycle; meeting a DONE one is just a shared subtree and is not
// explored again.
const FT_TREE_ELT* ft_find_cycle(const FT_TREE_ELT_RECUP& root) {
    enum : int { NEW = 0, OPEN = 1, DONE = 2 };
    std::map<const FT_TREE_ELT*, int> state;
    struct FRAME {
        const FT_TREE_ELT* element;
        std::size_t next;
    };
    for (const FT_TREE_LINK& top : root.children) {
        if (top.element() == nullptr || state[top.element()] != NEW)
            continue;
        std::vector<FRAME> frames{FRAME{top.element(), 0}};
        state[top.element()] = OPEN;
        while (!frames.empty()) {
            FRAME& f = frames.back();
            if (f.next < f.element->children.size()) {
                const FT_TREE_ELT* son = f.element->children[f.next++].element();
                if (son == nullptr)
                    continue;
                int& s = state[son];
                if (s == OPEN)
                    return son;
                if (s == NEW) {
                    s = OPEN;
                    // Growing the vector can move the frames, so `f` must not be used after this
                    // line; the loop fetches it anew.
                    frames.push_back(FRAME{son, 0});
                }
                continue;
            }
            state[f.element] = DONE;
            frames.pop_back();
        }
    }
    return nullptr;
}

// On success the file is left open and uncommitted, so the caller decides when, or whether, it
// replaces the one at `path`. On failure the attempt is abandoned and already reported, and the
// caller need only pass on the false.
bool ft_write_unplaced(platform::REPLACED_FILE& file, const std::string& path,
                       const std::function<bool(std::FILE*)>& write) {
    if (file.open(path, true) && write(file.stream()))
        return true;
    // Read before abandon(), so that the choice of message does not depend on what that call
    // leaves in the object.
    const bool readOnly = file.readOnly();
    file.abandon();
    process_reporter().report(readOnly ? "ALL_read_only_file" : "ALL_error_in_create_file",
                              platform::name_text(path).c_str());
    return false;
}

// Commits only after `write` has succeeded. The first failure has been reported by
// ft_write_unplaced; only a failing commit is reported here.
bool ft_write_replacing(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    platform::REPLACED_FILE file;
    if (!ft_write_unplaced(file, path, write))
        return false;
    if (file.commit())
        return true;
    process_reporter().report("ALL_error_in_create_file", platform::name_text(path).c_str());
    return false;
}

// Returns null, with one message reported, when the tree cannot be stated as a MEF document. The
// checks go from the structural to the general: links first, because the builder dereferences
// them, then cycles, which would define a gate through itself, then a loop kept earlier. `path` is
// used only in the messages.
std::unique_ptr<XML_NODE> ft_mef_document(const FT_TREE_ELT_RECUP& root, TLV_MODEL& model,
                                          const FT_PARAMS& params, bool loopKept,
                                          const std::string& path) {
    // Comes first so that the messages of the refusals below are registered by the time they are
    // reported.
    register_export_messages();
    ERROR_REPORTER& reporter = process_reporter();
    bool linked = !root.children.empty();
    for (const FT_TREE_LINK& top : root.children)
        linked = linked && top.element() != nullptr;
    if (!linked) {
        reporter.report("FT_MEF_no_tree", platform::name_text(path).c_str());
        return nullptr;
    }
    if (const FT_TREE_ELT* loop = ft_find_cycle(root)) {
        reporter.report("FT_MEF_loop", platform::name_text(path).c_str(),
                        ft_display_name(model.symbols, loop->name, params.prefix).c_str());
        return nullptr;
    }
    // Without a cycle left, a kept loop may still have been cut by the coherency pass into a
    // constant, which changes the function: the tree does not stand for the model.
    if (loopKept) {
        reporter.report("FT_MEF_loop_kept", platform::name_text(path).c_str(),
                        ft_display_name(model.symbols, params.treeName, params.prefix).c_str());
        return nullptr;
    }
    MEF_DOCUMENT_BUILDER builder(root, model, params);
    return builder.build();
}

// The document is built before the file is touched, so a refused tree leaves an existing file at
// `path` as it was.
bool ft_write_mef(const std::string& path, const FT_TREE_ELT_RECUP& root, TLV_MODEL& model,
                  const FT_PARAMS& params, bool loopKept) {
    const std::unique_ptr<XML_NODE> document = ft_mef_document(root, model, params, loopKept, path);
    if (document == nullptr)
        return false;
    return ft_write_replacing(path, [&](std::FILE* out) {
        // Set inside the callback so that the settings cover the writing alone; they are restored
        // after write_document has returned.
        UTF8_DOCUMENT_SETTINGS settings;
        return document->write_document(out, nullptr, nullptr);
    });
}

// For a caller that places the file itself: success means written but not yet committed. The
// builder's root is tested before it is dereferenced, with the same message as for a root without
// usable links.
bool ft_write_mef(platform::REPLACED_FILE& file, const std::string& path,
                  const FT_TREE_BUILDER& builder, TLV_MODEL& model, const FT_PARAMS& params) {
    if (builder.root() == nullptr) {
        register_export_messages();
        process_reporter().report("FT_MEF_no_tree", platform::name_text(path).c_str());
        return false;
    }
    const std::unique_ptr<XML_NODE> document =
        ft_mef_document(*builder.root(), model, params, builder.loopKept(), path);
    if (document == nullptr)
        return false;
    return ft_write_unplaced(file, path, [&](std::FILE* out) {
        UTF8_DOCUMENT_SETTINGS settings;
        return document->write_document(out, nullptr, nullptr);
    });
}

// Writes and replaces in one step from a builder, handing over its root and its own record of
// whether a loop was kept.
bool ft_write_mef(const std::string& path, const FT_TREE_BUILDER& builder, TLV_MODEL& model,
                  const FT_PARAMS& params) {
    if (builder.root() == nullptr) {
        register_export_messages();
        process_reporter().report("FT_MEF_no_tree", platform::name_text(path).c_str());
        return false;
    }
    return ft_write_mef(path, *builder.root(), model, params, builder.loopKept());
}
