/// @file
/// User expressions: reading them against the model container, copying them into an
/// evaluation table of the engine model, evaluating them in states. This file's literals are
/// compiled to ISO-8859-1.
#include "debugger/user_expression.h"

#include "exec/tlv_model.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/operator_table.h"
#include "frontend/parser.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// Each row gives a key, a number, the French text and the English text; the null key ends the
// table. The formats must agree with the `report` calls of `evaluate`: an int for %d, a C string
// for %.700s, which quotes at most 700 characters of the expression.
const ERROR_MESSAGE_ROW user_expression_rows[] = {
    {"FS_unknown_user_expression", 6, "L'expression numéro %d n'existe pas ou n'est plus valide.",
     "The expression number %d does not exist or is no longer valid."},
    {"FS_expr_needs_state", 6,
     "L'expression %.700s utilise des fonctions de séquence : elle ne s'évalue que dans un état "
     "d'une séquence.",
     "The expression %.700s uses sequence functions: it can only be evaluated in a state of a "
     "sequence."},
    {"FS_no_expression", 6, "Le texte ne contient aucune expression.",
     "The text holds no expression."},
    {nullptr, 0, nullptr, nullptr},
};

/// Gives the keyword catalogue the model's vocabulary while it lives: the scanner reads the
/// text in that language, and messages name operators in it.
class KEYWORD_LANGUAGE {
public:
    // The catalogue is shared by the whole process, so its current language is saved before it is
    // replaced. Nested scopes undo themselves in reverse order.
    explicit KEYWORD_LANGUAGE(LANGUAGE language) : previous_(model_keyword_catalogue().language()) {
        model_keyword_catalogue().set_language(language);
    }
    ~KEYWORD_LANGUAGE() { model_keyword_catalogue().set_language(previous_); }
    // A copy would restore the language a second time, possibly after another scope had set its
    // own.
    KEYWORD_LANGUAGE(const KEYWORD_LANGUAGE&) = delete;
    KEYWORD_LANGUAGE& operator=(const KEYWORD_LANGUAGE&) = delete;

private:
    LANGUAGE previous_;
};

/// The object whose attributes a name without object designates: GLOBAL, when the model has
/// one.
const PARSE_OBJECT* globalObject(const PARSE_PARAM& model) {
    // Objects are numbered from 1, so a number equal to the size is still valid, while 0 or a
    // larger number gives null.
    const RECORD_NUMBER global = model.expressions.global_object();
    if (global == 0 || global > model.objects.size())
        return nullptr;
    return &model.object(global);
}

/// The domain a constant in operand `position` (0 or 1) of `code` is read in.
int constantDomain(int code, int position) {
    // An operator of arity 3 reads its second operand in the domain of its result; every other
    // case uses the operand domain of the row.
    const TLV_OPERATOR& row = operator_row(code);
    return position == 1 && row.arity == 3 ? row.result : row.operand;
}

bool isSequenceFunction(int code) {
    // This relies on the sequence functions having consecutive codes. One numbered outside the
    // range would not be marked, and `evaluate` would not ask for a sequence state before running
    // it.
    return code >= OP_CURRENT_DATE && code <= OP_STATE_TIME;
}

} // namespace

const ERROR_MESSAGE_ROW* user_expression_message_rows() {
    return user_expression_rows;
}

void registerUserExpressionMessages(ERROR_REPORTER& reporter) {
    reporter.register_messages(user_expression_rows);
}

