/// @file
/// The value buffer of a state: layout, storage, change detection, copies and comparisons.
#include "exec/attr_values.h"

#include "exec/eval_expr.h"
#include "exec/exec_messages.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <algorithm>
#include <limits>

namespace {

// Places the attribute values of a model in one byte-addressed space and copies or compares them
// between states. The attribute table is built first, layoutValues then writes a location into
// each record, and ATTR_VALUES allocates the constant block and the variable part that those
// locations address. The object that ran the layout owns the layout and the constants, while
// copies and snapshots borrow both pointers. Equal layout pointers therefore serve as the test
// that two sets belong to the same model. Since locations live in the shared records, a new layout
// changes the addresses for every state using that table.
constexpr const char* unit = "attr_values";

/// Two sets of values compared or copied must be laid out for the same model.
bool sameModel(bool same, int line) {
    if (!same)
        report_assertion(unit, line, "not_same_model");
    return same;
}

// Gives the next multiple of 8: 13 becomes 16, and 16 stays 16.
std::uint32_t roundUp8(std::uint64_t size) {
    return static_cast<std::uint32_t>((size + 7u) & ~std::uint64_t{7u});
}

/// The variable part and the constant block are held in 8-byte words so that every real sits
/// on its natural alignment.
std::uint8_t* allocateZeroed(std::uint32_t size) {
    // Sizes come from the layout as multiples of 8, so the division by 8 loses nothing. An empty
    // block is a null pointer, which is why the copies test the size first.
    if (size == 0)
        return nullptr;
    // The zeroing matters beyond the initial values: unused boolean bits and padding must be equal
    // in all states, because sameVariableValues compares whole buffers.
    return reinterpret_cast<std::uint8_t*>(new std::uint64_t[size / 8]());
}

// The bytes were allocated as 64-bit words and must be deleted as such; a null pointer is
// accepted.
void release(std::uint8_t* bytes) {
    delete[] reinterpret_cast<std::uint64_t*>(bytes);
}

// These values index the second dimension of the counters in layoutValues, which has four places.
enum DOMAIN_AREA { AREA_REAL, AREA_BOOLEAN, AREA_INTEGER, AREA_SYMBOL };

// layoutValues asks twice per attribute, once to count and once to place; both answers must agree,
// or a location would run past its area.
DOMAIN_AREA areaOf(std::int32_t domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return AREA_BOOLEAN;
    case DOMAIN_ENTIER:
        return AREA_INTEGER;
    case DOMAIN_REEL:
        return AREA_REAL;
    default:
        if (is_symbolic_domain(domain))
            return AREA_SYMBOL;
        // A loaded attribute always has a domain; a 32-bit place keeps the buffer consistent.
        report_assertion(unit, __LINE__, "incorrect_domain");
        return AREA_INTEGER;
    }
}

} // namespace

// first_ gets one entry per object plus a closing one, so an object's records lie between its
// entry and the next. Objects with 2, 0 and 3 attributes give 0, 2, 2, 5: find(3, 1) yields index
// 2, and find(2, 1) yields nullptr because 2 reaches the next entry. Rebuilding invalidates
// pointers to the earlier records.
void ATTRIBUTE_TABLE::build(const std::vector<RIR_OBJECT>& objects) {
    records_.clear();
    first_.clear();
    // The new records all start unwatched, so the count restarts with them.
    watchedCount_ = 0;
    first_.reserve(objects.size() + 1);
    for (std::size_t o = 0; o < objects.size(); ++o) {
        first_.push_back(static_cast<std::uint32_t>(records_.size()));
        const RIR_OBJECT& object = objects[o];
        for (std::size_t a = 0; a < object.attributes.size(); ++a) {
            const RIR_ATTRIBUTE& source = object.attributes[a];
            ATTRIBUTE_INFO info;
            info.name = source.name;
            info.object = static_cast<RECORD_NUMBER>(o + 1);
            info.attribute = static_cast<RECORD_NUMBER>(a + 1);
            info.domain = source.domain;
            info.initialValue = source.value;
            info.variable = source.variable != 0;
            info.reinitialised = source.reinitialised != 0;
            records_.push_back(info);
        }
    }
    first_.push_back(static_cast<std::uint32_t>(records_.size()));
}

bool ATTRIBUTE_TABLE::setWatched(ATTRIBUTE_INFO& info, bool watched) {
    // A record of another table would leave this one's count wrong, and with it the stages
    // that no longer look for watched targets when none is set.
    if (!holds(info)) {
        register_engine_messages();
        return !process_reporter().report("TLV_watch_other_model");
    }
    // Returning before the count changes makes repeated calls harmless: setting twice counts once,
    // and clearing an unwatched record cannot take the unsigned count below 0.
    if (info.watched_ == watched)
        return true;
    info.watched_ = watched;
    if (watched)
        ++watchedCount_;
    else
        --watchedCount_;
    return true;
}

