/// @file
/// The scriptable stepper: commands on the running simulation and their replies.
#include "stepper.h"

#include "debugger/sequence_export.h"
#include "debugger/sequence_ops.h"
#include "debugger/session_rows.h"
#include "debugger/session_run.h"
#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "debugger/value_text.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "simulation/sequence.h"
#include "simulation/sequence_probability.h"
#include "simulation/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

using nlohmann::json;

// What one command gathers before a single reply is written: execute makes it, the command's
// method fills it, and write turns it into text or one JSON object. Text output uses messages,
// lines and usage; JSON output uses records, data and usage. A command therefore has to put its
// result in both lines and data to be seen in both forms.
struct TLV0_STEPPER::REPLY {
    std::string command;
    // Starts true, so a method that has nothing to refuse leaves it alone. A false value makes
    // execute drop the completion messages and marks the whole stepper as failed.
    bool ok = true;
    std::vector<std::string> messages;
    /// The same messages, each with its key and criticity, for the JSON form.
    std::vector<CActionMessage> records;
    // Written after the messages, one entry a line and without the line end, which write adds. The
    // JSON form never carries them, so whatever a script must read goes in data as well.
    std::vector<std::string> lines; // the text form
    std::string usage;              // for a command given wrongly
    /// Messages collected apart (a refused expression's), after the reporter's.
    std::vector<std::string> laterMessages;
    std::vector<CActionMessage> laterRecords;
    /// The command paused an advance: the service's "Action completed" is not its outcome.
    bool paused = false;
    /// The command made many actions of the service: their "Action completed" say nothing.
    bool manyActions = false;
    // Its keys are copied into the same object as command, ok and messages, after these are set. A
    // key of the same name here would replace the common one.
    json data = json::object(); // the fields of the JSON form besides the common ones
};

namespace {

/// JSON is UTF-8 whatever the console conversion says.
std::string utf8(const std::string& latin1) {
    // The JSON library refuses to dump a string that is not valid UTF-8, so each name, law or text
    // of the model has to pass through here before it enters a JSON value.
    return platform::latin1_to_utf8(latin1);
}

// Text for the reader: %g keeps six significant digits, so 1234567 reads 1.23457e+06. The JSON
// form gets the double itself and loses nothing to this rounding.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// A planned date as the planning shows it: "never" for a rule the choice excludes.
std::string dateText(double date) {
    // The bound itself counts as excluded, and so does any date past it. dateJson applies the same
    // test, so both forms of a reply agree on which rules are excluded.
    return date >= excludedDate ? std::string("never") : number(date);
}

// Gives null where the text form says "never", so that a reader of the JSON does not take the
// excluded bound for a real date.
json dateJson(double date) {
    return date >= excludedDate ? json(nullptr) : json(date);
}

// A domain without a word gives "none", which keeps the null pointer out of the JSON string built
// from the result. expressionRows writes the same word for a refused row.
const char* domainName(std::int32_t domain) {
    const char* word = domainWord(domain);
    return word != nullptr ? word : "none";
}

// Runs of blanks count as one separator and blanks at the ends vanish, so no word is empty.
// execute relies on this when it reads the first character of the first word. What needs the
// blanks inside a text takes it from the line instead.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Accepts the text when strtod reads it to its last character and the result is finite. Thus "2.5"
// passes, "2.5s" stops at the s and fails, and "inf", "nan" or the overflowing "1e999" fail on the
// last test. The sign is left for the caller to judge, and value may have been written even when
// the result is false.
bool readNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// Reads an unsigned decimal number and leaves value untouched on refusal, which choose needs to
// keep its default transition. Nine digits at most means 999999999 at most, which fits both the 32
// bits here and the int some callers cast to. Zero is accepted, so a caller that counts from 1 has
// to refuse it.
bool readIndex(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

/// The lines the reporter wrote while a command ran.
std::vector<std::string> messageLines(const char* text) {
    // Cuts at each line end: "a\nb\n" gives "a" and "b", with no empty entry for the final line
    // end, while an empty line in the middle is kept. A last line without its line end is taken
    // too.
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
        // Steps over the line end. When none was found this goes one past the size, which ends the
        // loop.
        start = end + 1;
    }
    return lines;
}

/// The text of `line` after its `skip` first words (the first being `command`), without the
/// blanks at its ends: a file name or an expression may hold blanks.
std::string restOf(const std::string& line, const char* command, int skip) {
    // The command is the line's first word, so the first match is the command itself and not a
    // later occurrence in its argument. With "expr add x + 1" and skip 2, this stops after "expr",
    // the loop moves past "add", and the result is "x + 1".
    std::size_t at = line.find(command) + std::strlen(command);
    for (int word = 1; word < skip; ++word) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
    }
    // When the words ran out, the position is already npos and is passed on as it is, so that
    // "expr list" with skip 2 gives an empty text.
    const std::size_t start = at == std::string::npos ? at : line.find_first_not_of(" \t", at);
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = line.find_last_not_of(" \t");
    return line.substr(start, end + 1 - start);
}

// Gives the line for a known command used wrongly, or the full list for anything not in the table.
// Commands that take no argument have no row, so "back 2" gets the full list too. A new command
// with arguments needs a row here, a place in the full list and a line in the help.
const char* usageOf(const std::string& command) {
    static const char* const usages[][2] = {
        {"choose", "usage: choose INDEX [TRANSITION] | choose RULE OBJECT [TRANSITION]"},
        {"duration", "usage: duration D"},
        {"next", "usage: next rule|bp|stage|state"},
        {"state", "usage: state [OBJECT]"},
        {"eval", "usage: eval EXPRESSION"},
        {"break", "usage: break RULE OBJECT | break when EXPRESSION"},
        {"enable", "usage: enable K"},
        {"disable", "usage: disable K"},
        {"delete", "usage: delete K"},
        {"run", "usage: run N | run until DATE | run until EXPRESSION"},
        {"goto", "usage: goto N"},
        {"diff", "usage: diff N M"},
        {"watch", "usage: watch ATTRIBUTE OBJECT"},
        {"prob", "usage: prob T [EPS1 EPS2 EPS3]"},
        {"save", "usage: save FILE"},
        {"replay", "usage: replay N"},
        {"expr", "usage: expr add EXPRESSION | expr list | expr remove N"},
        {"export", "usage: export FILE.csv|FILE.json"},
    };
    for (const auto& usage : usages)
        if (command == usage[0])
            return usage[1];
    return "usage: plan | choose INDEX [TRANSITION] | choose RULE OBJECT [TRANSITION] | "
           "duration D | next rule|bp|stage|state | back | first | restart | state [OBJECT] | "
           "changed | used | eval EXPRESSION | break RULE OBJECT | watch ATTRIBUTE OBJECT | "
           "clear | prob T [EPS1 EPS2 EPS3] | record [NAME] | save FILE | sequences | "
           "replay N | expr add EXPRESSION | expr list | expr remove N | "
           "export FILE.csv|FILE.json | break when EXPRESSION | breaks | enable K | disable K | "
           "delete K | run N | run until DATE | run until EXPRESSION | goto N | diff N M | help | "
           "quit";
}

