/// @file
/// Fuzz target: a model the front end accepts, run as `tlv0 step` runs it (compiled, started,
/// then walked by stepper commands, the sequences it recorded saved and verified), then
/// explained as a fault tree of its first boolean attribute. The readers' targets stop at a
/// rejected input; this one reaches the engine and the tree construction with the models the user
/// may legitimately write.
///
/// An input is a model text, optionally followed by a line "%%" and the stepper's command
/// lines; without them a fixed walk runs.
#include "debugger/sequence_file.h"
#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/model_keywords.h"
#include "ft_generator.h"
#include "ft_messages.h"
#include "fuzz_model_text.h"
#include "fuzz_support.h"
#include "rir/rir_file.h"
#include "simulation/simulation.h"
#include "stepper.h"
#include "tlv0_messages.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// Past these, an input only slows the search: a walk of a few states reaches every action.
constexpr std::size_t maxCommands = 24;

const char* const defaultWalk[] = {
    "plan",    "choose 1",   "next rule",      "next stage", "next state", "state", "changed",
    "used",    "prob 100",   "prob 100 2 0 0", "back",       "record",     "first", "next bp",
    "restart", "next state", "duration 5",     "next state", "replay 1"};

std::string private_path(const char* name) {
    return platform::join_path(platform::temp_dir(),
                               "talven_fuzz_" + std::to_string(::getpid()) + "_" + name);
}

/// Starts the simulation with the options `options` chooses: stepped from before the initial
/// phase or not, the rule order optimised or not, simultaneous occurrences forbidden, the
/// independence of the firings checked.
void walk(PARSE_PARAM& source, const std::vector<std::string>& commands, unsigned options) {
    const std::string compiled = private_path("model.rir");
    {
        CSimulationSession session(source, model_keyword_catalogue().language());
        CStartOptions start;
        start.groups = modelGroupNames(source);
        start.interactive = (options & 1u) != 0;
        start.optimiseRuleOrder = (options & 2u) != 0;
        start.forbidSimultaneous = (options & 4u) != 0;
        start.checkIndependence = (options & 8u) != 0;
        start.compiledFile = compiled;
        if (session.start(start)) {
            std::FILE* out = std::fopen("/dev/null", "w");
            if (out == nullptr)
                std::abort();
            TLV0_STEPPER stepper(session, out, false);
            for (const std::string& line : commands)
                if (!stepper.execute(line))
                    break;
            std::fclose(out);
            // What the walk recorded goes through the file and back, and is verified as
            // `tlv0 verify` does.
            if (!stepper.sequences.empty()) {
                const std::string saved = private_path("sequences.fds");
                const std::string verified = private_path("verified.fds");
                session.stop();
                session.options = start;
                CSequenceList sequences;
                if (saveSequenceFile(saved, stepper.sequences))
                    verifySequences(session, sequences, saved, verified);
                platform::remove_file(saved);
                platform::remove_file(verified);
            }
        }
    }
    unloadModel();
    platform::remove_file(compiled);
}

/// The first boolean attribute of the model, by its object's and its own name.
bool first_boolean(const PARSE_PARAM& model, std::string& object, std::string& attribute) {
    for (const PARSE_OBJECT& o : model.objects)
        for (const PARSE_ATTRIBUTE& a : o.attributes)
            if (a.domain == DOMAIN_BOOLEEN) {
                object = model.symbols.text(o.name);
                attribute = model.symbols.text(a.name);
                return true;
            }
    return false;
}

/// The generator's whole run on the model, as `dendrix -otv -mef -dot` makes it: the tree of
/// its first boolean attribute, under passes chosen by `options`, laid out on small pages and
/// written in the three forms, and the prepared model's text.
void explain(PARSE_PARAM& source, unsigned options) {
    std::string object, attribute;
    if (!first_boolean(source, object, attribute))
        return;
    static const char* const modes[] = {"AUCUNE", "PARTIELLE", "TOTALE"};
    FT_RUN_OPTIONS run;
    run.rirFile = private_path("tree.rir");
    run.parameterFile = private_path("tree.xml");
    run.outputFile = private_path("tree_out.xml");
    run.mefFile = private_path("tree_mef.xml");
    run.dotFile = private_path("tree.dot");
    run.modelTextFile = private_path("tree_model.tv");
    std::FILE* parameters = std::fopen(run.parameterFile.c_str(), "w");
    if (parameters == nullptr)
        std::abort();
    std::fprintf(parameters,
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                 "<FAULT_TREE PREFIX=\"FT_\">\n  <TREE_NAME>t</TREE_NAME>\n"
                 "  <SIMPLIFICATION>%s</SIMPLIFICATION>\n  <COHERENCY>%s</COHERENCY>\n"
                 "  <UNLOOP>%s</UNLOOP>\n  <MAX_SONS_GATE>%u</MAX_SONS_GATE>\n"
                 "  <MAX_H_GATES>3</MAX_H_GATES>\n  <MAX_V_GATES>3</MAX_V_GATES>\n"
                 "%s  <TEST_VARIABLE OBJECT=\"%s\" VARIABLE=\"%s\"/>\n"
                 "  <TREE><TITLE>t</TITLE></TREE>\n</FAULT_TREE>\n",
                 modes[options % 3], modes[options / 3 % 3], (options & 16u) != 0 ? "VRAI" : "FAUX",
                 (options & 32u) != 0 ? 2u : 10u,
                 (options & 64u) != 0 ? "  <FORMAT>ZR5</FORMAT>\n" : "", object.c_str(),
                 attribute.c_str());
    std::fclose(parameters);
    if (write_rir(source, run.rirFile.c_str())) {
        FT_GENERATOR generator(run);
        generator.run();
    }
    for (const std::string* path : {&run.rirFile, &run.parameterFile, &run.outputFile, &run.mefFile,
                                    &run.dotFile, &run.modelTextFile})
        platform::remove_file(*path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        register_tlv0_messages();
        registerSessionMessages();
        register_dendrix_messages();
        // Initial values are computed before any sequence exists: a date, a duration or an
        // occurrence read there gives the evaluator's neutral value and its diagnostic, as
        // the engine defines it; a model may be valid and do so.
        fuzz_tolerate_assertion("eval_expr", "not_real_operator");
        fuzz_tolerate_assertion("eval_expr", "not_boolean_operator");
        return true;
    }();
    (void)registered;
    fuzz_begin();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find("\n%%\n");
    std::vector<std::string> commands;
    if (split == std::string::npos) {
        commands.assign(std::begin(defaultWalk), std::end(defaultWalk));
    } else {
        std::size_t at = split + 4;
        while (at < input.size() && commands.size() < maxCommands) {
            std::size_t end = input.find('\n', at);
            if (end == std::string::npos)
                end = input.size();
            std::string line = input.substr(at, end - at);
            // A save writes where its line says, which is not the fuzzer's to choose.
            const std::size_t word = line.find_first_not_of(" \t\r");
            if (word == std::string::npos || line.compare(word, 4, "save") != 0)
                commands.push_back(std::move(line));
            at = end + 1;
        }
    }
    // The start options come from the commands' text, or the model's when it has none, so that
    // a model is walked under each of them as its input changes.
    unsigned hash = 2166136261u;
    for (std::size_t i = split == std::string::npos ? 0 : split; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    PARSE_PARAM source;
    if (fuzz_load_model_text(input.substr(0, split), source)) {
        walk(source, commands, hash >> 8);
        explain(source, static_cast<unsigned>(size));
    }
    fuzz_end();
    return 0;
}
