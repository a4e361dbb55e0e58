/// @file
/// States kept as their differences from their successor: the lists and records come back
/// exactly, and a sequence whose states behind are kept so shows, wherever it is read or
/// changed, what a sequence of whole states shows.
#include "exec/state_differences.h"
#include "occurrence_walks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using LIST = std::vector<std::int32_t>;

LIST roundTrip(const LIST& mine, const LIST& theirs, std::size_t* bytes = nullptr) {
    LIST_DIFFERENCES<std::int32_t> differences;
    EXPECT_TRUE(differences.encode(mine, theirs));
    if (bytes != nullptr)
        *bytes = differences.bytes();
    LIST back;
    EXPECT_TRUE(differences.decode(theirs, back));
    return back;
}

LIST counting(std::int32_t from, std::int32_t to) {
    LIST list;
    for (std::int32_t v = from; v < to; ++v)
        list.push_back(v);
    return list;
}

LIST joined(std::initializer_list<LIST> parts) {
    LIST list;
    for (const LIST& part : parts)
        list.insert(list.end(), part.begin(), part.end());
    return list;
}

TEST(LIST_DIFFERENCES_TEST, EveryKindOfEditComesBackExactly) {
    const LIST base = counting(0, 300);
    const LIST repeated(200, 7);
    struct CASE {
        const char* name;
        LIST mine;
        LIST theirs;
    };
    const CASE cases[] = {
        {"same", base, base},
        {"both empty", {}, {}},
        {"mine empty", {}, base},
        {"theirs empty", base, {}},
        {"one inserted at the start", joined({{-1}, base}), base},
        {"one inserted in the middle", joined({counting(0, 150), {-5}, counting(150, 300)}), base},
        {"appended", joined({base, {-1, -2, -3}}), base},
        {"one removed", joined({counting(0, 100), counting(101, 300)}), base},
        {"last removed", counting(0, 299), base},
        {"one changed", joined({counting(0, 40), {-40}, counting(41, 300)}), base},
        {"runs moved further than the lists drift", joined({counting(200, 300), counting(0, 200)}),
         base},
        {"nothing in common", counting(1000, 1300), base},
        {"repeated entries", joined({repeated, {1}, repeated}), joined({repeated, repeated})},
        {"edits every few entries",
         [] {
             LIST l = counting(0, 300);
             for (std::size_t i = 3; i < l.size(); i += 5)
                 l[i] = -l[i];
             return l;
         }(),
         base},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(roundTrip(c.mine, c.theirs), c.mine) << c.name;
}

TEST(LIST_DIFFERENCES_TEST, RandomEditsComeBackAndFewEditsCostLittle) {
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        LIST theirs;
        const std::size_t length = random() % 400;
        for (std::size_t i = 0; i < length; ++i)
            theirs.push_back(static_cast<std::int32_t>(random() % 20) - 10); // many repeats
        LIST mine = theirs;
        const int edits = static_cast<int>(random() % 12);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = mine.empty() ? 0 : random() % mine.size();
            switch (random() % 3) {
            case 0:
                mine.insert(mine.begin() + static_cast<std::ptrdiff_t>(at),
                            static_cast<std::int32_t>(random() % 50));
                break;
            case 1:
                if (!mine.empty())
                    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                if (!mine.empty())
                    mine[at] = static_cast<std::int32_t>(random() % 50);
            }
        }
        ASSERT_EQ(roundTrip(mine, theirs), mine) << "round " << round;
    }
    // A used-rules list of 8 000 entries that differs from the successor's by three entries.
    const LIST theirs = counting(1, 8001);
    LIST mine = theirs;
    mine[100] = -mine[100];
    mine.erase(mine.begin() + 4000);
    mine.insert(mine.begin() + 7000, 42);
    std::size_t bytes = 0;
    EXPECT_EQ(roundTrip(mine, theirs, &bytes), mine);
    EXPECT_LT(bytes, 100u);
}