// Printed as it stands by the help command, one reply line an entry. The wording is independent of
// the tests in execute, so a change of a command's form has to be made in both places.
const char* const helpLines[] = {
    "plan                      the current state and its planned rules",
    "choose INDEX [TRANSITION] designate the rule (and transition) that fires next",
    "choose RULE OBJECT [TRANSITION]  the same by the rule's names",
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
    "record [NAME]             add the current sequence to the sequences",
    "save FILE                 write the sequences to a sequence file",
    "sequences                 list the sequences",
    "replay N                  replay sequence N from the first state",
    "expr add EXPRESSION       add an expression whose values an export writes",
    "expr list                 the expressions kept for the model, those added, their values",
    "expr remove N             remove expression N",
    "export FILE.csv|FILE.json write the sequence, first state to current, one record each",
    "break when EXPRESSION     stop an advance as soon as the expression becomes true",
    "breaks                    list the breakpoints, watchpoints and conditional breaks",
    "enable K | disable K      turn break K of the list on or off",
    "delete K                  remove break K from the list",
    "run N                     enter N states with the default choices and durations",
    "run until DATE            run without leaving the state in which DATE falls",
    "run until EXPRESSION      run until a state in which the expression is true",
    "goto N                    back to state N, as so many back steps would",
    "diff N M                  the attributes whose values differ in states N and M",
    "help                      this list",
    "quit                      end the session",
    "# TEXT                    a comment",
};

/// A break of the list, as `breaks` shows it.
std::string breakText(const CBreak& entry) {
    // The three named kinds are written as kind name(object), and a condition as its expression.
    // The switch has no default, so the empty text after it serves a value outside the
    // enumeration. listBreaks, breakWhen and stopLines all use this form, so a break reads the
    // same in the list and when it stops an advance.
    switch (entry.kind) {
    case CBreakKind::interaction:
        return "rule " + entry.name + "(" + entry.object + ")";
    case CBreakKind::occurrence:
        return "occurrence " + entry.name + "(" + entry.object + ")";
    case CBreakKind::watch:
        return "watch " + entry.name + "(" + entry.object + ")";
    case CBreakKind::condition:
        return "when " + entry.expression;
    }
    return std::string();
}

// The JSON word for the kind, the same word breakText opens with, so that a script can tell the
// entries apart without parsing the text.
const char* breakKindName(CBreakKind kind) {
    switch (kind) {
    case CBreakKind::interaction:
        return "rule";
    case CBreakKind::occurrence:
        return "occurrence";
    case CBreakKind::watch:
        return "watch";
    case CBreakKind::condition:
        return "when";
    }
    return "rule";
}

/// Trims the blanks at both ends of a text given on the rest of a line.
std::string trimmed(const std::string& text) {
    // An entirely blank text gives an empty one here, before the second search, so the length
    // below is computed from two valid positions.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end + 1 - start);
}

/// Where an advance stands, named as the model declares its rules.
std::string pauseText(const CPausePlace& place) {
    // The tests go from the widest place to the narrowest, and each later one relies on the
    // earlier ones having failed. Stage 0 means a firing, then rule 0 means the start of a stage.
    // With a stage named S, a rule R on object O and after set, the text is "paused in stage S
    // after R(O)".
    if (place.beforePhase)
        return "paused before the interaction rules";
    const std::string rule = place.ruleName + "(" + place.object + ")";
    const char* side = place.after ? "after " : "before ";
    if (place.stage == 0)
        return std::string("paused ") + side + "firing " + rule;
    if (place.rule == 0)
        return "paused before stage " + place.stageName;
    return "paused in stage " + place.stageName + " " + side + rule;
}

json pauseJson(const CPausePlace& place) {
    json pause = json::object();
    // Stage 0 alone does not prove a firing, since it may also hold before the interaction rules.
    // Both conditions together follow the order of the tests in pauseText.
    const bool firing = !place.beforePhase && place.stage == 0;
    // A missing stage or rule is null rather than absent, so every pause object has the same keys.
    pause["stage"] = place.stage == 0 ? json(nullptr) : json(utf8(place.stageName));
    pause["rule"] = place.rule == 0 ? json(nullptr) : json(utf8(place.ruleName));
    pause["object"] = place.rule == 0 ? json(nullptr) : json(utf8(place.object));
    pause["after"] = place.after;
    pause["firing"] = firing;
    pause["before_rules"] = place.beforePhase;
    return pause;
}

/// A value as JSON: a number as a number, a boolean as a boolean, a symbol as its name.
json typedValue(std::int32_t domain, const ValueRecord& value, const std::string& text) {
    // A value that is not present becomes null whatever its domain, and the payload is not read.
    // The text passed along matters for symbols and for domains without a case of their own.
    if (value.present == 0)
        return nullptr;
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return value.payload.boolean != 0;
    case DOMAIN_ENTIER:
        return value.payload.integer;
    case DOMAIN_REEL:
        // JSON has no infinity and no not-a-number.
        return std::isfinite(value.payload.real) ? json(value.payload.real) : json(nullptr);
    case DOMAIN_SYMBOLIC:
        // A symbol's text may come between quotes, which the JSON string does not need: 'open' is
        // given as open. The size test keeps a text made of one quote from being taken for both
        // ends at once.
        return utf8(text.size() >= 2 && text.front() == '\'' && text.back() == '\''
                        ? text.substr(1, text.size() - 2)
                        : text);
    default:
        return utf8(text);
    }
}

} // namespace

TLV0_STEPPER::TLV0_STEPPER(CSimulationSession& session, std::FILE* out, bool json)
    : session_(session), out_(out), json_(json) {
    // The evaluation tool's expressions the session was given (the record's) are its first
    // rows; one the model no longer reads keeps its row, without values, as in an export.
    CUserExpressions* expressions = session_.expressions();
    if (expressions == nullptr)
        return;
    // A refused text gets index 0 and is reported, but its row is still added, so the row numbers
    // follow the order of the session's texts. expressionRows tests for that 0 before it evaluates
    // anything.
    for (const std::string& text : session_.evaluationTexts()) {
        const std::size_t index = expressions->add(text);
        if (index == 0)
            process_reporter().report("CLI_step_expression_refused", text.c_str());
        exportExpressions_.push_back(CExportExpression{text, index});
    }
}

// Defined here, where CStateRows is a complete type, as the destruction of the owned rows
// requires.
TLV0_STEPPER::~TLV0_STEPPER() = default;

// Builds the rows at the first state or changed command and hands out the same object afterwards.
// The stepper owns it, so the reference stays good as long as the stepper lives.
const CStateRows& TLV0_STEPPER::stateRows() {
    // The rows hold for the model of the start; a step changes values only.
    if (stateRows_ == nullptr)
        stateRows_ = std::make_unique<CStateRows>(session_);
    return *stateRows_;
}

// Reads commands until the input ends or execute asks to stop. Bytes are taken one at a time, so a
// line has no length limit.
void TLV0_STEPPER::run(std::FILE* in) {
    std::string line;
    int c;
    for (;;) {
        line.clear();
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        // The end of the input ends the session only when nothing was read before it. A last line
        // without its line end is still executed, and the test after execute then leaves the loop.
        if (c == EOF && line.empty())
            return;
        // Removes the carriage return of a script written with CR LF line ends, which would
        // otherwise stay at the end of the last argument. It comes before the copy into typed, so
        // file names are rid of it as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // What a terminal types is UTF-8; inside, every text is ISO-8859-1.
        const std::string typed = line;
        if (platform::console_conversion_enabled())
            line = platform::utf8_to_latin1(line);
        // Both forms are handed over: the converted line for words, names and expressions, and the
        // typed bytes for the file names of save and export.
        if (!execute(line, typed) || c == EOF)
            return;
    }
}