// Counts first, since each area's offset depends on the sizes of those before it, then hands out
// the places. With no constants, and 2 reals, 33 booleans and 1 integer in the reinitialised
// block, the booleans start at byte 16, the integer lies at 24, the symbol area is empty at 28,
// and the next block starts at 32.
bool layoutValues(ATTRIBUTE_TABLE& attributes, VALUE_LAYOUT& layout) {
    layout = VALUE_LAYOUT{};
    std::uint64_t counts[BLOCK_COUNT][4] = {};
    for (const ATTRIBUTE_INFO& info : attributes)
        ++counts[blockOf(info)][areaOf(info.domain)];

    // The blocks follow one another in a single offset space. The constant block must come first,
    // because address() tells the two buffers apart by comparing an offset with the constant size.
    std::uint64_t start = 0;
    for (int b = 0; b < BLOCK_COUNT; ++b) {
        const std::uint64_t reals = counts[b][AREA_REAL];
        const std::uint64_t booleans = counts[b][AREA_BOOLEAN];
        const std::uint64_t integers = counts[b][AREA_INTEGER];
        const std::uint64_t symbols = counts[b][AREA_SYMBOL];
        const std::uint64_t booleanOffset = start + 8 * reals;
        const std::uint64_t integerOffset = booleanOffset + 4 * ((booleans + 31) / 32);
        const std::uint64_t symbolOffset = integerOffset + 4 * integers;
        const std::uint64_t end = roundUp8(symbolOffset + 4 * symbols);
        // Boolean locations are bit addresses: 32 times a byte offset must fit 32 bits.
        if (end > std::numeric_limits<std::uint32_t>::max() / 32) {
            report_assertion(unit, __LINE__, "value_buffer_too_large");
            // A failure returns before the second pass, so the records keep their earlier
            // locations.
            layout = VALUE_LAYOUT{};
            return false;
        }
        BLOCK_LAYOUT& block = layout.blocks[b];
        block.start = static_cast<std::uint32_t>(start);
        block.size = static_cast<std::uint32_t>(end - start);
        block.realOffset = static_cast<std::uint32_t>(start);
        block.realCount = static_cast<std::uint32_t>(reals);
        block.booleanOffset = static_cast<std::uint32_t>(booleanOffset);
        block.booleanCount = static_cast<std::uint32_t>(booleans);
        block.integerOffset = static_cast<std::uint32_t>(integerOffset);
        block.integerCount = static_cast<std::uint32_t>(integers);
        block.symbolOffset = static_cast<std::uint32_t>(symbolOffset);
        block.symbolCount = static_cast<std::uint32_t>(symbols);
        start = end;
    }
    layout.constantSize = layout.blocks[BLOCK_CONSTANT].size;
    layout.reinitialisedSize = layout.blocks[BLOCK_REINITIALISED].size;
    // The reinitialised block opens the variable part, which lets restoreReinitialised copy it as
    // one run from the start.
    layout.variableSize = layout.reinitialisedSize + layout.blocks[BLOCK_PERSISTENT].size;
    layout.totalSize = layout.constantSize + layout.variableSize;

    std::uint32_t used[BLOCK_COUNT][4] = {};
    for (ATTRIBUTE_INFO& info : attributes) {
        const int b = blockOf(info);
        const DOMAIN_AREA area = areaOf(info.domain);
        const BLOCK_LAYOUT& block = layout.blocks[b];
        // Takes the next free place in the area, so attributes of one block and domain lie in
        // model order.
        const std::uint32_t k = used[b][area]++;
        switch (area) {
        case AREA_REAL:
            info.location = block.realOffset + 8 * k;
            break;
        case AREA_BOOLEAN:
            // Word offset times 32 plus the bit number. With the booleans at byte 16, the one with
            // k = 32 opens the second word, at byte 20, and gets location 640; shifting right by 5
            // gives 20 back.
            info.location = (block.booleanOffset + 4 * (k / 32)) * 32 + k % 32;
            break;
        case AREA_INTEGER:
            info.location = block.integerOffset + 4 * k;
            break;
        case AREA_SYMBOL:
            info.location = block.symbolOffset + 4 * k;
            break;
        }
    }
    return true;
}

// --- ATTR_VALUES: storage ---

ATTR_VALUES::ATTR_VALUES(const ATTR_VALUES& source)
    : table_(source.table_), systems_(source.systems_), layout_(source.layout_),
      constants_(source.constants_), constantSize_(source.constantSize_),
      variableSize_(source.variableSize_) {
    // owner_ keeps its default of false, so destroying the copy frees its variable part but not
    // the shared layout and constants.
    allocateVariablePart();
    if (variableSize_ != 0)
        std::memcpy(variable_, source.variable_, variableSize_);
}

ATTR_VALUES::~ATTR_VALUES() {
    clear();
}

void ATTR_VALUES::clear() {
    release(variable_);
    variable_ = nullptr;
    // Borrowers drop these pointers without freeing them. When the owner is cleared, every copy
    // still pointing at its layout and constants is left dangling.
    if (owner_) {
        release(constants_);
        delete layout_;
    }
    owner_ = false;
    constants_ = nullptr;
    layout_ = nullptr;
    constantSize_ = variableSize_ = 0;
    table_ = nullptr;
    systems_ = nullptr;
    watchTriggered = false;
}

