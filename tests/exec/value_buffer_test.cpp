/// @file
/// The value buffer of a state: blocks and packing, raw access, the shared constant block,
/// copies, snapshots, comparisons and change detection on watched attributes.
#include "engine_test_support.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

/// Constants, an attribute nothing assigns, persistent and reinitialised variables of every
/// domain; the rule only marks the variables as assigned.
std::string bufferModel() {
    // Each name tells where the value is expected to go: c and k in the constant block, p in the
    // persistent one, r in the reinitialised one.
    std::ostringstream m;
    m << "STEPS_ORDER s ;\n"
         "GLOBAL\n"
         "  CONSTANT\n"
         "    c1 = 1.5 DOMAIN REAL ;\n"
         "    c2 = 2 DOMAIN INTEGER ;\n"
         "    c3 = 3 DOMAIN INTEGER ;\n"
         "  ATTRIBUTE\n"
         "    k = TRUE DOMAIN BOOLEAN ;\n"
         "    p1 = 0.5 DOMAIN REAL ;\n";
    // Forty booleans do not fit one 32-bit word, so the packing has to continue in a second. Every
    // third one is TRUE, to give a bit pattern that a shifted index would not match.
    for (int i = 1; i <= 40; ++i)
        m << "    pb" << i << " = " << (i % 3 == 0 ? "TRUE" : "FALSE") << " DOMAIN BOOLEAN ;\n";
    m << "    pi = 3 DOMAIN INTEGER ;\n"
         "    ps = 'a' DOMAIN 'a' 'b' ;\n"
         "    rb REINITIALISATION FALSE DOMAIN BOOLEAN ;\n"
         "    ri REINITIALISATION 7 DOMAIN INTEGER ;\n"
         "    rr REINITIALISATION 1.0 DOMAIN REAL ;\n"
         "  INTERACTION\n"
         "    assign STEP s THEN p1 <-- 1.0, pi <-- 1, ps <-- 'b', rb, ri <-- 1, rr <-- 2.0";
    // Every pb is assigned as well, or it would be laid out with the constants, as k is.
    for (int i = 1; i <= 40; ++i)
        m << ", pb" << i << " <-- TRUE";
    m << " ;\n";
    return m.str();
}

// SetUp stops after prepare(): the layout exists but holds no initial values yet. Tests that need
// values call complete() first, and those about the empty buffer or the initialisation status rely
// on its not having been called.
class ValueBuffer : public ENGINE_TEST {
protected:
    void SetUp() override {
        ENGINE_TEST::SetUp();
        ASSERT_TRUE(load(bufferModel()));
        ASSERT_TRUE(prepare());
    }

    // Completes the model and requires that it does so without a message. Callers wrap it in
    // ASSERT_TRUE, as their later reads need the initial values.
    bool complete() {
        REPORT_CAPTURE capture;
        const bool ok = model->completeModel(true);
        EXPECT_EQ(capture.text(), "");
        return ok;
    }

    // Gives the model's own record, not a copy. Setting a watchpoint or the displayed flag through
    // it therefore acts on every set of values of this model.
    ATTRIBUTE_INFO& g(const char* name) { return attribute("GLOBAL", name); }
    ATTR_VALUES& reference() { return model->referenceValues; }
    SYMBOL symbol(const char* text) { return model->symbols.find(text); }
};

