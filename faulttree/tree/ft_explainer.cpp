/// @file
/// Backward explanation: the tested attributes are explained through the stages of the
/// prepared model, last stage first, by the rules that assign them, down to the transitions
/// of the occurrence rules and the initial values. This file's literals (the trace texts) are
/// compiled to ISO-8859-1.
#include "tree/ft_explainer.h"

#include "foundations/error_reporter.h"
#include "foundations/platform/machine_stack.h"
#include "foundations/process.h"
#include "frontend/model/operator_table.h"
#include "tree/ft_attribute_lookup.h"
#include "tree/ft_builder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const char* const unit = "ft_explainer";

// Clears the whole payload before setting node, so that no indeterminate bits stay beside it in
// the union.
TLV_OPERAND numberOperand(EXPR_NUMBER number) {
    TLV_OPERAND op;
    op.form = OperandForm::ExprNumber;
    op.payload.raw = 0;
    op.payload.node = number;
    return op;
}

// The default branch takes every domain other than boolean, integer and real, so a new domain
// would be read as a symbol until it gets a case of its own.
int valueCode(std::int32_t domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return OP_BOOLEAN_VALUE;
    case DOMAIN_ENTIER:
        return OP_INTEGER_VALUE;
    case DOMAIN_REEL:
        return OP_REAL_VALUE;
    default:
        return OP_SYMBOL_VALUE;
    }
}

/// Counts the nesting of the explanation; every function that recurses holds one.
class DEPTH_SCOPE {
public:
    // Holds a reference to the caller's counter, and the destructor takes the level back on every
    // return path, the failing ones included. Copying is disabled because a copy would decrement
    // once more than was incremented.
    DEPTH_SCOPE(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~DEPTH_SCOPE() { --depth_; }
    DEPTH_SCOPE(const DEPTH_SCOPE&) = delete;
    DEPTH_SCOPE& operator=(const DEPTH_SCOPE&) = delete;

private:
    std::size_t& depth_;
};

} // namespace

// The evaluation table is only tied to the model's symbols, objects and attributes here. Its
// expressions are loaded by prepare(), which must have run before a node is added or evaluated.
FT_EXPLAINER::FT_EXPLAINER(TLV_MODEL& model, const FT_PARAMS& params, const FT_TRACE& trace)
    : model_(model), params_(params), trace_(trace), traceLevel_(trace.level),
      tree_(model.symbols, params.prefix),
      evalTable_(model.symbols, model.objects, model.attributes) {}

// --- set-up ---

bool FT_EXPLAINER::prepare() {
    register_tree_messages();
    // The explanation reads the indexes of a completed and optimised model, such as the rules per
    // attribute and stage, so any other model is refused before a table is built.
    if (model_.completion == 0 || !model_.optimise) {
        report_assertion(unit, __LINE__, "model_not_completed_with_optimisation");
        return false;
    }
    stageCount_ = static_cast<std::uint32_t>(model_.stages.size());
    // Stage numbers count from 1 throughout, with 0 for none, while the vector counts from 0;
    // hence stages[stage - 1]. The range test comes first and guards that access.
    auto named = [&](std::uint32_t stage, const char* name) {
        return stage >= 1 && stage <= stageCount_ &&
               std::strcmp(model_.symbols.text(model_.stages[stage - 1].name), name) == 0;
    };
    // The last two stages must be the reinitialisation and then the occurrences. build() relies on
    // it when it takes stageCount_ - 2 as the last user stage; with fewer than two stages that
    // unsigned subtraction would wrap.
    if (stageCount_ < 2 || !named(stageCount_ - 1, FT_REINIT_STAGE_NAME) ||
        !named(stageCount_, FT_OCCURRENCES_STAGE_NAME)) {
        report_assertion(unit, __LINE__, "model_not_prepared");
        return false;
    }
    // Searches the user stages only: with 5 stages, s runs over 1, 2 and 3. The value 0 means that
    // there is no such stage, and build() then neither skips a user stage nor explains the flags
    // at the end.
    flagsStage_ = 0;
    if (params_.prefix != 0)
        for (std::uint32_t s = 1; s + 2 <= stageCount_; ++s)
            if (model_.stages[s - 1].name == params_.prefix) {
                flagsStage_ = s;
                break;
            }
    // The table must hold the model's expressions before the first addNode(), which appends to
    // both; the two boolean nodes are therefore made last. Loaded later, the table would give the
    // added nodes other numbers than the model does.
    evalTable_.assign(model_.expressions);
    buildRuleExplanations();
    buildAttributeExplanations();
    trueNode_ = booleanNode(true);
    falseNode_ = booleanNode(false);
    return true;
}

// Puts the interaction rules first and the occurrence rules behind them in one vector, so
// occurrence rule n stands at interactions.size() + n - 1. The effects keep pointers into this
// vector, so nothing may be added to it once buildAttributeExplanations() has run.
void FT_EXPLAINER::buildRuleExplanations() {
    rules_.clear();
    rules_.reserve(model_.interactions.size() + model_.occurrences.size());
    for (std::size_t i = 0; i < model_.interactions.size(); ++i) {
        const RIR_INTERACTION& r = model_.interactions[i];
        RULE_EXPLANATION e;
        e.name = r.name;
        e.object = r.object;
        e.condition = r.condition;
        e.number = static_cast<RECORD_NUMBER>(i + 1);
        rules_.push_back(e);
    }
    for (std::size_t i = 0; i < model_.occurrences.size(); ++i) {
        const RIR_OCCURRENCE& r = model_.occurrences[i];
        RULE_EXPLANATION e;
        e.name = r.name;
        e.object = r.object;
        e.condition = r.condition;
        e.occurrence = true;
        e.number = static_cast<RECORD_NUMBER>(i + 1);
        // The basic event is the last failure among the alternatives after the first, else
        // the first transition.
        std::size_t chosen = 0;
        // Goes from the last transition down to index 1 and leaves index 0 out, as it is the
        // fallback. With three transitions of which the second and third are failures, t is 2 at
        // the first test, so chosen is 2 and transitionIndex becomes 3. An empty list ends the
        // loop at once.
        for (std::size_t t = r.transitions.size(); t-- > 1;)
            if (r.transitions[t].kind == TRANSITION_DEFAILLANCE) {
                chosen = t;
                break;
            }
        // A rule without transitions gets neither a name nor an index here;
        // buildAttributeExplanations() passes over a rule whose transitionIndex is 0.
        if (!r.transitions.empty()) {
            e.transition = r.transitions[chosen].name;
            e.transitionIndex = static_cast<RECORD_NUMBER>(chosen + 1);
        }
        rules_.push_back(e);
    }
}

void FT_EXPLAINER::buildAttributeExplanations() {
    const std::size_t count = model_.attributes.size();
    attrs_.assign(count, ATTRIBUTE_EXPLANATION{});
    attributeNodes_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const ATTRIBUTE_INFO& info = model_.attributes[i];
        ATTRIBUTE_EXPLANATION& a = attrs_[i];
        a.object = info.object;
        a.attribute = info.attribute;
        a.index = static_cast<std::uint32_t>(i);
        // Object and attribute numbers count from 1. They are not checked here: each entry of
        // model_.attributes must name an existing object and one of its attributes.
        const RIR_OBJECT& object = model_.objects[info.object - 1];
        const RIR_ATTRIBUTE& record = object.attributes[info.attribute - 1];
        a.objectName = object.name;
        a.attributeName = record.name;
        a.domain = record.domain;
        a.nature = record.nature;
        a.reinitialised = record.reinitialised;
        a.label = record.label;
        a.labelObject = object.name;
    }
    // The occurrences stage: the inducing actions of each selected rule's chosen transition,
    // as THEN actions, the last assignment of an attribute by one rule winning; gathered per
    // attribute in their order.
    std::vector<std::pair<std::uint32_t, FT_RULE_EFFECT>> induced;
    const std::size_t firstOccurrence = model_.interactions.size();
    for (RECORD_NUMBER o : model_.selectedOccurrences) {
        // Selected numbers outside the model's occurrences are ignored, since the number indexes
        // both rules_ and the occurrences below.
        if (o == 0 || o > model_.occurrences.size())
            continue;
        RULE_EXPLANATION& rule = rules_[firstOccurrence + o - 1];
        if (rule.transitionIndex == 0)
            continue;
        const RIR_TRANSITION& t = model_.occurrences[o - 1].transitions[rule.transitionIndex - 1];
        for (RECORD_NUMBER action : t.inducing) {
            if (action == 0 || action > model_.actions.size())
                continue;
            const TLV_AFFECTATION& act = model_.actions[action - 1];
            if (act.kind != ACTION_ASSIGNMENT)
                continue;
            const ATTRIBUTE_INFO* info =
                model_.attributes.find(act.target_object, act.target_attribute);
            if (info == nullptr)
                continue;
            // The else action is 0 because an occurrence rule has no ELSE part: when its gate is
            // false, the attribute keeps what the earlier rules of the stage gave it.
            induced.push_back({static_cast<std::uint32_t>(model_.attributes.indexOf(*info)),
                               FT_RULE_EFFECT{&rule, action, 0}});
        }
    }
    // The sort must be stable. Inside one attribute the order of rules and actions decides which
    // assignment wins, because the rules are later tried from the last to the first, and because
    // the merge below expects the actions of one rule side by side.
    std::stable_sort(induced.begin(), induced.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });

    // The interaction stages as the engine indexed them, then the occurrences stage.
    effects_.clear();
    // One cursor is enough for the whole of induced: both it and the loop go through the
    // attributes in ascending index, so each entry is met just when its attribute comes up.
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = effects_.size();
        const std::size_t before = effects_.items();
        // Closes one list per stage even when it stays empty, so that each attribute with effects
        // owns exactly stageCount_ consecutive lists and effectsIn() can find a stage by plain
        // addition. The reinitialisation stage is the last one this loop covers.
        for (std::uint32_t s = 1; s < stageCount_; ++s) {
            for (const ATTRIBUTE_RULE& r : model_.attributeRules(i, s))
                if (r.rule >= 1 && r.rule <= model_.interactions.size())
                    effects_.push(FT_RULE_EFFECT{&rules_[r.rule - 1], r.thenAction, r.elseAction});
            effects_.close();
        }
        for (; next < induced.size() && induced[next].first == i; ++next) {
            const FT_RULE_EFFECT& e = induced[next].second;
            // A rule that assigns the same attribute twice keeps one effect. If rule R does so by
            // actions 8 and then 11, the first pass pushes {R, 8, 0} and the second changes it to
            // {R, 11, 0}; two separate effects would have the same condition gate tried twice.
            if (effects_.open() != 0 && effects_.back().rule == e.rule)
                effects_.back().thenAction = e.thenAction;
            else
                effects_.push(e);
        }
        effects_.close();
        // The lists just closed are taken back when all are empty, which keeps effects_ small.
        // effectsAt then keeps its noEffects value, for which effectsIn() answers with an empty
        // span.
        if (effects_.items() == before)
            effects_.dropLast(stageCount_); // no rule assigns it: it reads none
        else
            attrs_[i].effectsAt = static_cast<std::uint32_t>(first);
    }
}

