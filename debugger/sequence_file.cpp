/// @file
/// Reading and writing sequence files. Wrapper elements are walked with an explicit stack, so
/// that a hostile nesting depth cannot exhaust the call stack.
#include "debugger/sequence_file.h"

#include "debugger/debugger_messages.h"
#include "debugger/numbers.h"
#include "debugger/xml_file.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"

#include <string_view>

namespace {

// These views cover whole string literals, so their data() is null-terminated. sequenceDocument
// relies on that when it builds elements from them; a view of part of a longer text would not do.
constexpr std::string_view LIST_TAG = "LISTE_SEQUENCES";
constexpr std::string_view SEQUENCE_TAG = "SEQUENCE";
constexpr std::string_view BRANCH_TAG = "BRANCHE";
constexpr std::string_view TRANSITION_TAG = "TRANSITION";

bool named(const XML_NODE& node, std::string_view tag) {
    return node.name_text() == tag;
}

// The result is false in every case, so that a caller can report the element and stop reading in
// one return statement.
bool unknownTag(const XML_NODE& node, ERROR_REPORTER& reporter) {
    reporter.report("XML_unknown_tag", xml_text(node.file()), node.line(), node.name_text());
    return false;
}

// Appends to `branch` only once all three names are read, so a refused element leaves no
// half-filled transition behind.
bool readTransition(const XML_NODE& node, CSequenceBranch& branch, ERROR_REPORTER& reporter) {
    CSequenceTransition transition;
    struct FIELD {
        const char* attribute;
        std::string CSequenceTransition::*text;
    };
    // The order of the checks decides which attribute a faulty element is reported for.
    for (FIELD field : {FIELD{"TRANS", &CSequenceTransition::transition},
                        FIELD{"OBJET", &CSequenceTransition::object},
                        FIELD{"REGLE", &CSequenceTransition::rule}}) {
        const char* text = node.attribute_text(field.attribute);
        // An empty value is refused under the same message as a missing attribute, so a transition
        // that was read has three non-empty names to look up.
        if (text[0] == '\0') {
            reporter.report_at(xml_text(node.file()), node.line(), "XML_attr_not_found",
                               field.attribute);
            return false;
        }
        transition.*field.text = text;
    }
    branch.transitions.push_back(std::move(transition));
    return true;
}

bool readBranch(const XML_NODE& node, CRecordedSequence& sequence, ERROR_REPORTER& reporter) {
    CSequenceBranch branch;
    // Without a DUREE value the duration stays empty, which is not the same as DUREE="0":
    // replaySequence sets a duration only when one is present.
    if (const XML_ATTRIBUTE* duration = node.find_attribute("DUREE");
        duration != nullptr && duration->value != 0) {
        double value = 0;
        if (!parseReal(xml_text(duration->value), value)) {
            reporter.report_at(xml_text(duration->file), duration->line, "FS_bad_duration",
                               xml_text(duration->value));
            return false;
        }
        branch.duration = value;
    }
    // Document order is kept, and it is the order in which replaySequence chooses the transitions
    // of the branch.
    for (std::size_t i = 0; i < node.child_count(); ++i) {
        const XML_NODE& child = *node.child(i);
        if (!named(child, TRANSITION_TAG))
            return unknownTag(child, reporter);
        if (!readTransition(child, branch, reporter))
            return false;
    }
    sequence.branches.push_back(std::move(branch));
    return true;
}

// The sequence joins the list only when all its branches were read. On failure the sequences read
// before it stay in the list, and the caller decides what becomes of them.
bool readSequence(const XML_NODE& node, CSequenceList& sequences, ERROR_REPORTER& reporter) {
    CRecordedSequence sequence;
    sequence.name = node.attribute_text("NOM");
    sequence.checked = true;
    // Three cases: no VALIDITE leaves the state unknown, "OK" gives valid, and other text gives
    // failed with that text as the reason. sequenceDocument writes the same three forms.
    if (const XML_ATTRIBUTE* validity = node.find_attribute("VALIDITE"); validity != nullptr) {
        std::string text = xml_text(validity->value);
        sequence.validity =
            text == "OK" ? SequenceValidity::valid() : SequenceValidity::failed(std::move(text));
    }
    for (std::size_t i = 0; i < node.child_count(); ++i) {
        const XML_NODE& child = *node.child(i);
        if (!named(child, BRANCH_TAG))
            return unknownTag(child, reporter);
        if (!readBranch(child, sequence, reporter))
            return false;
    }
    sequences.push_back(std::move(sequence));
    return true;
}

/// A node whose children must all be sequences.
bool holdsSequences(const XML_NODE& node) {
    // The count is tested first because child(0) needs a child. An empty LISTE_SEQUENCES therefore
    // does not qualify, and readSequences passes over it as an element without content.
    return node.child_count() > 0 && (named(node, LIST_TAG) || named(*node.child(0), SEQUENCE_TAG));
}

bool readSequenceList(const XML_NODE& node, CSequenceList& sequences, ERROR_REPORTER& reporter) {
    for (std::size_t i = 0; i < node.child_count(); ++i) {
        const XML_NODE& child = *node.child(i);
        if (!named(child, SEQUENCE_TAG))
            return unknownTag(child, reporter);
        if (!readSequence(child, sequences, reporter))
            return false;
    }
    return true;
}

} // namespace

