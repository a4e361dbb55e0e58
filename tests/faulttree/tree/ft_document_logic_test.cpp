/// @file
/// The written tree document, read back as a boolean function of its basic events, against
/// what the engine computes: random models, every simplification mode that keeps the function,
/// with and without pages, in the plain and the "ZR5" forms.
#include "foundations/xml.h"
#include "ft_layout.h"
#include "ft_output.h"
#include "ft_random_model.h"
#include "ft_tree_test_support.h"
#include "memory_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

bool named(const XML_NODE& node, const char* name) {
    return std::strcmp(node.name_text(), name) == 0;
}

// The first child with that name wins, and null means there is none; later children of the same
// name are never looked at.
const XML_NODE* child(const XML_NODE& node, const char* name) {
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (named(*node.child(i), name))
            return node.child(i);
    return nullptr;
}

// A missing element and an empty one read the same, so an absent NEGATED leaves a son as it is,
// and an absent K is turned into 0 by atoi.
std::string text(const XML_NODE& node, const char* name) {
    const XML_NODE* c = child(node, name);
    return c == nullptr ? std::string() : c->value_text();
}

/// The gates of a document by "tree/name", read as a function of "object.failure" events.
class DOCUMENT_FUNCTION {
public:
    // The map keeps pointers to the nodes under root, so the parser that owns them must outlive
    // this object. The form changes only how sons are spelled: gates are GATE children of the root
    // in both.
    DOCUMENT_FUNCTION(const XML_NODE& root, bool zr5) : zr5_(zr5) {
        for (std::size_t i = 0; i < root.child_count(); ++i) {
            const XML_NODE& g = *root.child(i);
            if (!named(g, "GATE"))
                continue;
            const std::string key = text(g, "TREE") + "/" + text(g, "NAME");
            // emplace keeps the first gate under a key, so a second one is reported and its
            // content ignored.
            EXPECT_TRUE(gates_.emplace(key, &g).second) << "gate written twice: " << key;
            // Tops are kept in document order, which is what lets the tests pair top number t with
            // test number t.
            if (text(g, "PAGE") == "EI")
                tops_.push_back(key);
        }
    }

    const std::vector<std::string>& tops() const { return tops_; }

    /// False, with a failure recorded, for what is not a function of the events: an unknown
    /// gate or connective, or a cycle.
    bool value(const std::string& key, const std::map<std::string, bool>& fired) {
        // The stored values hold for one combination of events only. Without this clearing, the
        // next combination would be answered with the values of the one before.
        values_.clear();
        return gate(key, fired, 0);
    }

private:
    // Depth-first evaluation that stores each gate's value, so a gate shared by several parents is
    // computed once per combination. Unknown gates, events and types record a failure without
    // stopping, and the descent goes on with a definite value.
    bool gate(const std::string& key, const std::map<std::string, bool>& fired, int depth) {
        const auto known = values_.find(key);
        if (known != values_.end()) {
            // Finding -1 means the gate is still being evaluated further up the call chain. The
            // failure is recorded and the gate counts as false, which ends the recursion.
            EXPECT_NE(known->second, -1) << "cycle through " << key;
            return known->second == 1;
        }
        const auto found = gates_.find(key);
        if (found == gates_.end() || depth > 10000) {
            ADD_FAILURE() << "no gate " << key;
            return false;
        }
        // The mark must be set before the sons are visited, since it is how a path leading back
        // here is recognised; the final value replaces it at the end.
        values_[key] = -1;
        const XML_NODE& g = *found->second;
        const std::string type = text(g, "TYPE");
        int count = 0;
        int sons = 0;
        if (const XML_NODE* daughters = child(g, "DAUGHTERS"))
            for (std::size_t j = 0; j < daughters->child_count(); ++j) {
                const XML_NODE& d = *daughters->child(j);
                bool v = false;
                // In the ZR5 form the sons are references with element names of their own, and the
                // fields naming an event differ too. A son written in the other form falls through
                // to the failure below.
                if (named(d, zr5_ ? "GATE_REF" : "GATE")) {
                    v = gate(text(d, "TREE") + "/" + text(d, "NAME"), fired, depth + 1);
                } else if (named(d, zr5_ ? "BASIC_EVENT_REF" : "BASIC_EVENT")) {
                    // The key has to be spelled like the keys of the fired map, for instance
                    // "A.breaks".
                    const std::string event = text(d, zr5_ ? "OBJECT_NAME" : "OBJECT") + "." +
                                              text(d, zr5_ ? "FAILURE_NAME" : "FAILURE");
                    const auto it = fired.find(event);
                    EXPECT_NE(it, fired.end()) << "unknown basic event " << event;
                    v = it != fired.end() && it->second;
                } else {
                    ADD_FAILURE() << "son " << d.name_text() << " of " << key;
                }
                // Negation comes after the son's value is known and applies to gates and events
                // alike, so the count below is of sons that hold once negated.
                if (text(d, "NEGATED") == "VRAI")
                    v = !v;
                count += v ? 1 : 0;
                ++sons;
            }
        // The count and the number of sons decide every connective. With three sons of which two
        // hold, OU is true, ET is false because 2 is not 3, and K_SUR_N with K at 2 is true.
        // Without sons, OU is false and ET is true.
        bool result = false;
        if (type == "VRAI")
            result = true;
        else if (type == "FAUX")
            result = false;
        else if (type == "OU")
            result = count > 0;
        else if (type == "ET")
            result = count == sons;
        else if (type == "K_SUR_N")
            result = count >= std::atoi(text(g, "K").c_str());
        else
            ADD_FAILURE() << "gate " << key << " of type " << type;
        values_[key] = result ? 1 : 0;
        return result;
    }