// The lists of an attribute follow each other by stage: with effectsAt 8, stage 3 is list 10.
// Stage 0, a stage past the last and an attribute without effects all give an empty span. The span
// points into effects_, which must not grow while it is in use.
std::span<const FT_RULE_EFFECT> FT_EXPLAINER::effectsIn(const ATTRIBUTE_EXPLANATION& a,
                                                        std::uint32_t stage) const {
    if (a.effectsAt == ATTRIBUTE_EXPLANATION::noEffects || stage == 0 || stage > stageCount_)
        return {};
    return effects_[a.effectsAt + stage - 1];
}

// --- expressions ---

EXPR_NUMBER FT_EXPLAINER::addNode(const TLV_EXPR& node) {
    // The node goes into the model's expressions and into the evaluation table in the same call,
    // so that one number means the same node in both. Adding to only one of them would make
    // evaluateBoolean() compute another expression than the one on the element.
    const EXPR_NUMBER number = model_.expressions.add(node);
    evalTable_.add(node);
    return number;
}

// Builds the node that reads an attribute once and keeps its number, 0 meaning not built yet. The
// node says nothing of a stage or a value, so it can serve the whole explanation.
EXPR_NUMBER FT_EXPLAINER::attributeNode(std::uint32_t index) {
    if (attributeNodes_[index] == 0) {
        TLV_EXPR node;
        node.code = static_cast<std::uint16_t>(valueCode(attrs_[index].domain));
        node.operand1.form = OperandForm::AttributeRef;
        node.operand1.payload.raw = 0;
        node.operand1.payload.attribute =
            ATTRIBUTE_REF{attrs_[index].object, attrs_[index].attribute};
        attributeNodes_[index] = addNode(node);
    }
    return attributeNodes_[index];
}

EXPR_NUMBER FT_EXPLAINER::booleanNode(bool value) {
    TLV_EXPR node;
    node.code = OP_BOOLEAN_VALUE;
    node.operand1.form = OperandForm::Constant;
    node.operand1.payload.raw = 0;
    node.operand1.payload.boolean = value ? 1 : 0;
    return addNode(node);
}

// Turns an operand into an expression of its own that an element can carry. Boolean constants
// reuse the two nodes made by prepare(); other constants get a new node at each call. An attribute
// unknown to the model, or another form, is reported and stands as false.
EXPR_NUMBER FT_EXPLAINER::operandNode(const TLV_OPERAND& operand, std::int32_t domain) {
    std::uint32_t index = 0;
    switch (operand.form) {
    case OperandForm::ExprNumber:
        return operand.payload.node;
    case OperandForm::AttributeRef:
        if (attributeIndex(operand, index))
            return attributeNode(index);
        break;
    case OperandForm::Constant: {
        if (domain == DOMAIN_BOOLEEN)
            return operand.payload.boolean != 0 ? trueNode_ : falseNode_;
        TLV_EXPR node;
        node.code = static_cast<std::uint16_t>(valueCode(domain));
        node.operand1 = operand;
        return addNode(node);
    }
    default:
        break;
    }
    report_assertion(unit, __LINE__, "operand_form");
    return falseNode_;
}

// Gives the position of an attribute in attrs_ and attributeNodes_, which follow the order of
// model_.attributes. On failure index is left untouched, so a caller may read it only after a true
// result.
bool FT_EXPLAINER::attributeIndex(const TLV_OPERAND& operand, std::uint32_t& index) const {
    if (operand.form != OperandForm::AttributeRef)
        return false;
    const ATTRIBUTE_INFO* info = model_.attributes.find(operand.payload.attribute.object,
                                                        operand.payload.attribute.attribute);
    if (info == nullptr)
        return false;
    index = static_cast<std::uint32_t>(model_.attributes.indexOf(*info));
    return true;
}

// Returns the number unchanged when it is invalid, and after 64 steps returns the node reached so
// far; callers must still check or handle the result.
EXPR_NUMBER FT_EXPLAINER::unwrap(EXPR_NUMBER number) const {
    // A value node over a node stands for that node; the chain is finite since nodes only
    // refer to earlier ones or to ones the explanation built from them.
    for (int guard = 0; guard < 64 && model_.expressions.valid(number); ++guard) {
        const TLV_EXPR& node = model_.expressions[number];
        if (!is_value_code(node.code) || node.operand1.form != OperandForm::ExprNumber)
            break;
        number = node.operand1.payload.node;
    }
    return number;
}

// True only when the expression is the bare attribute, perhaps inside value nodes. For p it holds,
// for NOT p or p AND q it does not; dependsOn() answers the wider question.
bool FT_EXPLAINER::isAttribute(EXPR_NUMBER number, std::uint32_t index) const {
    number = unwrap(number);
    if (!model_.expressions.valid(number))
        return false;
    const TLV_EXPR& node = model_.expressions[number];
    std::uint32_t found = 0;
    return is_value_code(node.code) && attributeIndex(node.operand1, found) && found == index;
}

// Finds, depth first and first operand first, an attribute that has no substitution on the top
// element. The state stays in search, so after the caller has settled the attribute a further call
// goes on from there instead of starting over. The attribute returned has already left the work
// list: the caller must pass it to searchSubstitution() if its new value is to be searched.
bool FT_EXPLAINER::findFirstAttribute(ATTRIBUTE_SEARCH& search, std::uint32_t& index) const {
    auto& work = search.work;
    while (!work.empty()) {
        const TLV_OPERAND op = work.back();
        work.pop_back();
        if (op.form == OperandForm::ExprNumber) {
            const EXPR_NUMBER n = op.payload.node;
            if (!model_.expressions.valid(n) || !search.seen.insert(n))
                continue;
            const TLV_EXPR node = model_.expressions[n];
            // The second operand is pushed first because the list is taken from its end; the first
            // operand and all below it are then searched before the second.
            if (node.operand2.form != OperandForm::None)
                work.push_back(node.operand2);
            if (node.operand1.form != OperandForm::None)
                work.push_back(node.operand1);
            continue;
        }
        std::uint32_t a = 0;
        if (!attributeIndex(op, a))
            continue;
        if (top()->substitution(a) == nullptr) {
            index = a;
            return true;
        }
        searchSubstitution(search, a);
    }
    return false;
}

// Queues the value that replaces an attribute. A substitution with value 0 queues nothing: it
// marks an attribute that the rules of this stage are done with, and which stays in the expression
// for an earlier stage.
void FT_EXPLAINER::searchSubstitution(ATTRIBUTE_SEARCH& search, std::uint32_t attribute) const {
    // A cycle of substitutions leaves the attribute as it stands.
    const FT_SUBSTITUTION* s = top()->substitution(attribute);
    if (s != nullptr && s->value != 0 && search.entered.insert(attribute))
        search.work.push_back(numberOperand(s->value));
}

