/// @file
/// The state of one construction: the explanation records, the stack of shared elements in
/// explanation, the pending list, the loop bookkeeping, and the passes over the finished
/// tree. Private to the tree library; `FT_TREE_BUILDER` is its face.
#pragma once

#include "exec/tlv_model.h"
#include "foundations/flat_lists.h"
#include "ft_params.h"
#include "tree/ft_small_map.h"
#include "tree/ft_tree.h"

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FT_EXPLAINER {
public:
    FT_EXPLAINER(TLV_MODEL& model, const FT_PARAMS& params, const FT_TRACE& trace);
    FT_EXPLAINER(const FT_EXPLAINER&) = delete;
    FT_EXPLAINER& operator=(const FT_EXPLAINER&) = delete;

    bool build(const std::vector<VARIABLE_TEST>& tests);

    FT_TREE_ELT_RECUP* root() const { return root_; }
    bool loopKept() const { return loopKept_; }
    FT_TREE& tree() { return tree_; }
    const std::vector<ATTRIBUTE_EXPLANATION>& attributeExplanations() const { return attrs_; }
    const std::vector<RULE_EXPLANATION>& ruleExplanations() const { return rules_; }
    void dump(std::FILE* stream, const FT_TREE_ELT* element, int level,
              std::size_t repeatedLines = ftDumpRepeatedLines) const;

private:
    // --- set-up ---
    bool prepare();
    void buildRuleExplanations();
    void buildAttributeExplanations();
    /// The rules assigning an attribute in a stage of the extended list, in the stage's
    /// indexing order; the explanation walks them from the last.
    std::span<const FT_RULE_EFFECT> effectsIn(const ATTRIBUTE_EXPLANATION& a,
                                              std::uint32_t stage) const;

    // --- expressions ---
    EXPR_NUMBER addNode(const TLV_EXPR& node);
    EXPR_NUMBER attributeNode(std::uint32_t index);
    EXPR_NUMBER booleanNode(bool value);
    EXPR_NUMBER operandNode(const TLV_OPERAND& operand, std::int32_t domain);
    /// The model-order index of an attribute reference; false when it names no attribute.
    bool attributeIndex(const TLV_OPERAND& operand, std::uint32_t& index) const;
    /// The node of `number` seen through value nodes that only wrap another node.
    EXPR_NUMBER unwrap(EXPR_NUMBER number) const;
    /// True when `number` is the plain reference to the attribute of `index`.
    bool isAttribute(EXPR_NUMBER number, std::uint32_t index) const;
    /// A depth-first search for the first attribute without substitution, looking through
    /// substitutions; it resumes where it stopped once the attribute found got one.
    struct ATTRIBUTE_SEARCH {
        FT_SMALL_VECTOR<TLV_OPERAND, 4> work;
        FT_SMALL_SET seen;
        FT_SMALL_SET entered; // attributes whose substitution was searched
    };
    bool findFirstAttribute(ATTRIBUTE_SEARCH& search, std::uint32_t& index) const;
    /// Continues `search` through the substitution `attribute` has just received.
    void searchSubstitution(ATTRIBUTE_SEARCH& search, std::uint32_t attribute) const;
    EXPR_NUMBER rewrite(EXPR_NUMBER number);
    /// True when the expression's node or one of its sub-expressions matches.
    bool anyNode(EXPR_NUMBER number, const std::function<bool(const TLV_EXPR&)>& matches) const;
    /// True when an operand of the expression or of its sub-expressions matches.
    bool anyOperand(EXPR_NUMBER number,
                    const std::function<bool(const TLV_OPERAND&)>& matches) const;
    bool containsAttribute(EXPR_NUMBER number) const;
    /// True when the expression holds a function of the simulated sequence (RAND, the date,
    /// the time functions, the random laws), which has no value outside a sequence.
    bool usesSequenceFunction(EXPR_NUMBER number) const;
    bool dependsOn(EXPR_NUMBER number, std::uint32_t index) const;
    bool evaluateBoolean(EXPR_NUMBER number, bool& value);
    std::string expressionText(EXPR_NUMBER number) const;

    // --- explanation ---
    /// New elements carry a generated name.
    FT_TREE_ELT* makeElement(std::int32_t type);
    FT_TREE_ELT_RECUP* makeShared(std::int32_t type);
    /// The attribute's name, unless an earlier top gate has it.
    SYMBOL topGateName(const ATTRIBUTE_EXPLANATION& a);
    FT_TREE_ELT_RECUP* top() const { return stack_.back(); }
    void pushSubstitution(std::uint32_t attribute, EXPR_NUMBER value);
    void popSubstitution(std::size_t mark);
    /// False once the explanation is too deep (reported once) or has failed.
    bool enter(const FT_TREE_ELT* element);

    void explainStage(std::uint32_t stage);
    void explainPending(FT_TREE_ELT* element);
    void addPending(FT_TREE_ELT* element);
    void explain(FT_TREE_ELT* element);
    void explainAtLeast(FT_TREE_ELT* element, const TLV_EXPR& node);
    void explainByVariables(FT_TREE_ELT* element, EXPR_NUMBER expression);
    /// Settles the non-boolean attributes of `expression` by the stage's rules, in the order
    /// met, until it reaches a boolean one: true with that attribute's index in `attribute`;
    /// false when the element was explained without one.
    [[gnu::noinline]] bool settleVariables(FT_TREE_ELT* element, EXPR_NUMBER expression,
                                           std::uint32_t& attribute);
    /// The Shannon expansion of `expression` on the boolean attribute of `attribute`.
    void explainOnBoolean(FT_TREE_ELT* element, EXPR_NUMBER expression, std::uint32_t attribute);
    /// Walks the stage's rules assigning a non-boolean attribute while their conditions are
    /// constant. True when it left a substitution and the search for attributes goes on;
    /// false when the element was explained (both branches of an undecided condition).
    bool settleByRules(FT_TREE_ELT* element, EXPR_NUMBER expression, std::uint32_t attribute);
    void explainBothBranches(FT_TREE_ELT* element, EXPR_NUMBER expression, std::uint32_t attribute,
                             const FT_RULE_EFFECT& effect, FT_TREE_ELT* condition,
                             std::size_t remaining);
    void explainRuleChain(FT_TREE_ELT* element, EXPR_NUMBER expression, std::uint32_t attribute,
                          std::size_t remaining);
    void applyAction(FT_TREE_ELT* element, EXPR_NUMBER expression, std::uint32_t attribute,
                     RECORD_NUMBER action, std::size_t remaining);
    FT_TREE_ELT* booleanGate(std::uint32_t attribute);
    void explainBooleanGate(FT_TREE_ELT_RECUP* gate, std::uint32_t attribute);
    FT_TREE_ELT* conditionGate(RULE_EXPLANATION& rule);
    FT_TREE_ELT* occurrenceGate(RULE_EXPLANATION& rule);

    // --- labels ---
    // Most elements the explanation labels are removed by the passes: a label's text is made
    // and interned only for the elements left (`labelElements`). Until then the element holds
    // a pending label (`ft_is_pending_label`), the number of its entry here.
    struct PENDING_LABEL {
        /// The model's symbol of the template, or with `catalogueTemplate` set the number of
        /// the catalogue's template in `catalogueTemplates_`.
        std::uint32_t labelTemplate = 0;
        SYMBOL object = 0;
        SYMBOL item = 0;
    };
    static constexpr std::uint32_t catalogueTemplate = std::uint32_t{1} << 31;
    void applyLabel(FT_TREE_ELT* element, SYMBOL labelTemplate, SYMBOL object, SYMBOL item);
    void applyLabelText(FT_TREE_ELT* element, const char* labelTemplate, SYMBOL object,
                        SYMBOL item);
    void applyLabelTemplate(FT_TREE_ELT* element, const PENDING_LABEL& label);
    const char* templateText(std::uint32_t labelTemplate) const;
    std::string labelText(const PENDING_LABEL& label) const;
    const char* labelText(const char* key) const;
    /// Interns the labels of the elements left; the others lose theirs.
    void labelElements();

    // --- loops ---
    bool onStack(const FT_TREE_ELT_RECUP* element) const;
    bool mayReuse(const FT_TREE_ELT_RECUP* head, const FT_TREE_ELT_RECUP* requester) const;
    FT_TREE_ELT* loopFound(FT_TREE_ELT_RECUP* memo);
    void push(FT_TREE_ELT_RECUP* element);
    void pop(FT_TREE_ELT_RECUP* element);
    void releaseStageGates();

    // --- passes over the finished tree ---
    void simplificationPass(bool afterCoherency);
    void simplifyFrom(FT_TREE_ELT* top, std::size_t sonIndex);
    void simplifyGate(FT_TREE_ELT* gate);
    /// Removes `gate`, whose only son takes its place under `parent`; false when it cannot.
    bool removeSingleSon(FT_TREE_ELT* gate, FT_TREE_ELT* parent);
    bool reduce(FT_TREE_ELT* gate);
    bool reduceOr(FT_TREE_ELT* gate, bool isAnd);
    void makeConstant(FT_TREE_ELT* gate, bool value, const FT_TREE_ELT* labelFrom);
    void coherencyPass();
    void coherencyVisit(FT_TREE_ELT* gate);
    /// The dual of `element`; null when it has none (the negated link stays). `inPlace` tells
    /// whether `element` itself became its negation.
    FT_TREE_ELT* dualOf(FT_TREE_ELT* element, bool& inPlace);
    void replaceNegatedLink(FT_TREE_ELT* parent, std::size_t index);
    void finalCleanUp();

    // --- trace ---
    bool tracing(int level) const { return trace_.file != nullptr && traceLevel_ >= level; }
    void traceLine(int level, std::string_view text) const;
    /// `traceLine` of the text `make` gives, made only when the level is traced, and in a
    /// frame of its own: the explanation's frames nest as deep as the model's chains, and the
    /// texts would take room in each of them.
    template <typename MAKE>
    void trace(int level, const MAKE& make) const {
        if (tracing(level))
            traceMade(level, make);
    }
    template <typename MAKE>
    [[gnu::noinline]] void traceMade(int level, const MAKE& make) const {
        traceLine(level, make());
    }
    void traceDump(int level, std::string_view title, const FT_TREE_ELT* element) const;
    std::string attributeText(const ATTRIBUTE_EXPLANATION& a) const;
    std::string ruleText(const RULE_EXPLANATION& r) const;
    std::string symbolText(SYMBOL s) const;

    TLV_MODEL& model_;
    FT_PARAMS params_;
    FT_TRACE trace_;
    int traceLevel_ = 0;
    FT_TREE tree_;
    FT_TREE_ELT_RECUP* root_ = nullptr;
    /// The names of the root's top gates, as topGateName looks them up once per test.
    std::unordered_set<SYMBOL> topNames_;
    /// Expression table the explanation evaluates in: the model's nodes, then the ones the
    /// explanation adds (the same numbers as in the model's table).
    EVAL_EXPR_TAB evalTable_;
    std::vector<ATTRIBUTE_EXPLANATION> attrs_;
    std::vector<RULE_EXPLANATION> rules_; // interaction rules, then occurrence rules
    /// Every attribute's rule lists, attribute after attribute and stage after stage
    /// (`ATTRIBUTE_EXPLANATION::effectsAt` is the number of an attribute's first list).
    FLAT_LISTS<FT_RULE_EFFECT> effects_;
    std::vector<EXPR_NUMBER> attributeNodes_;
    std::vector<PENDING_LABEL> pendingLabels_;
    std::vector<const char*> catalogueTemplates_;
    EXPR_NUMBER trueNode_ = 0;
    EXPR_NUMBER falseNode_ = 0;

    std::uint32_t stageCount_ = 0;
    std::uint32_t flagsStage_ = 0;
    std::uint32_t stage_ = 0;
    std::uint32_t round_ = 0; // count of stages explained so far
    std::vector<FT_TREE_ELT*> pending_;
    std::vector<FT_TREE_ELT_RECUP*> stack_;
    std::vector<FT_TREE_ELT_RECUP*> stageGates_;
    std::vector<FT_TREE_ELT_RECUP*> loopTouched_;
    /// The deferred copies made in the current stage, by the field of the attribute or rule
    /// that holds each: cleared at the stage's end unless the release took them as memo.
    std::vector<FT_TREE_ELT_RECUP**> stageDeferredCopies_;
    bool loopKept_ = false;
    std::size_t depth_ = 0;
    bool failed_ = false;
};
