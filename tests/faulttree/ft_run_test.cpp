/// @file
/// Whole runs on fixture models compiled through the real front end: whatever tree the model
/// gives, the document must hold each gate once, resolve every reference, keep the template to
/// the basic events used, and respect the page limits.
#include "dendrix.h"
#include "foundations/xml.h"
#include "ft_test_support.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

// Runs dendrix from a model to its XML document and checks that the document is consistent in
// itself. runCase compiles the model to a file, writes a parameter file from the case, calls
// dendrix_main inside the test process and loads the output into `parser`. DocumentIsWhole first
// collects gates, references and events from that document, then checks references, template and
// page depth against the collections. No tree is spelled out as expected, so a new model needs
// only a row in the table.
struct RUN_CASE {
    const char* name;
    const char* model;    // under models/ of the fixtures, or a path from the sources
    const char* tests;    // TEST_VARIABLE elements
    const char* settings; // more children of the parameter root
    // Chooses the output format, and with it the element names the test looks for.
    bool zr5;
    // Must repeat the MAX_V_GATES given in `settings`, since the test cannot read it from there; 0
    // skips the depth check.
    int maxV;
};

void PrintTo(const RUN_CASE& c, std::ostream* os) {
    *os << c.name;
}

bool named(const XML_NODE& node, const char* name) {
    return std::strcmp(node.name_text(), name) == 0;
}

// Looks at direct children only and gives the first match, or null.
const XML_NODE* child(const XML_NODE& node, const char* name) {
    for (std::size_t i = 0; i < node.child_count(); ++i)
        if (named(*node.child(i), name))
            return node.child(i);
    return nullptr;
}

// An absent element reads as an empty string, so callers can test PAGE or LABEL without looking
// for the element first.
std::string text(const XML_NODE& node, const char* name) {
    const XML_NODE* c = child(node, name);
    return c == nullptr ? std::string() : c->value_text();
}

class RUN_TEST : public FT_TEST, public ::testing::WithParamInterface<RUN_CASE> {
protected:
    void SetUp() override {
        FT_TEST::SetUp();
        work = ft_temp_path("whole_run");
        platform::make_directories(work);
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so any further file a run writes there has to be
        // added to this list.
        for (const char* name : {"model.rir", "params.xml", "tree.xml"})
            platform::remove_file(platform::join_path(work, name));
        ::rmdir(work.c_str());
        FT_TEST::TearDown();
    }

    /// Compiles the model, writes the parameter file, runs dendrix and reads its document.
    void runCase(const RUN_CASE& c) {
        std::string source = c.model;
        if (source.find('/') == std::string::npos)
            source = ft_fixture("models/" + source);
        PARSE_PARAM compiled;
        {
            // The block closes this capture before the one around the run is opened.
            FT_REPORT_CAPTURE capture;
            scanner_set_language(0);
            ASSERT_TRUE(load(compiled, source.c_str())) << capture.text();
        }
        const std::string rir = platform::join_path(work, "model.rir");
        // A failed assertion leaves runCase only, not the test that called it.
        ASSERT_TRUE(write_rir(compiled, rir.c_str()));
        const std::string params = platform::join_path(work, "params.xml");
        std::FILE* p = std::fopen(params.c_str(), "w");
        ASSERT_NE(p, nullptr);
        // A doubled percent sign is written as a single one, so the labels reach dendrix as
        // %OBJECT and %CLASS. The failure "unused" and the objects of the other model are there
        // for the template check: what no event uses must be gone from the output.
        std::fprintf(p,
                     "<PARAMS PREFIX=\"FT_\">\n<TREE_NAME>tree</TREE_NAME>\n%s\n%s\n%s\n"
                     "<TREE>\n<TITLE>t</TITLE>\n<OBJECT><NAME>P1</NAME>"
                     "<FAILURE><NAME>breaks</NAME><LABEL>%%OBJECT breaks</LABEL></FAILURE>"
                     "</OBJECT>\n<OBJECT><NAME>P2</NAME><FAILURE><NAME>breaks</NAME>"
                     "<LABEL>%%OBJECT (%%CLASS) breaks</LABEL></FAILURE><FAILURE><NAME>unused"
                     "</NAME></FAILURE></OBJECT>\n<OBJECT><NAME>V2</NAME><FAILURE><NAME>jams"
                     "</NAME><LABEL>%%OBJECT jams</LABEL></FAILURE></OBJECT>\n</TREE>\n"
                     "</PARAMS>\n",
                     c.tests, c.settings, c.zr5 ? "<FORMAT>ZR5</FORMAT>" : "");
        // Closing flushes the buffered text; dendrix opens this file by name and would otherwise
        // find it incomplete.
        std::fclose(p);
        const std::string out = platform::join_path(work, "tree.xml");
        std::vector<std::string> args{"dendrix", "-lang", "e",  "-Tlv0lang", "e",
                                      rir,       params,  "-o", out};
        // These pointers lead into the strings of `args`, which must not change or go away before
        // the call returns.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        FT_REPORT_CAPTURE capture;
        status = dendrix_main(static_cast<int>(argv.size()), argv.data(), nullptr, nullptr);
        messages = capture.text();
        // The run was given languages through its arguments; English is set again so that what
        // follows does not depend on what it left.
        set_process_language(LANG_ENGLISH);
        parser = std::make_unique<XML_PARSER>(process_reporter());
        ASSERT_TRUE(parser->load_file(out.c_str())) << messages;
        // The raw text is kept as well because the XML declaration is checked character by
        // character.
        documentText = ft_read_file(out);
    }