// Returns the expression with the current substitutions put in, also inside the substituted
// values. Children are finished before their parent, on a list of frames instead of by recursion.
// Suppose x is p = 3, p is replaced by a node reading q, and q by the constant 2: the constant is
// done first, p's node then stands for it, and x becomes a new node 2 = 3.
EXPR_NUMBER FT_EXPLAINER::rewrite(EXPR_NUMBER number) {
    const FT_TREE_ELT_RECUP* set = top();
    struct FRAME {
        EXPR_NUMBER node;
        std::uint32_t attribute; // whose substitution this frame rewrites; ~0u for none
    };
    constexpr std::uint32_t none = ~0u;
    FT_SMALL_MAP<EXPR_NUMBER> done;
    // Holds the attributes whose values are being rewritten right now. Without it, p replaced by
    // something that reads q, and q by something that reads p, would push frames without end.
    FT_SMALL_SET expanding;
    FT_SMALL_VECTOR<FRAME, 16> frames{FRAME{number, none}};
    auto substituted = [&](const TLV_OPERAND& op, EXPR_NUMBER& value) {
        std::uint32_t a = 0;
        if (!attributeIndex(op, a))
            return false;
        const FT_SUBSTITUTION* s = set->substitution(a);
        if (s == nullptr || s->value == 0)
            return false;
        value = s->value;
        return true;
    };
    while (!frames.empty()) {
        const FRAME f = frames.back();
        if (done.contains(f.node) || !model_.expressions.valid(f.node)) {
            frames.pop_back();
            if (f.attribute != none)
                expanding.erase(f.attribute);
            done.insert(f.node, f.node);
            continue;
        }
        // Takes a copy, since addNode() further down adds to the table this node lives in and a
        // reference might not outlast that.
        const TLV_EXPR node = model_.expressions[f.node];
        bool ready = true;
        for (const TLV_OPERAND* op : {&node.operand1, &node.operand2}) {
            EXPR_NUMBER value = 0;
            std::uint32_t a = 0;
            if (op->form == OperandForm::ExprNumber && model_.expressions.valid(op->payload.node) &&
                !done.contains(op->payload.node)) {
                frames.push_back(FRAME{op->payload.node, none});
                ready = false;
                break;
            }
            // A value is expanded only if it is neither finished nor inside its own expansion.
            // Each pass pushes at most one missing child and leaves the inner loop; the parent's
            // frame stays below and is looked at again afterwards.
            if (substituted(*op, value) && attributeIndex(*op, a) && !expanding.contains(a) &&
                !done.contains(value)) {
                expanding.insert(a);
                frames.push_back(FRAME{value, a});
                ready = false;
                break;
            }
        }
        if (!ready)
            continue;
        TLV_EXPR result = node;
        bool changed = false;
        EXPR_NUMBER direct = 0; // a value node over a substituted attribute is its value
        for (TLV_OPERAND* op : {&result.operand1, &result.operand2}) {
            EXPR_NUMBER value = 0;
            if (op->form == OperandForm::ExprNumber) {
                const EXPR_NUMBER* to = done.find(op->payload.node);
                if (to != nullptr && *to != op->payload.node) {
                    op->payload.node = *to;
                    changed = true;
                }
            } else if (substituted(*op, value)) {
                const EXPR_NUMBER* to = done.find(value);
                if (to == nullptr)
                    continue; // inside its own substitution: left as it stands
                if (op == &result.operand1 && is_value_code(result.code))
                    direct = *to;
                *op = numberOperand(*to);
                changed = true;
            }
        }
        // Three outcomes: a value node over a substituted attribute collapses into the attribute's
        // value, a node with a changed operand gets a new number, and an unchanged one keeps its
        // own. Existing nodes are not altered, as other expressions may refer to them.
        done.insert(f.node, direct != 0 ? direct : changed ? addNode(result) : f.node);
        frames.pop_back();
        if (f.attribute != none)
            expanding.erase(f.attribute);
    }
    const EXPR_NUMBER* result = done.find(number);
    return result != nullptr ? *result : number;
}

// Walks the nodes as they are written, without following substitutions, unlike
// findFirstAttribute(). The seen set makes a subexpression that is referred to several times be
// visited once. An invalid number matches nothing.
bool FT_EXPLAINER::anyNode(EXPR_NUMBER number,
                           const std::function<bool(const TLV_EXPR&)>& matches) const {
    FT_SMALL_VECTOR<EXPR_NUMBER, 16> work{number};
    FT_SMALL_SET seen;
    while (!work.empty()) {
        const EXPR_NUMBER n = work.back();
        work.pop_back();
        if (!model_.expressions.valid(n) || !seen.insert(n))
            continue;
        const TLV_EXPR& node = model_.expressions[n];
        if (matches(node))
            return true;
        for (const TLV_OPERAND* op : {&node.operand1, &node.operand2})
            if (op->form == OperandForm::ExprNumber)
                work.push_back(op->payload.node);
    }
    return false;
}

bool FT_EXPLAINER::anyOperand(EXPR_NUMBER number,
                              const std::function<bool(const TLV_OPERAND&)>& matches) const {
    return anyNode(number, [&matches](const TLV_EXPR& node) {
        return matches(node.operand1) || matches(node.operand2);
    });
}

// Relies on the random functions having consecutive operator codes from OP_RAND to OP_RAND_BETA; a
// code put between them is caught as well, one placed outside is not.
bool FT_EXPLAINER::usesSequenceFunction(EXPR_NUMBER number) const {
    return anyNode(number, [](const TLV_EXPR& node) {
        return node.code >= OP_RAND && node.code <= OP_RAND_BETA;
    });
}

bool FT_EXPLAINER::containsAttribute(EXPR_NUMBER number) const {
    return anyOperand(number,
                      [](const TLV_OPERAND& op) { return op.form == OperandForm::AttributeRef; });
}

// Looks for a direct mention of the attribute in the expression. A dependence that exists only
// through the substitution of another attribute is not seen here; rewrite() and
// searchSubstitution() stop such cycles themselves.
bool FT_EXPLAINER::dependsOn(EXPR_NUMBER number, std::uint32_t index) const {
    return anyOperand(number, [this, index](const TLV_OPERAND& op) {
        std::uint32_t a = 0;
        return attributeIndex(op, a) && a == index;
    });
}

// Binds this class's table for the one evaluation, because it holds the nodes added during the
// explanation, and then puts the previous table back for the other users of the reference values.
// value is false when the evaluation fails and also when it gives no value; the return tells the
// failure apart.
bool FT_EXPLAINER::evaluateBoolean(EXPR_NUMBER number, bool& value) {
    ATTR_VALUES& values = model_.referenceValues;
    EVAL_EXPR_TAB* previous = values.bind(&evalTable_);
    ValueRecord result;
    const bool ok = values.evaluateChecked(number, result);
    values.bind(previous);
    value = ok && result.present != 0 && result.payload.boolean != 0;
    return ok;
}

std::string FT_EXPLAINER::expressionText(EXPR_NUMBER number) const {
    if (!model_.expressions.valid(number))
        return std::string();
    return model_.expressions.text(number, true);
}

// --- explanation ---

void FT_EXPLAINER::pushSubstitution(std::uint32_t attribute, EXPR_NUMBER value) {
    // Substitutions belong to the element on top of the stack, so a gate explained on its own
    // stack entry works with its own list. A value of 0 means that the attribute stays as it is
    // and is no longer searched for in this stage.
    top()->addSubstitution(attribute, value);
}

// mark is the number of substitutions the caller saw before it pushed its own; everything added
// since then goes. Each branch must return to its mark, or its assumption would leak into the next
// branch.
void FT_EXPLAINER::popSubstitution(std::size_t mark) {
    top()->dropSubstitutions(mark);
}

// Gate for each recursive step. It refuses once failed_ is set, so the whole recursion unwinds,
// and it sets failed_ itself when the machine stack falls below the reserve. The message is then
// given once, as later calls stop at the first test.
bool FT_EXPLAINER::enter(const FT_TREE_ELT* element) {
    if (failed_)
        return false;
    if (platform::stack_left() < ftExplanationStackReserve) {
        failed_ = true;
        process_reporter().report("FT_TREE_explanation_too_deep", static_cast<unsigned>(depth_),
                                  symbolText(element->name).c_str());
        return false;
    }
    if (tracing(7)) {
        traceLine(7, "### Depth = " + std::to_string(depth_));
        traceLine(7, "Self =" + symbolText(element->name));
    }
    return true;
}

FT_TREE_ELT* FT_EXPLAINER::makeElement(std::int32_t type) {
    FT_TREE_ELT* e = tree_.newElement(type);
    e->name = tree_.pendingName();
    return e;
}

FT_TREE_ELT_RECUP* FT_EXPLAINER::makeShared(std::int32_t type) {
    FT_TREE_ELT_RECUP* e = tree_.newShared(type);
    e->name = tree_.pendingName();
    return e;
}

// The first test of an attribute panne keeps that name. A second one, on object B, becomes
// panne_B, and if that is taken too, panne_B_2, then panne_B_3.
SYMBOL FT_EXPLAINER::topGateName(const ATTRIBUTE_EXPLANATION& a) {
    // The output refers to gates by name, and the top gate's name may pass to the attribute's
    // gate, which other gates refer to: a second test of an attribute of the same name is
    // told apart by its object, then by a number.
    auto taken = [&](SYMBOL name) { return topNames_.contains(name); };
    if (!taken(a.attributeName))
        return a.attributeName;
    const std::string base = symbolText(a.attributeName) + "_" + symbolText(a.objectName);
    SYMBOL name = model_.symbols.intern(base);
    for (int n = 2; taken(name); ++n)
        name = model_.symbols.intern(base + "_" + std::to_string(n));
    return name;
}