// Sizes can be followed by hand. Constants: c1 takes 0 to 8, k one word at 8, c2 and c3 are at 12
// and 16, which ends at 20 and is padded to 24. Reinitialised: rr at 24, rb at 32, ri at 36,
// ending at 40. Persistent: p1 at 40, two boolean words at 48, pi at 56, ps at 60, ending at 64.
TEST_F(ValueBuffer, BlocksFollowEachOtherAndGroupTheirValuesByDomain) {
    const VALUE_LAYOUT& layout = *reference().valueLayout();
    // Offsets count bytes from the start of the whole layout, not of the block. Counts are numbers
    // of values, so 40 booleans are 40 here although they occupy two words.
    struct EXPECTED {
        std::uint32_t start, size, real, reals, boolean, booleans, integer, integers, symbol,
            symbols;
    };
    // Constant block: c1 | k | c2 c3 | (no symbol), padded to 8 bytes.
    // Reinitialised block: rr | rb | ri.  Persistent block: p1 | pb1..pb40 (2 words) | pi | ps.
    const EXPECTED expected[BLOCK_COUNT] = {
        {0, 24, 0, 1, 8, 1, 12, 2, 20, 0},
        {24, 16, 24, 1, 32, 1, 36, 1, 40, 0},
        {40, 24, 40, 1, 48, 40, 56, 1, 60, 1},
    };
    // The row number is the block number, so the rows must stay in the order constant,
    // reinitialised, persistent.
    for (int b = 0; b < BLOCK_COUNT; ++b) {
        SCOPED_TRACE(b);
        const BLOCK_LAYOUT& block = layout.blocks[b];
        const EXPECTED& e = expected[b];
        EXPECT_EQ(block.start, e.start);
        EXPECT_EQ(block.size, e.size);
        EXPECT_EQ(block.realOffset, e.real);
        EXPECT_EQ(block.realCount, e.reals);
        EXPECT_EQ(block.booleanOffset, e.boolean);
        EXPECT_EQ(block.booleanCount, e.booleans);
        EXPECT_EQ(block.integerOffset, e.integer);
        EXPECT_EQ(block.integerCount, e.integers);
        // A domain without values still has an offset, the place where its values would start: 20
        // in the constant block and 40 in the reinitialised one.
        EXPECT_EQ(block.symbolOffset, e.symbol);
        EXPECT_EQ(block.symbolCount, e.symbols);
    }
    EXPECT_EQ(layout.constantSize, 24u);
    EXPECT_EQ(layout.reinitialisedSize, 16u);
    // The two blocks that a state owns: 16 reinitialised bytes and 24 persistent ones. The 24
    // constant bytes bring the total to 64.
    EXPECT_EQ(layout.variableSize, 40u);
    EXPECT_EQ(layout.totalSize, 64u);
    EXPECT_EQ(reference().variableSize(), 40u);

    // Attributes take the next place of their block and domain in model order.
    const struct {
        const char* name;
        // A byte offset, except for booleans, where it is the byte offset of their word times 32
        // plus the bit. pb40 is bit 7 of the word at byte 52, so 52 * 32 + 7 = 1671; dividing by
        // 32 gives back 52 with 7 left over.
        std::uint32_t location;
    } places[] = {
        {"c1", 0},
        {"k", 8 * 32},
        {"c2", 12},
        {"c3", 16},
        {"rr", 24},
        {"rb", 32 * 32},
        {"ri", 36},
        {"p1", 40},
        {"pi", 56},
        {"ps", 60},
        {"pb1", 48 * 32},
        {"pb2", 48 * 32 + 1},
        {"pb32", 48 * 32 + 31},
        {"pb33", 52 * 32},
        {"pb40", 52 * 32 + 7},
    };
    for (const auto& p : places)
        EXPECT_EQ(g(p.name).location, p.location) << p.name;
}

