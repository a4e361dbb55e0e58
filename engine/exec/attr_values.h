/// @file
/// Attribute values of one state, or of a model's reference values: one compact buffer with a
/// shared constant block, evaluation of typed expressions against it, on-demand initial values
/// and change detection on watched attributes.
#pragma once

#include "foundations/symbol_tab.h"
#include "frontend/model/parse_expr.h"
#include "rir/rir_model.h"

#include <cstdint>
#include <cstring>
#include <vector>

class EVAL_EXPR_TAB;
class SEQUENCE_STATE;

/// Where an attribute stands in the computation of its initial value. It lives in the model's
/// attribute record, so every set of values of one model sees the same status.
enum class InitStatus : std::uint8_t {
    NotInitialised = 0,
    Initialising = 1,
    Initialised = 2,
    InitFailed = 255,
};

/// One evaluated value whose domain is known only from what produced it.
struct ValueRecord {
    /// 1 for every value an evaluation produced; 0 for the empty record of a failed dispatch.
    std::uint8_t present = 0;
    union PAYLOAD {
        std::uint64_t raw;
        std::uint8_t boolean;
        std::int32_t integer;
        double real;
        SYMBOL symbol;
    } payload{0};

    static ValueRecord ofBoolean(bool value) {
        ValueRecord r;
        r.present = 1;
        r.payload.boolean = value ? 1 : 0;
        return r;
    }
    static ValueRecord ofInteger(std::int32_t value) {
        ValueRecord r;
        r.present = 1;
        r.payload.integer = value;
        return r;
    }
    static ValueRecord ofReal(double value) {
        ValueRecord r;
        r.present = 1;
        r.payload.real = value;
        return r;
    }
    static ValueRecord ofSymbol(SYMBOL value) {
        ValueRecord r;
        r.present = 1;
        r.payload.symbol = value;
        return r;
    }
};

/// The engine's record of one attribute of a loaded model.
struct ATTRIBUTE_INFO {
    SYMBOL name = 0;
    RECORD_NUMBER object = 0;    // number of the owning object
    RECORD_NUMBER attribute = 0; // number within the object
    std::int32_t domain = DOMAIN_NONE;
    EXPR_NUMBER initialValue = 0; // 0: no initial-value expression
    /// Byte offset in the value buffer; for a boolean, a bit address (byte offset of its
    /// 32-bit word times 32, plus its bit number).
    std::uint32_t location = 0;
    InitStatus status = InitStatus::NotInitialised;
    bool variable = false;
    bool reinitialised = false;
    /// Selects the attributes listed to the user; every attribute starts listed.
    bool displayed = true;

    /// A watchpoint is set on it. Only its table sets it (ATTRIBUTE_TABLE::setWatched), so
    /// that the table knows whether any watchpoint is set at all.
    bool watched() const { return watched_; }

private:
    friend class ATTRIBUTE_TABLE;
    bool watched_ = false;
};

/// The attribute records of a model, in model order (objects in declaration order, their
/// attributes in declaration order).
class ATTRIBUTE_TABLE {
public:
    /// One record per attribute of `objects`, statuses NotInitialised, locations 0.
    void build(const std::vector<RIR_OBJECT>& objects);

    std::size_t size() const { return records_.size(); }
    std::size_t objectCount() const { return first_.empty() ? 0 : first_.size() - 1; }
    ATTRIBUTE_INFO& operator[](std::size_t index) { return records_[index]; }
    const ATTRIBUTE_INFO& operator[](std::size_t index) const { return records_[index]; }
    std::vector<ATTRIBUTE_INFO>::iterator begin() { return records_.begin(); }
    std::vector<ATTRIBUTE_INFO>::iterator end() { return records_.end(); }
    std::vector<ATTRIBUTE_INFO>::const_iterator begin() const { return records_.begin(); }
    std::vector<ATTRIBUTE_INFO>::const_iterator end() const { return records_.end(); }

    /// The record of (object number, attribute number), both from 1; nullptr when none.
    ATTRIBUTE_INFO* find(RECORD_NUMBER object, RECORD_NUMBER attribute) {
        if (object == 0 || object >= first_.size())
            return nullptr;
        const std::uint32_t index = first_[object - 1] + attribute - 1;
        if (attribute == 0 || index >= first_[object])
            return nullptr;
        return &records_[index];
    }
    const ATTRIBUTE_INFO* find(RECORD_NUMBER object, RECORD_NUMBER attribute) const {
        return const_cast<ATTRIBUTE_TABLE*>(this)->find(object, attribute);
    }
    /// The model-order index of a record of this table.
    std::size_t indexOf(const ATTRIBUTE_INFO& info) const {
        return static_cast<std::size_t>(&info - records_.data());
    }
    /// True for a record of this table.
    bool holds(const ATTRIBUTE_INFO& info) const {
        return !records_.empty() && &info >= records_.data() &&
               &info < records_.data() + records_.size();
    }