// Hangs a pending gate under the root for each tested attribute, then takes the stages backwards;
// each stage explains what the one before left pending. The user stages run twice: first for the
// attributes as tested, then, after the reinitialisation and the occurrences, for the state before
// the transitions, which the conditions of the occurrence rules refer to. The result is false when
// a test names no boolean attribute or when the explanation fails.
bool FT_EXPLAINER::build(const std::vector<VARIABLE_TEST>& tests) {
    if (!prepare())
        return false;
    root_ = tree_.newShared(FT_TYPE_OR);
    root_->name = params_.treeName;
    // The root stays at the bottom of the stack until all stages are done, so top() has an element
    // to hold substitutions and act as requester even while a plain pending element is explained.
    push(root_);

    FT_ATTRIBUTE_LOOKUP lookup;
    topNames_.clear();
    for (const VARIABLE_TEST& test : tests) {
        std::uint32_t index = 0;
        bool found = false;
        if (test.object >= 1 && test.object <= model_.objects.size())
            lookup.forEach(model_.objects, test.object, test.attribute, [&](std::size_t i) {
                const ATTRIBUTE_INFO* info =
                    model_.attributes.find(test.object, static_cast<RECORD_NUMBER>(i + 1));
                if (info != nullptr) {
                    index = static_cast<std::uint32_t>(model_.attributes.indexOf(*info));
                    found = true;
                }
                return found;
            });
        if (!found || attrs_[index].domain != DOMAIN_BOOLEEN)
            return false;
        ATTRIBUTE_EXPLANATION& a = attrs_[index];
        FT_TREE_ELT* g1 = tree_.newElement(FT_TYPE_OR);
        g1->name = a.attributeName != 0 ? topGateName(a) : tree_.generatedName();
        g1->page = FT_PAGE_TOP;
        root_->addChild(g1, true);
        // Two gates are made per test: the outer one carries the name and the page, the inner one
        // the expression to explain. A label applied to the outer gate therefore leaves the
        // pending one as it is.
        FT_TREE_ELT* g2 = makeElement(FT_TYPE_OR);
        g1->addChild(g2, true);
        g2->expression = attributeNode(index);
        addPending(g2);
        if (params_.simplification != FT_MODE_NONE) {
            applyLabel(g1, a.label, a.labelObject, a.attributeName);
            // The label is now on the top gate. Clearing it keeps booleanGate() from applying it a
            // second time to the gate that explains the same attribute.
            a.label = 0;
        }
        topNames_.insert(g1->name);
    }

    auto userStages = [&] {
        // The unsigned counter stops correctly: from 1 it falls to 0 and the test ends the loop,
        // and a model with only the two final stages starts at 0 and does nothing. The flags stage
        // is left out of both runs because it is explained once, at the very end.
        for (std::uint32_t s = stageCount_ - 2; s >= 1 && !failed_; --s) {
            if (s == flagsStage_)
                continue;
            trace(1, [&] {
                return std::string("***** Gestion de l'etape utilisateur : ") +
                       symbolText(model_.stages[s - 1].name) + " ******";
            });
            explainStage(s);
        }
    };
    userStages();
    if (!failed_) {
        traceLine(1, "***** Gestion des valeurs de réinitialisation ******");
        explainStage(stageCount_ - 1);
    }
    if (!failed_) {
        traceLine(1, "***** Gestion des règles d'occurrence ******");
        explainStage(stageCount_);
    }
    userStages();
    if (!failed_ && flagsStage_ != 0) {
        traceLine(1, "***** Gestion des drapeaux ******");
        explainStage(flagsStage_);
    }
    if (failed_) {
        // The explanation stopped half-way: what is on its stack is no longer explained.
        for (FT_TREE_ELT_RECUP* e : stack_)
            e->visiting = 0;
        stack_.clear();
        return false;
    }
    pop(root_);

    if (params_.simplification != FT_MODE_NONE)
        simplificationPass(false);
    if (params_.coherency != FT_MODE_NONE)
        coherencyPass();
    if (params_.simplification != FT_MODE_NONE)
        finalCleanUp();
    // Labels come after the passes that may delete elements, so that no text is expanded for a
    // deleted one.
    labelElements();
    tree_.nameElements();
    return true;
}

// Opens a new round and takes the pending list away first. Whatever is added while this list is
// worked through goes into the emptied pending_ and waits for the next stage: an expression that
// still holds an attribute after stage 3 is taken up again with the following stage of build().
void FT_EXPLAINER::explainStage(std::uint32_t stage) {
    stage_ = stage;
    ++round_;
    std::vector<FT_TREE_ELT*> list;
    list.swap(pending_);
    for (FT_TREE_ELT* e : list) {
        explainPending(e);
        if (failed_)
            return;
    }
    traceLine(2, "****** Nettoyage environnement ******");
    releaseStageGates();
    traceLine(2, "****** Fin étape ******");
    traceDump(3, "****** Modifs sur l'arbre général ******", root_);
}

void FT_EXPLAINER::explainPending(FT_TREE_ELT* e) {
    // An element may have been dealt with since it was queued: deleted, made a leaf by a label,
    // settled to a constant, or given children by another path. Explaining it again would add its
    // children twice.
    if (e->deleted || e->isLeaf() || e->isConstant() || e->sonCount() > 0)
        return;
    if (e->isShared()) {
        FT_TREE_ELT_RECUP* shared = static_cast<FT_TREE_ELT_RECUP*>(e);
        // A shared element can be reached through the gate that uses it before its turn in the
        // list comes; the round number shows that this stage has explained it already.
        if (shared->explainedRound == round_)
            return;
        if (shared->rule != nullptr && shared->attribute == nullptr && !shared->rule->occurrence) {
            // A rule condition's copy is explained on the stack, so that a loop through the
            // condition is found again.
            shared->explainedRound = round_;
            push(shared);
            explain(shared);
            pop(shared);
            return;
        }
    }
    explain(e);
}

// pendingRound holds the round in which the element will be explained, which is the next one. An
// element met several times in one stage is thus queued once.
void FT_EXPLAINER::addPending(FT_TREE_ELT* e) {
    if (e->pendingRound == round_ + 1)
        return;
    e->pendingRound = round_ + 1;
    pending_.push_back(e);
    traceDump(3, "--> Ajout d'une porte pendante : ", e);
}

// Builds the tree for the logical operators of an expression and leaves all other operators to
// explainByVariables(). For a AND (b OR c) the element becomes an AND with two children; a is
// explained first, then the second child becomes an OR over b and c.
void FT_EXPLAINER::explain(FT_TREE_ELT* element) {
    DEPTH_SCOPE scope(depth_);
    if (!enter(element))
        return;
    // The parser nests a long AND or OR one level per term: the operands of the connectives
    // wait on a work stack, taken in the order a recursion would take them (first operand and
    // everything below it, then the second).
    FT_SMALL_VECTOR<FT_TREE_ELT*, 4> work{element};
    while (!work.empty() && !failed_) {
        FT_TREE_ELT* e = work.back();
        work.pop_back();
        if (!model_.expressions.valid(e->expression))
            continue;
        trace(6, [&] { return "Expl expression " + expressionText(e->expression); });
        // A copy again, because operandNode() may add nodes while the operands are being read.
        const TLV_EXPR node = model_.expressions[unwrap(e->expression)];
        switch (node.code) {
        case OP_AND:
        case OP_OR: {
            e->type = node.code == OP_AND ? FT_TYPE_AND : FT_TYPE_OR;
            FT_TREE_ELT* first = makeElement(FT_TYPE_OR);
            first->expression = operandNode(node.operand1, DOMAIN_BOOLEEN);
            FT_TREE_ELT* second = makeElement(FT_TYPE_OR);
            second->expression = operandNode(node.operand2, DOMAIN_BOOLEEN);
            e->addChild(first, true);
            e->addChild(second, true);
            work.push_back(second);
            work.push_back(first);
            break;
        }
        case OP_NOT: {
            traceLine(6, "\tOpérateur NOT");
            FT_TREE_ELT* child = makeElement(FT_TYPE_OR);
            child->expression = operandNode(node.operand1, DOMAIN_BOOLEEN);
            e->type = FT_TYPE_OR;
            // There is no gate type for a negation: the element becomes an OR with one child whose
            // link is negated. The second argument of addChild() is the sign of the link.
            e->addChild(child, false);
            work.push_back(child);
            break;
        }
        case OP_BOOLEAN_EQ:
        case OP_BOOLEAN_NE: {
            traceLine(6, "\tOpérateur = OR <>");
            const bool equal = node.code == OP_BOOLEAN_EQ;
            // Both operands are shared: each is referenced by the two AND gates.
            FT_TREE_ELT_RECUP* b = makeShared(FT_TYPE_OR);
            b->expression = operandNode(node.operand1, DOMAIN_BOOLEEN);
            FT_TREE_ELT_RECUP* d = makeShared(FT_TYPE_OR);
            d->expression = operandNode(node.operand2, DOMAIN_BOOLEEN);
            e->type = FT_TYPE_OR;
            // Equality becomes (b AND d) OR (NOT b AND NOT d). For the inequality the sign of d is
            // turned in both gates, which gives (b AND NOT d) OR (NOT b AND d).
            FT_TREE_ELT* a1 = makeElement(FT_TYPE_AND);
            a1->addChild(b, true);
            a1->addChild(d, equal);
            FT_TREE_ELT* a2 = makeElement(FT_TYPE_AND);
            a2->addChild(b, false);
            a2->addChild(d, !equal);
            e->addChild(a1, true);
            e->addChild(a2, true);
            work.push_back(d);
            work.push_back(b);
            break;
        }
        case OP_AT_LEAST:
            explainAtLeast(e, node);
            break;
        default:
            explainByVariables(e, e->expression);
            break;
        }
    }
}