void ATTR_VALUES::allocateVariablePart() {
    variable_ = allocateZeroed(variableSize_);
}

bool ATTR_VALUES::layout(EVAL_EXPR_TAB& table, const EQUATION_TABLES* systems) {
    register_engine_messages();
    // Clearing first means a failed layout leaves these values empty, and that copies made before
    // a second layout must no longer be used.
    clear();
    auto* layout = new VALUE_LAYOUT;
    if (!layoutValues(table.attributes(), *layout)) {
        delete layout;
        return false;
    }
    table_ = &table;
    systems_ = systems;
    layout_ = layout;
    owner_ = true;
    constantSize_ = layout->constantSize;
    variableSize_ = layout->variableSize;
    // The buffers start at zero; no initial value is computed here, and the statuses in the
    // attribute records are left as they were.
    constants_ = allocateZeroed(constantSize_);
    allocateVariablePart();
    return true;
}

ValueRecord ATTR_VALUES::storedValue(const ATTRIBUTE_INFO& attribute) const {
    switch (attribute.domain) {
    case DOMAIN_BOOLEEN:
        return ValueRecord::ofBoolean(readBit(attribute.location));
    case DOMAIN_REEL:
        return ValueRecord::ofReal(readDouble(attribute.location));
    case DOMAIN_ENTIER:
        return ValueRecord::ofInteger(static_cast<std::int32_t>(readWord(attribute.location)));
    default:
        return ValueRecord::ofSymbol(readWord(attribute.location));
    }
}

// Uses one location for both sides without checking the layouts, so the caller must pass values of
// the same model.
void ATTR_VALUES::copyAttributeValue(const ATTRIBUTE_INFO& attribute, const ATTR_VALUES& source) {
    const std::uint32_t at = attribute.location;
    switch (attribute.domain) {
    case DOMAIN_BOOLEEN:
        // A boolean shares its word with up to 31 others, so only its own bit may be copied.
        writeBit(at, source.readBit(at));
        break;
    case DOMAIN_REEL:
        writeDouble(at, source.readDouble(at));
        break;
    default:
        writeWord(at, source.readWord(at));
        break;
    }
}

void ATTR_VALUES::restoreReinitialised(const ATTR_VALUES& reference) {
    // Two empty sets have equal null layouts; the separate null test refuses them before layout_
    // is read below. The copy changes neither the statuses nor watchTriggered.
    if (!sameModel(layout_ != nullptr && reference.layout_ == layout_, __LINE__))
        return;
    if (layout_->reinitialisedSize != 0)
        std::memcpy(variable_, reference.variable_, layout_->reinitialisedSize);
}

void ATTR_VALUES::takeSnapshot(const ATTR_VALUES& source) {
    // With the same layout the existing buffer is reused without allocation, and the bound table
    // and watchTriggered stay as they are. Otherwise everything is cleared and shared anew, which
    // on an owner also frees what its copies rely on.
    if (layout_ != source.layout_ || layout_ == nullptr) {
        clear();
        table_ = source.table_;
        systems_ = source.systems_;
        layout_ = source.layout_;
        constants_ = source.constants_;
        constantSize_ = source.constantSize_;
        variableSize_ = source.variableSize_;
        allocateVariablePart();
    }
    if (variableSize_ != 0)
        std::memcpy(variable_, source.variable_, variableSize_);
}

bool ATTR_VALUES::sameVariableValues(const ATTR_VALUES& other) const {
    if (!sameModel(layout_ == other.layout_, __LINE__))
        return false;
    // Comparing bytes makes 0.0 and -0.0 differ, while a NaN equals another with the same bits.
    // Two empty sets count as equal.
    return variableSize_ == 0 || std::memcmp(variable_, other.variable_, variableSize_) == 0;
}

void ATTR_VALUES::differingAttributes(const ATTR_VALUES& other, bool displayedOnly,
                                      std::vector<const ATTRIBUTE_INFO*>& attributes) const {
    if (table_ == nullptr || !sameModel(layout_ == other.layout_, __LINE__))
        return;
    // Values of one model share their constant block, so only variable attributes can differ.
    const bool sharedConstants = constants_ == other.constants_;
    for (const ATTRIBUTE_INFO& info : table_->attributes()) {
        if ((displayedOnly && !info.displayed) || (sharedConstants && !info.variable))
            continue;
        bool differs;
        switch (info.domain) {
        case DOMAIN_BOOLEEN:
            differs = readBit(info.location) != other.readBit(info.location);
            break;
        case DOMAIN_REEL:
            // Reals are compared by bytes to agree with sameVariableValues; with != a NaN would
            // differ from itself.
            differs = std::memcmp(address(info.location), other.address(info.location),
                                  sizeof(double)) != 0;
            break;
        default:
            differs = readWord(info.location) != other.readWord(info.location);
            break;
        }
        // The pointers lead into the attribute table and hold until it is rebuilt.
        if (differs)
            attributes.push_back(&info);
    }
}