// Reads the text, checks its domain and compiles it, each step running only if the one before
// succeeded without a new error. Gives the number of the compiled root in the model's table, or 0
// with the messages in `result`.
EXPR_NUMBER parseUserExpression(PARSE_PARAM& model, LANGUAGE modelLanguage, const char* text,
                                std::int32_t domain, CUserExpressionParse& result) {
    result = CUserExpressionParse{};
    if (!TLV_ASSERT(domain >= DOMAIN_NONE, "incorrect_domain"))
        return 0;
    ERROR_REPORTER& reporter = process_reporter();
    // The initialiser of a local static runs once, at the first call, so later parses do not
    // register the rows again.
    static const bool registered = (registerUserExpressionMessages(reporter), true);
    (void)registered;
    PARSE_EXPR_TAB& expressions = model.expressions;
    const PARSE_OBJECT* owner = globalObject(model);
    // The parse collects on its own: what a caller was collecting around it stays.
    COLLECTION_SCOPE collection(reporter);
    bool ok;
    {
        // The model's vocabulary is in force only inside this block, which covers the reading, the
        // check, the compilation and the report of an empty text.
        KEYWORD_LANGUAGE keywords(modelLanguage);
        // A step of the parse may report and still go on: the error count decides.
        const int errors = reporter.total_error_count();
        EXPR_NUMBER number =
            text != nullptr ? parse_expression_text(expressions, model.symbols, text) : 0;
        ok = number != 0 && reporter.total_error_count() == errors;
        // The test of `ok` comes first so that the domain check never receives the number 0 of a
        // failed parse.
        ok = ok && expressions.check_domain(number, domain, owner) &&
             reporter.total_error_count() == errors;
        if (ok) {
            // The domain kept is the one the node carries after the check, not the one the caller
            // asked for.
            result.domain = expressions.node(number).domain;
            result.compiled = expressions.compile_expression(number, owner);
            ok = result.compiled != 0 && reporter.total_error_count() == errors;
        }
        // A text of blanks reads as nothing, without a word from the parser.
        if (!ok && reporter.total_error_count() == errors)
            reporter.report("FS_no_expression");
    }
    if (!ok) {
        // The messages are copied into the result while the collection is still open and before
        // the counts are reset.
        const char* collected = reporter.accumulated_text();
        result.messages = collected != nullptr ? collected : "";
        result.messageRecords = reporter.accumulated_messages();
        result.compiled = 0;
        result.domain = DOMAIN_NONE;
        reporter.reset_counts();
    }
    return result.compiled;
}

// --- CUserExpressions ---

CUserExpressions::CUserExpressions(PARSE_PARAM& frontEnd, TLV_MODEL& engine, LANGUAGE modelLanguage)
    : frontEnd_(frontEnd), engine_(engine), language_(modelLanguage),
      table_(std::make_unique<EVAL_EXPR_TAB>(engine.symbols, engine.objects, engine.attributes)),
      engineSymbolMark_(engine.symbols.pool_size()), valueSlots_(engineUsesValueSlots()) {
    registerUserExpressionMessages(process_reporter());
}

CUserExpressions::~CUserExpressions() {
    // Clearing works on the front end and on the engine model, both held by reference, so both
    // must outlive this object.
    clear();
}

// Tells which form of attribute access the engine's own expressions use, so that added ones are
// linked the same way. The first operand that is a value slot or an attribute reference settles
// it; the attributes are looked at only when no operand is either.
bool CUserExpressions::engineUsesValueSlots() const {
    const EVAL_EXPR_TAB& model = engine_.evalExpressions;
    for (std::size_t n = 1; n <= model.size(); ++n) {
        const TLV_EXPR& node = model[static_cast<EXPR_NUMBER>(n)];
        for (const TLV_OPERAND* operand : {&node.operand1, &node.operand2}) {
            if (operand->form == OperandForm::ValueSlot)
                return true;
            if (operand->form == OperandForm::AttributeRef)
                return false;
        }
    }
    // A model whose expressions name no attribute: the engine links value slots exactly when
    // it computed the initial values, which leaves no attribute waiting for one.
    if (engine_.completion == 0)
        return false;
    for (const ATTRIBUTE_INFO& info : engine_.attributes)
        if (info.status == InitStatus::NotInitialised)
            return false;
    return true;
}

const CUserExpressions::ENTRY* CUserExpressions::entry(std::size_t index) const {
    // Indexes start at `firstIndex_`, which grows at each `clear`. With it at 4 and two entries, 4
    // and 5 are found, while 3 and 6 give null. The lower bound is tested first because the
    // unsigned subtraction would wrap. The pointer holds only until the next `add` or `clear`.
    if (index < firstIndex_ || index - firstIndex_ >= entries_.size())
        return nullptr;
    return &entries_[index - firstIndex_];
}

// Parses the text in the front end, copies the compiled tree into the evaluation table, then links
// its references. Gives the index of the new entry, or 0 on failure; the messages of a refused
// text stay in `lastMessages_` until the next call.
std::size_t CUserExpressions::add(const std::string& text, std::int32_t domain) {
    lastMessages_.clear();
    lastMessageRecords_.clear();
    CUserExpressionParse parsed;
    if (parseUserExpression(frontEnd_, language_, text.c_str(), domain, parsed) == 0) {
        lastMessages_ = parsed.messages;
        lastMessageRecords_ = parsed.messageRecords;
        return 0;
    }
    ENTRY added;
    added.text = text;
    added.domain = parsed.domain;
    added.frontEnd = parsed.compiled;
    added.root = copyIntoEngine(parsed.compiled, added.sequence, added.attributes);
    if (added.root == 0 || !table_->linkReferences(valueSlots_))
        return 0;
    entries_.push_back(std::move(added));
    return firstIndex_ + entries_.size() - 1;
}