TEST_F(ValueBuffer, ANewBufferIsZeroAndInitialValuesFillIt) {
    // Reads the 64 bytes of the layout word by word, before any initial value is stored.
    for (std::uint32_t at = 0; at < 64; at += 4)
        EXPECT_EQ(reference().readWord(at), 0u) << at;
    ASSERT_TRUE(complete());
    EXPECT_EQ(reference().readDouble(g("c1").location), 1.5);
    EXPECT_EQ(reference().readWord(g("c2").location), 2u);
    EXPECT_TRUE(reference().readBit(g("k").location));
    EXPECT_EQ(reference().readWord(g("ri").location), 7u);
    // A symbol attribute stores the number of its symbol, so the expected word comes from the
    // symbol table.
    EXPECT_EQ(reference().readWord(g("ps").location), symbol("a"));
    // pb3, pb6, ... are TRUE: bits 2, 5, 8, ... of the first word, then of the second.
    std::uint32_t first = 0, second = 0;
    // pb3 is bit 2 of the first word. pb33, pb36 and pb39 are bits 0, 3 and 6 of the second, which
    // makes it 1 + 8 + 64 = 73.
    for (int i = 3; i <= 40; i += 3)
        (i <= 32 ? first : second) |= 1u << ((i - 1) % 32);
    EXPECT_EQ(reference().readWord(48), first);
    EXPECT_EQ(reference().readWord(52), second);
}

TEST_F(ValueBuffer, RawAccessAddressesTheBlockOfTheOffset) {
    ASSERT_TRUE(complete());
    ATTR_VALUES state(reference());
    // A bit write touches its bit only.
    const std::uint32_t before = state.readWord(52);
    // pb34 is bit 1 of the word at 52, so the word goes from 73 to 75. Clearing pb33, bit 0, then
    // gives 74. Both writes change a bit, since pb34 starts FALSE and pb33 TRUE.
    state.writeBit(g("pb34").location, true);
    EXPECT_EQ(state.readWord(52), before | 2u);
    state.writeBit(g("pb33").location, false);
    EXPECT_EQ(state.readWord(52), (before | 2u) & ~1u);
    EXPECT_EQ(reference().readWord(52), before); // the variable part is the state's own

    state.writeDouble(g("p1").location, 8.25);
    EXPECT_EQ(state.storedValue(g("p1")).payload.real, 8.25);
    // Words are raw 32-bit patterns. The -5 written as unsigned must come back as the signed
    // integer -5.
    state.writeWord(g("pi").location, static_cast<std::uint32_t>(-5));
    EXPECT_EQ(state.storedValue(g("pi")).payload.integer, -5);

    // The constant block is shared: what a copy writes there, every set of values sees.
    state.writeDouble(g("c1").location, 9.5);
    EXPECT_EQ(reference().readDouble(g("c1").location), 9.5);
}

// Pointers are compared, not contents: the constant block is the same memory in the reference, its
// copy and the copy of that copy, while each variable part has its own.
TEST_F(ValueBuffer, CopiesShareTheConstantBlockAndOwnTheirVariablePart) {
    ASSERT_TRUE(complete());
    ATTR_VALUES state(reference());
    ATTR_VALUES next(state);
    EXPECT_EQ(state.constantBlock(), reference().constantBlock());
    EXPECT_EQ(next.constantBlock(), reference().constantBlock());
    EXPECT_EQ(next.valueLayout(), reference().valueLayout());
    EXPECT_NE(next.variablePart(), state.variablePart());
    EXPECT_TRUE(next.sameVariableValues(reference()));
    EXPECT_FALSE(next.watchTriggered);
}