RULE_RECORD record(double date, std::uint32_t choice, std::initializer_list<double> values) {
    RULE_RECORD r;
    r.date = date;
    r.choice = choice;
    r.valued = values.size() != 0;
    r.evaluated = true;
    r.held = choice != 0;
    for (double v : values)
        r.lawValues.push_back(v);
    return r;
}

RULE_RECORD record(double date, std::uint32_t choice, const std::vector<double>& values) {
    RULE_RECORD r = record(date, choice, {});
    r.valued = !values.empty();
    for (double v : values)
        r.lawValues.push_back(v);
    return r;
}

bool identical(const RULE_RECORD& a, const RULE_RECORD& b) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    if (bits(a.date) != bits(b.date) || a.choice != b.choice || a.valued != b.valued ||
        a.evaluated != b.evaluated || a.held != b.held || a.lawValues.size() != b.lawValues.size())
        return false;
    for (std::size_t i = 0; i < a.lawValues.size(); ++i)
        if (bits(a.lawValues[i]) != bits(b.lawValues[i]))
            return false;
    return true;
}

TEST(RECORD_DIFFERENCES_TEST, RecordsComeBackBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Theirs, then mine: equal, dated at the state's date, and differing by what only the
    // bits tell (a negative zero, a NaN), by a flag, a choice or values kept on the heap.
    const std::vector<RULE_RECORD> theirs = {
        record(2.0, 1, {0.5}), record(2.0, 1, {0.5}),        record(2.0, 1, {0.0}),
        record(2.0, 1, {nan}), record(1e100, 1, {0.1, 0.9}), record(3.0, 1, {1.0, 2.0, 3.0}),
        record(-1.0, 0, {}),   record(2.0, 1, {0.5}),
    };
    std::vector<RULE_RECORD> mine = {
        record(2.0, 1, {0.5}), record(1.0, 1, {0.5}),        record(2.0, 1, {-0.0}),
        record(2.0, 1, {nan}), record(1e100, 2, {0.1, 0.9}), record(3.0, 1, {1.0, 2.0, 3.5, 4.0}),
        record(-1.0, 0, {}),   record(2.0, 1, {0.5}),
    };
    mine[7].evaluated = false;
    RECORD_DIFFERENCES differences;
    ASSERT_TRUE(differences.encode(mine, 1.0, theirs));
    std::vector<RULE_RECORD> back = theirs;
    EXPECT_TRUE(differences.applyTo(back));
    ASSERT_EQ(back.size(), mine.size());
    for (std::size_t i = 0; i < mine.size(); ++i)
        EXPECT_TRUE(identical(back[i], mine[i])) << "record " << i;

    // Records of another selection of rules are not kept as differences.
    EXPECT_FALSE(differences.encode(mine, 1.0, std::vector<RULE_RECORD>(3)));
}

/// Long lists in which most records are copies of their successor's: the changes are found
/// wherever they fall among them, and copies whose law values live on the heap, or whose
/// unused value in place differs, are the same records.
TEST(RECORD_DIFFERENCES_TEST, ChangesAreFoundAmongCopiedRecords) {
    std::vector<RULE_RECORD> theirs;
    for (int i = 0; i < 100; ++i)
        theirs.push_back(i == 45 ? record(5.0, 1, {1.0, 2.0, 3.0}) : record(-1.0, 0, {}));
    const std::vector<RULE_RECORD> copies = theirs;
    RECORD_DIFFERENCES differences;
    ASSERT_TRUE(differences.encode(copies, 1.0, theirs));
    RECORD_DIFFERENCES none;
    ASSERT_TRUE(none.encode(theirs, 1.0, theirs));
    EXPECT_EQ(differences.bytes(), none.bytes());

    RULE_RECORD spent = record(4.0, 1, {0.25});
    spent.lawValues.clear();
    spent.lawValues.push_back(0.25); // the value beyond the count stays as it was
    theirs[60] = record(4.0, 1, {0.25, 0.75});
    theirs[60].lawValues.clear();
    theirs[60].lawValues.push_back(0.25);
    for (const std::vector<std::size_t>& changed :
         std::vector<std::vector<std::size_t>>{{0}, {7}, {8}, {13, 14}, {95, 99}, {0, 31, 63}}) {
        std::vector<RULE_RECORD> mine = theirs;
        mine[60] = spent;
        for (std::size_t i : changed)
            mine[i] = record(static_cast<double>(i), 2, {static_cast<double>(i)});
        ASSERT_TRUE(differences.encode(mine, 1.0, theirs));
        std::vector<RULE_RECORD> back = theirs;
        ASSERT_TRUE(differences.applyTo(back));
        for (std::size_t i = 0; i < mine.size(); ++i)
            ASSERT_TRUE(identical(back[i], mine[i])) << "record " << i << " of " << changed[0];
        RECORD_DIFFERENCES alone;
        std::vector<RULE_RECORD> only = theirs;
        for (std::size_t i : changed)
            only[i] = mine[i];
        ASSERT_TRUE(alone.encode(only, 1.0, theirs));
        EXPECT_EQ(differences.bytes(), alone.bytes()) << "changed from " << changed[0];
    }
}

