/// @file
/// The simulation object, its facade and the duration accessors of states.
#include "simulation/simulation.h"

#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/model_keywords.h"
#include "rir/rir_file.h"
#include "simulation/simulation_messages.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Keeps the program's one loaded model and the sequence run on it, and turns the caller's requests
// into calls on those two. Control goes from the free functions to the shared object: loading
// creates the model, starting creates a sequence over it, and actions then drive that sequence or
// its current state. A request made before the step it depends on is reported rather than carried
// out. Parameters and group choice act on the loaded model, so they come after loading. Unloading
// drops both objects and brings back the state before loading.
bool notLoaded() {
    return !process_reporter().report("TLVSEQ_error_model_not_loaded");
}

/// The model keyword's text in the message language: group names typed by a user follow
/// the messages, not the model.
const char* keywordInMessageLanguage(const char* key) {
    // Only LANG_ENGLISH selects the English text; every other value, LANG_NONE included, gives the
    // French one.
    const LANGUAGE language = message_catalogue().language();
    for (const DISPLAY_MESSAGE_ROW* row = model_keyword_rows(); row->key != nullptr; ++row)
        if (std::strcmp(row->key, key) == 0)
            return language == LANG_ENGLISH ? row->english : row->french;
    // An unknown key comes back as it is, so the caller goes on to look for a group with that
    // literal name.
    return key;
}

// An empty file is refused here, before a model is allocated for it.
bool usableFile(const std::string& path) {
    BINFILE file;
    return platform::file_readable(path) && file.open(path.c_str(), "rb") && file.size() > 0;
}

} // namespace

TLV_SIMULATION::~TLV_SIMULATION() {
    unloadModel();
}

bool TLV_SIMULATION::loadRir(const char* path) {
    register_simulation_messages();
    if (model_ != nullptr)
        return !process_reporter().report("TLVSEQ_error_model_already_loaded");
    // The file may still be on its way from the program that writes it.
    const std::string name = path == nullptr ? std::string() : std::string(path);
    bool present = platform::file_readable(name);
    // With the default settings this is at most 50 waits of 100 ms, about 5 seconds, during which
    // the calling thread is blocked. A file that is already there costs no wait.
    for (int tries = 0; !present && tries < loadRetries; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(loadRetryMilliseconds));
        present = platform::file_readable(name);
    }
    if (!present || !usableFile(name)) {
        process_reporter().report("TLVSEQ_error_RIR_generation");
        return false;
    }
    model_ = new TLV_MODEL();
    // Ownership is recorded before anything is read, so that unloadModel() on the failure paths
    // below deletes the half-read model.
    ownsModel_ = true;
    BINFILE file;
    if (!file.open(name.c_str(), "rb")) {
        unloadModel();
        return false;
    }
    if (!read_rir(file, *model_)) {
        process_reporter().report("TLVSEQ_error_in_loading_rir");
        unloadModel();
        return false;
    }
    model_->buildAttributeRecords();
    // Both are emptied first, so that what they hold afterwards comes from the optional sections,
    // read through the same open file after the main part.
    model_->aux = RIR_AUX_TABLE{};
    model_->analysis_targets.clear();
    if (!read_rir_optional_sections(file, *model_)) {
        process_reporter().report("TLVSEQ_error_in_loading_rir");
        unloadModel();
        return false;
    }
    return true;
}

bool TLV_SIMULATION::setParameter(std::int32_t identifier, const void* value) {
    if (model_ == nullptr)
        return notLoaded();
    // A null value changes nothing and still counts as success.
    if (value == nullptr)
        return true;
    if (identifier == PARAMETER_REAL) {
        // The caller must supply a whole double here and four readable bytes for every other
        // identifier, even an unknown one. Copying the bytes puts no alignment demand on the
        // pointer.
        std::memcpy(&realParameter, value, sizeof realParameter);
        return true;
    }
    std::int32_t v = 0;
    std::memcpy(&v, value, sizeof v);
    switch (identifier) {
    case PARAMETER_MAX_TURNS:
        if (v != 0)
            model_->maxTurns = v;
        break;
    case PARAMETER_OWN_FIRST:
    case PARAMETER_OWN_FIRST + 1:
    case PARAMETER_OWN_LAST:
        // Identifiers 4 to 6 map to slots 0 to 2: identifier 5 gives 5 - 4 = 1.
        ownParameters[identifier - PARAMETER_OWN_FIRST] = v;
        break;
    case PARAMETER_SIMULTANEITY:
        // This setting lives in the model, as do the maximum of turns and the dependence mode, so
        // it is lost on unloading and must be given again after the next load.
        model_->simultaneityMode = v;
        break;
    case PARAMETER_DEPENDENCE:
        model_->dependenceMode = v;
        break;
    default:
        break;
    }
    // The bounds keep the index inside the 12 slots: 11 is stored, while 12 or -1 is accepted
    // without being kept. A maximum of 0 turns is recorded here although the model keeps its
    // previous one.
    if (identifier >= 1 && identifier < 12)
        integerParameters[identifier] = v;
    return true;
}