// Explains a count of conditions compared with a threshold K, the first operand, as an OR over the
// values K can have. K may itself depend on attributes, so each value is an AND of a condition on
// K with the gate for that many conditions.
void FT_EXPLAINER::explainAtLeast(FT_TREE_ELT* e, const TLV_EXPR& node) {
    // The listed conditions, left to right; each is a boolean converted to an integer. A list
    // holding any other integer is not a count of conditions: it is explained by variables.
    std::vector<EXPR_NUMBER> members;
    FT_SMALL_VECTOR<TLV_OPERAND, 16> work{node.operand2};
    while (!work.empty()) {
        const TLV_OPERAND op = work.back();
        work.pop_back();
        if (op.form == OperandForm::ExprNumber && model_.expressions.valid(op.payload.node)) {
            const TLV_EXPR member = model_.expressions[op.payload.node];
            if (is_list_code(member.code)) {
                // Second operand first, as the list is taken from its end; the members then come
                // out in the order they are written.
                work.push_back(member.operand2);
                work.push_back(member.operand1);
                continue;
            }
            if (member.code == OP_BOOLEAN_TO_INTEGER) {
                members.push_back(operandNode(member.operand1, DOMAIN_BOOLEEN));
                continue;
            }
        }
        // Members collected so far are dropped and the whole expression is explained instead. No
        // child has been added to e at this point, which is why the list is checked completely
        // before the first element is made.
        explainByVariables(e, e->expression);
        return;
    }
    const std::size_t n = members.size();
    traceLine(6, "\tOpérateur K/N");
    trace(6, [&] { return "\t\tNb expressions = " + std::to_string(n); });
    std::vector<FT_TREE_ELT_RECUP*> b;
    b.reserve(n);
    for (EXPR_NUMBER m : members) {
        trace(6, [&] { return "\t\tExprN = " + expressionText(m); });
        FT_TREE_ELT_RECUP* bi = makeShared(FT_TYPE_OR);
        bi->expression = m;
        b.push_back(bi);
        // Each condition is explained once, here, and the gates for the different values of K then
        // share it.
        explain(bi);
        if (failed_)
            return;
    }
    trace(6, [&] {
        return "\t\tExpr K = " + expressionText(operandNode(node.operand1, DOMAIN_ENTIER));
    });
    e->type = FT_TYPE_OR;
    // Takes k from 0 to n. With three conditions and K = 2, the tests K <= 0, K = 1 and K = 3
    // become false and get no further gate, while K = 2 is true and is joined with a 2 out of 3
    // gate. For k = 0 the test alone is enough, as no condition is needed. A K above n makes every
    // test false.
    for (std::size_t k = 0; k <= n && !failed_; ++k) {
        FT_TREE_ELT* ak = makeElement(FT_TYPE_AND);
        e->addChild(ak, true);
        TLV_EXPR test;
        test.code = static_cast<std::uint16_t>(k == 0 ? OP_INTEGER_LE : OP_INTEGER_EQ);
        test.operand1 = node.operand1;
        test.operand2.form = OperandForm::Constant;
        test.operand2.payload.raw = 0;
        test.operand2.payload.integer = static_cast<std::int32_t>(k);
        FT_TREE_ELT* condition = makeElement(FT_TYPE_OR);
        condition->expression = addNode(test);
        ak->addChild(condition, true);
        explain(condition);
        if (condition->type == FT_TYPE_FALSE || k == 0)
            continue;
        // Needing all n conditions is an AND and needing one is an OR; only the values between use
        // the counting gate. With a single condition k == n is tested first, so the gate is an AND
        // with one child.
        FT_TREE_ELT* gk = makeElement(k == n   ? FT_TYPE_AND
                                      : k == 1 ? FT_TYPE_OR
                                               : FT_TYPE_K_OUT_OF_N);
        if (gk->type == FT_TYPE_K_OUT_OF_N)
            gk->k = static_cast<std::int32_t>(k);
        for (FT_TREE_ELT_RECUP* bi : b)
            gk->addChild(bi, true);
        ak->addChild(gk, true);
    }
    traceLine(6, "\tFin Expl K/N");
}

// Explains an expression by the attributes in it. The substitutions found by the search must still
// be in place while explainOnBoolean() runs, so both calls lie between the same mark and its
// removal.
void FT_EXPLAINER::explainByVariables(FT_TREE_ELT* e, EXPR_NUMBER x) {
    DEPTH_SCOPE scope(depth_);
    if (!enter(e))
        return;
    const std::size_t mark = top()->substitutions.size();
    std::uint32_t p = 0;
    // The search is over before the explanation on a boolean goes down the model's chains,
    // so that its room is not kept in every level of them.
    if (settleVariables(e, x, p))
        explainOnBoolean(e, x, p);
    popSubstitution(mark);
}

// Returns true only when p is a boolean attribute that still has to be explained. On false there
// is nothing left for the caller: e is a constant, waits for the next stage, is a leaf, has been
// built by both branches of a rule, or the explanation has failed.
bool FT_EXPLAINER::settleVariables(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t& p) {
    // Each non-boolean attribute that a rule of the stage settles replaces the attribute by
    // a value, or by nothing, and the search goes on: a loop here rather than a recursion,
    // so that an expression over many such attributes costs no machine stack.
    ATTRIBUTE_SEARCH search;
    search.work.push_back(numberOperand(x));
    for (;;) {
        if (!findFirstAttribute(search, p)) {
            const EXPR_NUMBER y = rewrite(x);
            e->expression = y;
            // Attributes left at this point have been through the rules of this stage without
            // getting a value, so they refer to an earlier stage and the element waits for it.
            // Without any attribute the expression can be computed now.
            if (containsAttribute(y)) {
                addPending(e);
                return false;
            }
            // Outside a sequence such a function gives a neutral value, and the tree would
            // stand on a date or a draw that no sequence had.
            if (usesSequenceFunction(y)) {
                failed_ = true;
                process_reporter().report("FT_TREE_sequence_function", expressionText(y).c_str(),
                                          symbolText(e->name).c_str());
                return false;
            }
            bool value = false;
            evaluateBoolean(y, value);
            e->type = value ? FT_TYPE_TRUE : FT_TYPE_FALSE;
            return false;
        }
        ATTRIBUTE_EXPLANATION& a = attrs_[p];
        if (a.domain == DOMAIN_BOOLEEN)
            return true;
        applyLabel(e, a.label, a.labelObject, a.attributeName);
        // The label of the attribute may have turned e into a leaf, which ends its explanation
        // whatever the rules say.
        if (e->isLeaf() || !settleByRules(e, x, p))
            return false;
        // The value given to p may itself read attributes, so it is searched next. Where p was
        // only marked with 0, this adds nothing and the search goes on with the rest of x.
        searchSubstitution(search, p);
    }
}

// Tries the rules of the stage that assign p from the last to the first, since the last applicable
// assignment wins. Say rule 3 is false and has no ELSE action and rule 2 is true with p := 4:
// remaining goes from 3 to 2 and p is replaced by 4, while rule 1 is not looked at. True means
// that p now has a substitution, false that e is finished or the explanation failed.
bool FT_EXPLAINER::settleByRules(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t p) {
    ATTRIBUTE_EXPLANATION& a = attrs_[p];
    const std::span<const FT_RULE_EFFECT> effects = effectsIn(a, stage_);
    for (std::size_t remaining = effects.size();; --remaining) {
        // No rule changes p in this stage, so it keeps its value from before. The 0 keeps it in
        // the expression and stops the search from returning it again.
        if (remaining == 0) {
            trace(3, [&] {
                return "Fin Expl rules sur " + attributeText(a) +
                       " : on passe aux autres variables";
            });
            pushSubstitution(p, 0);
            return true;
        }
        const FT_RULE_EFFECT effect = effects[remaining - 1];
        RULE_EXPLANATION& rule = *effect.rule;
        trace(3, [&] { return "Chain arrière sur règle " + ruleText(rule); });
        FT_TREE_ELT* c = rule.occurrence ? occurrenceGate(rule) : conditionGate(rule);
        if (failed_ || c == nullptr)
            return false;
        e->type = FT_TYPE_OR;
        if (!c->isConstant()) {
            // A condition that is still open splits the explanation into two branches, and these
            // carry on with the earlier rules and the other attributes themselves. Nothing of x is
            // left for the caller's loop.
            explainBothBranches(e, x, p, effect, c, remaining);
            return false;
        }
        const RECORD_NUMBER action =
            c->type == FT_TYPE_TRUE ? effect.thenAction : effect.elseAction;
        if (action == 0 || action > model_.actions.size())
            continue; // the branch leaves p as the earlier rules of the stage made it
        const EXPR_NUMBER value = model_.actions[action - 1].operand;
        // An assignment such as p := p + 1 would make p stand for itself on both sides of one
        // substitution. p is left as it is and the element gets a label that tells of the loop.
        if (dependsOn(value, p)) {
            pushSubstitution(p, 0);
            applyLabelText(e, labelText("FT_not_boolean_loop_label"), 0, 0);
            return true;
        }
        pushSubstitution(p, value);
        return true;
    }
}