// Copies the tree operands first, with an explicit stack instead of recursion, so that a deep
// expression does not use up the call stack. Operands must precede their node because the copy
// refers to them by their new numbers. A node used twice is copied once and shared. `sequence` and
// `attributes` are filled on the way.
EXPR_NUMBER CUserExpressions::copyIntoEngine(EXPR_NUMBER root, bool& sequence,
                                             std::vector<std::size_t>& attributes) {
    const PARSE_TLV_EXPR_TAB& source = frontEnd_.expressions.compiled();
    const SYMBOL_TAB& frontSymbols = frontEnd_.symbols;
    // 0 while a node's operands are being copied, then its number in the evaluation table; a
    // node met again while 0 would make a cycle, which no compiled tree holds.
    std::unordered_map<EXPR_NUMBER, EXPR_NUMBER> copied;
    struct FRAME {
        EXPR_NUMBER node;
        bool expanded;
    };
    std::vector<FRAME> stack{FRAME{root, false}};
    sequence = false;
    attributes.clear();

    // Turns one operand of a copied node from the front end's numbering to the engine's; false
    // stops the whole copy.
    auto adapt = [&](TLV_OPERAND& operand, int code, int position) {
        switch (operand.form) {
        case OperandForm::None:
            return true;
        case OperandForm::Constant:
            // Only a constant of a symbolic domain holds a symbol number, which means something
            // else in the engine's symbol table. Other constants, and symbol 0, are kept as they
            // are.
            if (is_symbolic_domain(constantDomain(code, position)) && operand.payload.symbol != 0) {
                const char* name = frontSymbols.text(operand.payload.symbol);
                SYMBOL symbol = engine_.symbols.find(name);
                // The whole payload is cleared before the symbol is written, so that nothing of
                // the old value stays beside it. The name has been fetched by then, as it could
                // not be found afterwards.
                operand.payload.raw = 0;
                // A name the engine does not know yet is added to its symbols; `clear` cuts the
                // pool back to its size at construction.
                operand.payload.symbol = symbol != 0 ? symbol : engine_.symbols.intern(name);
            }
            return true;
        case OperandForm::AttributeRef: {
            const ATTRIBUTE_REF ref = operand.payload.attribute;
            SYMBOL frontObject = 0, frontAttribute = 0, engineObject = 0, engineAttribute = 0;
            source.attribute_names(ref.object, ref.attribute, frontObject, frontAttribute);
            table_->attribute_names(ref.object, ref.attribute, engineObject, engineAttribute);
            // The reference keeps its numbers, which is right only if they designate the same
            // attribute on both sides. Object and attribute names are therefore compared as texts,
            // since symbol numbers of two tables cannot be compared.
            const bool same = engine_.attributeInfo(ref.object, ref.attribute) != nullptr &&
                              frontAttribute != 0 && engineAttribute != 0 &&
                              std::strcmp(frontSymbols.text(frontObject),
                                          engine_.symbols.text(engineObject)) == 0 &&
                              std::strcmp(frontSymbols.text(frontAttribute),
                                          engine_.symbols.text(engineAttribute)) == 0;
            if (same) {
                const std::size_t read =
                    engine_.attributes.indexOf(*engine_.attributeInfo(ref.object, ref.attribute));
                // Each attribute is listed once, in the order first met, however often the
                // expression reads it.
                if (std::find(attributes.begin(), attributes.end(), read) == attributes.end())
                    attributes.push_back(read);
            }
            return TLV_ASSERT(same, "unmatched_attribute");
        }
        case OperandForm::ExprNumber: {
            auto found = copied.find(operand.payload.node);
            if (!TLV_ASSERT(found != copied.end() && found->second != 0, "unknown_node"))
                return false;
            operand.payload.raw = 0;
            operand.payload.node = found->second;
            return true;
        }
        default:
            return TLV_ASSERT(false, "unknown_nature");
        }
    };

    while (!stack.empty()) {
        const FRAME frame = stack.back();
        auto state = copied.find(frame.node);
        if (!frame.expanded && state != copied.end()) {
            // A number other than 0 means the node was already copied through another parent, so
            // this frame is simply dropped. A 0 means it is still open above itself, which is a
            // cycle.
            if (!TLV_ASSERT(state->second != 0, "cyclic_expression"))
                return 0;
            stack.pop_back();
            continue;
        }
        if (!TLV_ASSERT(source.valid(frame.node), "unknown_node"))
            return 0;
        const TLV_EXPR& node = source[frame.node];
        if (!frame.expanded) {
            // The flag is set on the stack's own frame, as `frame` is a copy, and before the
            // operands are pushed, after which `back` would be another frame.
            stack.back().expanded = true;
            copied.emplace(frame.node, 0);
            // The second operand is pushed first, so the first one is on top and gets copied
            // first. For a node 3 over 1 and 2, the order of copying is 1, 2, 3.
            for (const TLV_OPERAND* operand : {&node.operand2, &node.operand1})
                if (operand->form == OperandForm::ExprNumber)
                    stack.push_back(FRAME{operand->payload.node, false});
            continue;
        }
        stack.pop_back();
        // The operands are rewritten in a copy, which leaves the front end's compiled node
        // unchanged.
        TLV_EXPR copy = node;
        if (!adapt(copy.operand1, copy.code, 0) || !adapt(copy.operand2, copy.code, 1))
            return 0;
        sequence = sequence || isSequenceFunction(copy.code);
        copied[frame.node] = table_->add(copy);
    }
    return copied[root];
}