/// Records copied into records that keep their place come out as a copy makes them, with
/// their values in place or on the heap on either side, and byte for byte where both keep
/// them in place (the states behind are told apart from their successors by their bytes).
TEST(RECORD_COPY_TEST, CopiesIntoRecordsInPlaceAreCopies) {
    const std::vector<std::vector<double>> shapes = {
        {}, {0.5}, {0.25, 0.75}, {0.1, 0.2, 0.7}, {1.0, 2.0, 3.0, 4.0, 5.0}};
    std::vector<RULE_RECORD> from;
    std::vector<RULE_RECORD> to;
    // Every shape over every other, and a few records dated apart with a spare byte set.
    for (std::size_t a = 0; a < shapes.size(); ++a)
        for (std::size_t b = 0; b < shapes.size(); ++b) {
            from.push_back(record(1.0 + static_cast<double>(a), 1, shapes[a]));
            to.push_back(record(-1.0, 0, shapes[b]));
            to.back().spare = 3;
        }
    from.push_back(record(excludedDate, 2, {0.5, -0.0}));
    from.back().spare = 9;
    to.push_back(record(2.0, 1, {}));
    const std::vector<RULE_RECORD> expected = from;
    copyRecords(from, to);
    ASSERT_EQ(to.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(identical(to[i], expected[i])) << "record " << i;
        EXPECT_EQ(to[i].spare, expected[i].spare) << "record " << i;
        EXPECT_EQ(to[i].lawValues.heapBytes(), expected[i].lawValues.heapBytes()) << "record " << i;
        if (expected[i].lawValues.size() <= 2) {
            EXPECT_EQ(std::memcmp(&to[i], &expected[i], sizeof(RULE_RECORD)), 0) << "record " << i;
        }
    }
    // The source is left as it was, its heap values its own.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(identical(from[i], expected[i])) << "record " << i;
    from.clear();
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(identical(to[i], expected[i])) << "record " << i;
    // Into fewer or more records: a copy of the whole.
    for (std::size_t size : {std::size_t{0}, std::size_t{3}, expected.size() + 4}) {
        std::vector<RULE_RECORD> other(size, record(7.0, 1, {1.0, 2.0, 3.0}));
        copyRecords(expected, other);
        ASSERT_EQ(other.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(identical(other[i], expected[i])) << "size " << size << " record " << i;
    }
}

/// Copied into records that are mostly the same already, as those of the state two behind
/// are: the records that differ, alone, in long runs or blocks, in place or on the heap,
/// come out as a copy makes them, and so does the last block, shorter than the others.
TEST(RECORD_COPY_TEST, CopiesIntoNearlyTheSameRecordsAreCopies) {
    std::vector<RULE_RECORD> from;
    for (std::size_t i = 0; i < 301; ++i)
        from.push_back(
            record(0.5 * static_cast<double>(i), 1 + i % 2,
                   i % 50 == 7 ? std::vector<double>{1.0, 2.0, 3.0} : std::vector<double>{0.25}));
    // What a copy holds on the heap: as many values as the record, whatever room it grew.
    const std::vector<RULE_RECORD> copied = from;
    for (bool passOver : {false, true}) {
        copiesPassOverTheSame = passOver;
        for (std::size_t changed :
             {std::size_t{0}, std::size_t{5}, std::size_t{127}, std::size_t{128}, std::size_t{135},
              std::size_t{257}, std::size_t{299}, std::size_t{300}}) {
            std::vector<RULE_RECORD> to = from;
            to[changed].date = -1.0;
            to[changed].choice = 0;
            to[(changed + 200) % to.size()] = record(2.0, 1, {4.0, 5.0, 6.0, 7.0});
            to[(changed + 100) % to.size()].lawValues.clear();
            copyRecords(from, to);
            for (std::size_t i = 0; i < from.size(); ++i) {
                ASSERT_TRUE(identical(to[i], from[i]))
                    << "changed " << changed << " record " << i << " pass over " << passOver;
                ASSERT_EQ(to[i].lawValues.heapBytes(), copied[i].lawValues.heapBytes())
                    << "changed " << changed << " record " << i;
            }
        }
    }
    copiesPassOverTheSame = true;
}

/// Blocks compared every eight records find what blocks compared from every record find:
/// records that differ alone, in runs across blocks, redated or changed, at the ends.
TEST(RECORD_DIFFERENCES_TEST, AlignedBlocksFindWhatBlocksFromEveryRecordFind) {
    std::vector<RULE_RECORD> theirs;
    for (int i = 0; i < 300; ++i)
        theirs.push_back(
            record(2.0 + i, 1 + static_cast<std::uint32_t>(i % 3),
                   i % 40 == 9 ? std::vector<double>{1.0, 2.0, 3.0} : std::vector<double>{0.5}));
    for (const std::vector<std::size_t>& changed :
         std::vector<std::vector<std::size_t>>{{},
                                               {0},
                                               {7, 8},
                                               {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                                               {127, 128, 129},
                                               {63, 200, 255, 256, 298, 299},
                                               {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21}}) {
        std::vector<RULE_RECORD> mine = theirs;
        for (std::size_t i : changed) {
            if (i % 2 == 0)
                mine[i].date = 1.0; // dated at the state's own date
            else
                mine[i] = record(static_cast<double>(i), 2, {static_cast<double>(i)});
        }
        RECORD_DIFFERENCES everyRecord;
        RECORD_DIFFERENCES::alignedBlocks = false;
        ASSERT_TRUE(everyRecord.encode(mine, 1.0, theirs));
        RECORD_DIFFERENCES aligned;
        RECORD_DIFFERENCES::alignedBlocks = true;
        ASSERT_TRUE(aligned.encode(mine, 1.0, theirs));
        const std::string what = changed.empty() ? "none" : std::to_string(changed[0]);
        EXPECT_EQ(aligned.redated(), everyRecord.redated()) << what;
        EXPECT_EQ(aligned.otherIndexes(), everyRecord.otherIndexes()) << what;
        ASSERT_EQ(aligned.others().size(), everyRecord.others().size()) << what;
        for (std::size_t k = 0; k < aligned.others().size(); ++k)
            EXPECT_TRUE(identical(aligned.others()[k], everyRecord.others()[k])) << what;
        EXPECT_EQ(aligned.redated().size() + aligned.otherIndexes().size(), changed.size()) << what;
    }
}

/// A whole planning kept packed: records with law values on the heap and in place, the
/// active list and a used-rules list with negative entries come back exactly, and so does a
/// planning that is its successor's.
TEST(STATE_DIFFERENCES_PACKED_TEST, PlanningsComeBackExactly) {
    HELD_PLANNING theirs;
    for (int i = 0; i < 40; ++i)
        theirs.records.push_back(i % 7 == 0 ? record(3.0, 1, {1.0, 2.0, 3.0})
                                            : record(-1.0, 0, {}));
    theirs.active = {0, 7, 14, 21, 28, 35};
    theirs.usedRules = joined({counting(1, 300), {-5, -6}, counting(310, 500)});
    HELD_PLANNING mine = theirs;
    mine.records[7] = record(3.0, 2, {1.0, 2.0, 4.0, 8.0});
    mine.records[8] = record(2.0, 1, {0.5});
    mine.records[14].date = 2.0; // dated at the state's own date
    mine.active = {0, 8, 14, 21, 35};
    mine.usedRules[10] = -mine.usedRules[10];
    mine.usedRules.insert(mine.usedRules.begin() + 250, -42);

    for (const HELD_PLANNING* kept : {&mine, &theirs}) {
        STATE_DIFFERENCES differences;
        ASSERT_TRUE(differences.encode(*kept, 2.0, theirs));
        HELD_PLANNING back = theirs;
        ASSERT_TRUE(differences.applyTo(back));
        ASSERT_EQ(back.records.size(), kept->records.size());
        for (std::size_t i = 0; i < back.records.size(); ++i)
            EXPECT_TRUE(identical(back.records[i], kept->records[i])) << "record " << i;
        EXPECT_EQ(back.active, kept->active);
        EXPECT_EQ(back.usedRules, kept->usedRules);
        EXPECT_LT(differences.bytes(), listBytes(*kept) / 4);
    }
}

/// Differences applied to what they were not taken from (a successor changed behind the
/// state's back) are refused instead of making a state that never was.
TEST(STATE_DIFFERENCES_PACKED_TEST, DifferencesFromAnotherPlanningAreRefused) {
    const LIST theirs = counting(0, 100);
    const LIST mine = joined({counting(0, 40), {-1, -2}, counting(60, 100)});
    LIST_DIFFERENCES<std::int32_t> list;
    ASSERT_TRUE(list.encode(mine, theirs));
    const LIST untouched = {7, 7, 7};
    for (const LIST& other : {counting(0, 50), LIST{}, counting(0, 99)}) {
        LIST back = untouched;
        EXPECT_FALSE(list.decode(other, back)) << other.size();
        EXPECT_EQ(back, untouched);
    }

    HELD_PLANNING successor;
    successor.records.assign(10, record(-1.0, 0, {}));
    successor.active = {1, 2, 3};
    successor.usedRules = counting(1, 20);
    HELD_PLANNING state = successor;
    state.records[4] = record(2.0, 1, {0.5});
    state.active = {1, 4};
    STATE_DIFFERENCES differences;
    ASSERT_TRUE(differences.encode(state, 2.0, successor));

    HELD_PLANNING fewerRecords = successor;
    fewerRecords.records.pop_back();
    EXPECT_FALSE(differences.applyTo(fewerRecords));
    HELD_PLANNING shorterActive = successor;
    shorterActive.active.clear();
    EXPECT_FALSE(differences.applyTo(shorterActive));
    HELD_PLANNING shorterUsed = successor;
    shorterUsed.usedRules.resize(5);
    EXPECT_FALSE(differences.applyTo(shorterUsed));
    HELD_PLANNING same = successor;
    EXPECT_TRUE(differences.applyTo(same));
    EXPECT_EQ(same.active, state.active);
}

class STATE_DIFFERENCES_TEST : public OCCURRENCE_WALK_TEST {};

/// The same walk with every state kept whole and with the states behind kept as
/// differences: the walk reads states behind, changes them (an edit, a new planning, a
/// designation), fires from them, drops their successors, and at its end reads every state
/// of the chain.
TEST_F(STATE_DIFFERENCES_TEST, StatesKeptAsDifferencesShowWhatWholeStatesShow) {
    WALK_OPTIONS options;
    options.readOneIn = 5;
    options.dropOneIn = 8;
    options.readChain = WALK_OPTIONS::NEWEST_FIRST;
    std::size_t kept = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string text = RANDOM_OCCURRENCES(seed).text(seed % 4 != 0);
        TLV_STATE::statesBehindAsDifferences = false;
        const std::string whole = walk(text, seed, 60, options);
        EXPECT_EQ(keptAsDifferences, 0u);
        TLV_STATE::statesBehindAsDifferences = true;
        const std::string differences = walk(text, seed, 60, options);
        kept += keptAsDifferences;
        ASSERT_FALSE(whole.empty()) << text;
        ASSERT_EQ(whole, differences) << "seed " << seed << "\n" << text;
    }
    EXPECT_GT(kept, 100u);
}

/// The records a state kept as differences leaves, copied into by the next new state (every
/// record, or only those whose bytes differ), give what records made anew give: the same
/// walks, the same states kept as differences, with records whose law values are kept in
/// place and on the heap.
TEST_F(STATE_DIFFERENCES_TEST, RecordsLeftByStatesBehindMakeTheNewStatesAsNewRecordsDo) {
    WALK_OPTIONS options;
    options.readOneIn = 7;
    options.dropOneIn = 10;
    options.readBehindOneIn = 9;
    options.editBehindOneIn = 15;
    options.readChain = WALK_OPTIONS::OLDEST_FIRST;
    std::size_t kept = 0;
    std::size_t onTheHeap = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const std::string text = RANDOM_OCCURRENCES(seed, true).text(seed % 3 != 0);
        options.interactive = seed % 2 == 0;
        TLV_STATE::recordsReused = false;
        const std::string anew = walk(text, seed, 80, options);
        const std::size_t keptAnew = keptAsDifferences;
        TLV_STATE::recordsReused = true;
        copiesPassOverTheSame = false;
        const std::string everyRecord = walk(text, seed, 80, options);
        EXPECT_EQ(keptAnew, keptAsDifferences) << "seed " << seed;
        copiesPassOverTheSame = true;
        const std::string reused = walk(text, seed, 80, options);
        ASSERT_FALSE(anew.empty()) << text;
        ASSERT_EQ(anew, everyRecord) << "seed " << seed << "\n" << text;
        ASSERT_EQ(anew, reused) << "seed " << seed << "\n" << text;
        EXPECT_EQ(keptAnew, keptAsDifferences) << "seed " << seed;
        kept += keptAsDifferences;
        // Records of three values or more, printed as their date, choice, three flags and values.
        for (std::size_t open = reused.find('['); open != std::string::npos;
             open = reused.find('[', open + 1)) {
            const std::size_t close = reused.find(']', open);
            const std::string inside = reused.substr(open, close - open);
            if (std::count(inside.begin(), inside.end(), ' ') >= 7)
                ++onTheHeap;
        }
    }
    EXPECT_GT(kept, 40u);
    EXPECT_GT(onTheHeap, 100u);
}