// Runs one command from its words to its written reply. It returns false for quit and exit, and
// true for everything else, a failed command included, so that a script goes on after an error.
// Blank lines and comments give no reply at all, even in JSON.
bool TLV0_STEPPER::execute(const std::string& line, const std::string& typed) {
    const std::vector<std::string> words = split(line);
    if (words.empty() || words.front().front() == '#')
        return true;
    REPLY reply;
    reply.command = words.front();
    const std::string& command = reply.command;
    // Tested before the running simulation is asked for, so the session can be ended without one.
    // The JSON form answers with a plain success; the text form writes nothing.
    if (command == "quit" || command == "exit") {
        if (json_)
            write(reply);
        return false;
    }

    // A JSON reply is UTF-8 with MMI_SIMU too: a name joins its messages as a text inside, to be
    // converted once with them.
    std::optional<platform::UTF8_OUTPUT_SCOPE> utf8Output;
    if (json_)
        utf8Output.emplace();
    // The handlers run inside the collection, so what they send to the reporter lands in this
    // reply. Each branch tests the number of words before it calls its handler, and the handlers
    // index words without testing again. A new branch has to keep that rule.
    const CActionResult collected = runCollecting([&]() {
        ERROR_REPORTER& reporter = process_reporter();
        if (!session_.running()) {
            // Comes first in the chain, so no handler below runs without a simulation, and help is
            // refused then too.
            reply.ok = !reporter.report("FS_no_simulation");
        } else if (command == "plan" && words.size() == 1) {
            plan(reply);
        } else if (command == "choose" && words.size() >= 2 && words.size() <= 4) {
            choose(words, reply);
        } else if (command == "duration" && words.size() == 2) {
            duration(words, reply);
        } else if (command == "next" && words.size() == 2) {
            next(words, reply);
        } else if (command == "back" && words.size() == 1) {
            reply.ok = session_.back();
        } else if (command == "first" && words.size() == 1) {
            reply.ok = session_.first();
        } else if (command == "restart" && words.size() == 1) {
            reply.ok = session_.restart(false);
        } else if (command == "state" && words.size() <= 2) {
            state(words, false, reply);
        } else if (command == "changed" && words.size() == 1) {
            state(words, true, reply);
        } else if (command == "used" && words.size() == 1) {
            used(reply);
        } else if (command == "eval" && words.size() >= 2) {
            const std::size_t at = line.find("eval") + 4;
            evaluate(line.substr(at), reply);
        } else if (command == "break" && words.size() >= 3 && words[1] == "when") {
            // A conditional break: the rest of the line, blanks and all, is its expression.
            const std::size_t at = line.find("when", line.find("break") + 5) + 4;
            // The search for "when" starts after "break", and the text starts after "when": "break
            // when x > 1" gives " x > 1", which breakWhen trims. This branch has to stay ahead of
            // the next one, because "break when ok" also has three words and would be taken for a
            // rule named when.
            breakWhen(line.substr(at), reply);
        } else if (command == "break" && words.size() == 3) {
            breakpoint(words, reply);
        } else if (command == "watch" && words.size() == 3) {
            watch(words, reply);
        } else if (command == "clear" && words.size() == 1) {
            clear(reply);
        } else if (command == "prob" && (words.size() == 2 || words.size() == 5)) {
            probability(words, reply);
        } else if (command == "record") {
            // The name may hold blanks, as a sequence file's names do.
            const std::size_t at = line.find("record") + 6;
            const std::size_t start = line.find_first_not_of(" \t", at);
            const std::size_t end = line.find_last_not_of(" \t");
            // Without a name the first search finds nothing, and the sequence is recorded with an
            // empty name rather than refused.
            record(start == std::string::npos ? std::string() : line.substr(start, end + 1 - start),
                   reply);
        } else if (command == "save" && words.size() >= 2) {
            // The name may hold blanks, but not at its ends: a blank left at the end of a
            // script's line would make a file that no one can find by its name.
            save(restOf(typed, "save", 1), reply);
        } else if (command == "replay" && words.size() == 2) {
            replay(words, reply);
        } else if (command == "sequences" && words.size() == 1) {
            listSequences(reply);
        } else if (command == "expr" && words.size() >= 2) {
            // The evaluation tool's rows, which an export writes the values of.
            expressionRows(words, restOf(line, "expr", 2), reply);
        } else if (command == "export" && words.size() >= 2) {
            exportSequence(restOf(typed, "export", 1), reply);
            // The break list, runs, jumps and differences of states.
        } else if (command == "breaks" && words.size() == 1) {
            listBreaks(reply);
        } else if ((command == "enable" || command == "disable" || command == "delete") &&
                   words.size() == 2) {
            changeBreak(words, reply);
        } else if (command == "run" && words.size() == 2) {
            // "run until" with nothing after it also has two words and comes here. "until" is not
            // a number, so runStates answers with the usage.
            runStates(words, reply);
        } else if (command == "run" && words.size() >= 3 && words[1] == "until") {
            // Looks for "until" after "run" and keeps all that follows, so an expression with
            // blanks reaches runUntil whole.
            const std::size_t at = line.find("until", line.find("run") + 3) + 5;
            runUntil(line.substr(at), reply);
        } else if (command == "goto" && words.size() == 2) {
            goToState(words, reply);
        } else if (command == "diff" && words.size() == 3) {
            difference(words, reply);
        } else if (command == "help" && words.size() == 1) {
            for (const char* help : helpLines)
                reply.lines.emplace_back(help);
        } else {
            // Reached by an unknown command and by a known one with the wrong number of words. No
            // message is reported; the usage line is the explanation.
            reply.ok = false;
            reply.usage = usageOf(command);
        }
        return reply.ok;
    });
    // Messages and records are joined in the same order, the reporter's first and the later ones
    // after. They are joined before dropCompletion runs, since it removes lines according to the
    // records.
    reply.messages = messageLines(collected.text.c_str());
    reply.messages.insert(reply.messages.end(), reply.laterMessages.begin(),
                          reply.laterMessages.end());
    reply.records = collected.messages;
    reply.records.insert(reply.records.end(), reply.laterRecords.begin(), reply.laterRecords.end());
    if (!reply.ok || reply.paused || reply.manyActions)
        dropCompletion(reply);
    // Once set, it stays set: a later success does not clear the failure of an earlier command.
    failed_ = failed_ || !reply.ok;
    write(reply);
    return true;
}

// Removes the service's completion messages from both lists. The records are recognised by their
// key, but the text lines have no key, so each removed record leaves the end of its line and a
// count, and that many lines with this end are removed. Two completion records thus take away two
// lines, and a third line with the same end would stay.
void TLV0_STEPPER::dropCompletion(REPLY& reply) {
    static const char* const completed = "TLVSEQ_info_action_completed";
    // One line goes with each record; a run of many states has as many of them, so both
    // lists are gone through once.
    std::vector<std::pair<std::string, std::size_t>> ends; // line end, lines still to drop
    // The predicate captures the counts by reference, so they hold even if the algorithm copies
    // the predicate.
    auto kept = std::remove_if(
        reply.records.begin(), reply.records.end(), [&ends](const CActionMessage& record) {
            if (record.key != completed)
                return false;
            // A text line carries something before the message, so only its end can be compared.
            // The colon and blank in front make a match on a part of a longer word less likely.
            const std::string end = ": " + record.text;
            auto found = std::find_if(ends.begin(), ends.end(),
                                      [&end](const auto& e) { return e.first == end; });
            if (found == ends.end())
                ends.emplace_back(end, 1);
            else
                ++found->second;
            return true;
        });
    reply.records.erase(kept, reply.records.end());
    if (ends.empty())
        return;
    // Each match uses up one count, and a count at 0 no longer matches. The size test comes before
    // the subtraction, which would wrap around for a line shorter than the end looked for.
    auto lines =
        std::remove_if(reply.messages.begin(), reply.messages.end(), [&ends](const std::string& m) {
            for (auto& [end, left] : ends)
                if (left > 0 && m.size() >= end.size() &&
                    m.compare(m.size() - end.size(), end.size(), end) == 0) {
                    --left;
                    return true;
                }
            return false;
        });
    reply.messages.erase(lines, reply.messages.end());
}

