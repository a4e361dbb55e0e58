/// @file
/// The builder's entry points and the preparation of the model for the explanation.
#include "tree/ft_builder.h"

#include "foundations/error_reporter.h"
#include "foundations/platform/machine_stack.h"
#include "foundations/process.h"
#include "tree/ft_explainer.h"

#include <cstring>

FT_TREE_BUILDER::FT_TREE_BUILDER(TLV_MODEL& model, const FT_PARAMS& params, const FT_TRACE& trace)
    : explainer_(std::make_unique<FT_EXPLAINER>(model, params, trace)) {}

FT_TREE_BUILDER::~FT_TREE_BUILDER() = default;

bool FT_TREE_BUILDER::build(const std::vector<VARIABLE_TEST>& tests) {
    bool built = false;
    const auto work = [&] { built = explainer_->build(tests); };
    // Without a thread of its own (a machine that refuses the stack), the construction runs
    // here: the explainer's stack check still stops a model too deep for this stack.
    if (stackBytes_ == 0 || !platform::run_with_stack(stackBytes_, work))
        work();
    return built;
}
FT_TREE_ELT_RECUP* FT_TREE_BUILDER::root() const {
    return explainer_->root();
}
bool FT_TREE_BUILDER::loopKept() const {
    return explainer_->loopKept();
}
FT_TREE& FT_TREE_BUILDER::tree() const {
    return explainer_->tree();
}
const std::vector<ATTRIBUTE_EXPLANATION>& FT_TREE_BUILDER::attributeExplanations() const {
    return explainer_->attributeExplanations();
}
const std::vector<RULE_EXPLANATION>& FT_TREE_BUILDER::ruleExplanations() const {
    return explainer_->ruleExplanations();
}
void FT_TREE_BUILDER::dump(std::FILE* stream, const FT_TREE_ELT* element, int level,
                           std::size_t repeatedLines) const {
    explainer_->dump(stream, element, level, repeatedLines);
}

const char* const FT_REINIT_STAGE_NAME = "reinit";
const char* const FT_OCCURRENCES_STAGE_NAME = "occurrences";
const char* const FT_REINIT_RULE_NAME = "reinit_stage";

namespace {

bool stepNamed(const TLV_MODEL& model, const RIR_STEP& step, const char* name) {
    return !step.names.empty() && std::strcmp(model.symbols.text(step.names[0]), name) == 0;
}

/// A new assignment of an attribute's value expression, appended to the model's actions.
RECORD_NUMBER appendAssignment(TLV_MODEL& model, RECORD_NUMBER object, RECORD_NUMBER attribute,
                               EXPR_NUMBER value) {
    TLV_AFFECTATION action;
    action.kind = ACTION_ASSIGNMENT;
    action.target_object = object;
    action.target_attribute = attribute;
    action.operand = value;
    model.actions.push_back(action);
    return static_cast<RECORD_NUMBER>(model.actions.size());
}

} // namespace

bool ft_prepare_model(TLV_MODEL& model, const FT_PARAMS& params) {
    register_tree_messages();
    if (params.prefix == 0 || model.symbols.text(params.prefix)[0] == '\0') {
        process_reporter().report("FT_TREE_no_prefix");
        return false;
    }
    // A model prepared once keeps its pseudo-stages at the end.
    const std::size_t steps = model.steps.size();
    if (steps >= 2 && stepNamed(model, model.steps[steps - 2], FT_REINIT_STAGE_NAME) &&
        stepNamed(model, model.steps[steps - 1], FT_OCCURRENCES_STAGE_NAME))
        return true;

    std::size_t flags = steps;
    for (std::size_t s = 0; s < steps; ++s)
        if (!model.steps[s].names.empty() && model.steps[s].names[0] == params.prefix) {
            flags = s;
            break;
        }
    if (flags == steps) {
        RIR_STEP step;
        step.names.push_back(params.prefix);
        model.steps.push_back(step);
    }

    // The rule that ends the explanation at the initial values: last rule of the flags stage,
    // without name, so that the engine's indexing takes it first and the explanation last.
    RIR_INTERACTION initial;
    RIR_INTERACTION reinit;
    reinit.name = model.symbols.intern(FT_REINIT_RULE_NAME);
    for (std::size_t o = 0; o < model.objects.size(); ++o) {
        const RIR_OBJECT& object = model.objects[o];
        for (std::size_t a = 0; a < object.attributes.size(); ++a) {
            const RIR_ATTRIBUTE& attribute = object.attributes[a];
            if (attribute.value == 0)
                continue;
            const auto on = static_cast<RECORD_NUMBER>(o + 1);
            const auto an = static_cast<RECORD_NUMBER>(a + 1);
            initial.then_actions.push_back(appendAssignment(model, on, an, attribute.value));
            if (attribute.reinitialised != 0)
                reinit.then_actions.push_back(appendAssignment(model, on, an, attribute.value));
        }
    }
    model.interactions.push_back(initial);
    model.steps[flags].rules.push_back(static_cast<RECORD_NUMBER>(model.interactions.size()));
    model.interactions.push_back(reinit);

    RIR_STEP reinitStep;
    reinitStep.names.push_back(model.symbols.intern(FT_REINIT_STAGE_NAME));
    reinitStep.rules.push_back(static_cast<RECORD_NUMBER>(model.interactions.size()));
    model.steps.push_back(reinitStep);
    RIR_STEP occurrences;
    occurrences.names.push_back(model.symbols.intern(FT_OCCURRENCES_STAGE_NAME));
    model.steps.push_back(occurrences);
    return true;
}

bool ft_complete_model(TLV_MODEL& model, const std::vector<SYMBOL>& groups) {
    const int errors = process_reporter().total_error_count();
    model.optimise = true;
    if (!model.buildSubModel(groups, true) || !model.layoutReferenceValues())
        return false;
    return model.completeModel(true) && process_reporter().total_error_count() == errors;
}