/// A long sequence: states are restored through hundreds of successors, and past the
/// states kept whole on the way.
TEST_F(STATE_DIFFERENCES_TEST, LongSequencesComeBackThroughHundredsOfSuccessors) {
    WALK_OPTIONS options;
    options.backOneIn = 400;
    for (unsigned seed : {2u, 3u}) {
        // From the newest, each state comes back from its successor; from the oldest, through
        // every successor up to the next state kept whole.
        options.readChain = seed == 2 ? WALK_OPTIONS::NEWEST_FIRST : WALK_OPTIONS::OLDEST_FIRST;
        const std::string text = RANDOM_OCCURRENCES(seed).text(true);
        TLV_STATE::statesBehindAsDifferences = false;
        const std::string whole = walk(text, seed, 1300, options);
        TLV_STATE::statesBehindAsDifferences = true;
        const std::string differences = walk(text, seed, 1300, options);
        ASSERT_EQ(whole, differences) << "seed " << seed << "\n" << text;
        // Past the state kept whole every so often, and kept as differences nearly all along.
        EXPECT_GT(chainLength, 600u) << "seed " << seed;
        EXPECT_GT(keptAsDifferences, chainLength * 9 / 10) << "seed " << seed;
    }
}

/// Looking back through a long sequence, as a debugger does: states read anywhere in the
/// chain, some edited and planned again while their successors stay, some left without their
/// successors as the walk goes on from them, then the whole chain
/// read one way and the other. The states read back stay whole only for a while: reading
/// the whole chain leaves about as many whole states as before it.
TEST_F(STATE_DIFFERENCES_TEST, StatesReadBackGoBackToTheirDifferences) {
    WALK_OPTIONS options;
    options.backOneIn = 1000;
    options.readBehindOneIn = 3;
    options.editBehindOneIn = 60;
    options.dropBehindOneIn = 200;
    options.rereadChain = true;
    for (unsigned seed : {4u, 5u, 6u}) {
        options.readChain = seed % 2 == 0 ? WALK_OPTIONS::NEWEST_FIRST : WALK_OPTIONS::OLDEST_FIRST;
        const std::string text = RANDOM_OCCURRENCES(seed).text(true);
        TLV_STATE::statesBehindAsDifferences = false;
        const std::string whole = walk(text, seed, 3000, options);
        TLV_STATE::statesBehindAsDifferences = true;
        const std::string differences = walk(text, seed, 3000, options);
        ASSERT_FALSE(whole.empty()) << text;
        ASSERT_EQ(whole, differences) << "seed " << seed << "\n" << text;
        ASSERT_GT(chainLength, 2 * TLV_STATE::restoredKept) << "seed " << seed;
        // Those kept whole before the reading (the edited ones and their predecessors stay
        // so), and at most the states read last.
        EXPECT_LE(wholeAfterReading, chainLength - keptAsDifferences + TLV_STATE::restoredKept)
            << "seed " << seed;
        EXPECT_GT(keptAsDifferences, chainLength / 2) << "seed " << seed;
    }
}