TEST_F(ValueBuffer, StatesCostTheirVariablePartOnly) {
    // The same variables with few or many constants: a state's buffer does not change.
    auto withConstants = [](int count) {
        // Each constant is written as its index followed by ".5", so c0 is 0.5 and real. x and n
        // are assigned, so they are the only variables whatever the count.
        std::ostringstream m;
        m << "STEPS_ORDER s ;\nGLOBAL\n  CONSTANT\n";
        for (int i = 0; i < count; ++i)
            m << "    c" << i << " = " << i << ".5 DOMAIN REAL ;\n";
        m << "  ATTRIBUTE\n    x = FALSE DOMAIN BOOLEAN ;\n    n = 0 DOMAIN INTEGER ;\n"
             "  INTERACTION r STEP s THEN x, n <-- n + 1 ;\n";
        return m.str();
    };
    std::uint32_t variableSizes[2], constantSizes[2];
    const int counts[2] = {1, 5000};
    for (int i = 0; i < 2; ++i) {
        // Replaces the model loaded by SetUp, so it has to be prepared and completed again before
        // its values are read.
        ASSERT_TRUE(load(withConstants(counts[i])));
        ASSERT_TRUE(prepare());
        ASSERT_TRUE(model->completeModel(true));
        ATTR_VALUES state(reference());
        variableSizes[i] = state.variableSize();
        constantSizes[i] = state.valueLayout()->constantSize;
        EXPECT_EQ(state.constantBlock(), reference().constantBlock());
        EXPECT_EQ(state.readDouble(attribute("GLOBAL", "c0").location), 0.5);
    }
    // One word for the boolean x and one for the integer n.
    EXPECT_EQ(variableSizes[0], 8u);
    EXPECT_EQ(variableSizes[1], variableSizes[0]);
    // 40000 bytes of constants, held once in the shared block instead of in each state.
    EXPECT_EQ(constantSizes[1], 5000u * 8u);
}

TEST_F(ValueBuffer, SnapshotsAndTheByteComparisonOfVariableParts) {
    ASSERT_TRUE(complete());
    ATTR_VALUES state(reference());
    ATTR_VALUES snapshot;
    EXPECT_TRUE(snapshot.empty());
    snapshot.takeSnapshot(state); // empty: a full copy
    EXPECT_FALSE(snapshot.empty());
    EXPECT_EQ(snapshot.valueLayout(), state.valueLayout());
    EXPECT_EQ(snapshot.constantBlock(), state.constantBlock());
    EXPECT_EQ(snapshot.expressions(), state.expressions());
    EXPECT_TRUE(snapshot.sameVariableValues(state));

    // pb40 starts FALSE, so this changes exactly one bit, which is enough for the comparison to
    // fail.
    state.setAttributeValue(g("pb40"), ValueRecord::ofBoolean(true));
    EXPECT_FALSE(snapshot.sameVariableValues(state));
    // Remembers the address to show that the second snapshot reuses the buffer instead of
    // allocating another.
    const std::uint8_t* part = snapshot.variablePart();
    snapshot.takeSnapshot(state); // same model: the variable part is overwritten in place
    EXPECT_EQ(snapshot.variablePart(), part);
    EXPECT_TRUE(snapshot.sameVariableValues(state));

    // Only bytes count: -0.0 differs from 0.0 and a NaN equals itself.
    state.setAttributeValue(g("p1"), ValueRecord::ofReal(0.0));
    snapshot.takeSnapshot(state);
    // Equal to 0.0 as a number, but its sign bit is set, so the bytes differ.
    state.setAttributeValue(g("p1"), ValueRecord::ofReal(-0.0));
    EXPECT_FALSE(snapshot.sameVariableValues(state));
    state.setAttributeValue(g("p1"), ValueRecord::ofReal(std::nan("")));
    snapshot.takeSnapshot(state);
    EXPECT_TRUE(snapshot.sameVariableValues(state));

    // A constant is not part of the comparison.
    state.writeDouble(g("c1").location, 4.0);
    EXPECT_TRUE(snapshot.sameVariableValues(state));
}

