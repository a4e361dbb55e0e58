/// @file
/// The minimal cut sets a quantification tool computes from the written MEF document, against
/// those the model itself gives: the smallest sets of failures after which the engine finds
/// the tested attribute true.
#include "ft_export_test_support.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

namespace {

using CUT_SET = std::set<std::string>;

struct CUT_SET_CASE {
    const char* fixture; // under the fixtures folder
    const char* test;    // OBJECT.ATTRIBUTE
};

std::string caseName(const ::testing::TestParamInfo<CUT_SET_CASE>& info) {
    std::string name = info.param.fixture;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

/// The products of the report's sum of products, by basic-event names. The report is read
/// as text: it is the tool's, and only its product elements matter here.
std::set<CUT_SET> reportedProducts(const std::string& report) {
    std::set<CUT_SET> products;
    const std::string text = file_text(report);
    const std::regex product("<product[ >]([\\s\\S]*?)</product>");
    const std::regex event("<basic-event name=\"([^\"]*)\"");
    for (auto p = std::sregex_iterator(text.begin(), text.end(), product);
         p != std::sregex_iterator(); ++p) {
        CUT_SET set;
        const std::string inner = (*p)[1].str();
        for (auto e = std::sregex_iterator(inner.begin(), inner.end(), event);
             e != std::sregex_iterator(); ++e)
            set.insert((*e)[1].str());
        products.insert(set);
    }
    return products;
}

class SCRAM_CUT_SETS : public TREE_TEST, public ::testing::WithParamInterface<CUT_SET_CASE> {};

TEST_P(SCRAM_CUT_SETS, TheDocumentsCutSetsAreTheModels) {
    if (!program_available("scram"))
        GTEST_SKIP() << "cut sets not computed: scram is not installed (Debian package scram)";
    const CUT_SET_CASE& c = GetParam();
    std::string text;
    ASSERT_TRUE(read_fixture_file(c.fixture, text)) << c.fixture;
    ASSERT_TRUE(run(text, {c.test}, parameter_file_options()));
    ASSERT_TRUE(built) << messages_;

    const std::string document = export_temp_path(caseName({GetParam(), 0}) + "_mef.xml");
    const std::string report = export_temp_path(caseName({GetParam(), 0}) + "_report.xml");
    {
        REPORT_CAPTURE capture;
        ASSERT_TRUE(ft_write_mef(document, *builder, *model, params)) << capture.text();
    }
    std::string output;
    ASSERT_EQ(
        run_command("scram '" + document + "' --probability false -o '" + report + "'", output), 0)
        << output << file_text(document);
    const std::set<CUT_SET> products = reportedProducts(report);

    // The model's own minimal cut sets, by the names the document gave the failures.
    std::unique_ptr<XML_NODE> written;
    {
        REPORT_CAPTURE capture;
        written = ft_mef_document(*builder->root(), *model, params, builder->loopKept(), "t.xml");
    }
    ASSERT_NE(written, nullptr);
    const MEF_CONTENT content(*written);
    ENGINE_ORACLE oracle;
    ASSERT_TRUE(oracle.load(text));
    const std::vector<std::string> events = oracle.events();
    ASSERT_LE(events.size(), 10u);
    const std::string object = std::string(c.test).substr(0, std::string(c.test).find('.'));
    const std::string attribute = std::string(c.test).substr(object.size() + 1);
    std::vector<unsigned> failing;
    for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
        if (oracle.outcome(fired_failures(events, mask), object, attribute))
            failing.push_back(mask);
    }
    std::set<CUT_SET> expected;
    for (unsigned mask : failing) {
        bool minimal = true;
        for (unsigned other : failing)
            minimal = minimal && !(other != mask && (other & mask) == other);
        if (!minimal)
            continue;
        CUT_SET set;
        for (std::size_t i = 0; i < events.size(); ++i)
            if ((mask >> i) & 1u) {
                const std::size_t dot = events[i].find('.');
                set.insert(content.eventOf(events[i].substr(0, dot), events[i].substr(dot + 1)));
            }
        expected.insert(set);
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(products, expected) << file_text(report);
    platform::remove_file(document);
    platform::remove_file(report);
}

// Coherent models, whose cut sets are the minimal failing sets: the example, a bridge, a
// vote, and a propagation through two stages of interaction rules.
const CUT_SET_CASE cutSetCases[] = {
    {"../../examples/pumps.tv", "P2.no_flow"},
    {"faulttree/tree/bridge.tv", "GLOBAL.lost"},
    {"faulttree/tree/two_of_three.tv", "GLOBAL.failed"},
    {"faulttree/tree/series.tv", "GLOBAL.failed"},
    {"faulttree/tree/pumps_two_stages.tv", "GLOBAL.unfed"},
};

INSTANTIATE_TEST_SUITE_P(Models, SCRAM_CUT_SETS, ::testing::ValuesIn(cutSetCases), caseName);

/// The top event's probability that the tool reports, from its sum of products; NaN when the
/// report has none.
double reportedProbability(const std::string& report) {
    const std::string text = file_text(report);
    std::smatch m;
    const std::regex sum("<sum-of-products[^>]* probability=\"([^\"]+)\"");
    return std::regex_search(text, m, sum) ? std::strtod(m[1].str().c_str(), nullptr)
                                           : std::nan("");
}

// The example's standby pump fails at 1e-4 an hour and is repaired at 0.05 an hour: over a
// mission of 1000 hours it is unavailable with probability lambda / (lambda + mu) (1 -
// exp(-(lambda + mu) T)), about 0.002, where the failure alone would give 1 - exp(-lambda T),
// about 0.095.
TEST_F(TREE_TEST, ToolGivesTheUnavailabilityOfARepairedComponent) {
    if (!program_available("scram"))
        GTEST_SKIP() << "probability not computed: scram is not installed (Debian package scram)";
    std::string text;
    ASSERT_TRUE(read_fixture_file("../../examples/pumps.tv", text));
    ASSERT_TRUE(run(text, {"P2.no_flow"}, parameter_file_options()));
    ASSERT_TRUE(built) << messages_;
    const std::string document = export_temp_path("repaired_mef.xml");
    const std::string report = export_temp_path("repaired_report.xml");
    {
        REPORT_CAPTURE capture;
        ASSERT_TRUE(ft_write_mef(document, *builder, *model, params)) << capture.text();
    }
    std::string output;
    ASSERT_EQ(run_command("scram '" + document + "' --probability true --mission-time 1000 -o '" +
                              report + "'",
                          output),
              0)
        << output << file_text(document);
    const double lambda = 1.0e-4;
    const double mu = 0.05;
    const double mission = 1000.0;
    const double unavailability =
        lambda / (lambda + mu) * (1.0 - std::exp(-(lambda + mu) * mission));
    EXPECT_NEAR(reportedProbability(report), unavailability, unavailability * 1e-3)
        << file_text(report);
    platform::remove_file(document);
    platform::remove_file(report);
}

} // namespace