    std::string work;
    // Starts at -1 so that a run that never happened is not taken for a success, which is 0.
    int status = -1;
    std::string messages;
    std::unique_ptr<XML_PARSER> parser;
    std::string documentText;
};

TEST_P(RUN_TEST, DocumentIsWhole) {
    const RUN_CASE& c = GetParam();
    runCase(c);
    // Stops here when runCase gave up before it came to read the document.
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(status, 0) << messages;
    // rfind with position 0 can match only at the start, which makes this a test of the first
    // line, spacing included.
    EXPECT_EQ(documentText.rfind("<?xml version= \"1.0\" encoding=\"ISO-8859-1\" ?>\n", 0), 0u);
    const XML_NODE& root = *parser->root();
    EXPECT_STREQ(root.name_text(), c.zr5 ? "TREE_ROOT" : "TREE");
    ASSERT_GT(root.child_count(), 0u);
    EXPECT_STREQ(root.child(0)->name_text(), "NAME");
    EXPECT_STREQ(root.child(0)->value_text(), "tree");

    // Both formats carry the same structure under different names; these variables let one set of
    // checks serve both.
    const char* gateRef = c.zr5 ? "GATE_REF" : "GATE";
    const char* eventRef = c.zr5 ? "BASIC_EVENT_REF" : "BASIC_EVENT";
    const char* objectName = c.zr5 ? "OBJECT_NAME" : "OBJECT";
    const char* failureName = c.zr5 ? "FAILURE_NAME" : "FAILURE";
    const std::string standard = c.zr5 ? "STD" : "STANDARD";

    std::map<std::string, const XML_NODE*> gates;
    std::map<std::string, int> references;
    std::set<std::pair<std::string, std::string>> events;
    int tops = 0;
    for (std::size_t i = 0; i < root.child_count(); ++i) {
        const XML_NODE& g = *root.child(i);
        if (!named(g, "GATE") && !named(g, "EXTERNAL_GATE"))
            continue;
        // Tree and name together identify a gate, so equal names in two trees do not clash.
        const std::string name = text(g, "TREE") + "/" + text(g, "NAME");
        EXPECT_TRUE(gates.emplace(name, &g).second) << "gate written twice: " << name;
        const std::string page = text(g, "PAGE");
        // An empty PAGE marks a gate drawn on the page of its parent; the other two values mark
        // one that begins a page, EI being the top of a tree.
        EXPECT_TRUE(page.empty() || page == "EI" || page == standard) << page;
        tops += page == "EI";
        if (const XML_NODE* daughters = child(g, "DAUGHTERS"))
            for (std::size_t j = 0; j < daughters->child_count(); ++j) {
                const XML_NODE& d = *daughters->child(j);
                if (named(d, gateRef))
                    ++references[text(d, "TREE") + "/" + text(d, "NAME")];
                else if (named(d, eventRef))
                    events.emplace(text(d, objectName), text(d, failureName));
                else
                    EXPECT_TRUE(named(d, c.zr5 ? "FLAG_REF" : "FLAG")) << d.name_text();
                const XML_NODE* negated = child(d, "NEGATED");
                // NEGATED may be left out, in which case the expected word is compared with
                // itself; when present it must say VRAI.
                EXPECT_STREQ(negated == nullptr ? "VRAI" : negated->value_text(), "VRAI");
            }
    }
    EXPECT_GE(tops, 1);
    // Done after the loop because a reference may come before the gate it names.
    for (const auto& [name, count] : references) {
        auto found = gates.find(name);
        ASSERT_NE(found, gates.end()) << "reference to no gate: " << name;
        // A gate drawn inside its parent's page can have one reference; from two on it needs a
        // page of its own.
        EXPECT_TRUE(count < 2 || !text(*found->second, "PAGE").empty())
            << name << " is referenced " << count << " times";
    }
    // The template keeps what the tree uses, its labels expanded.
    for (std::size_t i = 0; i < root.child_count(); ++i) {
        const XML_NODE& o = *root.child(i);
        if (!named(o, "OBJECT"))
            continue;
        // Counted so that an object left in the template without any failure is caught.
        int failures = 0;
        for (std::size_t j = 0; j < o.child_count(); ++j) {
            const XML_NODE& f = *o.child(j);
            if (!named(f, "FAILURE"))
                continue;
            ++failures;
            EXPECT_EQ(events.count({text(o, "NAME"), text(f, "NAME")}), 1u)
                << text(o, "NAME") << " " << text(f, "NAME");
            // A percent sign left over means that a marker was not expanded. A missing LABEL
            // passes.
            EXPECT_EQ(text(f, "LABEL").find('%'), std::string::npos) << text(f, "LABEL");
        }
        EXPECT_GT(failures, 0) << text(o, "NAME");
    }
    // Within a page, a gate of the last level has no sons of its own.
    if (c.maxV != 0) {
        // Follows the gates of one page downwards. With maxV 3, gates at levels 1 and 2 may have
        // daughters, while one at level 3 fails because 3 is not less than 3. It is a
        // std::function so that it can call itself.
        std::function<void(const XML_NODE&, int)> walk = [&](const XML_NODE& g, int level) {
            const XML_NODE* daughters = child(g, "DAUGHTERS");
            if (daughters == nullptr)
                return;
            EXPECT_LT(level, c.maxV) << text(g, "NAME") << " at level " << level;
            for (std::size_t j = 0; j < daughters->child_count(); ++j) {
                const XML_NODE& d = *daughters->child(j);
                // References marked LOOP are not followed, which keeps the recursion from going
                // round a cycle.
                if (!named(d, gateRef) || child(d, "LOOP") != nullptr)
                    continue;
                auto found = gates.find(text(d, "TREE") + "/" + text(d, "NAME"));
                if (found != gates.end() && text(*found->second, "PAGE").empty())
                    walk(*found->second, level + 1);
            }
        };
        // Each gate that begins a page is level 1 of its own count; the walk stops at such gates
        // below it.
        for (const auto& [name, g] : gates)
            if (!text(*g, "PAGE").empty())
                walk(*g, 1);
    }
}