    /// Sets or clears the watchpoint of `info`, a record of this table. A record of another
    /// table is refused with an error: false, and nothing changes.
    bool setWatched(ATTRIBUTE_INFO& info, bool watched);
    /// How many of its records have a watchpoint set.
    std::size_t watchedCount() const { return watchedCount_; }

private:
    std::vector<ATTRIBUTE_INFO> records_;
    std::size_t watchedCount_ = 0;
    std::vector<std::uint32_t> first_; // index of each object's first record, then the count
};

/// The three blocks of a value buffer.
enum VALUE_BLOCK : int {
    BLOCK_CONSTANT = 0,      // variable flag clear: shared by every state of a model
    BLOCK_REINITIALISED = 1, // variable and REINITIALISATION: restored at every phase start
    BLOCK_PERSISTENT = 2,    // the other variable attributes
    BLOCK_COUNT = 3,
};

/// The block an attribute's value lives in.
inline VALUE_BLOCK blockOf(const ATTRIBUTE_INFO& info) {
    if (!info.variable)
        return BLOCK_CONSTANT;
    return info.reinitialised ? BLOCK_REINITIALISED : BLOCK_PERSISTENT;
}

/// Offsets (in the one offset space of the three blocks) and counts of one block's areas.
/// Within a block: reals, then booleans packed 32 to a word, then integers, then symbols; a
/// block's size is rounded up to 8 bytes so that the reals of the next one stay aligned.
struct BLOCK_LAYOUT {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t realOffset = 0;
    std::uint32_t realCount = 0;
    std::uint32_t booleanOffset = 0; // byte offset of the first boolean word
    std::uint32_t booleanCount = 0;  // booleans; the area holds (count + 31) / 32 words
    std::uint32_t integerOffset = 0;
    std::uint32_t integerCount = 0;
    std::uint32_t symbolOffset = 0;
    std::uint32_t symbolCount = 0;
};

struct VALUE_LAYOUT {
    BLOCK_LAYOUT blocks[BLOCK_COUNT];
    std::uint32_t totalSize = 0;
    std::uint32_t variableSize = 0; // reinitialised block followed by persistent block
    std::uint32_t constantSize = 0;
    std::uint32_t reinitialisedSize = 0;
};

/// Counts the attributes of `attributes` per block and domain, derives the layout and gives
/// every attribute its location, in model order. False (after an assertion line) when the
/// buffer would not fit the 32-bit locations.
bool layoutValues(ATTRIBUTE_TABLE& attributes, VALUE_LAYOUT& layout);

/// The equation systems of a model, for the actions that solve them.
struct EQUATION_TABLES {
    const std::vector<RIR_SYSTEM>* systems = nullptr;
    const std::vector<RIR_EQUATION>* equations = nullptr;
};

/// The values of one state, or the reference values of a model.
///
/// The reference values own the layout and the constant block; every copy made from them (and
/// every copy of a copy) points at those and owns only its variable part, so a state costs
/// its variable values and a few words. The reference values must outlive their copies, as
/// the model outlives its sequences.
///
/// Evaluation recurses only through the first levels of an expression (see
/// setDirectEvaluationDepth); deeper subtrees, initial values computed on demand and random
/// law parameter lists run on one explicit work stack per thread, shared by nested
/// evaluations, so that neither a 100 000-term sum nor a long chain of initial values depends
/// on the machine stack.
class ATTR_VALUES {
public:
    /// Empty: no table, no layout; `takeSnapshot` or `layout` fills it.
    ATTR_VALUES() = default;
    /// Shares the table, systems, layout and constant block of `source`; copies its variable
    /// part. `watchTriggered` starts false.
    ATTR_VALUES(const ATTR_VALUES& source);
    ATTR_VALUES& operator=(const ATTR_VALUES&) = delete;
    /// Slot 0: releases the variable part (and, for the reference values, what they own).
    virtual ~ATTR_VALUES();

    /// Makes these the reference values of the model behind `table`: lays out every attribute
    /// (locations written into the attribute records) and allocates a zeroed buffer.
    bool layout(EVAL_EXPR_TAB& table, const EQUATION_TABLES* systems);
    /// Back to empty.
    void clear();
    bool empty() const { return layout_ == nullptr; }

