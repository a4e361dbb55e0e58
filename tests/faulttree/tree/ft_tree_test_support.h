/// @file
/// Fault trees for the construction tests: a fixture model goes through the real front end and
/// the compiled model file, is prepared for the explanation and its tree is built; and the
/// tools the tests read a tree with.
#pragma once

#include "engine_test_support.h"
#include "exec/exec_messages.h"
#include "exec/stages.h"
#include "tree/ft_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

/// Registers the six label texts of the tree elements into the process catalogue.
void register_test_label_texts();

/// The text of a fixture file under tests/fixtures/faulttree/tree.
inline std::string tree_fixture(const std::string& name) {
    std::ifstream in(std::string(FIXTURES_DIR) + "/faulttree/tree/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The parameters of a run; the prefix is interned in the model when the run starts.
/// A chain of `length` attributes, each true when the one before is, in one stage.
inline std::string chainModel(int length) {
    std::string text = "STEPS_ORDER\n  chain ;\n\nCLASS Component ;\n\nGLOBAL\n  CONSTANT\n"
                       "    lambda = 1.0E-4 DOMAIN REAL ;\n  ATTRIBUTE\n";
    for (int i = 0; i <= length; ++i)
        text += "    x" + std::to_string(i) + " = FALSE DOMAIN BOOLEAN ;\n";
    text += "  INTERACTION\n    first STEP chain IF NOT ok(A) THEN x0 <-- TRUE ;\n";
    for (int i = 1; i <= length; ++i)
        text += "    r" + std::to_string(i) + " STEP chain IF x" + std::to_string(i - 1) +
                " THEN x" + std::to_string(i) + " <-- TRUE ;\n";
    text += "\nOBJECT A IS_A Component ;\n  ATTRIBUTE\n    ok = TRUE DOMAIN BOOLEAN ;\n"
            "  OCCURRENCE\n    failure IF ok MAY_OCCUR FAULT breaks DIST EXP (lambda) "
            "INDUCING ok <-- FALSE ;\n";
    return text;
}

/// The failures of `events` that the bits of `mask` say fired, the first event in the lowest
/// bit; `names`, when given, receives those that fired ("none" for none).
inline std::map<std::string, bool> fired_failures(const std::vector<std::string>& events,
                                                  std::uint64_t mask,
                                                  std::string* names = nullptr) {
    std::map<std::string, bool> fired;
    for (std::size_t i = 0; i < events.size(); ++i) {
        fired[events[i]] = ((mask >> i) & 1u) != 0;
        if (names != nullptr && fired[events[i]])
            *names += events[i] + " ";
    }
    if (names != nullptr && names->empty())
        *names = "none";
    return fired;
}

struct TREE_OPTIONS {
    const char* prefix = "flags";
    std::int32_t simplification = FT_MODE_NONE;
    std::int32_t coherency = FT_MODE_NONE;
    bool unloop = false;
    std::int32_t comment = FT_COMMENT_INTERACTION | FT_COMMENT_OCCURRENCE;
    std::int32_t maxSonsGate = 0;
    std::FILE* trace = nullptr;
    int traceLevel = 0;
    /// The language of the labels; the model is always compiled in English.
    LANGUAGE language = LANG_ENGLISH;
    /// The machine stack of the construction; 0 builds on the test's own thread.
    std::size_t machineStack = ftExplanationStackBytes;
};

class TREE_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        register_engine_messages();
        register_test_label_texts();
    }
    void TearDown() override { set_process_language(LANG_NONE); }

    /// Compiles `text`, prepares it and builds the tree of the tests "OBJECT.attribute".
    /// The construction's result is in `built`; false when a step before it failed.
    bool run(const std::string& text, const std::vector<std::string>& tests,
             const TREE_OPTIONS& options = TREE_OPTIONS()) {
        std::string messages;
        model = compile_model(text, &messages);
        EXPECT_NE(model, nullptr) << messages;
        if (model == nullptr)
            return false;
        params = FT_PARAMS();
        params.prefix = model->symbols.intern(options.prefix);
        params.treeName = model->symbols.intern("tree");
        params.simplification = options.simplification;
        params.coherency = options.coherency;
        params.unloop = options.unloop;
        params.comment = options.comment;
        params.maxSonsGate = options.maxSonsGate;
        trace.file = options.trace;
        trace.level = options.traceLevel;
        {
            REPORT_CAPTURE capture;
            const bool ok = ft_prepare_model(*model, params) &&
                            ft_complete_model(*model, std::vector<SYMBOL>{});
            EXPECT_TRUE(ok) << capture.text();
            if (!ok)
                return false;
        }
        std::vector<VARIABLE_TEST> variableTests;
        for (const std::string& t : tests) {
            const std::size_t dot = t.find('.');
            VARIABLE_TEST v;
            v.object = objectNumber(t.substr(0, dot));
            v.attribute = model->symbols.find(t.substr(dot + 1).c_str());
            EXPECT_NE(v.object, 0u) << t;
            EXPECT_NE(v.attribute, 0u) << t;
            variableTests.push_back(v);
        }
        builder = std::make_unique<FT_TREE_BUILDER>(*model, params, trace);
        builder->setMachineStack(options.machineStack);
        set_process_language(options.language);
        REPORT_CAPTURE capture;
        built = builder->build(variableTests);
        set_process_language(LANG_ENGLISH);
        messages_ = capture.text();
        return true;
    }

    RECORD_NUMBER objectNumber(const std::string& name) const {
        return model->object_number(model->symbols.find(name.c_str()));
    }

    std::string text(SYMBOL s) const { return model->symbols.text(s); }
    std::string nameOf(const FT_TREE_ELT* e) const { return text(e->name); }

    /// The top gate of the i-th test.
    FT_TREE_ELT* topGate(std::size_t i = 0) const {
        return builder->root()->children.at(i).element();
    }

    /// "" when every son link of every element is a parent link of the son with the same
    /// sign, as many times, and back; else the first element whose links disagree.
    std::string linkDisagreement() const {
        std::map<std::tuple<const FT_TREE_ELT*, const FT_TREE_ELT*, bool>, long> links;
        for (const FT_TREE_ELT* e : builder->tree().elements()) {
            for (const FT_TREE_LINK& l : e->children)
                ++links[{e, l.element(), l.positive()}];
            for (const FT_TREE_LINK& l : e->parents)
                --links[{l.element(), e, l.positive()}];
        }
        for (const auto& [link, count] : links)
            if (count != 0)
                return "links between " + std::to_string(std::get<0>(link)->serial) + " and " +
                       std::to_string(std::get<1>(link)->serial) + ": " + std::to_string(count) +
                       " more as sons than as parents";
        return "";
    }

    /// Every live element reachable from `from`, each once, in depth-first order.
    std::vector<FT_TREE_ELT*> reachable(FT_TREE_ELT* from) const {
        std::vector<FT_TREE_ELT*> out;
        std::vector<FT_TREE_ELT*> work{from};
        std::map<const FT_TREE_ELT*, bool> seen;
        while (!work.empty()) {
            FT_TREE_ELT* e = work.back();
            work.pop_back();
            if (seen[e])
                continue;
            seen[e] = true;
            out.push_back(e);
            for (std::size_t i = e->children.size(); i-- > 0;)
                work.push_back(e->children[i].element());
        }
        return out;
    }
    std::vector<FT_TREE_ELT*> reachableOfType(FT_TREE_ELT* from, std::int32_t type) const {
        std::vector<FT_TREE_ELT*> out;
        for (FT_TREE_ELT* e : reachable(from))
            if (e->type == type)
                out.push_back(e);
        return out;
    }
    /// The gate explaining an attribute ("attribute DE object" in the explanation records).
    std::vector<FT_TREE_ELT*> explaining(FT_TREE_ELT* from, const std::string& object,
                                         const std::string& attribute) const {
        std::vector<FT_TREE_ELT*> out;
        for (FT_TREE_ELT* e : reachable(from))
            if (e->attribute != nullptr && text(e->attribute->objectName) == object &&
                text(e->attribute->attributeName) == attribute)
                out.push_back(e);
        return out;
    }

    /// Basic events by "object.transition".
    static std::string eventKey(const std::string& object, const std::string& transition) {
        return object + "." + transition;
    }
    std::string eventKey(const FT_TREE_ELT* e) const {
        return eventKey(text(e->tree), text(e->name));
    }

    /// The value of `e` as a boolean function of the basic events that `fired` holds.
    /// Records a failure (and gives false) for what such a function cannot hold: a gate left
    /// pending, a flag, an external reference or a cycle.
    bool evaluate(const FT_TREE_ELT* e, const std::map<std::string, bool>& fired) const {
        std::map<const FT_TREE_ELT*, int> value; // -1 in progress
        struct FRAME {
            const FT_TREE_ELT* e;
            std::size_t next;
        };
        std::vector<FRAME> frames{FRAME{e, 0}};
        value[e] = -1;
        while (!frames.empty()) {
            FRAME& f = frames.back();
            const FT_TREE_ELT* g = f.e;
            if (f.next < g->children.size()) {
                const FT_TREE_ELT* c = g->children[f.next++].element();
                const auto it = value.find(c);
                if (it == value.end()) {
                    value[c] = -1;
                    frames.push_back(FRAME{c, 0});
                } else if (it->second < 0) {
                    ADD_FAILURE() << "cycle through " << nameOf(c);
                    return false;
                }
                continue;
            }
            bool result = false;
            switch (g->type) {
            case FT_TYPE_TRUE:
                result = true;
                break;
            case FT_TYPE_FALSE:
                result = false;
                break;
            case FT_TYPE_BASIC_EVENT: {
                const auto it = fired.find(eventKey(g));
                EXPECT_NE(it, fired.end()) << "unknown basic event " << eventKey(g);
                result = it != fired.end() && it->second;
                break;
            }
            case FT_TYPE_OR:
            case FT_TYPE_AND:
            case FT_TYPE_K_OUT_OF_N: {
                if (g->children.empty())
                    ADD_FAILURE() << "gate " << nameOf(g)
                                  << " left pending: " << model->expressions.text(g->expression);
                int count = 0;
                for (const FT_TREE_LINK& l : g->children)
                    count += (value[l.element()] == 1) == l.positive() ? 1 : 0;
                const int n = static_cast<int>(g->children.size());
                result = g->type == FT_TYPE_OR    ? count > 0
                         : g->type == FT_TYPE_AND ? count == n
                                                  : count >= g->k;
                break;
            }
            default:
                ADD_FAILURE() << "element " << nameOf(g) << " of type " << g->type;
                break;
            }
            value[g] = result ? 1 : 0;
            frames.pop_back();
        }
        return value[e] == 1;
    }

    /// The value of the i-th test's top event.
    bool evaluateTest(std::size_t i, const std::map<std::string, bool>& fired) const {
        const FT_TREE_LINK& link = builder->root()->children.at(i);
        return evaluate(link.element(), fired) == link.positive();
    }

    std::unique_ptr<TLV_MODEL> model;
    FT_PARAMS params;
    FT_TRACE trace;
    std::unique_ptr<FT_TREE_BUILDER> builder;
    bool built = false;
    std::string messages_;
};