const char* const pumps = TALVEN_SOURCE_DIR "/examples/pumps.tv";
const char* const p2 = "<TEST_VARIABLE OBJECT=\"P2\" VARIABLE=\"no_flow\"/>";
const char* const both = "<TEST_VARIABLE OBJECT=\"P1\" VARIABLE=\"no_flow\"/>"
                         "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"fed\"/>";
const char* const line = "<TEST_VARIABLE OBJECT=\"GLOBAL\" VARIABLE=\"blocked\"/>";

INSTANTIATE_TEST_SUITE_P(
    Models, RUN_TEST,
    ::testing::Values(
        RUN_CASE{"pumps_as_built", pumps, p2,
                 "<SIMPLIFICATION>AUCUNE</SIMPLIFICATION><COHERENCY>AUCUNE</COHERENCY>", false, 0},
        RUN_CASE{"pumps_total", pumps, both,
                 "<SIMPLIFICATION>TOTALE</SIMPLIFICATION><COHERENCY>TOTALE</COHERENCY>", false, 0},
        RUN_CASE{"pumps_zr5", pumps, both, "<UNLOOP>VRAI</UNLOOP>", true, 0},
        RUN_CASE{"pumps_three_levels", pumps, p2,
                 "<SIMPLIFICATION>AUCUNE</SIMPLIFICATION><MAX_V_GATES>3</MAX_V_GATES>", false, 3},
        RUN_CASE{"pumps_pages_zr5", pumps, both,
                 "<SIMPLIFICATION>AUCUNE</SIMPLIFICATION><MAX_V_GATES>3</MAX_V_GATES>"
                 "<MAX_H_GATES>4</MAX_H_GATES>",
                 true, 3},
        RUN_CASE{"valves_line", "valves.tv", line, "<COMMENT>RI RO</COMMENT>", false, 0},
        RUN_CASE{"valves_pages", "valves.tv", line,
                 "<SIMPLIFICATION>AUCUNE</SIMPLIFICATION><MAX_V_GATES>2</MAX_V_GATES>", false, 2}));

} // namespace