    const EVAL_EXPR_TAB* expressions() const { return table_; }
    /// Binds another expression table (same model); gives the previous one.
    EVAL_EXPR_TAB* bind(EVAL_EXPR_TAB* table) {
        EVAL_EXPR_TAB* previous = table_;
        table_ = table;
        return previous;
    }
    const EQUATION_TABLES* systems() const { return systems_; }
    const VALUE_LAYOUT* valueLayout() const { return layout_; }
    /// Address of the constant block, shared by every copy of the same reference values.
    const std::uint8_t* constantBlock() const { return constants_; }
    /// The variable part: reinitialised block followed by persistent block.
    const std::uint8_t* variablePart() const { return variable_; }
    /// The same, for raw writes that bypass the change detection of the stores.
    std::uint8_t* variablePartForWriting() { return variable_; }
    std::uint32_t variableSize() const { return variableSize_; }

    /// Set by `setAttributeValue` when a watched attribute changes; cleared by its consumer.
    bool watchTriggered = false;

    // --- evaluation ---

    /// Evaluates by the result domain of the node's operator; an operator without a domain
    /// gives an assertion line and an empty record.
    ValueRecord evaluate(const TLV_EXPR& node);
    bool evaluateBoolean(const TLV_EXPR& node);
    std::int32_t evaluateInteger(const TLV_EXPR& node);
    double evaluateReal(const TLV_EXPR& node);
    SYMBOL evaluateSymbol(const TLV_EXPR& node);

    /// Operand readers, by the operand's form.
    bool readBooleanOperand(const TLV_OPERAND& operand);
    std::int32_t readIntegerOperand(const TLV_OPERAND& operand);
    double readRealOperand(const TLV_OPERAND& operand);
    SYMBOL readSymbolOperand(const TLV_OPERAND& operand);

    /// `evaluate` of the node of that number in the bound table.
    ValueRecord evaluateNumber(EXPR_NUMBER number);
    /// Evaluates; true when the reporter's total error count did not move meanwhile. The one
    /// way to learn whether an evaluation succeeded: errors never abort an evaluation.
    bool evaluateChecked(EXPR_NUMBER number, ValueRecord& result);
    /// The same for a node of the bound table.
    bool evaluateChecked(const TLV_EXPR& node, ValueRecord& result);

    /// The value of an attribute in these values, computing its initial value on demand.
    ValueRecord attributeValue(ATTRIBUTE_INFO& attribute);
    /// The same by numbers; an empty record for numbers naming no attribute.
    ValueRecord attributeValue(RECORD_NUMBER object, RECORD_NUMBER attribute);

    /// Stores by the attribute's domain; for a watched attribute, sets `watchTriggered` when
    /// the value changes (a NaN always counts as a change); the status becomes Initialised.
    /// Inline: a stage saturation stores through it at every rule application.
    void setAttributeValue(ATTRIBUTE_INFO& attribute, const ValueRecord& value) {
        // The flag only ever goes from false to true here, so a change sets it whatever it was.
        const std::uint32_t at = attribute.location;
        switch (attribute.domain) {
        case DOMAIN_BOOLEEN:
            setBooleanValue(attribute, value.payload.boolean != 0);
            return;
        case DOMAIN_REEL:
            // != so that a NaN, equal to nothing, always counts as a change.
            if (attribute.watched() && readDouble(at) != value.payload.real)
                watchTriggered = true;
            writeDouble(at, value.payload.real);
            break;
        default: {
            // Integers and symbols are both one 32-bit word.
            const std::uint32_t word = static_cast<std::uint32_t>(value.payload.integer);
            if (attribute.watched() && readWord(at) != word)
                watchTriggered = true;
            writeWord(at, word);
            break;
        }
        }
        attribute.status = InitStatus::Initialised;
    }
    /// `setAttributeValue` of a boolean value to an attribute of the boolean domain.
    void setBooleanValue(ATTRIBUTE_INFO& attribute, bool bit) {
        // One address and one read of the word serve both the change test and the store.
        const std::uint32_t at = attribute.location;
        std::uint8_t* const place = address(at >> 5);
        std::uint32_t word;
        std::memcpy(&word, place, sizeof word);
        const std::uint32_t mask = 1u << (at & 31u);
        // The flag only ever goes from false to true here.
        if (attribute.watched() && ((word & mask) != 0) != bit)
            watchTriggered = true;
        word = bit ? (word | mask) : (word & ~mask);
        std::memcpy(place, &word, sizeof word);
        attribute.status = InitStatus::Initialised;
    }
    /// Copies one attribute's stored value from other values of the same model; no change
    /// detection, no status change.
    void copyAttributeValue(const ATTRIBUTE_INFO& attribute, const ATTR_VALUES& source);
    /// Copies the whole reinitialised block from the reference values.
    void restoreReinitialised(const ATTR_VALUES& reference);