// Explains an expression x by splitting it on the boolean p. The gate of p is built first; x is
// then explained once with p replaced by true and once by false, and the two results decide which
// parts of the general form are needed.
void FT_EXPLAINER::explainOnBoolean(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t p) {
    FT_TREE_ELT* gp = booleanGate(p);
    if (failed_ || gp == nullptr)
        return;
    if (isAttribute(x, p)) {
        // The two are the same when e is a copy deferred by a loop: releaseStageGates() made it
        // the memo of p, so booleanGate(p) explains and returns e itself. Adding it would make the
        // gate its own child.
        if (gp != e)
            e->addChild(gp, true);
        return;
    }
    // X is neither p nor free of it: it is X with p true or X with p false (Shannon).
    const std::size_t mark = top()->substitutions.size();
    FT_TREE_ELT* e1 = makeElement(FT_TYPE_OR);
    e1->expression = x;
    pushSubstitution(p, trueNode_);
    explainByVariables(e1, x);
    // The mark is restored before p is set to false; otherwise both values of p would be on the
    // list at the same time.
    popSubstitution(mark);
    FT_TREE_ELT* e0 = makeElement(FT_TYPE_OR);
    e0->expression = x;
    pushSubstitution(p, falseNode_);
    explainByVariables(e0, x);
    popSubstitution(mark);
    if (failed_)
        return;
    // Codes a branch as 1 for true, 0 for false and 2 for anything still open, so that the pair
    // makes a number from 0 to 8.
    auto kind = [](const FT_TREE_ELT* c) {
        return c->type == FT_TYPE_TRUE ? 1 : c->type == FT_TYPE_FALSE ? 0 : 2;
    };
    const int k1 = kind(e1);
    const int k0 = kind(e0);
    e->type = FT_TYPE_OR;
    // The general form is (p AND e1) OR (NOT p AND e0), and each case is what remains when a
    // branch is constant. With e1 true and e0 open, 1 * 3 + 2 = 5 gives p OR e0: the NOT p on e0
    // can go because p alone already makes x true. With e1 open and e0 false, 6 gives p AND e1.
    // Only 8, both open, needs all four links.
    switch (k1 * 3 + k0) {
    case 1 * 3 + 1:
        e->addChild(tree_.trueLeaf(), true);
        break;
    case 1 * 3 + 0:
        e->addChild(gp, true);
        break;
    case 1 * 3 + 2:
        e->addChild(e0, true);
        e->addChild(gp, true);
        break;
    case 0 * 3 + 0:
        e->addChild(tree_.falseLeaf(), true);
        break;
    case 0 * 3 + 1:
        e->addChild(gp, false);
        break;
    case 0 * 3 + 2:
        e->type = FT_TYPE_AND;
        e->addChild(gp, false);
        e->addChild(e0, true);
        break;
    case 2 * 3 + 1:
        e->addChild(gp, false);
        e->addChild(e1, true);
        break;
    case 2 * 3 + 0:
        e->type = FT_TYPE_AND;
        e->addChild(gp, true);
        e->addChild(e1, true);
        break;
    default: {
        FT_TREE_ELT* a1 = makeElement(FT_TYPE_AND);
        a1->addChild(gp, true);
        a1->addChild(e1, true);
        FT_TREE_ELT* a0 = makeElement(FT_TYPE_AND);
        a0->addChild(gp, false);
        a0->addChild(e0, true);
        e->addChild(a1, true);
        e->addChild(a0, true);
        break;
    }
    }
    // A constant branch was not made a child in any case above, so its element would stay in the
    // tree's list with no parent.
    if (k1 != 2)
        tree_.deleteIfOrphan(e1);
    if (k0 != 2)
        tree_.deleteIfOrphan(e0);
}

// Goes on explaining x from the rule numbered remaining, counted from 1, and back to the first. It
// does by recursion what settleByRules() does in a loop, because each branch of an open condition,
// and each boolean gate, goes down the chain on its own.
void FT_EXPLAINER::explainRuleChain(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t p,
                                    std::size_t remaining) {
    DEPTH_SCOPE scope(depth_);
    if (!enter(e))
        return;
    ATTRIBUTE_EXPLANATION& a = attrs_[p];
    const std::span<const FT_RULE_EFFECT> effects = effectsIn(a, stage_);
    // All rules have been passed: p keeps the value it had before the stage, and x is explained by
    // its other attributes. If p is the only one, the element ends up pending for the next stage.
    if (remaining == 0 || remaining > effects.size()) {
        trace(3, [&] {
            return "Fin Expl rules sur " + attributeText(a) + " : on passe aux autres variables";
        });
        const std::size_t mark = top()->substitutions.size();
        pushSubstitution(p, 0);
        explainByVariables(e, x);
        popSubstitution(mark);
        return;
    }
    const FT_RULE_EFFECT effect = effects[remaining - 1];
    RULE_EXPLANATION& rule = *effect.rule;
    trace(3, [&] { return "Chain arrière sur règle " + ruleText(rule); });
    FT_TREE_ELT* c = rule.occurrence ? occurrenceGate(rule) : conditionGate(rule);
    if (failed_ || c == nullptr)
        return;
    e->type = FT_TYPE_OR;
    if (c->type == FT_TYPE_TRUE) {
        applyAction(e, x, p, effect.thenAction, remaining);
        return;
    }
    if (c->type == FT_TYPE_FALSE) {
        applyAction(e, x, p, effect.elseAction, remaining);
        return;
    }
    explainBothBranches(e, x, p, effect, c, remaining);
}

// Makes e the OR of two cases: the condition is false and x holds after the ELSE action, or it is
// true and x holds after the THEN action. Both cases get the same remaining, since either may lack
// an action and then has to go on with the earlier rules.
void FT_EXPLAINER::explainBothBranches(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t p,
                                       const FT_RULE_EFFECT& effect, FT_TREE_ELT* c,
                                       std::size_t remaining) {
    traceLine(3, "Acceptation et refutation d'une condition inévaluable");
    FT_TREE_ELT* d1 = makeElement(FT_TYPE_AND);
    FT_TREE_ELT* c1 = makeElement(FT_TYPE_OR);
    c1->expression = x;
    d1->addChild(c1, true);
    applyAction(c1, x, p, effect.elseAction, remaining);
    FT_TREE_ELT* d2 = makeElement(FT_TYPE_AND);
    FT_TREE_ELT* c2 = makeElement(FT_TYPE_OR);
    c2->expression = x;
    d2->addChild(c2, true);
    applyAction(c2, x, p, effect.thenAction, remaining);
    // A branch that is true by itself makes the condition superfluous in the other one: c OR (NOT
    // c AND A) equals c OR A. The test on c1 uses the same rule the other way round. Both branches
    // must therefore be explained before c is attached to either.
    if (c2->type != FT_TYPE_TRUE)
        d1->addChild(c, false);
    if (c1->type != FT_TYPE_TRUE)
        d2->addChild(c, true);
    e->addChild(d1, true);
    e->addChild(d2, true);
}

// Explains x after one branch of the rule at position remaining, which must be at least 1. The
// assigned value replaces p only while e is explained.
void FT_EXPLAINER::applyAction(FT_TREE_ELT* e, EXPR_NUMBER x, std::uint32_t p, RECORD_NUMBER action,
                               std::size_t remaining) {
    DEPTH_SCOPE scope(depth_);
    if (!enter(e))
        return;
    if (action == 0 || action > model_.actions.size()) {
        // The branch leaves p as the earlier rules of the stage made it.
        explainRuleChain(e, x, p, remaining - 1);
        return;
    }
    const EXPR_NUMBER value = model_.actions[action - 1].operand;
    const std::size_t mark = top()->substitutions.size();
    if (dependsOn(value, p)) {
        pushSubstitution(p, 0);
        applyLabelText(e, labelText("FT_not_boolean_loop_label"), 0, 0);
        explainByVariables(e, x);
        popSubstitution(mark);
        return;
    }
    const EXPR_NUMBER v = unwrap(value);
    // Short cut for the common case in which x is p itself and the rule assigns it true or false:
    // the element is that constant, without a substitution or an evaluation.
    if (model_.expressions.valid(v) && isAttribute(x, p)) {
        const TLV_EXPR& node = model_.expressions[v];
        if (node.code == OP_BOOLEAN_VALUE && node.operand1.form == OperandForm::Constant) {
            e->type = node.operand1.payload.boolean != 0 ? FT_TYPE_TRUE : FT_TYPE_FALSE;
            e->expression = value;
            return;
        }
    }
    pushSubstitution(p, value);
    explainByVariables(e, x);
    popSubstitution(mark);
}