bool TLV_SIMULATION::selectGroups(const std::vector<std::string>& names, bool optimise) {
    if (model_ == nullptr)
        return notLoaded();
    // Groups can be chosen only while the model's kindFlags are still zero.
    if (model_->kindFlags != 0)
        return !process_reporter().report("TLVSEQ_error_model_already_completed");
    model_->optimise = optimise;
    std::vector<std::string> groups;
    groups.reserve(names.size());
    bool known = true;
    for (const std::string& name : names) {
        const auto isGroup = [this](const std::string& text) {
            // Symbol 0 never matches, so a text that the symbol table answers with 0 designates no
            // group.
            const SYMBOL symbol = model_->symbols.find(text.c_str());
            for (const RIR_GROUP& g : model_->groups)
                if (symbol != 0 && g.name == symbol)
                    return true;
            return false;
        };
        std::string group = name;
        if (group == "TOUT")
            group = keywordInMessageLanguage("TLV0_group_all");
        else if (group == "SANS_NOM")
            group = keywordInMessageLanguage("TLV0_group_without_name");
        // A model read in the other language than the messages names its implicit groups in
        // its own words: the name as given still designates them.
        if (!isGroup(group) && isGroup(name))
            group = name;
        // Tested again because the name may have been replaced. With English messages and a French
        // model, "TOUT" first becomes the English keyword, which is no group there, and then
        // returns to "TOUT", which is.
        const bool named = isGroup(group);
        // Every name is checked, so that the user learns of all the wrong ones at once.
        if (!named && process_reporter().report("TLV_unknown_group", group.c_str()))
            known = false;
        if (named)
            groups.push_back(group);
    }
    if (!known)
        return false;
    // The reference values are laid out only once the sub-model has been built.
    return model_->buildSubModel(groups, true) && model_->layoutReferenceValues();
}

bool TLV_SIMULATION::startRun() {
    if (model_ == nullptr)
        return notLoaded();
    if (sequence_ != nullptr)
        return !process_reporter().report("TLVSEQ_error_simu_already_started");
    // The sequence is built on the model before the model is completed, and is started only if
    // completion succeeds.
    sequence_ = new TLV_SEQUENCE_INT(*model_);
    integerParameters[PARAMETER_STARTED] = 1;
    if (!model_->completeModel(true) || !sequence_->start()) {
        // A failed start drops the model as well as the sequence, so the caller must load again
        // before another attempt.
        unloadModel();
        return false;
    }
    process_reporter().report("TLVSEQ_info_simu_started");
    return true;
}

void TLV_SIMULATION::unloadModel() {
    // The sequence was built on the model, so it goes first. Clearing the pointers makes a second
    // call do nothing, which the destructor relies on after an explicit unload. The parameter
    // values stored in this object are kept.
    delete sequence_;
    sequence_ = nullptr;
    if (ownsModel_)
        delete model_;
    model_ = nullptr;
    ownsModel_ = false;
}

bool TLV_SIMULATION::doAction(std::int32_t identifier, const ACTION_ARGUMENTS& arguments) {
    if (model_ == nullptr)
        return notLoaded();
    if (sequence_ == nullptr)
        return !process_reporter().report("TLVSEQ_error_model_not_completed");
    // Choosing a transition, stepping and setting a duration replace this value with their own
    // outcome; the other actions leave it true.
    bool result = true;
    switch (identifier) {
    case ACTION_NONE:
        break;
    case ACTION_RESTART:
        sequence_->restart();
        break;
    case ACTION_BACKTRACK:
        sequence_->backtrack();
        break;
    case ACTION_GO_TO_BEGINNING:
        sequence_->goToBeginning();
        break;
    case 4:
    case 5:
    case 6:
    case 9:
        // Requests for a result document that nothing fills in this system.
        break;
    case ACTION_CHOOSE_TRANSITION:
        result = sequence_->current->chooseTransitionByNames(arguments.object, arguments.rule,
                                                             arguments.transition);
        break;
    case ACTION_STEP:
        result = sequence_->step();
        break;
    case ACTION_SET_DURATION:
        result = sequence_->current->setTransitionDuration(arguments.duration, true);
        break;
    default:
        process_reporter().report("TLVSEQ_error_old_function_not_available");
        break;
    }
    process_reporter().report("TLVSEQ_info_action_completed");
    return result;
}

// --- facade ---

TLV_SIMULATION& simulation() {
    // Built on the first call and destroyed at program exit, when its destructor unloads whatever
    // is still loaded.
    static TLV_SIMULATION instance;
    return instance;
}

bool loadRir(const char* path) {
    return simulation().loadRir(path);
}

bool setParameter(std::int32_t identifier, const void* value) {
    return simulation().setParameter(identifier, value);
}

bool selectGroups(const std::vector<std::string>& names, bool optimise) {
    return simulation().selectGroups(names, optimise);
}

bool startRun() {
    return simulation().startRun();
}

void unloadModel() {
    simulation().unloadModel();
}

bool doAction(std::int32_t identifier, const ACTION_ARGUMENTS& arguments) {
    return simulation().doAction(identifier, arguments);
}

// Null until a run is started. The pointer must not be kept across unloadModel() or a failed
// startRun(), which delete the sequence.
TLV_SEQUENCE_INT* currentSequence() {
    return simulation().sequence();
}

TLV_MODEL* currentModel() {
    return simulation().model();
}

double nextConstantTimeDate(const TLV_STATE& state) {
    return state.stateKind == STATE_INSTANTANEOUS ? 0.0 : state.nextConstantDate;
}

// With a next date of 12.5 and a timedCount of 0 the result is 12.5; with a timedCount of 2 it is
// 0.0. A date of -1.0 passes through unchanged, so callers must expect a negative result.
double constantTimeSojourn(const TLV_STATE& state) {
    return state.stateKind != STATE_INSTANTANEOUS && state.timedCount == 0 ? state.nextConstantDate
                                                                           : 0.0;
}
