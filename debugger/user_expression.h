/// @file
/// Expressions typed by the engineer while a simulation runs (the evaluation tool, a new value
/// for an attribute of the state view, the value of a constant), read against the loaded
/// model and evaluated in the engine's states. Used by the window and by the console tool.
///
/// Where the nodes live. A user expression is parsed, typed and compiled by the front end
/// into the model container's tables, after the container's mark (verification leaves one, a
/// simulation start takes one), so that `PARSE_PARAM::rollback` forgets its names and nodes
/// when the simulation stops. The engine, though, runs on a `TLV_MODEL` read from the compiled
/// file written from that same container: its object and attribute numbers are the front
/// end's, but its expressions are those the file held, copied and linked to the state buffers
/// when the model was completed, while the container's compiled table goes on growing on its
/// own: a node number the container gives after the file was written means nothing to the
/// engine. So each accepted expression is copied, node by node, from the front end's compiled
/// table into a small evaluation table of its own, bound to the engine model's objects,
/// attribute records and strings:
///
/// - node numbers are renumbered into that table, then `linkReferences` turns them into direct
///   links and, exactly when the engine linked its own expressions that way, attribute
///   references into value slots, so a user expression reads a state as the model's rules do;
/// - every attribute reference is checked to name the same object and attribute in both
///   models, so a mismatched pair of models refuses the expression instead of reading the
///   wrong value;
/// - symbol literals are carried over by their text: a symbol that the compiled model does not
///   know (a literal no attribute can hold) is added to the engine's string table, and taken
///   out again when the expressions are cleared.
///
/// Keeping the copy apart leaves the engine's table exactly as loaded (no renumbering of the
/// model's own links, nothing to take back from it on stop), and the table is small enough to
/// link again at each addition. Its nodes are evaluated directly in any `ATTR_VALUES` of the
/// model; a `TLV_STATE` provides the sequence-dependent functions (DATE_COURANTE, INTEGRALE,
/// DEJA_REALISE, TEMPS_DE_SEJOUR) over its chain of predecessors, reading each predecessor's own
/// buffer through the same value slots. Values that belong to no sequence (the model's
/// reference values) refuse such an expression with FS_expr_needs_state. RAND and the random
/// law functions draw from the engine's generator, as the model's own expressions do.
#pragma once

#include "debugger/value_text.h"
#include "exec/attr_values.h"
#include "exec/eval_expr.h"
#include "foundations/catalogue.h"
#include "foundations/error_reporter.h"
#include "frontend/model/parse_param.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ERROR_REPORTER;
class TLV_MODEL;

/// The rows of the user-expression messages (FS_ keys), ended by a null key.
const ERROR_MESSAGE_ROW* user_expression_message_rows();
void registerUserExpressionMessages(ERROR_REPORTER& reporter);

/// What reading one user expression gave.
struct CUserExpressionParse {
    /// The expression's root in the front end's compiled table; 0 when the text was refused.
    EXPR_NUMBER compiled = 0;
    /// The expression's domain (the expected one when one was asked and the value widened).
    std::int32_t domain = DOMAIN_NONE;
    /// The messages collected while the text was refused; empty for an accepted text.
    std::string messages;
    /// The same, one record per message.
    std::vector<ERROR_REPORTER::ACCUMULATED_MESSAGE> messageRecords;
};

/// Reads `text` as an expression of the model language against the loaded, verified `model`,
/// whose vocabulary is that of `modelLanguage` (the keyword catalogue's at the time the model
/// was loaded). `domain` is the expected domain, 0 for any: a boolean must be boolean, an
/// integer or real may be of a smaller numeric domain (it is widened), a symbolic one must be
/// symbolic.
///
/// Like any user action of the debugger it owns the message collection: the collection is
/// emptied first, and when the text is refused what it collected is handed back in `result`
/// and the reporter's counters are cleared, so that one mistyped expression does not count as
/// an error of the session; no collection is left installed either way.
///
/// Names without object are looked up in the GLOBAL object, whose attributes can be named from
/// anywhere; other names need their object.
///
/// Gives `result.compiled`. The names and nodes added stay in the container until its
/// `rollback`.
EXPR_NUMBER parseUserExpression(PARSE_PARAM& model, LANGUAGE modelLanguage, const char* text,
                                std::int32_t domain, CUserExpressionParse& result);