// The four values are changed first so that the restoration has something to undo: rb, ri and rr
// return to FALSE, 7 and 1.0 from the reference, while pi keeps its 11.
TEST_F(ValueBuffer, RestoringTheReinitialisedBlockLeavesPersistentValues) {
    ASSERT_TRUE(complete());
    ATTR_VALUES state(reference());
    state.setAttributeValue(g("rb"), ValueRecord::ofBoolean(true));
    state.setAttributeValue(g("ri"), ValueRecord::ofInteger(-1));
    state.setAttributeValue(g("rr"), ValueRecord::ofReal(3.5));
    state.setAttributeValue(g("pi"), ValueRecord::ofInteger(11));
    state.restoreReinitialised(reference());
    EXPECT_FALSE(state.storedValue(g("rb")).payload.boolean);
    EXPECT_EQ(state.storedValue(g("ri")).payload.integer, 7);
    EXPECT_EQ(state.storedValue(g("rr")).payload.real, 1.0);
    EXPECT_EQ(state.storedValue(g("pi")).payload.integer, 11);

    ATTR_VALUES other(reference());
    // Copies a single attribute from another set of values: other takes the 11 of state in place
    // of its initial 3.
    other.copyAttributeValue(g("pi"), state);
    EXPECT_EQ(other.storedValue(g("pi")).payload.integer, 11);
    EXPECT_EQ(other.storedValue(g("rr")).payload.real, 1.0);
}