std::string CUserExpressions::text(std::size_t index) const {
    const ENTRY* e = entry(index);
    return e != nullptr ? e->text : std::string();
}

std::int32_t CUserExpressions::domain(std::size_t index) const {
    const ENTRY* e = entry(index);
    return e != nullptr ? e->domain : DOMAIN_NONE;
}

std::string CUserExpressions::printed(std::size_t index) const {
    const ENTRY* e = entry(index);
    if (e == nullptr)
        return {};
    // The text is rebuilt from the compiled tree, whose operators are written in the catalogue's
    // language, so the model's must be in force. `text` gives back what was typed instead.
    KEYWORD_LANGUAGE keywords(language_);
    return table_->text(e->root);
}

bool CUserExpressions::usesSequenceFunctions(std::size_t index) const {
    const ENTRY* e = entry(index);
    return e != nullptr && e->sequence;
}

const std::vector<std::size_t>& CUserExpressions::attributesRead(std::size_t index) const {
    // An unknown index needs something to refer to after the return, hence a static empty list.
    // The list of a real entry is valid only until entries are added or cleared.
    static const std::vector<std::size_t> none;
    const ENTRY* e = entry(index);
    return e != nullptr ? e->attributes : none;
}

// Checks the index, then the layout of the values, then the need for a sequence state, and only
// then evaluates. A refusal returns with `ok` unset; from the second check on, the domain is
// filled in even so.
CUserValue CUserExpressions::evaluate(std::size_t index, ATTR_VALUES& values) {
    CUserValue result;
    ERROR_REPORTER& reporter = process_reporter();
    const ENTRY* e = entry(index);
    if (e == nullptr) {
        reporter.report("FS_unknown_user_expression", static_cast<int>(index));
        return result;
    }
    result.domain = e->domain;
    // Values of another model would be read at this model's locations.
    if (!TLV_ASSERT(!values.empty() &&
                        values.valueLayout() == engine_.referenceValues.valueLayout(),
                    "values_of_another_model"))
        return result;
    if (e->sequence && values.sequenceState() == nullptr) {
        reporter.report("FS_expr_needs_state", e->text.c_str());
        return result;
    }
    const int errors = reporter.total_error_count();
    result.value = values.evaluate((*table_)[e->root]);
    // A value alone is not enough: an error reported during the evaluation also makes the result
    // fail.
    result.ok = result.value.present != 0 && reporter.total_error_count() == errors;
    return result;
}

std::string CUserExpressions::valueText(const CUserValue& value, CBooleanWords words) const {
    // The leading colons reach the free function; the plain name would find this member. Symbolic
    // values are numbers of the engine's table, which is why its symbols are passed.
    return ::valueText(value.domain, value.value, engine_.symbols, words);
}

// Forgets every expression and takes back what they added to the front end and to the engine's
// symbols. No index given earlier is valid afterwards.
void CUserExpressions::clear() {
    frontEnd_.rollback();
    engine_.symbols.truncate(engineSymbolMark_);
    // This must come before the entries are emptied, while their count is still known. With
    // `firstIndex_` at 1 and three entries, the next index is 4, so an old index 2 finds nothing
    // rather than a newer expression.
    firstIndex_ += entries_.size();
    entries_.clear();
    // The old table's nodes may hold symbols that were just cut from the pool, so an empty table
    // replaces it.
    table_ = std::make_unique<EVAL_EXPR_TAB>(engine_.symbols, engine_.objects, engine_.attributes);
}
