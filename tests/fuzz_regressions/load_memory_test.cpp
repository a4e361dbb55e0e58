/// @file
/// The memory a model's load holds at its peak, against its text, on the shapes that used to
/// cost the most: one long sum, many small rules, many small objects, one long label.
#include "allocation_tracker.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::size_t held_now() {
    reset_allocation_peak();
    return allocation_peak();
}

std::string sum_model(int terms) {
    std::string text = "ORDRE_DES_ETAPES\n  calcul LIBELLE \"Somme\" ;\n\nGLOBAL\n  ATTRIBUT\n"
                       "    total = 0 DOMAINE ENTIER ;\n    a = 1 DOMAINE ENTIER ;\n"
                       "    b = 2 DOMAINE ENTIER ;\n  INTERACTION\n"
                       "    somme ETAPE calcul SI VRAI ALORS total <-- a";
    for (int i = 1; i < terms; ++i)
        text += i % 2 != 0 ? " + b" : " + a";
    return text + " ;\n";
}

std::string rules_model(int rules) {
    std::string text = "ORDRE_DES_ETAPES\n  surveillance LIBELLE \"Alarmes\" ;\n\nGLOBAL\n"
                       "  ATTRIBUT\n    alarme = FAUX DOMAINE BOOLEEN ;\n";
    for (int i = 1; i <= rules; ++i)
        text += "    capteur" + std::to_string(i) + " = FAUX DOMAINE BOOLEEN ;\n";
    text += "  INTERACTION\n";
    for (int i = 1; i <= rules; ++i)
        text += "    a" + std::to_string(i) + " ETAPE surveillance SI capteur" + std::to_string(i) +
                " ALORS alarme <-- VRAI ;\n";
    return text;
}

std::string objects_model(int objects) {
    std::string text = "TYPE Capteur ;\n\n";
    for (int i = 1; i <= objects; ++i)
        text += "OBJET capteur" + std::to_string(i) +
                " EST_UN Capteur ;\n  ATTRIBUT\n    defaut = FAUX DOMAINE BOOLEEN ;\n"
                "  OCCURRENCE\n    panne SI NON defaut IL_PEUT_SE_PRODUIRE DEFAILLANCE casse "
                "LOI EXP (1.0E-4) PROVOQUE defaut <-- VRAI ;\n";
    return text;
}

std::string label_model(std::size_t bytes) {
    return "ORDRE_DES_ETAPES\n  calcul LIBELLE \"" + std::string(bytes, 'x') +
           "\" ;\n\nGLOBAL\n  ATTRIBUT\n    a = 1 DOMAINE ENTIER ;\n";
}

struct LOAD_MEASURE {
    bool ok = false;
    std::size_t peak = 0; // the most held during the load, beyond what was held before
    std::size_t kept = 0; // held once the load is over, the model still alive
};

LOAD_MEASURE measure_load(const std::string& text) {
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    process_reporter().install_accumulator();
    LOAD_MEASURE m;
    {
        const std::size_t before = held_now();
        PARSE_PARAM model;
        const int errors = process_reporter().total_error_count();
        m.ok = load_text(model, text, "m.tv") && process_reporter().total_error_count() == errors;
        m.peak = allocation_peak() - before;
        m.kept = held_now() - before;
    }
    process_reporter().remove_accumulator();
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    return m;
}

struct SHAPE_CASE {
    const char* name;
    std::string (*text)();
};

void PrintTo(const SHAPE_CASE& c, std::ostream* out) {
    *out << c.name;
}

const SHAPE_CASE shape_cases[] = {
    {"many_small_rules", [] { return rules_model(20000); }},
    {"many_small_objects", [] { return objects_model(5000); }},
    {"one_label_of_2_MB", [] { return label_model(std::size_t{2} << 20); }},
};

class LoadMemory : public ::testing::TestWithParam<SHAPE_CASE> {};