/// A state read back stays as it was read while another is read beside it, and goes back to
/// its differences once many others have been read far from it.
TEST_F(STATE_DIFFERENCES_TEST, TwoStatesReadBackCanBeReadSideBySide) {
    ASSERT_TRUE(load(RANDOM_OCCURRENCES(3).text(true)) && prepare());
    REPORT_CAPTURE capture;
    ASSERT_TRUE(model->completeModel(true));
    resetRngs();
    TLV_STATE_INT first(*model);
    first.runInteractionRules();
    first.computePlanning();
    std::vector<TLV_STATE_INT*> chain{&first};
    while (chain.size() < 1200) {
        TLV_STATE_INT* next = chain.back()->fireAndLink(false);
        ASSERT_NE(next, nullptr) << "after " << chain.size() << " states";
        next->runInteractionRules();
        next->computePlanning();
        chain.push_back(next);
    }
    // The states read back near the start fill the states kept whole.
    for (std::size_t i = 101; i < 101 + TLV_STATE::restoredKept; ++i)
        (void)chain[i]->records();
    const TLV_STATE_INT& a = *chain[1000];
    const TLV_STATE_INT& b = *chain[100];
    ASSERT_TRUE(a.keptAsDifferences());
    ASSERT_TRUE(b.keptAsDifferences());
    const std::vector<RULE_RECORD>& aRecords = a.records();
    const std::vector<RULE_RECORD> aCopy = aRecords;
    const std::vector<RULE_RECORD>& bRecords = b.records();
    // The farthest from `b`, `a` stays all the same: it was read just before.
    EXPECT_FALSE(a.keptAsDifferences());
    ASSERT_EQ(aRecords.size(), aCopy.size());
    for (std::size_t i = 0; i < aCopy.size(); ++i)
        ASSERT_TRUE(identical(aRecords[i], aCopy[i])) << "record " << i;
    EXPECT_FALSE(bRecords.empty());
    // Many readings near the start: `a`, the farthest, goes back to its differences.
    for (std::size_t i = 1; i < 200; ++i)
        (void)chain[i]->records();
    EXPECT_TRUE(a.keptAsDifferences());
    for (std::size_t i = 0; i < aCopy.size(); ++i)
        ASSERT_TRUE(identical(a.records()[i], aCopy[i])) << "record " << i;
}

} // namespace