    bool zr5_;
    std::map<std::string, const XML_NODE*> gates_;
    std::vector<std::string> tops_;
    // -1 while a gate is being evaluated, then 0 or 1.
    std::map<std::string, int> values_;
};

/// Writes the tree just built as the generator does, pages laid out, and gives the text.
class DOCUMENT_TEST : public TREE_TEST, public ::testing::WithParamInterface<int> {
protected:
    // The writer takes the root of this template at each call, so it is loaded before the test
    // body; a fatal failure here keeps the body from running.
    void SetUp() override {
        TREE_TEST::SetUp();
        ASSERT_TRUE(templateReader_.load_text("template.xml", "<TREE><TITLE>t</TITLE></TREE>"));
    }

    /// Empty, with a failure recorded, when the layout or the writing fails.
    std::string writtenDocument(std::int32_t maxHGates, std::int32_t maxVGates, bool zr5) {
        params.maxHGates = maxHGates;
        params.maxVGates = maxVGates;
        params.zr5Format = zr5;
        REPORT_CAPTURE capture;
        if (!ft_layout_pages(*builder->root(), params, model->symbols, nullptr)) {
            ADD_FAILURE() << "layout: " << capture.text();
            return "";
        }
        FT_OUTPUT_WRITER writer(builder->tree(), *model, params);
        MEMORY_STREAM out;
        if (!writer.write(*templateReader_.root(), builder->root(), out.file())) {
            ADD_FAILURE() << "writing: " << capture.text();
            return "";
        }
        return out.text();
    }

private:
    XML_PARSER templateReader_{process_reporter()};
};

class RANDOM_DOCUMENT : public DOCUMENT_TEST {};

// For each model the engine's table is computed once, then each mode rebuilds the tree, writes it,
// parses the text again and compares that reading with the table. Nothing of the tree in memory is
// used for the comparison, so a fault in the writing shows as well as one in the construction.
TEST_P(RANDOM_DOCUMENT, WrittenTreesOfRandomModelsAreTheFunctionTheEngineComputes) {
    // Other models than the tree tests' own.
    const auto [first, models] = random_block(1000000u, 40, GetParam());
    struct MODE {
        std::int32_t simplification;
        std::int32_t coherency;
        std::int32_t maxHGates;
        std::int32_t maxVGates;
        bool zr5;
    };
    // Total coherency is absent because it may make the tree hold where the function does not, and
    // this test asks for equality.
    const MODE modes[] = {{FT_MODE_NONE, FT_MODE_NONE, 0, 0, false},
                          {FT_MODE_TOTAL, FT_MODE_NONE, 0, 0, false},
                          {FT_MODE_TOTAL, FT_MODE_PARTIAL, 0, 0, true},
                          {FT_MODE_NONE, FT_MODE_NONE, 2, 2, false},
                          {FT_MODE_TOTAL, FT_MODE_PARTIAL, 3, 2, false},
                          {FT_MODE_PARTIAL, FT_MODE_PARTIAL, 2, 3, true}};
    for (int m = 0; m < models; ++m) {
        RANDOM_MODEL generator(first + static_cast<std::uint32_t>(m));
        const std::string modelText = generator.text();
        ENGINE_ORACLE oracle;
        ASSERT_TRUE(oracle.load(modelText)) << modelText;
        const std::vector<std::string> events = oracle.events();
        std::vector<std::string> tests;
        for (int node : generator.tested())
            tests.push_back("n" + std::to_string(node));
        // Indexed by test, then by mask. The same events vector must serve here and in
        // fired_failures below, so that a mask stands for the same failures on both sides.
        const std::vector<std::vector<bool>> expected = oracle.outcomes(events, tests);
        std::vector<std::string> names;
        for (const std::string& t : tests)
            names.push_back("GLOBAL." + t);
        for (const MODE& mode : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         ", simplification " + std::to_string(mode.simplification) +
                         ", coherency " + std::to_string(mode.coherency) + ", pages " +
                         std::to_string(mode.maxHGates) + " x " + std::to_string(mode.maxVGates) +
                         (mode.zr5 ? ", ZR5" : "") + "\n" + modelText);
            TREE_OPTIONS options;
            options.simplification = mode.simplification;
            options.coherency = mode.coherency;
            ASSERT_TRUE(run(modelText, names, options));
            ASSERT_TRUE(built) << messages_;
            const std::string written = writtenDocument(mode.maxHGates, mode.maxVGates, mode.zr5);
            // A failed layout or writing records a non-fatal failure and gives an empty text, so
            // the test stops here rather than parse it.
            ASSERT_FALSE(HasFailure());
            XML_PARSER reader(process_reporter());
            ASSERT_TRUE(reader.load_text("written.xml", written)) << written;
            DOCUMENT_FUNCTION function(*reader.root(), mode.zr5);
            // Each test's top event is a page of its own, in the order of the tests.
            ASSERT_EQ(function.tops().size(), tests.size()) << written;
            for (std::size_t t = 0; t < tests.size(); ++t) {
                int wrong = 0;
                std::string firstWrong;
                // Every subset of the events: three events give masks 0 to 7.
                for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
                    std::string combination;
                    const std::map<std::string, bool> fired =
                        fired_failures(events, mask, &combination);
                    // The increment is reached only on a difference, so wrong counts them all
                    // while firstWrong keeps only the first combination.
                    if (function.value(function.tops()[t], fired) != expected[t][mask] &&
                        wrong++ == 0)
                        firstWrong = combination;
                }
                EXPECT_EQ(wrong, 0)
                    << tests[t] << ": " << wrong
                    << " combinations differ, the first of them: " << firstWrong << "\n"
                    << written;
            }
            // Checked after all tests of the mode have reported; it also catches failures recorded
            // while reading the document, such as a cycle.
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_DOCUMENT, ::testing::Range(0, 2));