TEST_P(LoadMemory, PeaksBelowTenTimesTheText) {
    const std::string text = GetParam().text();
    const LOAD_MEASURE m = measure_load(text);
    ASSERT_TRUE(m.ok) << process_reporter().accumulated_text();
    EXPECT_LE(m.peak, 10 * text.size()) << m.peak / static_cast<double>(text.size());
    EXPECT_LE(m.kept, m.peak);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoadMemory, ::testing::ValuesIn(shape_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sum is as deep as its terms, of four bytes of text each: a term is one parse-time node and
// one compiled node, which verification holds together (40 bytes each, and a conversion now and
// then), with a frame of the typing or compiling stack. Nodes of 64 bytes, stacks that
// doubled and spares that kept a deep expression's stacks made a term cost 165 bytes at the
// peak and 154 once loaded (then 95 and 83). The parse nodes are now released once compiled:
// the loaded model keeps its compiled node alone, 43 bytes a term.
TEST(LoadMemorySum, ATermCostsItsTwoNodesAndOneFrame) {
    constexpr int terms = 200000;
    const LOAD_MEASURE m = measure_load(sum_model(terms));
    ASSERT_TRUE(m.ok) << process_reporter().accumulated_text();
    EXPECT_LE(m.peak, std::size_t{100} * terms) << m.peak / terms << " bytes a term";
    EXPECT_LE(m.kept, std::size_t{48} * terms) << m.kept / terms << " bytes a term";
}

/// The resident size of this process and its high-water mark, in bytes; false without them.
bool resident_sizes(std::size_t& now, std::size_t& peak) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    std::size_t found = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long kb = 0;
        if (std::sscanf(line, "VmRSS: %lu kB", &kb) == 1)
            now = kb * 1024, ++found;
        else if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1)
            peak = kb * 1024, ++found;
    }
    std::fclose(status);
    return found == 2;
}

struct RESIDENT_LOAD {
    bool measured = false;
    bool ok = false;
    std::size_t peak = 0; // the most resident during the load, beyond what was before
};

/// The load runs in a process of its own, whose high-water mark is that of the load: what
/// the system holds, where the tracker counts what is asked for.
RESIDENT_LOAD measure_resident_load(const std::string& text) {
    RESIDENT_LOAD result;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        RESIDENT_LOAD m;
        std::size_t before = 0, ignored = 0, after = 0, peak = 0;
        m.measured = resident_sizes(before, ignored);
        process_reporter().install_accumulator();
        PARSE_PARAM model;
        m.ok = load_text(model, text, "m.tv") && process_reporter().total_error_count() == 0;
        m.measured = m.measured && resident_sizes(after, peak);
        m.peak = peak > before ? peak - before : 0;
        const ssize_t written = write(pipe_ends[1], &m, sizeof m);
        _exit(written == static_cast<ssize_t>(sizeof m) ? 0 : 1);
    }
    close(pipe_ends[1]);
    if (child > 0) {
        RESIDENT_LOAD m;
        if (read(pipe_ends[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m))
            result = m;
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(pipe_ends[0]);
    return result;
}

// The tracker counts the compiled table at the size it is reserved for, the whole model at
// once; the system holds what is written. A sum this deep gives the pages of its parse nodes
// back as it compiles them: a term held about 93 bytes at the peak, 61 now (the compiled node, and
// the parse node and stack frame that its compilation waits on), 15 times the text.
TEST(LoadMemorySum, ItsResidentPeakStaysBelowEighteenTimesTheText) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer keeps freed memory and its own shadow";
#endif
    const std::string text = sum_model(400000);
    const RESIDENT_LOAD m = measure_resident_load(text);
    if (!m.measured)
        GTEST_SKIP() << "no resident size to read";
    ASSERT_TRUE(m.ok);
    EXPECT_LE(m.peak, 18 * text.size()) << m.peak / static_cast<double>(text.size()) << " x";
}

} // namespace
