/// @file
/// The scriptable stepper: commands on the running simulation and their replies.
#include "stepper.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "debugger/value_text.h"
#include "exec/laws.h"
#include "exec/tlv_model.h"
#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "simulation/sequence_probability.h"
#include "simulation/simulation.h"

using nlohmann::json;

struct TLV0_STEPPER::REPLY {
    std::string command;
    bool ok = true;
    std::vector<std::string> messages;
    std::vector<std::string> lines; // the text form
    std::string usage;              // for a command given wrongly
    /// Messages collected apart (a refused expression's), after the reporter's.
    std::vector<std::string> laterMessages;
    json data = json::object();     // the fields of the JSON form besides the common ones
};

namespace {

/// JSON is UTF-8 whatever the console conversion says.
std::string utf8(const std::string& latin1) {
    return platform::latin1_to_utf8(latin1);
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// A planned date as the planning shows it: "never" for a rule the choice excludes.
std::string dateText(double date) {
    return date >= excludedDate ? std::string("never") : number(date);
}

json dateJson(double date) {
    return date >= excludedDate ? json(nullptr) : json(date);
}

const char* kindName(std::int32_t kind) {
    switch (kind) {
    case STATE_INSTANTANEOUS:
        return "instantaneous";
    case STATE_TIMED:
        return "timed";
    default:
        return "absorbing";
    }
}

const char* domainName(std::int32_t domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return "boolean";
    case DOMAIN_ENTIER:
        return "integer";
    case DOMAIN_REEL:
        return "real";
    case DOMAIN_SYMBOLIC:
        return "symbol";
    default:
        return "none";
    }
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool readNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

bool readIndex(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

/// The lines the reporter wrote while a command ran.
std::vector<std::string> messageLines(const char* text) {
    std::vector<std::string> lines;
    if (text == nullptr)
        return lines;
    std::string all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// Stage name of a used-rules marker entry.
bool isStageMarker(std::int32_t entry) {
    return entry >= (1 << 24);
}

const char* usageOf(const std::string& command) {
    static const char* const usages[][2] = {
        {"choose", "usage: choose INDEX [TRANSITION]"},
        {"duration", "usage: duration D"},
        {"next", "usage: next rule|bp|stage|state"},
        {"state", "usage: state [OBJECT]"},
        {"eval", "usage: eval EXPRESSION"},
        {"break", "usage: break RULE OBJECT"},
        {"watch", "usage: watch ATTRIBUTE OBJECT"},
        {"prob", "usage: prob T [EPS1 EPS2 EPS3]"},
        {"save", "usage: save FILE"},
        {"replay", "usage: replay N"},
    };
    for (const auto& usage : usages)
        if (command == usage[0])
            return usage[1];
    return "usage: plan | choose INDEX [TRANSITION] | duration D | next rule|bp|stage|state | "
           "back | first | restart | state [OBJECT] | changed | used | eval EXPRESSION | "
           "break RULE OBJECT | watch ATTRIBUTE OBJECT | clear | prob T [EPS1 EPS2 EPS3] | "
           "record | save FILE | sequences | replay N | help | quit";
}

const char* const helpLines[] = {
    "plan                      the current state and its planned rules",
    "choose INDEX [TRANSITION] designate the rule (and transition) that fires next",
    "duration D                the sojourn duration before the next firing",
    "next rule|bp|stage|state  advance by one rule, to a breakpoint, by a stage, a state",
    "back                      back to the previous state",
    "first                     back to the first state",
    "restart                   a fresh first state",
    "state [OBJECT]            the attributes of the current state",
    "changed                   the attributes changed since the previous state",
    "used                      the interaction rules applied in this state",
    "eval EXPRESSION           the value of an expression in the current state",
    "break RULE OBJECT         set or remove a breakpoint on a rule",
    "watch ATTRIBUTE OBJECT    set or remove a watchpoint on an attribute",
    "clear                     remove every breakpoint and watchpoint",
    "prob T [EPS1 EPS2 EPS3]   the probability of the sequence before T",
    "record                    add the current sequence to the sequences",
    "save FILE                 write the sequences to a sequence file",
    "sequences                 list the sequences",
    "replay N                  replay sequence N from the first state",
    "help                      this list",
    "quit                      end the session",
};

/// The object number of a name in the engine model; 0 when none.
RECORD_NUMBER objectNamed(const TLV_MODEL& model, const std::string& name) {
    const SYMBOL symbol = model.symbols.find(name.c_str());
    return symbol == 0 ? 0 : model.object_number(symbol);
}

} // namespace

TLV0_STEPPER::TLV0_STEPPER(CUserExpressions* expressions, CSequenceSession* session,
                           std::FILE* out, bool json)
    : expressions_(expressions), session_(session), out_(out), json_(json) {}

void TLV0_STEPPER::run(std::FILE* in) {
    std::string line;
    int c;
    for (;;) {
        line.clear();
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (c == EOF && line.empty())
            return;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // What a terminal types is UTF-8; inside, every text is ISO-8859-1.
        if (platform::console_conversion_enabled())
            line = platform::utf8_to_latin1(line);
        if (!execute(line) || c == EOF)
            return;
    }
}

bool TLV0_STEPPER::execute(const std::string& line) {
    const std::vector<std::string> words = split(line);
    if (words.empty())
        return true;
    REPLY reply;
    reply.command = words.front();
    const std::string& command = reply.command;
    if (command == "quit" || command == "exit") {
        if (json_)
            write(reply);
        return false;
    }

    ERROR_REPORTER& reporter = process_reporter();
    reporter.install_accumulator();
    if (currentSequence() == nullptr) {
        reply.ok = !reporter.report("FS_no_simulation");
    } else if (command == "plan" && words.size() == 1) {
        plan(reply);
    } else if (command == "choose" && (words.size() == 2 || words.size() == 3)) {
        choose(words, reply);
    } else if (command == "duration" && words.size() == 2) {
        duration(words, reply);
    } else if (command == "next" && words.size() == 2) {
        next(words, reply);
    } else if (command == "back" && words.size() == 1) {
        action(ACTION_BACKTRACK, reply);
    } else if (command == "first" && words.size() == 1) {
        action(ACTION_GO_TO_BEGINNING, reply);
    } else if (command == "restart" && words.size() == 1) {
        action(ACTION_RESTART, reply);
    } else if (command == "state" && words.size() <= 2) {
        state(words, false, reply);
    } else if (command == "changed" && words.size() == 1) {
        state(words, true, reply);
    } else if (command == "used" && words.size() == 1) {
        used(reply);
    } else if (command == "eval" && words.size() >= 2) {
        const std::size_t at = line.find("eval") + 4;
        evaluate(line.substr(at), reply);
    } else if (command == "break" && words.size() == 3) {
        breakpoint(words, reply);
    } else if (command == "watch" && words.size() == 3) {
        watch(words, reply);
    } else if (command == "clear" && words.size() == 1) {
        clear(reply);
    } else if (command == "prob" && (words.size() == 2 || words.size() == 5)) {
        probability(words, reply);
    } else if (command == "record" && words.size() == 1) {
        record(reply);
    } else if (command == "save" && words.size() >= 2) {
        // The name may hold blanks, but not at its ends: a blank left at the end of a script's
        // line would make a file that no one can find by its name.
        const std::size_t at = line.find("save") + 4;
        const std::size_t start = line.find_first_not_of(" \t", at);
        const std::size_t end = line.find_last_not_of(" \t");
        save(line.substr(start, end + 1 - start), reply);
    } else if (command == "replay" && words.size() == 2) {
        replay(words, reply);
    } else if (command == "sequences" && words.size() == 1) {
        listSequences(reply);
    } else if (command == "help" && words.size() == 1) {
        for (const char* help : helpLines)
            reply.lines.emplace_back(help);
    } else {
        reply.ok = false;
        reply.usage = usageOf(command);
    }
    reply.messages = messageLines(reporter.accumulated_text());
    reply.messages.insert(reply.messages.end(), reply.laterMessages.begin(),
                          reply.laterMessages.end());
    reporter.remove_accumulator();
    write(reply);
    return true;
}

void TLV0_STEPPER::write(const REPLY& reply) {
    if (json_) {
        json object = json::object();
        object["command"] = utf8(reply.command);
        object["ok"] = reply.ok;
        json messages = json::array();
        for (const std::string& m : reply.messages)
            messages.push_back(utf8(m));
        object["messages"] = messages;
        for (const auto& [key, value] : reply.data.items())
            object[key] = value;
        if (!reply.usage.empty())
            object["usage"] = utf8(reply.usage);
        const std::string text = object.dump() + "\n";
        std::fwrite(text.data(), 1, text.size(), out_);
    } else {
        std::string text;
        for (const std::string& m : reply.messages)
            text += m + "\n";
        for (const std::string& l : reply.lines)
            text += l + "\n";
        if (!reply.usage.empty())
            text += reply.usage + "\n";
        platform::console_write(out_, text);
    }
    std::fflush(out_);
}

void TLV0_STEPPER::plan(REPLY& reply) {
    const TLV_STATE_INT& s = *currentSequence()->currentState();
    const TLV_MODEL& model = *s.model;
    const bool building = s.paused();
    reply.lines.push_back(std::string("kind: ") + (building ? "being built" : kindName(s.stateKind)));
    reply.lines.push_back("date: " + number(s.date));
    reply.lines.push_back("next date: " + number(s.nextDate));
    reply.lines.push_back("step probability: " + number(s.stepProbability));
    reply.lines.push_back("cumulative probability: " + number(s.cumulativeProbability));
    reply.data["kind"] = kindName(s.stateKind);
    reply.data["paused"] = building;
    reply.data["date"] = s.date;
    reply.data["next_date"] = s.nextDate;
    reply.data["step_probability"] = s.stepProbability;
    reply.data["cumulative_probability"] = s.cumulativeProbability;
    json candidates = json::array();
    if (!building) {
        reply.lines.emplace_back("candidates:");
        for (std::uint32_t index : s.active()) {
            const RIR_OCCURRENCE& rule = s.ruleAt(index);
            const RULE_RECORD& record = s.records()[index];
            json transitions = json::array();
            std::string names;
            for (const RIR_TRANSITION& t : rule.transitions) {
                const std::string name = t.name == 0 ? std::string() : model.symbols.text(t.name);
                transitions.push_back(utf8(name));
                names += (names.empty() ? "" : "|") + name;
            }
            std::string chosen;
            if (record.choice >= 1 && record.choice <= rule.transitions.size() &&
                rule.transitions[record.choice - 1].name != 0)
                chosen = model.symbols.text(rule.transitions[record.choice - 1].name);
            const std::string object = model.symbols.text(rule.object);
            const std::string ruleName = model.symbols.text(rule.name);
            const char* law = lawName(rule.law);
            reply.lines.push_back("  " + std::to_string(index + 1) + " " + law + " " + ruleName +
                                  "(" + object + ") " + names + " date " +
                                  dateText(record.date) + " chosen " +
                                  (chosen.empty() ? std::string("-") : chosen));
            json candidate = json::object();
            candidate["index"] = index + 1;
            candidate["rule"] = utf8(ruleName);
            candidate["object"] = utf8(object);
            candidate["law"] = utf8(law);
            candidate["date"] = dateJson(record.date);
            candidate["chosen"] = utf8(chosen);
            candidate["transitions"] = transitions;
            candidates.push_back(candidate);
        }
    } else {
        reply.lines.push_back("paused at stage " + std::to_string(s.position.stage) + " rule " +
                              std::to_string(s.position.rule));
    }
    reply.data["candidates"] = candidates;
}

void TLV0_STEPPER::choose(const std::vector<std::string>& words, REPLY& reply) {
    TLV_STATE_INT& s = *currentSequence()->currentState();
    std::uint32_t index = 0;
    std::uint32_t transition = 1;
    if (!readIndex(words[1], index) || index == 0) {
        reply.ok = false;
        reply.usage = usageOf("choose");
        return;
    }
    if (words.size() == 3 && !readIndex(words[2], transition)) {
        // A transition by its name, among the rule's.
        transition = 0;
        if (index <= s.records().size()) {
            const RIR_OCCURRENCE& rule = s.ruleAt(index - 1);
            for (std::size_t t = 0; t < rule.transitions.size(); ++t)
                if (rule.transitions[t].name != 0 &&
                    words[2] == s.model->symbols.text(rule.transitions[t].name))
                    transition = static_cast<std::uint32_t>(t + 1);
        }
    }
    reply.ok = transition != 0 && s.setTransition(index, transition);
    if (transition == 0)
        process_reporter().report("TLVSEQ_error_choose_transition");
}

void TLV0_STEPPER::duration(const std::vector<std::string>& words, REPLY& reply) {
    double d = 0.0;
    if (!readNumber(words[1], d)) {
        reply.ok = false;
        reply.usage = usageOf("duration");
        return;
    }
    reply.ok = currentSequence()->currentState()->setTransitionDuration(d, true);
}

void TLV0_STEPPER::next(const std::vector<std::string>& words, REPLY& reply) {
    static const char* const modes[] = {"rule", "bp", "stage", "state"};
    int mode = -1;
    for (int m = 0; m < 4; ++m)
        if (words[1] == modes[m])
            mode = m;
    if (mode < 0) {
        reply.ok = false;
        reply.usage = usageOf("next");
        return;
    }
    reply.ok = advanceCurrentSimulation(mode);
    const TLV_STATE_INT& s = *currentSequence()->currentState();
    reply.data["paused"] = s.paused();
    reply.data["date"] = s.date;
    if (s.paused())
        reply.lines.push_back("paused at stage " + std::to_string(s.position.stage) + " rule " +
                              std::to_string(s.position.rule));
}

void TLV0_STEPPER::action(int identifier, REPLY& reply) {
    reply.ok = doAction(identifier);
}

void TLV0_STEPPER::state(const std::vector<std::string>& words, bool changedOnly, REPLY& reply) {
    TLV_STATE_INT& s = *currentSequence()->currentState();
    TLV_MODEL& model = *s.model;
    RECORD_NUMBER only = 0;
    if (words.size() == 2) {
        only = objectNamed(model, words[1]);
        if (only == 0) {
            reply.ok = !process_reporter().report("TLVSEQ_error_object_not_defined",
                                                  words[1].c_str());
            return;
        }
    }
    std::vector<const ATTRIBUTE_INFO*> listed;
    if (changedOnly) {
        if (s.predecessor != nullptr)
            s.differingAttributes(*s.predecessor, true, listed);
    } else {
        for (const ATTRIBUTE_INFO& info : model.attributes)
            if (info.displayed && (only == 0 || info.object == only))
                listed.push_back(&info);
    }
    json attributes = json::array();
    for (const ATTRIBUTE_INFO* info : listed) {
        const std::string object = model.symbols.text(model.objects[info->object - 1].name);
        const std::string name = model.symbols.text(info->name);
        const std::string value =
            valueText(info->domain, s.storedValue(*info), model.symbols, CBooleanWords::english);
        std::string line = object + "." + name + " = " + value;
        json attribute = json::object();
        attribute["object"] = utf8(object);
        attribute["name"] = utf8(name);
        attribute["value"] = utf8(value);
        if (s.predecessor != nullptr) {
            const std::string previous = valueText(info->domain, s.predecessor->storedValue(*info),
                                                   model.symbols, CBooleanWords::english);
            attribute["previous"] = utf8(previous);
            if (changedOnly || previous != value)
                line += " (was " + previous + ")";
        } else {
            attribute["previous"] = nullptr;
        }
        reply.lines.push_back(line);
        attributes.push_back(attribute);
    }
    reply.data["attributes"] = attributes;
}

void TLV0_STEPPER::used(REPLY& reply) {
    const TLV_STATE_INT& s = *currentSequence()->currentState();
    const TLV_MODEL& model = *s.model;
    json stages = json::array();
    json* current = nullptr;
    std::int32_t lastMarker = 0;
    for (std::int32_t entry : s.usedRules()) {
        if (isStageMarker(entry)) {
            if (entry == lastMarker)
                continue;
            lastMarker = entry;
            const auto number = static_cast<RECORD_NUMBER>(entry >> 24);
            std::string name;
            for (const SUB_MODEL_STAGE& stage : model.stages)
                if (stage.number == number && stage.name != 0)
                    name = model.symbols.text(stage.name);
            reply.lines.push_back("stage " + name);
            json stage = json::object();
            stage["stage"] = utf8(name);
            stage["rules"] = json::array();
            stages.push_back(stage);
            current = &stages.back();
            continue;
        }
        const RECORD_NUMBER number = static_cast<RECORD_NUMBER>(entry < 0 ? -entry : entry);
        if (number == 0 || number > model.interactions.size())
            continue;
        const RIR_INTERACTION& rule = model.interactions[number - 1];
        const std::string ruleName = model.symbols.text(rule.name);
        const std::string object = model.symbols.text(rule.object);
        const char* branch = entry > 0 ? "THEN" : "ELSE";
        reply.lines.push_back("  " + ruleName + "(" + object + ") " + branch);
        if (current != nullptr) {
            json used = json::object();
            used["rule"] = utf8(ruleName);
            used["object"] = utf8(object);
            used["branch"] = branch;
            (*current)["rules"].push_back(used);
        }
    }
    if (s.usedRules().empty())
        process_reporter().report("TLVSEQ_info_no_used_rules");
    reply.data["stages"] = stages;
}

void TLV0_STEPPER::evaluate(const std::string& text, REPLY& reply) {
    if (expressions_ == nullptr) {
        reply.ok = !process_reporter().report("CLI_eval_needs_source");
        return;
    }
    const std::size_t index = expressions_->add(text);
    if (index == 0) {
        reply.ok = false;
        reply.laterMessages = messageLines(expressions_->lastMessages().c_str());
        return;
    }
    const CUserValue value = expressions_->evaluate(index, *currentSequence()->currentState());
    const std::string shown = expressions_->valueText(value, CBooleanWords::english);
    reply.ok = value.ok;
    reply.lines.push_back(shown);
    reply.data["value"] = utf8(shown);
    reply.data["domain"] = domainName(value.domain);
}

void TLV0_STEPPER::breakpoint(const std::vector<std::string>& words, REPLY& reply) {
    TLV_MODEL& model = *currentModel();
    const SYMBOL rule = model.symbols.find(words[1].c_str());
    const SYMBOL object = model.symbols.find(words[2].c_str());
    bool found = false;
    bool set = false;
    const auto toggle = [&](std::vector<std::uint8_t>& flags, std::size_t count, std::size_t i) {
        if (flags.size() < count)
            flags.resize(count, 0);
        flags[i] = flags[i] != 0 ? 0 : 1;
        set = flags[i] != 0;
        found = true;
    };
    for (std::size_t i = 0; i < model.interactions.size() && !found; ++i)
        if (rule != 0 && model.interactions[i].name == rule && model.interactions[i].object == object)
            toggle(model.interactionBreakpoints, model.interactions.size(), i);
    for (std::size_t i = 0; i < model.occurrences.size() && !found; ++i)
        if (rule != 0 && model.occurrences[i].name == rule && model.occurrences[i].object == object)
            toggle(model.occurrenceBreakpoints, model.occurrences.size(), i);
    if (!found) {
        reply.ok = !process_reporter().report("CLI_step_unknown_rule", words[1].c_str(),
                                              words[2].c_str());
        return;
    }
    reply.lines.emplace_back(set ? "breakpoint set" : "breakpoint removed");
    reply.data["set"] = set;
}

void TLV0_STEPPER::watch(const std::vector<std::string>& words, REPLY& reply) {
    TLV_MODEL& model = *currentModel();
    const RECORD_NUMBER object = objectNamed(model, words[2]);
    const SYMBOL name = model.symbols.find(words[1].c_str());
    for (ATTRIBUTE_INFO& info : model.attributes)
        if (object != 0 && name != 0 && info.object == object && info.name == name) {
            if (!model.attributes.setWatched(info, !info.watched())) {
                reply.ok = false;
                return;
            }
            reply.lines.emplace_back(info.watched() ? "watchpoint set" : "watchpoint removed");
            reply.data["set"] = info.watched();
            return;
        }
    reply.ok = !process_reporter().report("CLI_step_unknown_attribute", words[1].c_str(),
                                          words[2].c_str());
}

void TLV0_STEPPER::clear(REPLY& reply) {
    TLV_MODEL& model = *currentModel();
    model.interactionBreakpoints.clear();
    model.occurrenceBreakpoints.clear();
    for (ATTRIBUTE_INFO& info : model.attributes)
        if (!model.attributes.setWatched(info, false))
            reply.ok = false;
    reply.lines.emplace_back("breakpoints and watchpoints removed");
}

void TLV0_STEPPER::probability(const std::vector<std::string>& words, REPLY& reply) {
    double t = 0.0;
    double eps[3] = {0.0, 0.0, 0.0};
    bool ok = readNumber(words[1], t) && t >= 0.0;
    for (std::size_t i = 2; i < words.size() && ok; ++i)
        ok = readNumber(words[i], eps[i - 2]) && eps[i - 2] >= 0.0;
    if (!ok) {
        reply.ok = false;
        reply.usage = usageOf("prob");
        return;
    }
    if (words.size() == 5) {
        SEQUENCE_PROBABILITY_BOUNDS& bounds = sequenceProbabilityBounds();
        bounds.fastStateBound = eps[0];
        bounds.smallValueBound = eps[1];
        bounds.mergeTolerance = eps[2];
    }
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    // Without a mission time the sequence's probability is that of its current state.
    const double p = t == 0.0 ? sequence.currentState()->cumulativeProbability
                              : sequence.sequenceProbability(t);
    if (std::isnan(p)) {
        // Not computed (a rate that is no finite number of at least 0): said so, rather than
        // printed as a number.
        process_reporter().report("CLI_probability_unknown", number(t).c_str());
        reply.lines.emplace_back("probability: unknown");
        reply.data["probability"] = nullptr;
        return;
    }
    reply.lines.push_back("probability: " + number(p));
    reply.data["probability"] = p;
}

void TLV0_STEPPER::record(REPLY& reply) {
    if (session_ == nullptr) {
        reply.ok = !process_reporter().report("CLI_step_needs_source");
        return;
    }
    std::optional<CRecordedSequence> sequence = sequenceFromSession(*session_);
    if (!sequence) {
        reply.ok = !process_reporter().report("FS_no_simulation");
        return;
    }
    sequences.push_back(std::move(*sequence));
    reply.lines.push_back("sequence " + std::to_string(sequences.size()) + " recorded, " +
                          std::to_string(sequences.back().branches.size()) + " branches");
    reply.data["sequence"] = sequences.size();
    reply.data["branches"] = sequences.back().branches.size();
}

void TLV0_STEPPER::save(const std::string& path, REPLY& reply) {
    if (platform::same_file(path, modelFile)) {
        reply.ok = !process_reporter().report("ALL_output_is_input", path.c_str());
        return;
    }
    reply.ok = saveSequenceFile(path, sequences);
    if (reply.ok)
        reply.lines.push_back(std::to_string(sequences.size()) + " sequences written to " + path);
    reply.data["sequences"] = sequences.size();
}

void TLV0_STEPPER::replay(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t n = 0;
    if (!readIndex(words[1], n) || n == 0 || n > sequences.size()) {
        reply.ok = false;
        reply.usage = usageOf("replay");
        return;
    }
    if (session_ == nullptr) {
        reply.ok = !process_reporter().report("CLI_step_needs_source");
        return;
    }
    const CReplayStop stop = replaySequence(*session_, sequences[n - 1], true);
    reply.ok = stop.kind == CReplayStop::Kind::none;
    std::string text = reply.ok ? "replayed" : failureText(stop);
    reply.lines.push_back(text);
    reply.data["replayed"] = reply.ok;
    if (!reply.ok)
        reply.data["failure"] = utf8(text);
}

void TLV0_STEPPER::listSequences(REPLY& reply) {
    json list = json::array();
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        const CRecordedSequence& sequence = sequences[i];
        std::string validity = sequence.validity.state == SequenceValidity::State::valid
                                   ? "OK"
                                   : sequence.validity.errorText;
        reply.lines.push_back(std::to_string(i + 1) + " '" + sequence.name + "' " +
                              std::to_string(sequence.branches.size()) + " branches" +
                              (validity.empty() ? std::string() : " " + validity));
        json entry = json::object();
        entry["index"] = i + 1;
        entry["name"] = utf8(sequence.name);
        entry["branches"] = sequence.branches.size();
        entry["validity"] = utf8(validity);
        list.push_back(entry);
    }
    reply.data["sequences"] = list;
}