void TLV0_STEPPER::write(const REPLY& reply) {
    if (json_) {
        // One object on one line is written for each reply, so a reader can parse the output line
        // by line.
        json object = json::object();
        object["command"] = utf8(reply.command);
        object["ok"] = reply.ok;
        json messages = json::array();
        for (const CActionMessage& m : reply.records) {
            json message = json::object();
            message["key"] = m.key;
            message["criticity"] = m.criticity;
            message["text"] = utf8(m.text);
            // The context key is left out when there is no context, so a reader has to test for
            // it.
            if (!m.context.empty()) {
                json context = json::array();
                for (const std::string& line : m.context)
                    context.push_back(utf8(line));
                message["context"] = context;
            }
            messages.push_back(message);
        }
        object["messages"] = messages;
        for (const auto& [key, value] : reply.data.items())
            object[key] = value;
        if (!reply.usage.empty())
            object["usage"] = utf8(reply.usage);
        const std::string text = object.dump() + "\n";
        // The bytes are already UTF-8 and go out directly, whereas the text form goes through the
        // platform's console writer.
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
    // Flushing after each reply lets a program that drives the stepper through a pipe read the
    // answer before it sends the next command.
    std::fflush(out_);
}

// Shows the current state with the rules planned in it, or the place of the pause while the state
// is still being built. The numbers given as indexes here are those that choose accepts.
void TLV0_STEPPER::plan(REPLY& reply) {
    const CStateStatus status = session_.status();
    const bool building = status.building;
    reply.lines.push_back(std::string("kind: ") +
                          (building ? "being built" : stateKindWord(status.kind)));
    reply.lines.push_back("date: " + number(status.date));
    reply.lines.push_back("next date: " + number(status.nextDate));
    reply.lines.push_back("step probability: " + number(status.stepProbability));
    reply.lines.push_back("cumulative probability: " + number(status.cumulativeProbability));
    // The text replaces the kind by "being built" during a pause, but the JSON keeps the state's
    // kind here and tells the pause by the paused field.
    reply.data["kind"] = stateKindWord(status.kind);
    reply.data["paused"] = building;
    reply.data["date"] = status.date;
    reply.data["next_date"] = status.nextDate;
    reply.data["step_probability"] = status.stepProbability;
    reply.data["cumulative_probability"] = status.cumulativeProbability;
    json candidates = json::array();
    if (!building) {
        reply.lines.emplace_back("candidates:");
        for (const CPlanningRule& rule : planningRows(session_).candidates) {
            json transitions = json::array();
            std::string names;
            for (const std::string& name : rule.transitions) {
                transitions.push_back(utf8(name));
                names += (names.empty() ? "" : "|") + name;
            }
            std::string chosen;
            // The chosen transition counts from 1. Anything outside 1 to the number of transitions
            // leaves the name empty, which the text shows as "-" and the JSON as an empty string.
            // With two transitions, 2 takes the second name and 3 takes none.
            if (rule.chosen >= 1 &&
                static_cast<std::size_t>(rule.chosen) <= rule.transitions.size())
                chosen = rule.transitions[static_cast<std::size_t>(rule.chosen - 1)];
            std::string line = "  " + std::to_string(rule.ruleIndex) + " " + rule.law + " " +
                               rule.rule + "(" + rule.object + ") " + names + " date " +
                               dateText(rule.date) + " chosen " +
                               (chosen.empty() ? std::string("-") : chosen);
            json probabilities = json::array();
            // Only an instantaneous rule has probabilities to show, joined with "|" as the
            // transition names are. For other rules the JSON key is absent rather than empty.
            if (rule.instantaneous) {
                std::string shown;
                for (const CPlanningOutcome& outcome : rule.outcomes) {
                    shown += (shown.empty() ? "" : "|") + number(outcome.probability);
                    probabilities.push_back(outcome.probability);
                }
                line += " probabilities " + shown;
            }
            reply.lines.push_back(line);
            json candidate = json::object();
            candidate["index"] = rule.ruleIndex;
            candidate["rule"] = utf8(rule.rule);
            candidate["object"] = utf8(rule.object);
            candidate["law"] = utf8(rule.law);
            candidate["date"] = dateJson(rule.date);
            candidate["chosen"] = utf8(chosen);
            candidate["transitions"] = transitions;
            if (rule.instantaneous)
                candidate["probabilities"] = probabilities;
            candidates.push_back(candidate);
        }
    } else {
        const CPausePlace place = pausePlace(session_);
        reply.lines.push_back(pauseText(place));
        reply.data["pause"] = pauseJson(place);
    }
    // Set in both cases, so during a pause the key is there with an empty array.
    reply.data["candidates"] = candidates;
}

// Designates the rule and transition to fire, by index or by names. The first argument decides: if
// it is all digits it is an index. "choose 3 2" means rule 3, transition 2, while "choose R O 2"
// finds the rule R on O and takes its transition 2. Without a transition the first one is taken.
void TLV0_STEPPER::choose(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t index = 0;
    std::uint32_t transition = 1;
    int rule = 0;
    std::size_t transitionWord = 2;
    if (readIndex(words[1], index)) {
        // Rules count from 1. execute lets up to four words through for the form by names, so the
        // form by index has to refuse the fourth itself.
        if (index == 0 || words.size() > 3) {
            reply.ok = false;
            reply.usage = usageOf("choose");
            return;
        }
        rule = static_cast<int>(index);
    } else {
        // By names: the rule, its object, and the transition when it is not the first.
        if (words.size() < 3) {
            reply.ok = false;
            reply.usage = usageOf("choose");
            return;
        }
        rule = session_.findRule(words[1], words[2]);
        if (rule < 0) {
            reply.ok = !process_reporter().report("CLI_step_unknown_rule", words[1].c_str(),
                                                  words[2].c_str());
            return;
        }
        // The names take one word more than an index, so the transition stands one place further.
        // The value also tells the message below which form was used.
        transitionWord = 3;
    }
    if (session_.status().building) {
        // Nothing is planned while the state is being built: the session says so.
        reply.ok = session_.chooseTransition(rule, static_cast<int>(transition));
        return;
    }
    // A rule may exist in the model without being planned in this state. Looking for it among the
    // candidates gives that case its own message, before any transition is looked up.
    bool planned = false;
    for (const CPlanningRule& candidate : planningRows(session_).candidates)
        planned = planned || candidate.ruleIndex == rule;
    if (!planned) {
        reply.ok = !process_reporter().report(
            "CLI_step_rule_not_planned",
            transitionWord == 2 ? words[1].c_str() : (words[1] + "(" + words[2] + ")").c_str());
        return;
    }
    // A number is read straight into transition by the test itself, and the lookup by name is then
    // skipped. A refused number leaves transition as it was, and the lookup replaces it. The
    // result 0 stands for no such transition, as does a typed 0.
    if (words.size() > transitionWord && !readIndex(words[transitionWord], transition))
        // A transition by its name, among the rule's.
        transition =
            static_cast<std::uint32_t>(session_.findTransition(rule, words[transitionWord]));
    // The session is not called with transition 0; the message for that case is reported just
    // after, while a refusal by the session itself adds nothing here.
    reply.ok = transition != 0 && session_.chooseTransition(rule, static_cast<int>(transition));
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
    // Only the form of the number has been tested, so a negative duration reaches the session,
    // whose answer becomes the outcome.
    reply.ok = session_.enterDuration(d);
}

// Advances the session in one of four modes, then compares the state before and after to say what
// happened. stopLines adds the breaks and the pause.
void TLV0_STEPPER::next(const std::vector<std::string>& words, REPLY& reply) {
    static const char* const modes[] = {"rule", "bp", "stage", "state"};
    // Matched by position with the words above: the index found in one picks the entry of the
    // other, so a new mode has to be added at the same place in both, and the loop bound raised.
    static const CStepMode stepModes[] = {CStepMode::rule, CStepMode::breakpoint, CStepMode::stage,
                                          CStepMode::state};
    int mode = -1;
    for (int m = 0; m < 4; ++m)
        if (words[1] == modes[m])
            mode = m;
    if (mode < 0) {
        reply.ok = false;
        reply.usage = usageOf("next");
        return;
    }
    // Taken before the advance, because the lines below need the old state number and whether a
    // pause was being resumed.
    const CStateStatus was = session_.status();
    reply.ok = session_.advance(stepModes[mode]);
    const CStateStatus status = session_.status();
    reply.data["paused"] = status.building;
    reply.data["date"] = status.date;
    // Makes execute drop the completion message: the service finished its action, but the state is
    // not finished.
    reply.paused = status.building;
    // A stage at a time, the end of a state is not seen otherwise.
    if (stepModes[mode] == CStepMode::stage && status.stateNumber != was.stateNumber) {
        reply.lines.push_back("entered state " + std::to_string(status.stateNumber) + " at date " +
                              number(status.date));
        reply.data["new_state"] = status.stateNumber;
    }
    // An advance that ends the phase it resumed leaves no pause to show: without this line it
    // would read as an advance that did nothing.
    if (reply.ok && was.building && !status.building && status.stateNumber == was.stateNumber &&
        session_.lastStop().kind == CAdvanceStop::Kind::none) {
        reply.lines.push_back("state " + std::to_string(status.stateNumber) + " complete");
        reply.data["completed"] = status.stateNumber;
    }
    // Comes last, so that the break and pause lines follow the line of the state entered or
    // completed.
    stopLines(reply);
}

// Adds why the last advance stopped and where it stands. next and run both end with it, after
// their own lines, and it reads the session's state at that moment, so it has to be called before
// anything else moves the session.
void TLV0_STEPPER::stopLines(REPLY& reply) {
    const CAdvanceStop& stop = session_.lastStop();
    const CStateStatus status = session_.status();
    if (stop.kind != CAdvanceStop::Kind::none) {
        json numbers = json::array();
        // Break numbers count from 1 as the list shows them, hence the subtraction. Several breaks
        // can stop the same advance, and each gets its line.
        for (std::size_t number : stop.breaks) {
            std::string line = "stopped by break " + std::to_string(number) + ": " +
                               breakText(session_.breaks()[number - 1]);
            // Without a pause the break was met as the state was finished, and no pause line
            // follows to tell where.
            if (!status.building)
                line += " (state " + std::to_string(status.stateNumber) + " complete)";
            reply.lines.push_back(line);
            numbers.push_back(number);
        }
        reply.data["breaks"] = numbers;
    }
    if (status.building) {
        const CPausePlace place = pausePlace(session_);
        reply.lines.push_back(pauseText(place));
        reply.data["pause"] = pauseJson(place);
        json watches = json::array();
        const SYMBOL_TAB& symbols = session_.engineModel()->symbols;
        // Each triggered watch shows the value before and after. The texts are computed first
        // because typedValue needs them for symbols.
        for (const CWatchChange& change : triggeredWatches(session_)) {
            const std::string was =
                valueText(change.domain, change.before, symbols, CBooleanWords::english);
            const std::string is =
                valueText(change.domain, change.after, symbols, CBooleanWords::english);
            reply.lines.push_back("watch " + change.name + "(" + change.object + ") " + was +
                                  " -> " + is);
            json watch = json::object();
            watch["object"] = utf8(change.object);
            watch["name"] = utf8(change.name);
            watch["previous"] = typedValue(change.domain, change.before, was);
            watch["value"] = typedValue(change.domain, change.after, is);
            watches.push_back(watch);
        }
        if (!watches.empty())
            reply.data["watches"] = watches;
    }
}

// Lists attributes for two commands: all or one object's for state, and those that differ from the
// previous state for changed. Both then share the same order and the same output.
void TLV0_STEPPER::state(const std::vector<std::string>& words, bool changedOnly, REPLY& reply) {
    const CStateRows& view = stateRows();
    const std::vector<CStateRow>& rows = view.rows();
    std::vector<std::size_t> listed;
    // The first state has no predecessor, so changed gives an empty list there and still succeeds.
    if (changedOnly) {
        if (view.hasPredecessor())
            listed = view.changed(true);
    } else {
        const bool one = words.size() == 2;
        // An object without attributes is known all the same: it has nothing to list.
        const TLV_MODEL& model = *session_.engineModel();
        // The object is looked up in the model and not among the rows, since one without
        // attributes has no row. Symbol 0 means the name is unknown and is not passed on to the
        // model.
        const SYMBOL name = one ? model.symbols.find(words[1].c_str()) : 0;
        const bool known = !one || (name != 0 && model.object_number(name) != 0);
        // The known flag stands in the loop condition, so an unknown object goes through no row
        // and falls to the error below. Rows the view does not display are skipped, also when
        // their object is asked for by name.
        for (std::size_t row = 0; known && row < rows.size(); ++row)
            if ((!one || rows[row].object == words[1]) && rows[row].displayed)
                listed.push_back(row);
        if (!known) {
            reply.ok =
                !process_reporter().report("TLVSEQ_error_object_not_defined", words[1].c_str());
            return;
        }
    }
    // In model order, as the model declares them.
    std::sort(listed.begin(), listed.end(), [&rows](std::size_t a, std::size_t b) {
        return rows[a].attribute < rows[b].attribute;
    });
    json attributes = json::array();
    for (std::size_t row : listed) {
        const std::string& object = rows[row].object;
        const std::string& name = rows[row].name;
        const std::string value = view.valueText(row, CBooleanWords::english);
        std::string line = object + "." + name + " = " + value;
        json attribute = json::object();
        attribute["object"] = utf8(object);
        attribute["name"] = utf8(name);
        attribute["value"] = typedValue(rows[row].domainCode, view.value(row), value);
        if (view.hasPredecessor()) {
            // state adds the previous value only where its text differs, while changed adds it to
            // each line. The JSON carries the previous value in both cases, and null in a first
            // state.
            const std::string previous = view.previousText(row, CBooleanWords::english);
            attribute["previous"] = typedValue(rows[row].domainCode, view.previous(row), previous);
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

// Lists the interaction rules applied, grouped by stage, each with the branch taken. In JSON a
// stage is an object with its own array of rules.
void TLV0_STEPPER::used(REPLY& reply) {
    json stages = json::array();
    const std::vector<CUsedStage> rows = usedRows(session_, true);
    for (const CUsedStage& stage : rows) {
        reply.lines.push_back("stage " + stage.name);
        json entry = json::object();
        entry["stage"] = utf8(stage.name);
        entry["rules"] = json::array();
        for (const CUsedRule& rule : stage.rules) {
            const char* branch = rule.thenBranch ? "THEN" : "ELSE";
            reply.lines.push_back("  " + rule.name + "(" + rule.object + ") " + branch);
            json used = json::object();
            used["rule"] = utf8(rule.name);
            used["object"] = utf8(rule.object);
            used["branch"] = branch;
            entry["rules"].push_back(used);
        }
        stages.push_back(entry);
    }
    // An empty list is information and not an error: the message is reported, but ok stays true
    // and the JSON still has its empty array.
    if (rows.empty())
        process_reporter().report("TLVSEQ_info_no_used_rules");
    reply.data["stages"] = stages;
}

// Compiles the text, evaluates it in the current state and gives the value with its domain. It
// does not add a row to the export's expressions.
void TLV0_STEPPER::evaluate(const std::string& text, REPLY& reply) {
    CUserExpressions* expressions = session_.expressions();
    if (expressions == nullptr) {
        reply.ok = !process_reporter().report("CLI_eval_needs_source");
        return;
    }
    const std::size_t index = expressions->add(text);
    if (index == 0) {
        reply.ok = false;
        // The reason for a refusal is kept by the expressions and does not come through the
        // reporter, so it is copied by hand, as lines for the text form and as records for the
        // JSON form.
        reply.laterMessages = messageLines(expressions->lastMessages().c_str());
        for (const ERROR_REPORTER::ACCUMULATED_MESSAGE& m : expressions->lastMessageRecords())
            reply.laterRecords.push_back(CActionMessage{m.key, m.criticity, m.text, m.context});
        return;
    }
    const CUserValue value = expressions->evaluate(index, *session_.currentState());
    const std::string shown = expressions->valueText(value, CBooleanWords::english);
    // A failed evaluation makes the command fail, but the text of the value is still shown.
    reply.ok = value.ok;
    reply.lines.push_back(shown);
    reply.data["value"] = typedValue(value.domain, value.value, shown);
    reply.data["domain"] = domainName(value.domain);
}

void TLV0_STEPPER::breakpoint(const std::vector<std::string>& words, REPLY& reply) {
    bool set = false;
    // The command toggles: it sets the opposite of what the rule has now. Interaction rules are
    // tried first, so an occurrence rule of the same names is reached only when no interaction
    // rule answers. Record number 0 means not found.
    if (const RECORD_NUMBER rule = session_.interactionRuleNamed(words[1], words[2])) {
        set = !session_.interactionBreakpoint(rule);
        session_.setInteractionBreakpoint(rule, set);
    } else if (const RECORD_NUMBER occurrence = session_.occurrenceRuleNamed(words[1], words[2])) {
        set = !session_.occurrenceBreakpoint(occurrence);
        session_.setOccurrenceBreakpoint(occurrence, set);
    } else {
        reply.ok =
            !process_reporter().report("CLI_step_unknown_rule", words[1].c_str(), words[2].c_str());
        return;
    }
    reply.lines.emplace_back(set ? "breakpoint set" : "breakpoint removed");
    reply.data["set"] = set;
}

void TLV0_STEPPER::watch(const std::vector<std::string>& words, REPLY& reply) {
    const long attribute = session_.attributeNamed(words[1], words[2]);
    if (attribute < 0) {
        reply.ok = !process_reporter().report("CLI_step_unknown_attribute", words[1].c_str(),
                                              words[2].c_str());
        return;
    }
    const auto index = static_cast<std::size_t>(attribute);
    // Toggles the watch, as break does for rules. The session may refuse, and the lines after it
    // read the state back from the session rather than assume it.
    if (!session_.setWatched(index, !session_.watched(index))) {
        reply.ok = false;
        return;
    }
    reply.lines.emplace_back(session_.watched(index) ? "watchpoint set" : "watchpoint removed");
    reply.data["set"] = session_.watched(index);
}

void TLV0_STEPPER::clear(REPLY& reply) {
    // The session removes them all in one call. On refusal the confirmation is not written.
    if (!session_.clearBreakpoints()) {
        reply.ok = false;
        return;
    }
    reply.lines.emplace_back("breakpoints and watchpoints removed");
}

// Gives the probability of the current sequence before T, with three optional bounds. All the
// numbers are read and tested before any bound is changed, so a mistyped command changes nothing.
void TLV0_STEPPER::probability(const std::vector<std::string>& words, REPLY& reply) {
    double t = 0.0;
    double eps[3] = {0.0, 0.0, 0.0};
    bool ok = readNumber(words[1], t) && t >= 0.0;
    // Word 2 goes to the first bound, word 3 to the second and word 4 to the third. The array has
    // three places, which execute guarantees are enough by accepting two or five words only. The
    // loop ends at the first bad number.
    for (std::size_t i = 2; i < words.size() && ok; ++i)
        ok = readNumber(words[i], eps[i - 2]) && eps[i - 2] >= 0.0;
    if (!ok) {
        reply.ok = false;
        reply.usage = usageOf("prob");
        return;
    }
    if (words.size() == 5) {
        // The bounds are changed through a reference to shared settings, so they stay in force for
        // later prob commands that give only T.
        SEQUENCE_PROBABILITY_BOUNDS& bounds = sequenceProbabilityBounds();
        bounds.fastStateBound = eps[0];
        bounds.smallValueBound = eps[1];
        bounds.mergeTolerance = eps[2];
    }
    // Without a mission time the sequence's probability is that of its current state.
    const double p = t == 0.0 ? session_.status().cumulativeProbability
                              : session_.sequence()->sequenceProbability(t);
    if (std::isnan(p)) {
        // Not computed (a rate that is no finite number of at least 0): said so, rather than
        // printed as a number.
        process_reporter().report("CLI_probability_unknown", number(t).c_str());
        reply.lines.emplace_back("probability: unknown");
        // Null keeps the key in the reply, so a reader can tell an unknown probability from a
        // refused command. ok stays true.
        reply.data["probability"] = nullptr;
        return;
    }
    reply.lines.push_back("probability: " + number(p));
    reply.data["probability"] = p;
}

void TLV0_STEPPER::record(const std::string& name, REPLY& reply) {
    if (!session_.fromSource()) {
        reply.ok = !process_reporter().report("CLI_step_needs_source");
        return;
    }
    // The sequence is a copy of the session's path at this moment, and it is absent when there is
    // nothing to record.
    std::optional<CRecordedSequence> sequence = sequenceFromSession(session_);
    if (!sequence) {
        reply.ok = !process_reporter().report("FS_no_simulation");
        return;
    }
    sequence->name = name;
    // The local sequence is emptied by the move, so the lines below read the stored one. Its
    // number is the new size, which is the number replay takes.
    sequences.push_back(std::move(*sequence));
    reply.lines.push_back("sequence " + std::to_string(sequences.size()) + " recorded, " +
                          std::to_string(sequences.back().branches.size()) + " branches");
    reply.data["sequence"] = sequences.size();
    reply.data["branches"] = sequences.back().branches.size();
}

void TLV0_STEPPER::save(const std::string& path, REPLY& reply) {
    // Refuses to write over the model file. The comparison is of the files and not of the names,
    // so another spelling of the same path is covered as far as the platform recognises it.
    if (platform::same_file(path, modelFile)) {
        reply.ok =
            !process_reporter().report("ALL_output_is_input", platform::name_text(path).c_str());
        return;
    }
    reply.ok = saveSequenceFile(path, sequences);
    if (reply.ok)
        reply.lines.push_back(std::to_string(sequences.size()) + " sequences written to " +
                              platform::name_text(path));
    // Set even when writing failed: it counts the sequences held, not those written, so ok has to
    // be read first.
    reply.data["sequences"] = sequences.size();
}

// Replays a recorded sequence in the session. The number is checked in two steps: a bad or zero
// number gives the usage, and one past the list gives a message with the size of the list.
void TLV0_STEPPER::replay(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t n = 0;
    if (!readIndex(words[1], n) || n == 0) {
        reply.ok = false;
        reply.usage = usageOf("replay");
        return;
    }
    if (n > sequences.size()) {
        reply.ok = !process_reporter().report("CLI_step_no_sequence", words[1].c_str(),
                                              static_cast<int>(sequences.size()));
        return;
    }
    if (!session_.fromSource()) {
        reply.ok = !process_reporter().report("CLI_step_needs_source");
        return;
    }
    const CReplayStop stop = replaySequence(session_, sequences[n - 1], true);
    // No stop means that the sequence was replayed to its end. Otherwise the text of the failure
    // takes the place of "replayed" in the lines and goes into data as well.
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
        // A valid sequence shows "OK", and any other the text of its error. That text may be
        // empty, and then the line ends after the branches without a trailing blank.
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

// Handles the three verbs of expr and then lists the rows that remain, so add and remove show the
// new list too. A refused verb returns before the list.
void TLV0_STEPPER::expressionRows(const std::vector<std::string>& words, const std::string& text,
                                  REPLY& reply) {
    CUserExpressions* expressions = session_.expressions();
    const std::string& verb = words[1];
    std::uint32_t n = 0;
    if (verb == "list" && words.size() == 2) {
        // Listed below with their values in the current state.
    } else if (verb == "add" && words.size() >= 3) {
        if (expressions == nullptr) {
            reply.ok = !process_reporter().report("CLI_eval_needs_source");
            return;
        }
        const std::size_t index = expressions->add(text);
        if (index == 0) {
            // Unlike a text given at the start, one refused here gets no row, and the list is not
            // shown.
            reply.ok = false;
            reply.laterMessages = messageLines(expressions->lastMessages().c_str());
            for (const ERROR_REPORTER::ACCUMULATED_MESSAGE& m : expressions->lastMessageRecords())
                reply.laterRecords.push_back(CActionMessage{m.key, m.criticity, m.text, m.context});
            return;
        }
        // The row keeps two numbers apart: its place in this list, which the user sees, and the
        // index by which the expressions know it.
        exportExpressions_.push_back(CExportExpression{text, index});
        reply.data["expression"] = exportExpressions_.size();
    } else if (verb == "remove" && words.size() == 3 && readIndex(words[2], n) && n >= 1) {
        if (n > exportExpressions_.size()) {
            reply.ok = !process_reporter().report("CLI_step_no_expression", words[2].c_str(),
                                                  static_cast<int>(exportExpressions_.size()));
            return;
        }
        // Later rows move up by one: after removing 2 of 3, the old row 3 is row 2. Their own
        // index does not change, so they still evaluate the same expression.
        exportExpressions_.erase(exportExpressions_.begin() + (n - 1));
    } else {
        reply.ok = false;
        reply.usage = usageOf("expr");
        return;
    }
    json rows = json::array();
    for (std::size_t i = 0; i < exportExpressions_.size(); ++i) {
        const CExportExpression& row = exportExpressions_[i];
        json entry = json::object();
        entry["index"] = i + 1;
        entry["text"] = utf8(row.text);
        // Index 0 marks a text refused at the start. It has no expression to evaluate, so it is
        // shown as refused, and the loop goes on to the next row.
        if (row.index == 0) {
            reply.lines.push_back(std::to_string(i + 1) + " " + row.text + " (refused)");
            entry["value"] = nullptr;
            entry["domain"] = "none";
            entry["refused"] = true;
            rows.push_back(entry);
            continue;
        }
        // The pointer is not tested here because rows are added only after a test that it is not
        // null. Without expressions the list is empty and the loop does not run.
        const CUserValue value = expressions->evaluate(row.index, *session_.currentState());
        const std::string shown = expressions->valueText(value, CBooleanWords::english);
        reply.lines.push_back(std::to_string(i + 1) + " " + row.text + " = " + shown);
        entry["value"] = typedValue(value.domain, value.value, shown);
        entry["domain"] = domainName(value.domain);
        rows.push_back(entry);
    }
    reply.data["expressions"] = rows;
}

// Writes the states of the sequence to a file whose extension picks the format. Both refusals, for
// the extension and for the model's own file, come before the export is built, so they touch no
// file.
void TLV0_STEPPER::exportSequence(const std::string& path, REPLY& reply) {
    CExportFormat format = CExportFormat::csv;
    if (!exportFormatOf(path, format)) {
        reply.ok = !process_reporter().report("FS_export_bad_extension",
                                              platform::name_text(path).c_str());
        return;
    }
    if (platform::same_file(path, modelFile)) {
        reply.ok =
            !process_reporter().report("ALL_output_is_input", platform::name_text(path).c_str());
        return;
    }
    CSequenceExport exported = sequenceExport(session_, exportExpressions_);
    // The export names the model without its directories. A name without a slash is taken whole,
    // since adding 1 to npos would only by wrapping give the same start.
    const std::size_t slash = modelFile.find_last_of('/');
    exported.model = platform::system_name_text(
        slash == std::string::npos ? modelFile : modelFile.substr(slash + 1));
    reply.ok = writeSequenceExport(path, format, exported);
    if (reply.ok)
        reply.lines.push_back(std::to_string(exported.states.size()) + " states written to " +
                              platform::name_text(path));
    reply.data["states"] = exported.states.size();
}

// Adds a conditional break. The session compiles the expression, and number 0 means it was
// refused; the reason is then fetched from the expressions, as evaluate does.
void TLV0_STEPPER::breakWhen(const std::string& text, REPLY& reply) {
    CUserExpressions* expressions = session_.expressions();
    if (expressions == nullptr) {
        reply.ok = !process_reporter().report("FS_break_needs_source");
        return;
    }
    CBreakSetting setting;
    setting.kind = CBreakKind::condition;
    setting.expression = trimmed(text);
    const std::size_t number = session_.addBreak(setting);
    if (number == 0) {
        reply.ok = false;
        reply.laterMessages = messageLines(expressions->lastMessages().c_str());
        for (const ERROR_REPORTER::ACCUMULATED_MESSAGE& m : expressions->lastMessageRecords())
            reply.laterRecords.push_back(CActionMessage{m.key, m.criticity, m.text, m.context});
        return;
    }
    reply.lines.push_back("break " + std::to_string(number) + ": " +
                          breakText(session_.breaks()[number - 1]));
    reply.data["break"] = number;
}

// Lists the breaks with the numbers that enable, disable and delete take. The numbers are places
// in the list, so they have to be read again after a deletion.
void TLV0_STEPPER::listBreaks(REPLY& reply) {
    json list = json::array();
    const std::vector<CBreak>& breaks = session_.breaks();
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        const CBreak& entry = breaks[i];
        // An entry with no resolved target stays in the list and is marked "without effect",
        // whether it is enabled or not. The JSON says the same by effective being false.
        reply.lines.push_back(std::to_string(i + 1) + " " + breakText(entry) +
                              (entry.enabled ? " enabled" : " disabled") + " hits " +
                              std::to_string(entry.hits) +
                              (entry.resolved == 0 ? " (without effect)" : ""));
        json item = json::object();
        item["number"] = i + 1;
        item["kind"] = breakKindName(entry.kind);
        // A condition has an expression and no rule or attribute, so the keys of an entry depend
        // on its kind.
        if (entry.kind == CBreakKind::condition) {
            item["expression"] = utf8(entry.expression);
        } else {
            item["object"] = utf8(entry.object);
            item["name"] = utf8(entry.name);
        }
        item["enabled"] = entry.enabled;
        item["hits"] = entry.hits;
        item["effective"] = entry.resolved != 0;
        list.push_back(item);
    }
    reply.data["breaks"] = list;
}

// Serves enable, disable and delete, told apart by the first word, which also picks the usage
// line. Zero and numbers past the list are passed on for the session to judge.
void TLV0_STEPPER::changeBreak(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t number = 0;
    if (!readIndex(words[1], number)) {
        reply.ok = false;
        reply.usage = usageOf(words[0]);
        return;
    }
    const bool deleting = words[0] == "delete";
    reply.ok = deleting ? session_.deleteBreak(number)
                        : session_.enableBreak(number, words[0] == "enable");
    if (reply.ok)
        reply.lines.push_back("break " + std::to_string(number) +
                              (deleting               ? " deleted"
                               : words[0] == "enable" ? " enabled"
                                                      : " disabled"));
}

void TLV0_STEPPER::runStates(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t count = 0;
    // Zero states is refused as a mistake, since a goal of none would ask for no advance.
    if (!readIndex(words[1], count) || count == 0) {
        reply.ok = false;
        reply.usage = usageOf("run");
        return;
    }
    CRunGoal goal;
    goal.states = count;
    run(goal, reply);
}

void TLV0_STEPPER::runUntil(const std::string& text, REPLY& reply) {
    const std::string until = trimmed(text);
    CRunGoal goal;
    double date = 0.0;
    // A text that is wholly a number is a date, and everything else is an expression. "12.5" is a
    // date, while "12 > x" stops the number reading at the blank and is an expression. An
    // expression made of one number can therefore not be given here.
    if (readNumber(until, date)) {
        goal.date = date;
    } else {
        if (session_.expressions() == nullptr) {
            reply.ok = !process_reporter().report("CLI_eval_needs_source");
            return;
        }
        goal.condition = until;
    }
    run(goal, reply);
}

// Drives a run towards its goal and tells why it stopped. Both forms of the run command come here,
// with the states, the date or the condition set in the goal.
void TLV0_STEPPER::run(const CRunGoal& goal, REPLY& reply) {
    // A run that nothing stops would never give the console back.
    static constexpr std::size_t longestRun = 1000000;
    CSessionRun running(session_, goal);
    // A goal that cannot be started is refused before any state is entered. The messages are those
    // of the expressions, so they explain a refused condition.
    if (!running.ready()) {
        reply.ok = false;
        CUserExpressions* expressions = session_.expressions();
        reply.laterMessages = messageLines(expressions->lastMessages().c_str());
        for (const ERROR_REPORTER::ACCUMULATED_MESSAGE& m : expressions->lastMessageRecords())
            reply.laterRecords.push_back(CActionMessage{m.key, m.criticity, m.text, m.context});
        return;
    }
    // Set only once the run is ready: from here the service reports a completion for each advance,
    // and execute drops them all.
    reply.manyActions = true;
    const CRunStop stop = running.advance(longestRun);
    const CStateStatus status = session_.status();
    std::string why;
    switch (stop.kind) {
    case CRunStopKind::unfinished:
        why = "not finished";
        break;
    case CRunStopKind::states:
        why = "the states were entered";
        break;
    case CRunStopKind::date:
        // The date is optional in the goal. It is read here because a stop of this kind belongs to
        // a goal that has one.
        why = "the next event comes after " + number(*goal.date);
        break;
    case CRunStopKind::condition:
        why = "the condition is true";
        break;
    case CRunStopKind::absorbing:
        why = "absorbing state";
        break;
    case CRunStopKind::noChoice:
        why = "a transition must be chosen";
        break;
    case CRunStopKind::breakpoint:
        why = "breakpoint";
        break;
    case CRunStopKind::watch:
        why = "watchpoint";
        break;
    case CRunStopKind::breakWhen:
        why = "conditional break";
        break;
    case CRunStopKind::cancelled:
        why = "cancelled";
        break;
    case CRunStopKind::failed:
        why = "an advance failed";
        break;
    }
    // Only a failed advance counts as a failure. A breakpoint, an absorbing state or a run left
    // unfinished is a normal outcome, told by the reason.
    reply.ok = stop.kind != CRunStopKind::failed;
    reply.paused = status.building;
    reply.lines.push_back("run stopped after " + std::to_string(stop.states) + " states: " + why);
    reply.lines.push_back("state " + std::to_string(status.stateNumber) + " at date " +
                          number(status.date));
    reply.data["reason"] = runStopName(stop.kind);
    // The number of states entered by this run, while the next field is the number of the state it
    // ended in. A run from state 4 that enters 3 states gives 3 here and 7 there.
    reply.data["states"] = stop.states;
    reply.data["state"] = status.stateNumber;
    reply.data["date"] = status.date;
    reply.data["paused"] = status.building;
    stopLines(reply);
}

// Goes back to an earlier state. Numbers count from 1, and whether the state can be reached is for
// the session to say.
void TLV0_STEPPER::goToState(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t n = 0;
    if (!readIndex(words[1], n) || n == 0) {
        reply.ok = false;
        reply.usage = usageOf("goto");
        return;
    }
    reply.manyActions = true;
    reply.ok = session_.goToState(n);
    const CStateStatus status = session_.status();
    // Written whatever the outcome, so after a refusal it shows the state in which the session was
    // left.
    reply.lines.push_back("state " + std::to_string(status.stateNumber) + " at date " +
                          number(status.date));
    reply.data["state"] = status.stateNumber;
    reply.data["date"] = status.date;
}

// Compares two states of the sequence and lists the attributes whose values differ. The numbers go
// to the session as they are, and it decides through ok whether both states exist.
void TLV0_STEPPER::difference(const std::vector<std::string>& words, REPLY& reply) {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (!readIndex(words[1], first) || !readIndex(words[2], second)) {
        reply.ok = false;
        reply.usage = usageOf("diff");
        return;
    }
    bool ok = false;
    const std::vector<CStateDifference> differences = session_.stateDifferences(first, second, ok);
    reply.ok = ok;
    // Returns without the attributes key, so a refusal cannot be mistaken for two equal states,
    // which give an empty array.
    if (!ok)
        return;
    const SYMBOL_TAB& symbols = session_.engineModel()->symbols;
    json attributes = json::array();
    for (const CStateDifference& d : differences) {
        const std::string a = valueText(d.domain, d.first, symbols, CBooleanWords::english);
        const std::string b = valueText(d.domain, d.second, symbols, CBooleanWords::english);
        reply.lines.push_back(d.object + "." + d.name + " " + a + " | " + b);
        json attribute = json::object();
        attribute["object"] = utf8(d.object);
        attribute["name"] = utf8(d.name);
        attribute["first"] = typedValue(d.domain, d.first, a);
        attribute["second"] = typedValue(d.domain, d.second, b);
        attributes.push_back(attribute);
    }
    reply.data["attributes"] = attributes;
}