/// One evaluation of a user expression.
struct CUserValue {
    /// False when the expression is unknown, the values are not those of the model, or the
    /// evaluation reported an error (its neutral result is still in `value`).
    bool ok = false;
    std::int32_t domain = DOMAIN_NONE;
    ValueRecord value;
};

/// The user expressions of one running simulation: created when the simulation has started
/// (its engine model completed), cleared when it stops, before the engine model goes.
///
/// Indices count from 1 and are never given twice by one list, even across `clear`: an index
/// kept from a stopped simulation (a row of the evaluation tool) is refused instead of naming
/// another expression.
class CUserExpressions {
public:
    /// `frontEnd` is the verified container the compiled model of `engine` was written from;
    /// `modelLanguage` the vocabulary it was read in. Both must outlive this list or its
    /// `clear`.
    CUserExpressions(PARSE_PARAM& frontEnd, TLV_MODEL& engine, LANGUAGE modelLanguage);
    /// Clears: the container forgets the expressions.
    ~CUserExpressions();
    CUserExpressions(const CUserExpressions&) = delete;
    CUserExpressions& operator=(const CUserExpressions&) = delete;

    /// Reads and keeps `text` as an expression of `domain` (0: any). Gives its index, 0 when it
    /// is refused; then `lastMessages` holds what was reported.
    std::size_t add(const std::string& text, std::int32_t domain = DOMAIN_NONE);
    /// The messages of the last refused `add`; empty after an accepted one.
    const std::string& lastMessages() const { return lastMessages_; }
    const std::vector<ERROR_REPORTER::ACCUMULATED_MESSAGE>& lastMessageRecords() const {
        return lastMessageRecords_;
    }

    /// True when `index` designates an expression of this list.
    bool valid(std::size_t index) const { return entry(index) != nullptr; }
    /// The text as typed; empty for an unknown index.
    std::string text(std::size_t index) const;
    std::int32_t domain(std::size_t index) const;
    /// The expression's text form, names written attribute(object); empty for an unknown index.
    std::string printed(std::size_t index) const;
    /// True when the expression needs a state of a sequence.
    bool usesSequenceFunctions(std::size_t index) const;
    /// The attributes (model-order indexes in the engine model) the expression reads: its
    /// value can change within a state only when one of them does.
    const std::vector<std::size_t>& attributesRead(std::size_t index) const;
    std::size_t size() const { return entries_.size(); }

    /// The expression's value in `values` (a state of the running simulation, or the model's
    /// reference values). An unknown index reports FS_unknown_user_expression.
    CUserValue evaluate(std::size_t index, ATTR_VALUES& values);
    /// The value's text as the state view writes it.
    std::string valueText(const CUserValue& value,
                          CBooleanWords words = CBooleanWords::display) const;

    /// Forgets every expression: the container rolls back to its mark, the engine's string
    /// table loses what was added to it. Later indices go on from where these stopped.
    void clear();

private:
    struct ENTRY {
        std::string text;
        std::int32_t domain = DOMAIN_NONE;
        EXPR_NUMBER frontEnd = 0; // root in the container's compiled table
        EXPR_NUMBER root = 0;     // root in the evaluation table
        bool sequence = false;    // uses DATE_COURANTE, INTEGRALE, DEJA_REALISE or TEMPS_DE_SEJOUR
        std::vector<std::size_t> attributes; // read by the expression, model-order indexes
    };

    const ENTRY* entry(std::size_t index) const;
    /// Copies the compiled tree of `root` into the evaluation table; 0 when it names what the
    /// engine model does not hold.
    EXPR_NUMBER copyIntoEngine(EXPR_NUMBER root, bool& sequence,
                               std::vector<std::size_t>& attributes);
    /// True when the engine linked its attribute references into value slots (it does once
    /// the initial values are known): user expressions are then linked the same way.
    bool engineUsesValueSlots() const;

    PARSE_PARAM& frontEnd_;
    TLV_MODEL& engine_;
    LANGUAGE language_;
    std::unique_ptr<EVAL_EXPR_TAB> table_;
    std::size_t engineSymbolMark_;
    bool valueSlots_;
    std::vector<ENTRY> entries_;
    std::size_t firstIndex_ = 1; // index of entries_[0]
    std::string lastMessages_;
    std::vector<ERROR_REPORTER::ACCUMULATED_MESSAGE> lastMessageRecords_;
};