TEST_F(ValueBuffer, WatchedAttributesTriggerOnChangeOnly) {
    ASSERT_TRUE(complete());
    const struct {
        const char* name;
        // Must equal the initial value given by bufferModel(), because each case starts from a
        // copy of the reference and expects that writing it changes nothing.
        ValueRecord same;
        ValueRecord changed;
    } cases[] = {
        {"pb1", ValueRecord::ofBoolean(false), ValueRecord::ofBoolean(true)},
        {"pi", ValueRecord::ofInteger(3), ValueRecord::ofInteger(4)},
        {"p1", ValueRecord::ofReal(0.5), ValueRecord::ofReal(0.75)},
        {"ps", ValueRecord::ofSymbol(symbol("a")), ValueRecord::ofSymbol(symbol("b"))},
        {"ri", ValueRecord::ofInteger(7), ValueRecord::ofInteger(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ATTRIBUTE_INFO& info = g(c.name);
        // A new state for each case: the trigger stays set once raised, so one state could not
        // serve two cases.
        ATTR_VALUES state(reference());

        // Changes the value and puts it back while it is not watched. This shows that an unwatched
        // change raises nothing and leaves the starting value in place for the watched writes.
        state.setAttributeValue(info, c.changed); // not watched
        EXPECT_FALSE(state.watchTriggered);
        state.setAttributeValue(info, c.same);

        model->attributes.setWatched(info, true);
        state.setAttributeValue(info, c.same);
        EXPECT_FALSE(state.watchTriggered);
        state.setAttributeValue(info, c.changed);
        EXPECT_TRUE(state.watchTriggered);
        state.setAttributeValue(info, c.same); // later changes do not clear it
        EXPECT_TRUE(state.watchTriggered);
        EXPECT_EQ(state.storedValue(info).payload.raw & 0xFFFFFFFFu,
                  c.same.payload.raw & 0xFFFFFFFFu);
        // The watchpoint is kept in the model's record, not in the state, and would otherwise stay
        // set for the rest of the test.
        model->attributes.setWatched(info, false);
    }

    // A NaN differs from everything, itself included.
    ATTRIBUTE_INFO& p1 = g("p1");
    ATTR_VALUES state(reference());
    // Stored before the watch is set, so that the watched write below compares one NaN with
    // another. The trigger compares reals as numbers, unlike sameVariableValues, for which the
    // same NaN bytes are equal.
    state.setAttributeValue(p1, ValueRecord::ofReal(std::nan("")));
    model->attributes.setWatched(p1, true);
    state.setAttributeValue(p1, ValueRecord::ofReal(std::nan("")));
    EXPECT_TRUE(state.watchTriggered);
}

// The count must follow the flags of the records exactly, so setWatched adds or removes one only
// when a flag really changes: pi set twice and p1 once make 2, and clearing pi leaves 1.
TEST_F(ValueBuffer, WatchpointsAreCountedByTheirTable) {
    ATTRIBUTE_TABLE& table = model->attributes;
    EXPECT_EQ(table.watchedCount(), 0u);
    table.setWatched(g("pi"), true);
    table.setWatched(g("pi"), true); // already set: counted once
    table.setWatched(g("p1"), true);
    EXPECT_EQ(table.watchedCount(), 2u);
    table.setWatched(g("pi"), false);
    EXPECT_FALSE(g("pi").watched());
    EXPECT_TRUE(g("p1").watched());
    EXPECT_EQ(table.watchedCount(), 1u);

    // A record of another table would leave this count wrong: refused with an error.
    ATTRIBUTE_TABLE other;
    {
        CAPTURE capture;
        // The reporter belongs to the whole process and may already have counted errors, so only
        // the difference is checked.
        const int errors = process_reporter().total_error_count();
        EXPECT_FALSE(other.setWatched(g("pi"), true));
        EXPECT_EQ(process_reporter().total_error_count(), errors + 1);
        EXPECT_EQ(capture.text(),
                  "Error   : Watchpoint refused: the attribute belongs to another model.\n");
    }
    // The refused call must leave the record as it was, and both tables' counts with it.
    EXPECT_FALSE(g("pi").watched());
    EXPECT_EQ(other.watchedCount(), 0u);
    EXPECT_EQ(table.watchedCount(), 1u);

    // Rebuilt records start without watchpoints, and so does the count.
    ATTRIBUTE_TABLE copy = table;
    // A copied table keeps the watchpoint of p1. Only build(), which makes the records anew from
    // the objects, drops it.
    EXPECT_EQ(copy.watchedCount(), 1u);
    copy.build(model->objects);
    EXPECT_EQ(copy.watchedCount(), 0u);
}

TEST_F(ValueBuffer, DifferingAttributesInModelOrder) {
    ASSERT_TRUE(complete());
    ATTR_VALUES before(reference());
    ATTR_VALUES after(reference());
    // The changes are made in another order than the model's, so the expected p1, pb34, ri cannot
    // come from the order of the writes.
    after.setAttributeValue(g("ri"), ValueRecord::ofInteger(0));
    after.setAttributeValue(g("pb34"), ValueRecord::ofBoolean(true));
    after.setAttributeValue(g("p1"), ValueRecord::ofReal(7.0));
    after.setAttributeValue(g("pi"), ValueRecord::ofInteger(3)); // unchanged
    // Hides one attribute that does differ. The full list must still hold it, and the displayed
    // list must not.
    g("pb34").displayed = false;

    std::vector<const ATTRIBUTE_INFO*> all, displayed;
    after.differingAttributes(before, false, all);
    after.differingAttributes(before, true, displayed);
    const std::vector<const ATTRIBUTE_INFO*> expectedAll = {&g("p1"), &g("pb34"), &g("ri")};
    const std::vector<const ATTRIBUTE_INFO*> expectedDisplayed = {&g("p1"), &g("ri")};
    EXPECT_EQ(all, expectedAll);
    EXPECT_EQ(displayed, expectedDisplayed);

    // The list is appended to.
    after.differingAttributes(before, true, displayed);
    // The two attributes already in the list and the same two added again. A caller that wants one
    // comparison has to start from an empty list.
    EXPECT_EQ(displayed.size(), 4u);
}

// The model is not completed here, so pi has no initial value yet. The source gives it 3: reading
// back 12 shows that the stored value is used and the initial one is not put in its place.
TEST_F(ValueBuffer, StoringAValueMarksTheAttributeInitialised) {
    ATTRIBUTE_INFO& pi = g("pi");
    EXPECT_EQ(pi.status, InitStatus::NotInitialised);
    reference().setAttributeValue(pi, ValueRecord::ofInteger(12));
    EXPECT_EQ(pi.status, InitStatus::Initialised);
    // The status is the model's: every set of values now reads the stored value directly.
    REPORT_CAPTURE capture;
    EXPECT_EQ(reference().attributeValue(pi).payload.integer, 12);
    EXPECT_EQ(capture.text(), "");
}

} // namespace