// Returns the gate that explains p in the current stage, building it on first demand. An earlier
// loop head is tried first, then the memo. The result may also be a deferred copy, when p is asked
// for while it is itself being explained.
FT_TREE_ELT* FT_EXPLAINER::booleanGate(std::uint32_t p) {
    ATTRIBUTE_EXPLANATION& a = attrs_[p];
    trace(3, [&] { return "Expl BOOL sur " + attributeText(a); });
    FT_TREE_ELT_RECUP* requester = top();
    if (a.loopHead != nullptr && mayReuse(a.loopHead, requester)) {
        trace(3,
              [&] { return "Réutilisation de la tete de boucle expliquant " + attributeText(a); });
        return a.loopHead;
    }
    if (a.memo != nullptr) {
        FT_TREE_ELT_RECUP* m = a.memo;
        trace(3, [&] { return "Réutilisation de la porte expliquant " + attributeText(a); });
        traceDump(4, "", m);
        if (m->isLeaf())
            return m;
        // Requesters are noted for releaseStageGates(), which also releases the rule conditions
        // that depend on this gate.
        m->requesters.push_back(requester);
        if (m->visiting != 0)
            return loopFound(m);
        // What is left after this test is a memo without children that this round has not
        // explained yet, such as a deferred copy taken over from the stage before; it is explained
        // now.
        if (m->sonCount() > 0 || m->isConstant() || m->explainedRound == round_)
            return m;
        explainBooleanGate(m, p);
        return m;
    }
    FT_TREE_ELT_RECUP* m = makeShared(FT_TYPE_OR);
    // The memo is set before the explanation starts. A request for p from deeper down then finds
    // this gate with visiting set, and that is how a loop is detected.
    a.memo = m;
    m->expression = attributeNode(p);
    m->attribute = &a;
    applyLabel(m, a.label, a.labelObject, a.attributeName);
    // A leaf made by the label is not entered in stageGates_, so it stays the memo and serves the
    // later stages too.
    if (m->isLeaf())
        return m;
    m->requesters.push_back(requester);
    explainBooleanGate(m, p);
    return m;
}

void FT_EXPLAINER::explainBooleanGate(FT_TREE_ELT_RECUP* m, std::uint32_t p) {
    DEPTH_SCOPE scope(depth_);
    if (!enter(m))
        return;
    m->explainedRound = round_;
    push(m);
    // Starts with all the rules of the stage, so the last one is tried first; with no rule the
    // chain goes straight to its end.
    explainRuleChain(m, m->expression, p, effectsIn(attrs_[p], stage_).size());
    pop(m);
    // Every attribute gate of the stage is released at its end, also one left pending: its
    // expression may have become another than the attribute, which would not stand for the
    // attribute in the stage before.
    stageGates_.push_back(m);
    traceLine(3, "Fin Expl BOOL : result => ");
    traceDump(4, "", m);
}

// Returns the gate of an interaction rule's condition in the current stage. A rule with no
// condition, or with the constant true, gets the common true leaf and no memo. As in
// booleanGate(), the memo is set before the condition is explained, so that a loop back to it is
// noticed.
FT_TREE_ELT* FT_EXPLAINER::conditionGate(RULE_EXPLANATION& rule) {
    FT_TREE_ELT_RECUP* requester = top();
    if (rule.memo != nullptr) {
        trace(3, [&] { return "Réutilisation de l'explication de la règle " + ruleText(rule); });
        FT_TREE_ELT_RECUP* m = rule.memo;
        if (m->visiting != 0)
            return loopFound(m);
        m->requesters.push_back(requester);
        return m;
    }
    if (rule.condition == 0)
        return tree_.trueLeaf();
    if (rule.loopHead != nullptr && mayReuse(rule.loopHead, requester)) {
        trace(3, [&] {
            return "Réutilisation de la tete de boucle sur la cond de " + ruleText(rule);
        });
        return rule.loopHead;
    }
    const EXPR_NUMBER c = unwrap(rule.condition);
    if (model_.expressions.valid(c)) {
        const TLV_EXPR& node = model_.expressions[c];
        if (node.code == OP_BOOLEAN_VALUE && node.operand1.form == OperandForm::Constant &&
            node.operand1.payload.boolean != 0)
            return tree_.trueLeaf();
    }
    FT_TREE_ELT_RECUP* m = makeShared(FT_TYPE_OR);
    rule.memo = m;
    stageGates_.push_back(m);
    if ((params_.comment & FT_COMMENT_INTERACTION) != 0)
        applyLabelText(m, labelText("FT_inter_rule_cond_label"), rule.object, rule.name);
    m->rule = &rule;
    m->expression = rule.condition;
    m->explainedRound = round_;
    // The condition gets its own stack entry, hence its own substitutions, and it can be found as
    // the head or as a member of a loop.
    push(m);
    trace(3, [&] { return "Chain sur cond de règle " + ruleText(rule); });
    explain(m);
    pop(m);
    m->requesters.push_back(requester);
    return m;
}

// Builds the AND of a basic event and the rule's condition. The condition has to hold before the
// transition, so it is not explained in this stage but made pending for the next. The memo is kept
// for the whole explanation, since releaseStageGates() leaves occurrence rules out; all effects of
// one transition thus share one event.
FT_TREE_ELT* FT_EXPLAINER::occurrenceGate(RULE_EXPLANATION& rule) {
    if (rule.memo != nullptr) {
        rule.memo->requesters.push_back(top());
        return rule.memo;
    }
    trace(3, [&] { return "Expl OCCUR " + ruleText(rule); });
    const bool comment = (params_.comment & FT_COMMENT_OCCURRENCE) != 0;
    FT_TREE_ELT_RECUP* o = makeShared(FT_TYPE_AND);
    rule.memo = o;
    o->rule = &rule;
    FT_TREE_ELT* t = tree_.newElement(FT_TYPE_BASIC_EVENT);
    t->name = rule.transition;
    t->tree = rule.object;
    if (comment)
        applyLabelText(t, labelText("FT_transition_label"), rule.object, rule.transition);
    o->addChild(t, true);
    if (rule.condition != 0) {
        FT_TREE_ELT* c = makeElement(FT_TYPE_OR);
        c->expression = rule.condition;
        c->rule = &rule;
        if (comment)
            applyLabelText(c, labelText("FT_occ_rule_cond_label"), rule.object, rule.name);
        o->addChild(c, true);
        addPending(c);
    }
    if (comment)
        applyLabelText(o, labelText("FT_occ_rule_label"), rule.object, rule.name);
    o->requesters.push_back(top());
    traceDump(4, "", o);
    return o;
}

// --- labels ---

const char* FT_EXPLAINER::labelText(const char* key) const {
    // A missing text is recognised by the address of the catalogue's marker, not by its contents.
    // The null returned makes applyLabelText() do nothing.
    const char* text = process_reporter().catalogue().text_of(key);
    return text == UNDEFINED_MESSAGE ? nullptr : text;
}

void FT_EXPLAINER::applyLabel(FT_TREE_ELT* e, SYMBOL labelTemplate, SYMBOL object, SYMBOL item) {
    if (labelTemplate != 0)
        applyLabelTemplate(e, PENDING_LABEL{labelTemplate, object, item});
}

// Keeps the text as a number in catalogueTemplates_ and sets the catalogueTemplate bit in it, so
// that PENDING_LABEL can hold either such a number or a symbol in one field; the second template
// met is 1 with the bit set. Symbols used as templates must not have that bit. Texts are compared
// by address.
void FT_EXPLAINER::applyLabelText(FT_TREE_ELT* e, const char* labelTemplate, SYMBOL object,
                                  SYMBOL item) {
    if (labelTemplate == nullptr)
        return;
    // The catalogue's texts stay in place for the run; a few templates are met.
    std::size_t n = 0;
    while (n < catalogueTemplates_.size() && catalogueTemplates_[n] != labelTemplate)
        ++n;
    if (n == catalogueTemplates_.size())
        catalogueTemplates_.push_back(labelTemplate);
    applyLabelTemplate(
        e, PENDING_LABEL{static_cast<std::uint32_t>(n) | catalogueTemplate, object, item});
}

const char* FT_EXPLAINER::templateText(std::uint32_t labelTemplate) const {
    return (labelTemplate & catalogueTemplate) != 0
               ? catalogueTemplates_[labelTemplate & ~catalogueTemplate]
               : model_.symbols.text(labelTemplate);
}

std::string FT_EXPLAINER::labelText(const PENDING_LABEL& label) const {
    return ft_expand_label(templateText(label.labelTemplate), model_, label.object, label.item,
                           params_.prefix)
        .text;
}

// Acts at once on the keys of the template, which may turn the element into an external reference
// or a flag, because the callers test right afterwards whether it has become a leaf. Only the text
// is put off until labelElements().
void FT_EXPLAINER::applyLabelTemplate(FT_TREE_ELT* e, const PENDING_LABEL& label) {
    const FT_LABEL_EXPANSION x = ft_label_keys(templateText(label.labelTemplate), model_,
                                               label.object, label.item, params_.prefix);
    if (x.external) {
        e->type = FT_TYPE_EXTERNAL;
        e->name = label.item;
        e->tree = label.object;
    }
    if (x.page)
        e->page = FT_PAGE_START;
    if (x.flag) {
        e->type = FT_TYPE_FLAG;
        e->name = label.item;
    }
    // A label whose text is empty leaves the one the element had.
    if (x.text.empty())
        return;
    // The position in the list has to fit into the bits of ftPendingNumbers. Once the list has
    // gone past that range the text is expanded and interned immediately.
    if (pendingLabels_.size() > ftPendingNumbers) {
        e->label = model_.symbols.intern(labelText(label));
        return;
    }
    e->label = ftPendingLabel | static_cast<SYMBOL>(pendingLabels_.size());
    pendingLabels_.push_back(label);
}