/// The same model left as the engine runs it, to compute what firing transitions does.
class ENGINE_ORACLE {
public:
    bool load(const std::string& text) {
        std::string messages;
        model_ = compile_model(text, &messages);
        EXPECT_NE(model_, nullptr) << messages;
        if (model_ == nullptr)
            return false;
        REPORT_CAPTURE capture;
        const bool ok = model_->buildSubModel(std::vector<SYMBOL>{}, true) &&
                        model_->layoutReferenceValues() && model_->completeModel(true);
        EXPECT_TRUE(ok) << capture.text();
        return ok;
    }

    /// Every occurrence rule's failure transition as "object.transition", with its rule.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const RIR_OCCURRENCE& o : model_->occurrences)
            for (const RIR_TRANSITION& t : o.transitions)
                if (t.kind == TRANSITION_DEFAILLANCE)
                    out.push_back(std::string(model_->symbols.text(o.object)) + "." +
                                  model_->symbols.text(t.name));
        return out;
    }

    /// The tested attribute after the state reached from the initial values fires the
    /// transitions of `fired` whose rule's condition holds there (their inducing actions
    /// evaluated in that state) and saturates the stages again.
    bool outcome(const std::map<std::string, bool>& fired, const std::string& object,
                 const std::string& attribute) {
        ATTR_VALUES state(model_->referenceValues);
        REPORT_CAPTURE capture;
        EXPECT_TRUE(runInteractionRules(model_->actionTable, state)) << capture.text();
        ATTR_VALUES before(state);
        for (const RIR_OCCURRENCE& o : model_->occurrences)
            for (const RIR_TRANSITION& t : o.transitions) {
                const std::string key = std::string(model_->symbols.text(o.object)) + "." +
                                        model_->symbols.text(t.name);
                const auto it = fired.find(key);
                if (it == fired.end() || !it->second)
                    continue;
                if (o.condition != 0) {
                    ATTR_VALUES evaluated(before);
                    if (evaluated.evaluateNumber(o.condition).payload.boolean == 0)
                        continue;
                }
                for (RECORD_NUMBER a : t.inducing) {
                    const TLV_AFFECTATION& action = model_->actions[a - 1];
                    ATTRIBUTE_INFO* info =
                        model_->attributeInfo(action.target_object, action.target_attribute);
                    EXPECT_NE(info, nullptr);
                    ATTR_VALUES evaluated(before);
                    ValueRecord v = evaluated.evaluateNumber(action.operand);
                    state.setAttributeValue(*info, v);
                }
            }
        EXPECT_TRUE(runInteractionRules(model_->actionTable, state)) << capture.text();
        const RECORD_NUMBER o = model_->object_number(model_->symbols.find(object.c_str()));
        const SYMBOL a = model_->symbols.find(attribute.c_str());
        const RIR_OBJECT& record = model_->objects.at(o - 1);
        for (std::size_t i = 0; i < record.attributes.size(); ++i)
            if (record.attributes[i].name == a)
                return state
                           .storedValue(
                               *model_->attributeInfo(o, static_cast<RECORD_NUMBER>(i + 1)))
                           .payload.boolean != 0;
        ADD_FAILURE() << "no attribute " << attribute;
        return false;
    }

    /// For each of `attributes` (of GLOBAL), its value after every combination of `events`,
    /// indexed by the combination's bits, the first event in the lowest.
    std::vector<std::vector<bool>> outcomes(const std::vector<std::string>& events,
                                            const std::vector<std::string>& attributes) {
        std::vector<std::vector<bool>> out(attributes.size());
        for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << events.size()); ++mask) {
            const std::map<std::string, bool> fired = fired_failures(events, mask);
            for (std::size_t a = 0; a < attributes.size(); ++a)
                out[a].push_back(outcome(fired, "GLOBAL", attributes[a]));
        }
        return out;
    }

private:
    std::unique_ptr<TLV_MODEL> model_;
};
