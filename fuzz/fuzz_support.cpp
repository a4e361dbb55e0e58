/// @file
/// The shared checks of the fuzz targets.
#include "fuzz_support.h"

#include "foundations/catalogue.h"
#include "foundations/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

/// An unknown key is reported as a line of the placeholder alone, after the error keyword in
/// the keyword form; input texts quoted by real messages never make a whole line. Compared by
/// hand, in a file built without comparison tracing, so that the fuzzer does not learn the
/// placeholder from here.
bool has_placeholder_line(const char* text, const std::string& line) {
    for (const char* start = text; *start != '\0';) {
        std::size_t i = 0;
        while (i < line.size() && start[i] == line[i])
            ++i;
        if (i == line.size() && (start[i] == '\n' || start[i] == '\0'))
            return true;
        while (*start != '\0' && *start++ != '\n') {
        }
    }
    return false;
}

} // namespace

void fuzz_begin() {
    process_reporter().install_accumulator();
}

void fuzz_end() {
    ERROR_REPORTER& reporter = process_reporter();
    DISPLAY_CATALOGUE& catalogue = reporter.catalogue();
    const LANGUAGE language = catalogue.language();
    // The input may have changed the language half-way.
    std::string placeholders[3] = {UNDEFINED_MESSAGE};
    for (LANGUAGE l : {LANG_FRENCH, LANG_ENGLISH}) {
        catalogue.set_language(l);
        placeholders[l] =
            std::string(catalogue.text_of("ERR_error_keyword")) + " : " + UNDEFINED_MESSAGE;
    }
    catalogue.set_language(language);
    const char* text = reporter.accumulated_text();
    for (const std::string& line : placeholders)
        if (text != nullptr && has_placeholder_line(text, line)) {
            std::fprintf(stderr, "uncatalogued diagnostic:\n%s\n", text);
            std::abort();
        }
    reporter.remove_accumulator();
}

namespace {

std::vector<std::pair<std::string, std::string>>& tolerated() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

} // namespace

void fuzz_tolerate_assertion(const char* unit, const char* tag) {
    tolerated().emplace_back(unit, tag);
}

// The targets are linked with --wrap for this function: a reader must not reach a state that
// its own checks call impossible, whatever its input.
extern "C" void __real__Z16report_assertionPKciS0_(const char* unit, int line, const char* tag);
extern "C" void __wrap__Z16report_assertionPKciS0_(const char* unit, int line, const char* tag) {
    __real__Z16report_assertionPKciS0_(unit, line, tag);
    for (const auto& [u, t] : tolerated())
        if (u == unit && t == tag)
            return;
    std::abort();
}