// Replaces the pending numbers by real symbols. A deleted element gets 0 and its text is not
// expanded. The list is emptied only after the loop, since every pending number points into it;
// the swap also gives its memory back.
void FT_EXPLAINER::labelElements() {
    for (FT_TREE_ELT* e : tree_.elements()) {
        if (!ft_is_pending_label(e->label))
            continue;
        e->label =
            e->deleted
                ? 0
                : model_.symbols.intern(labelText(pendingLabels_[e->label & ftPendingNumbers]));
    }
    std::vector<PENDING_LABEL>().swap(pendingLabels_);
}

// --- loops ---

bool FT_EXPLAINER::mayReuse(const FT_TREE_ELT_RECUP* head,
                            const FT_TREE_ELT_RECUP* requester) const {
    // A loop head may be used again unless the requester is itself part of that loop, which would
    // close the circle anew. Members are compared by their attribute or rule and not by address,
    // because the requester can be a newer gate for the same one. The root has neither and may use
    // any head.
    if (requester->attribute != nullptr) {
        for (const FT_TREE_ELT_RECUP* e : head->affected())
            if (e->attribute == requester->attribute)
                return false;
    } else if (requester->rule != nullptr) {
        for (const FT_TREE_ELT_RECUP* e : head->affected())
            if (e->rule == requester->rule)
                return false;
    }
    return true;
}

// Called when the gate asked for is still being explained. If loops are to be kept, the gate
// itself is returned and the tree has a cycle. Otherwise the caller gets a deferred copy with the
// same expression, which waits for the next stage and so stands for the value before this one. One
// stage uses a single copy per attribute or rule.
FT_TREE_ELT* FT_EXPLAINER::loopFound(FT_TREE_ELT_RECUP* m) {
    if (!params_.unloop) {
        loopKept_ = true;
        return m;
    }
    FT_TREE_ELT_RECUP** copy = nullptr;
    if (m->attribute != nullptr) {
        trace(2, [&] { return "Detection boucle sur l'effet " + attributeText(*m->attribute); });
        copy = &m->attribute->deferredCopy;
    } else if (m->rule != nullptr) {
        trace(2, [&] { return "Detection boucle sur la règle " + ruleText(*m->rule); });
        copy = &m->rule->deferredCopy;
    } else {
        loopKept_ = true;
        return m;
    }
    if (*copy == nullptr) {
        FT_TREE_ELT_RECUP* d = makeShared(FT_TYPE_OR);
        d->expression = m->expression;
        d->label = m->label;
        d->attribute = m->attribute;
        d->rule = m->rule;
        *copy = d;
        // Keeps the address of the pointer, not the copy, so that releaseStageGates() can clear it
        // in its owner at the end of the stage.
        stageDeferredCopies_.push_back(copy);
        addPending(d);
    }
    m->deferredCopy = *copy;
    // Everything above m on the stack depends on this cut. With root, m, a and b on it, b and a
    // are marked; m is not, and is known as the head by its deferredCopy.
    for (std::size_t i = stack_.size(); i-- > 0 && stack_[i] != m;)
        stack_[i]->affectedMark = 1;
    return *copy;
}

// Calls of push() and pop() must pair up in strict order: visiting is what tells a loop from a
// finished gate.
void FT_EXPLAINER::push(FT_TREE_ELT_RECUP* e) {
    stack_.push_back(e);
    e->visiting = 1;
}

// Besides leaving the stack, it decides what may be kept. A gate not touched by a loop keeps its
// memo. One inside a loop loses it, because its explanation contains the cut and holds only under
// that head. The head collects the touched gates and is offered again as loopHead.
void FT_EXPLAINER::pop(FT_TREE_ELT_RECUP* q) {
    if (stack_.empty() || stack_.back() != q) {
        report_assertion(unit, __LINE__, "stack_top");
        return;
    }
    stack_.pop_back();
    q->visiting = 0;
    if (q->affectedMark == 0 && q->deferredCopy == nullptr)
        return;
    loopTouched_.push_back(q);
    FT_TREE_ELT_RECUP** head = nullptr;
    FT_TREE_ELT_RECUP** memo = nullptr;
    if (q->attribute != nullptr) {
        head = &q->attribute->loopHead;
        memo = &q->attribute->memo;
    } else if (q->rule != nullptr) {
        head = &q->rule->loopHead;
        memo = &q->rule->memo;
    }
    // A gate can be head of an inner loop and member of an outer one. The outer one counts: its
    // own copy is forgotten and it stays in loopTouched_ until the outer head is popped.
    if (q->affectedMark != 0) {
        q->deferredCopy = nullptr;
    } else {
        q->setAffected(loopTouched_);
        loopTouched_.clear();
        if (head != nullptr)
            *head = q;
    }
    // The head loses its memo as well, so a later request goes through mayReuse() and does not get
    // the cut explanation unconditionally.
    if (memo != nullptr && *memo == q)
        *memo = nullptr;
}

// Ends the validity of the stage's gates, as an attribute may have another value in the stage
// before. The memo is replaced by the deferred copy if there is one, else by nothing, so the next
// stage explains anew.
void FT_EXPLAINER::releaseStageGates() {
    std::vector<FT_TREE_ELT_RECUP*> gates;
    gates.swap(stageGates_);
    auto releaseAttribute = [&](ATTRIBUTE_EXPLANATION& a) {
        // A second release in the same round would put the deferredCopy, null by then, in place of
        // the memo just set.
        if (a.releasedRound == round_)
            return;
        a.releasedRound = round_;
        a.memo = a.deferredCopy;
        a.deferredCopy = nullptr;
        a.loopHead = nullptr;
        // The copy becomes a gate of the coming stage and must be released with it, so it goes
        // into the new stageGates_, which was emptied by the swap above.
        if (a.memo != nullptr)
            stageGates_.push_back(a.memo);
    };
    auto releaseRule = [&](RULE_EXPLANATION& r) {
        if (r.occurrence || r.releasedRound == round_)
            return;
        r.releasedRound = round_;
        r.memo = r.deferredCopy;
        r.deferredCopy = nullptr;
        r.loopHead = nullptr;
        if (r.memo != nullptr)
            stageGates_.push_back(r.memo);
    };
    for (FT_TREE_ELT_RECUP* g : gates) {
        if (g->affectedMark != 0)
            continue;
        if (g->attribute != nullptr)
            releaseAttribute(*g->attribute);
        else if (g->rule != nullptr)
            releaseRule(*g->rule); // a condition gate belongs to its stage too
        // A condition that asked for a gate of this stage depends on the stage too and is released
        // with it, unless it lies inside a loop.
        for (FT_TREE_ELT* r : g->requesters) {
            if (!r->isShared())
                continue;
            FT_TREE_ELT_RECUP* shared = static_cast<FT_TREE_ELT_RECUP*>(r);
            if (shared->rule != nullptr && shared->attribute == nullptr &&
                shared->affectedMark == 0)
                releaseRule(*shared->rule);
        }
    }
    // A deferred copy stands for its attribute or rule before this stage, and is explained in
    // the next one. Left to a later stage, whose loop would take it for its own, or whose
    // release would make it the memo, it would stand there for the wrong stage's value, and it
    // may already be explained by the gate that took it: a cycle in a tree whose loops are cut.
    for (FT_TREE_ELT_RECUP** copy : stageDeferredCopies_)
        *copy = nullptr;
    stageDeferredCopies_.clear();
}

// --- trace ---

void FT_EXPLAINER::traceLine(int level, std::string_view text) const {
    if (!tracing(level))
        return;
    std::fwrite(text.data(), 1, text.size(), trace_.file);
    std::fputc('\n', trace_.file);
}

void FT_EXPLAINER::traceDump(int level, std::string_view title, const FT_TREE_ELT* e) const {
    if (!tracing(level))
        return;
    if (!title.empty())
        traceLine(level, title);
    dump(trace_.file, e, traceLevel_);
}

// A symbol in an element may still be a provisional name or label, which the symbol table does not
// know; these are recognised first. The bound check covers numbers beyond the list of pending
// labels.
std::string FT_EXPLAINER::symbolText(SYMBOL s) const {
    if (ft_is_pending_name(s))
        return ft_pending_name_text(s);
    if (ft_is_pending_label(s) && (s & ftPendingNumbers) < pendingLabels_.size())
        return labelText(pendingLabels_[s & ftPendingNumbers]);
    return model_.symbols.text(s);
}

std::string FT_EXPLAINER::attributeText(const ATTRIBUTE_EXPLANATION& a) const {
    return symbolText(a.attributeName) + " DE " + symbolText(a.objectName);
}

std::string FT_EXPLAINER::ruleText(const RULE_EXPLANATION& r) const {
    return symbolText(r.name) + " DE " + symbolText(r.object);
}