/// Models with loops: the document of a tree whose loops are cut is the tree's function, with
/// and without pages; one that keeps them is still written.
class RANDOM_LOOP_DOCUMENT : public DOCUMENT_TEST {};

// The reference here is evaluateTest on the tree in memory, not the engine: the test shows that
// writing and reading back preserve the tree, whatever the loops made of it.
TEST_P(RANDOM_LOOP_DOCUMENT, WrittenTreesOfModelsWithLoopsAreTheTreesFunction) {
    const auto [first, models] = random_block(4000000u, 40, GetParam());
    struct MODE {
        std::int32_t simplification;
        bool unloop;
        std::int32_t maxHGates;
        std::int32_t maxVGates;
        bool zr5;
    };
    const MODE modes[] = {{FT_MODE_NONE, true, 0, 0, false},
                          {FT_MODE_TOTAL, true, 2, 2, true},
                          {FT_MODE_PARTIAL, true, 3, 2, false},
                          {FT_MODE_NONE, false, 2, 3, false},
                          {FT_MODE_TOTAL, false, 0, 0, true}};
    for (int m = 0; m < models; ++m) {
        RANDOM_MODEL generator(first + static_cast<std::uint32_t>(m), {.loops = true});
        const std::string modelText = generator.text();
        std::vector<std::string> names;
        for (int node : generator.tested())
            names.push_back("GLOBAL.n" + std::to_string(node));
        for (const MODE& mode : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         ", simplification " + std::to_string(mode.simplification) +
                         (mode.unloop ? ", loops cut" : ", loops kept") + ", pages " +
                         std::to_string(mode.maxHGates) + " x " + std::to_string(mode.maxVGates) +
                         (mode.zr5 ? ", ZR5" : "") + "\n" + modelText);
            TREE_OPTIONS options;
            options.simplification = mode.simplification;
            options.coherency = FT_MODE_PARTIAL;
            options.unloop = mode.unloop;
            ASSERT_TRUE(run(modelText, names, options));
            // Construction may give up on a model with loops, which is accepted provided it leaves
            // a message.
            if (!built) {
                EXPECT_NE(messages_, "");
                continue;
            }
            const std::string written = writtenDocument(mode.maxHGates, mode.maxVGates, mode.zr5);
            ASSERT_FALSE(HasFailure());
            XML_PARSER reader(process_reporter());
            ASSERT_TRUE(reader.load_text("written.xml", written)) << written;
            // A kept loop can put a cycle among the gates, which value() reports as a failure;
            // such a document only has to be written and parsed.
            if (!mode.unloop)
                continue;
            DOCUMENT_FUNCTION function(*reader.root(), mode.zr5);
            ASSERT_EQ(function.tops().size(), names.size()) << written;
            // The map built from these names has to cover every basic event in the document, since
            // value() records a failure for an event it does not find.
            const std::vector<std::string> events = {"A.breaks", "B.breaks", "C.breaks", "D.breaks",
                                                     "E.breaks", "F.breaks", "G.breaks"};
            for (std::size_t t = 0; t < names.size(); ++t)
                for (unsigned mask = 0; mask < (1u << events.size()); mask += 3) {
                    const std::map<std::string, bool> fired = fired_failures(events, mask);
                    ASSERT_EQ(function.value(function.tops()[t], fired), evaluateTest(t, fired))
                        << names[t] << ", combination " << mask << "\n"
                        << written;
                }
        }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_LOOP_DOCUMENT, ::testing::Range(0, 2));

} // namespace