    // --- raw access by value location: no initialisation check, no change detection ---

    bool readBit(std::uint32_t bitAddress) const {
        std::uint32_t word = readWord(bitAddress >> 5);
        return ((word >> (bitAddress & 31u)) & 1u) != 0;
    }
    void writeBit(std::uint32_t bitAddress, bool value) {
        std::uint32_t word = readWord(bitAddress >> 5);
        const std::uint32_t mask = 1u << (bitAddress & 31u);
        writeWord(bitAddress >> 5, value ? (word | mask) : (word & ~mask));
    }
    std::uint32_t readWord(std::uint32_t offset) const {
        std::uint32_t word;
        std::memcpy(&word, address(offset), sizeof word);
        return word;
    }
    void writeWord(std::uint32_t offset, std::uint32_t word) {
        std::memcpy(address(offset), &word, sizeof word);
    }
    double readDouble(std::uint32_t offset) const {
        double value;
        std::memcpy(&value, address(offset), sizeof value);
        return value;
    }
    void writeDouble(std::uint32_t offset, double value) {
        std::memcpy(address(offset), &value, sizeof value);
    }
    /// The stored value of an attribute by its domain, whatever its status.
    ValueRecord storedValue(const ATTRIBUTE_INFO& attribute) const;

    // --- whole-state operations ---

    /// Copies the variable part of `source`; a full copy (layout, table and constant block
    /// shared) when these values are empty or laid out for another model.
    void takeSnapshot(const ATTR_VALUES& source);
    /// Byte comparison of the variable parts of two sets of values of one model.
    bool sameVariableValues(const ATTR_VALUES& other) const;
    /// Appends, in model order, every attribute whose stored value differs from `other`
    /// (reals compared by their bytes, like the stability test); with `displayedOnly`, only
    /// attributes whose display flag is set.
    void differingAttributes(const ATTR_VALUES& other, bool displayedOnly,
                             std::vector<const ATTRIBUTE_INFO*>& attributes) const;

    // --- comma lists ---

    /// The `index`-th element (from 1) of a comma list, left to right; the last element for
    /// an index below 1 or beyond the list; nullptr (after an assertion line) when an operand
    /// of no known form stops the walk.
    const TLV_OPERAND* selectListElement(const TLV_OPERAND& list, std::int32_t index) const;
    /// The number of elements of a comma list (1 for a single operand).
    std::size_t countListElements(const TLV_OPERAND& list) const;

    /// The place of these values in a sequence of states, for the sequence-dependent functions
    /// (DATE_COURANTE, INTEGRALE, DEJA_REALISE, TEMPS_DE_SEJOUR). Plain values have none, and
    /// those functions then meet the base diagnostics of slots 5 and 7.
    virtual SEQUENCE_STATE* sequenceState() { return nullptr; }

protected:
    // Extension points: a derived class adds operand forms (slots 1 to 4) or operators (slots 5
    // to 8). The base writes an assertion line and gives the neutral value.
    virtual bool unknownBooleanOperand(const TLV_OPERAND& operand);         // slot 1
    virtual std::int32_t unknownIntegerOperand(const TLV_OPERAND& operand); // slot 2
    virtual double unknownRealOperand(const TLV_OPERAND& operand);          // slot 3
    virtual SYMBOL unknownSymbolOperand(const TLV_OPERAND& operand);        // slot 4
    /// Slot 5; the base computes DEJA_REALISE when these values have a sequence state.
    virtual bool otherBooleanOperator(const TLV_EXPR& node);
    virtual std::int32_t otherIntegerOperator(const TLV_EXPR& node); // slot 6
    /// Slot 7; the base computes DATE_COURANTE, INTEGRALE and TEMPS_DE_SEJOUR when these
    /// values have a sequence state.
    virtual double otherRealOperator(const TLV_EXPR& node);
    virtual SYMBOL otherSymbolOperator(const TLV_EXPR& node); // slot 8

private:
    friend class EVAL_MACHINE;

    std::uint8_t* address(std::uint32_t offset) const {
        return offset < constantSize_ ? constants_ + offset : variable_ + (offset - constantSize_);
    }
    void allocateVariablePart();

    EVAL_EXPR_TAB* table_ = nullptr;
    const EQUATION_TABLES* systems_ = nullptr;
    const VALUE_LAYOUT* layout_ = nullptr;
    std::uint8_t* constants_ = nullptr;
    std::uint8_t* variable_ = nullptr;
    std::uint32_t constantSize_ = 0;
    std::uint32_t variableSize_ = 0;
    /// Set only in the reference values, which own the layout and the constant block.
    bool owner_ = false;
};
