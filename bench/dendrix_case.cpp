/// @file
/// Preparing and running one fault-tree run on a generated chains model.
#include "dendrix_case.h"

#include "bench_models.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "ft_generator.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <filesystem>

namespace {

// Only the last extension is swapped: "model-100comp.tv" with ".dendrix.rir" gives
// "model-100comp.dendrix.rir".
std::string beside(const std::string& text_path, const char* extension) {
    return std::filesystem::path(text_path).replace_extension(extension).string();
}

/// The generator names the unit's summary object and its lost effect in the model's own
/// vocabulary; the load has just told which one the text uses.
bool write_parameters(const std::string& path, bool english) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    // No LIST_GROUPS: every group's rules take part, whatever the vocabulary calls "all".
    std::fprintf(file,
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                 "<FAULT_TREE PREFIX=\"FT_\">\n"
                 "  <TREE_NAME>chains</TREE_NAME>\n"
                 "  <SIMPLIFICATION>TOTALE</SIMPLIFICATION>\n"
                 "  <COHERENCY>PARTIELLE</COHERENCY>\n"
                 "  <UNLOOP>VRAI</UNLOOP>\n"
                 "  <TEST_VARIABLE OBJECT=\"%s\" VARIABLE=\"%s\"/>\n"
                 "  <TREE>\n"
                 "    <TITLE>Loss of the unit</TITLE>\n"
                 "  </TREE>\n"
                 "</FAULT_TREE>\n",
                 english ? "u1_summary" : "u1_bilan", english ? "lost" : "perdu");
    // The error flag must be read before fclose, which ends the stream; fclose itself can still
    // fail while flushing buffered text, so both results count.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

/// The tests of every sensor's fault, in the model's vocabulary.
bool write_sensor_parameters(const std::string& path, bool english, int sensors) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<FAULT_TREE PREFIX=\"FT_\">\n"
                       "  <TREE_NAME>sensors</TREE_NAME>\n"
                       "  <SIMPLIFICATION>TOTALE</SIMPLIFICATION>\n"
                       "  <COHERENCY>PARTIELLE</COHERENCY>\n"
                       "  <UNLOOP>VRAI</UNLOOP>\n");
    // Sensors are numbered from 1: a count of 3 writes tests for numbers 1, 2 and 3.
    for (int i = 1; i <= sensors; ++i)
        std::fprintf(file, "  <TEST_VARIABLE OBJECT=\"%s%d\" VARIABLE=\"%s\"/>\n",
                     english ? "sensor" : "capteur", i, english ? "fault" : "defaut");
    std::fprintf(file, "  <TREE>\n    <TITLE>Sensor faults</TITLE>\n  </TREE>\n</FAULT_TREE>\n");
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

/// Compiles the model text beside itself; `english` tells the vocabulary it used.
bool compile_case(const std::string& text_path, const DENDRIX_CASE& files, bool& english) {
    // Messages of the load and the write go to the accumulator, which is removed below on success
    // and on failure alike.
    process_reporter().install_accumulator();
    bool ok;
    {
        // The inner scope destroys the parsed model before the accumulator is removed. A failed
        // load skips the write of the compiled file.
        PARSE_PARAM container;
        ok = bench_load(container, text_path) && write_rir(container, files.rir.c_str());
    }
    // Must follow the load: bench_load resets the catalogue's language first, so an earlier
    // reading would reflect the previous model.
    english = model_keyword_catalogue().language() == LANG_ENGLISH;
    process_reporter().remove_accumulator();
    return ok;
}

} // namespace

DENDRIX_CASE dendrix_case(const std::string& text_path) {
    return {beside(text_path, ".dendrix.rir"), beside(text_path, ".dendrix.xml"),
            beside(text_path, ".tree.xml")};
}

bool prepare_dendrix_case(const std::string& text_path, const DENDRIX_CASE& files) {
    bool english = false;
    // The left operand runs first and sets `english`, which the parameter writer then needs; a
    // failed compilation writes no parameter file.
    return compile_case(text_path, files, english) && write_parameters(files.parameters, english);
}

bool prepare_dendrix_sensors_case(const std::string& text_path, const DENDRIX_CASE& files,
                                  int sensors) {
    bool english = false;
    return compile_case(text_path, files, english) &&
           write_sensor_parameters(files.parameters, english, sensors);
}

bool run_dendrix_case(const DENDRIX_CASE& files, std::string& reason) {
    ERROR_REPORTER& reporter = process_reporter();
    reporter.install_accumulator();
    // Taken before the run, so that errors counted earlier in the process are not blamed on it.
    const int errors = reporter.total_error_count();
    FT_RUN_OPTIONS options;
    options.rirFile = files.rir;
    options.parameterFile = files.parameters;
    options.outputFile = files.output;
    bool ok;
    {
        // The generator is destroyed at the end of this scope, while the accumulator is still
        // installed and before its text is read.
        FT_GENERATOR generator(options);
        ok = generator.run() && generator.written();
    }
    if (!ok) {
        const char* text = reporter.accumulated_text();
        // A failure without any accumulated text still gets a reason, so the caller has something
        // to show.
        reason = text != nullptr && *text != '\0' ? platform::latin1_to_utf8(text)
                                                  : "the run stopped without a message";
        while (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
    } else if (reporter.total_error_count() != errors) {
        // The generator claimed success, yet the error count moved: the run is treated as failed.
        // On real success `reason` is left as the caller passed it.
        ok = false;
        reason = platform::latin1_to_utf8(reporter.accumulated_text());
    }
    // Comes after the accumulated text has been converted into `reason`, and is reached by every
    // outcome above.
    reporter.remove_accumulator();
    return ok;
}

long dendrix_gate_count(const DENDRIX_CASE& files) {
    std::FILE* file = std::fopen(files.output.c_str(), "r");
    if (file == nullptr)
        return -1;
    static constexpr char tag[] = "<TYPE>";
    // sizeof counts the terminating zero, so the 7 bytes of the array give a tag length of 6.
    constexpr std::size_t length = sizeof tag - 1;
    long gates = 0;
    std::string carry;
    char block[1 << 16];
    std::size_t read;
    // The document may be large: it is scanned by blocks, with the tail of each kept in case
    // a tag straddles two of them.
    while ((read = std::fread(block, 1, sizeof block, file)) > 0) {
        carry.append(block, read);
        for (std::size_t at = carry.find(tag); at != std::string::npos;
             at = carry.find(tag, at + length))
            ++gates;
        // Keeps at most the last 5 characters, one less than the tag: enough to complete a tag cut
        // by the block's end, too few to hold one already counted. If a block ends in "<TY" and
        // the next starts with "PE>", the tag is found on the second pass, once.
        carry.erase(0, carry.size() > length - 1 ? carry.size() - (length - 1) : 0);
    }
    // fread returns 0 both at the end and on an error; only the flag tells them apart, and a
    // partial count is reported as -1.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? -1 : gates;
}

// The model text is not among the three files, so the case can be prepared again from it.
void remove_dendrix_case(const DENDRIX_CASE& files) {
    for (const std::string* path : {&files.rir, &files.parameters, &files.output})
        platform::remove_file(*path);
}