// With six significant digits, 1234567 is written as 1.23457e+06, so a long duration can come back
// from the file rounded.
std::string formatDuration(double duration) {
    return formatReal(duration);
}

// A missing duration and a duration of zero both give "0" here. sequenceDocument tests the
// optional itself, to keep the two apart in the file.
std::string branchDurationText(const CSequenceBranch& branch) {
    return formatDuration(branch.duration.value_or(0.0));
}

// Walks depth first, so sequences from several lists are appended in document order. What
// `sequences` already held is kept, and a failure does not remove what was appended.
bool readSequences(const XML_NODE& root, CSequenceList& sequences, ERROR_REPORTER& reporter) {
    registerDebuggerMessages(reporter);
    // The loop below examines only children, so the root has to be tested on its own first.
    if (holdsSequences(root))
        return readSequenceList(root, sequences, reporter);
    struct FRAME {
        const XML_NODE* node;
        std::size_t next_child;
    };
    std::vector<FRAME> wrappers{{&root, 0}};
    while (!wrappers.empty()) {
        FRAME& frame = wrappers.back();
        if (frame.next_child == frame.node->child_count()) {
            wrappers.pop_back();
            continue;
        }
        // The index moves on before the push below, so that the walk resumes at the next sibling
        // once the child's frame is popped. That push may reallocate the vector, after which
        // `frame` must not be used.
        const XML_NODE& child = *frame.node->child(frame.next_child++);
        // Sequences outside a list would lose their place among their siblings.
        if (named(child, SEQUENCE_TAG))
            return unknownTag(child, reporter);
        if (holdsSequences(child)) {
            if (!readSequenceList(child, sequences, reporter))
                return false;
        } else if (child.child_count() > 0) {
            // Only elements with children are entered; a childless one of another name is skipped
            // without a report.
            wrappers.push_back({&child, 0});
        }
    }
    return true;
}

bool loadSequenceFile(const std::string& path, CSequenceList& sequences, ERROR_REPORTER& reporter) {
    sequences.clear();
    registerDebuggerMessages(reporter);
    XML_PARSER parser(reporter);
    bool ok = parser.load_file(path.c_str()) && parser.root() != nullptr &&
              readSequences(*parser.root(), sequences, reporter);
    // Reported only when reading succeeded. After a failed read the list may be empty too, but
    // then this message would hide the real cause.
    if (ok && sequences.empty()) {
        reporter.report("FS_no_readable_sequence", platform::name_text(path).c_str());
        ok = false;
    }
    // readSequences may have appended sequences before it failed, and a partial list must not
    // reach the caller.
    if (!ok)
        sequences.clear();
    return ok;
}

std::unique_ptr<XML_NODE> sequenceDocument(const CSequenceList& sequences) {
    auto root = std::make_unique<XML_NODE>(LIST_TAG.data());
    for (const CRecordedSequence& sequence : sequences) {
        XML_NODE& element = root->add_child(SEQUENCE_TAG.data());
        // An unknown validity writes no attribute, so it is read back as unknown.
        if (sequence.validity.state == SequenceValidity::State::valid)
            element.add_attribute("VALIDITE", "OK");
        else if (sequence.validity.state == SequenceValidity::State::failed)
            element.add_attribute("VALIDITE", sequence.validity.errorText.c_str());
        if (!sequence.name.empty())
            element.add_attribute("NOM", sequence.name.c_str());
        for (const CSequenceBranch& branch : sequence.branches) {
            XML_NODE& branchElement = element.add_child(BRANCH_TAG.data());
            if (branch.duration)
                branchElement.add_attribute("DUREE", formatDuration(*branch.duration).c_str());
            for (const CSequenceTransition& transition : branch.transitions) {
                XML_NODE& transitionElement = branchElement.add_child(TRANSITION_TAG.data());
                transitionElement.add_attribute("TRANS", transition.transition.c_str());
                transitionElement.add_attribute("OBJET", transition.object.c_str());
                transitionElement.add_attribute("REGLE", transition.rule.c_str());
            }
        }
    }
    return root;
}

bool saveSequenceFile(const std::string& path, const CSequenceList& sequences,
                      ERROR_REPORTER& reporter) {
    // The temporary document lives until the end of this full expression, hence for the whole of
    // the write.
    return writeXmlFile(path, *sequenceDocument(sequences), reporter);
}
