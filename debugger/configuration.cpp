/// @file
/// Reading, merging and writing the debugger's configuration file.
#include "debugger/configuration.h"

#include "debugger/debugger_messages.h"
#include "debugger/numbers.h"
#include "debugger/xml_file.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// Serves twice: writeRecord compares each setting with it to decide what to write, and current()
// returns a reference to it while no record exists. It is constant and lives as long as the
// program, so that reference stays valid.
const CFileSettings defaults{};

/// KIND of a BREAK element, by CBreakKind.
const char* const breakKindNames[] = {"RULE", "OCCURRENCE", "WATCH", "CONDITION"};

} // namespace

/// Only ASCII letters are folded: names reach the configuration as the platform gives them,
/// and folding bytes of multi-byte names would corrupt them.
std::string lowerCased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

namespace {

/// Reads one integer attribute when present. A value that is not a decimal integer, or is
/// outside [low, high], keeps the default and is reported as a warning: the rest of the
/// file is still worth having.
void readInteger(const XML_NODE& node, const char* key, int& field, ERROR_REPORTER& reporter,
                 int low = std::numeric_limits<int>::min(),
                 int high = std::numeric_limits<int>::max()) {
    const XML_ATTRIBUTE* attribute = node.find_attribute(key);
    if (attribute == nullptr)
        return;
    int value = 0;
    // The text is parsed into a local value first, so a refused one leaves the field untouched.
    // Both bounds are accepted: with 0 and 2, the texts 0 and 2 pass and 3 is reported.
    if (parseInteger(xml_text(attribute->value), value) && value >= low && value <= high) {
        field = value;
        return;
    }
    reporter.report_at(xml_text(attribute->file), attribute->line, "FS_config_bad_value",
                       xml_text(attribute->value), key);
}

// Flags are stored as integers, so this goes through readInteger, seeded with the present value: a
// missing or malformed attribute leaves the flag as it was. Any integer other than 0 counts as
// true.
void readFlag(const XML_NODE& node, const char* key, bool& field, ERROR_REPORTER& reporter) {
    int value = field ? 1 : 0;
    readInteger(node, key, value, reporter);
    field = value != 0;
}

// Cuts the text at each semicolon and drops empty pieces: "a;;b;" gives "a", then skips the empty
// piece, then gives "b". Empty text gives an empty list.
std::vector<std::string> splitGroups(std::string_view text) {
    std::vector<std::string> groups;
    while (!text.empty()) {
        std::size_t end = std::min(text.find(';'), text.size());
        if (end > 0)
            groups.emplace_back(text.substr(0, end));
        // Removes the piece and its semicolon. The last piece may have no semicolon after it, and
        // end + 1 would then exceed the length, which remove_prefix does not allow; hence the
        // minimum.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return groups;
}

// The reverse of splitGroups for non-empty names that hold no semicolon; these come back from the
// file in the same order.
std::string joinGroups(const std::vector<std::string>& groups) {
    std::string text;
    for (const std::string& group : groups) {
        if (!text.empty())
            text.push_back(';');
        text.append(group);
    }
    return text;
}

bool hasRecord(const std::vector<CFileSettings>& records, const std::string& name) {
    return std::any_of(records.begin(), records.end(), [&](const CFileSettings& r) {
        return CConfiguration::sameFileName(r.name, name);
    });
}

void writeRecord(XML_NODE& root, const CFileSettings& r) {
    XML_NODE& e = root.add_child("TLV0_FILE");
    e.add_attribute("NAME", r.name.c_str());
    if (!r.groups.empty())
        e.add_attribute("GROUPS", joinGroups(r.groups).c_str());
    // The file keeps only what differs from the defaults, so that changing a default later
    // reaches every record that never departed from it.
    auto integer = [&](const char* key, int value, int byDefault) {
        if (value != byDefault)
            e.add_attribute(key, value);
    };
    integer("ALTARICA", r.altarica, defaults.altarica);
    integer("OCC_DEPENDENCE", r.occDependence, defaults.occDependence);
    integer("SAISIE_DATE", r.saisieDate, defaults.saisieDate);
    integer("AFFICH_PROBA", r.affichProba, defaults.affichProba);
    integer("MAJ_AUTO", r.majAuto, defaults.majAuto);
    integer("MSG_LEVEL", r.msgLevel, defaults.msgLevel);
    integer("OPTIM_RI", r.optimRI, defaults.optimRI);
    integer("MAX_TURN", r.maxTurn, defaults.maxTurn);
    integer("MAX_TURN_FIX", r.maxTurnFix, defaults.maxTurnFix);
    if (!r.sequenceFile.empty())
        e.add_attribute("SEQ_FILE", r.sequenceFile.c_str());
    // Elements inside the record, which readers that know only its attributes pass over.
    for (const CBreakSetting& b : r.breaks) {
        XML_NODE& child = e.add_child("BREAK");
        child.add_attribute("KIND", breakKindNames[static_cast<int>(b.kind)]);
        if (b.kind == CBreakKind::condition) {
            child.add_attribute("EXPR", b.expression.c_str());
        } else {
            child.add_attribute("OBJECT", b.object.c_str());
            child.add_attribute("NAME", b.name.c_str());
        }
        if (!b.enabled)
            child.add_attribute("ENABLED", 0);
    }
    for (const std::string& text : r.expressions)
        e.add_child("EXPRESSION").add_attribute("TEXT", text.c_str());
}

/// The record's BREAK and EXPRESSION elements. A break of an unknown kind, or without the
/// names or the text it needs, is reported and left out: the others are still worth having.
void readRecordChildren(const XML_NODE& e, CFileSettings& r, ERROR_REPORTER& reporter) {
    for (std::size_t i = 0; i < e.child_count(); ++i) {
        const XML_NODE& child = *e.child(i);
        if (std::strcmp(child.name_text(), "EXPRESSION") == 0) {
            r.expressions.emplace_back(child.attribute_text("TEXT"));
            continue;
        }
        if (std::strcmp(child.name_text(), "BREAK") != 0)
            continue;
        CBreakSetting b;
        const std::string kind = child.attribute_text("KIND");
        int found = -1;
        for (int k = 0; k < 4; ++k)
            if (kind == breakKindNames[k])
                found = k;
        b.kind = static_cast<CBreakKind>(found < 0 ? 0 : found);
        b.object = child.attribute_text("OBJECT");
        b.name = child.attribute_text("NAME");
        b.expression = child.attribute_text("EXPR");
        readFlag(child, "ENABLED", b.enabled, reporter);
        const bool complete = b.kind == CBreakKind::condition
                                  ? !b.expression.empty()
                                  : !b.object.empty() && !b.name.empty();
        if (found < 0 || !complete) {
            reporter.report_at(xml_text(child.file()), child.line(), "FS_config_bad_break",
                               kind.c_str());
            continue;
        }
        r.breaks.push_back(std::move(b));
    }
}

} // namespace

int messageThreshold(int msgLevel) {
    switch (msgLevel) {
    case 1:
        return 3;
    case 2:
        return 2;
    default:
        return 6;
    }
}

CConfiguration::CConfiguration(std::vector<std::string> systemFolders, std::string userFolder,
                               ERROR_REPORTER& reporter)
    : systemFolders_(std::move(systemFolders)), userFolder_(std::move(userFolder)),
      reporter_(reporter) {
    // Done at construction, so that the FS_ messages are known to the reporter before load() or
    // save() can raise one. The reporter is held by reference and must outlive this object.
    registerDebuggerMessages(reporter_);
}

std::string CConfiguration::systemFile() const {
    for (const std::string& folder : systemFolders_) {
        std::string path = platform::join_path(platform::join_path(folder, folderName), fileName);
        if (platform::file_exists(path))
            return path;
    }
    return {};
}

std::string CConfiguration::userFile() const {
    return platform::join_path(platform::join_path(userFolder_, folderName), fileName);
}

void CConfiguration::readFile(const std::string& path, std::vector<CFileSettings>& records) {
    if (!platform::file_exists(path))
        return;
    // The parser's own diagnostics would read as errors of whatever the user is doing when
    // the configuration is first needed; one warning about the whole file says what matters.
    DISPLAY_CATALOGUE quietCatalogue;
    ERROR_REPORTER quiet(quietCatalogue, nullptr, nullptr);
    XML_PARSER parser(quiet);
    if (!parser.load_file(path.c_str()) || parser.root() == nullptr ||
        std::strcmp(parser.root()->name_text(), "TLF0_CONFIG") != 0) {
        if (parser.line() > 0)
            reporter_.report_at(path.c_str(), parser.line(), "FS_config_ignored", path.c_str());
        else
            reporter_.report("FS_config_ignored", path.c_str());
        return;
    }
    const XML_NODE& root = *parser.root();
    if (const XML_ATTRIBUTE* a = root.find_attribute("LANG"))
        lang_ = lowerCased(xml_text(a->value));
    if (const XML_ATTRIBUTE* a = root.find_attribute("GEOM"))
        geom_ = xml_text(a->value);
    if (const XML_ATTRIBUTE* a = root.find_attribute("INT_GEOM"))
        intGeom_ = xml_text(a->value);
    for (std::size_t i = 0; i < root.child_count(); ++i) {
        const XML_NODE& e = *root.child(i);
        if (std::strcmp(e.name_text(), "TLV0_FILE") != 0)
            continue;
        CFileSettings r;
        r.name = e.attribute_text("NAME");
        if (r.name.empty())
            continue;
        r.groups = splitGroups(e.attribute_text("GROUPS"));
        readInteger(e, "ALTARICA", r.altarica, reporter_);
        readInteger(e, "OCC_DEPENDENCE", r.occDependence, reporter_);
        readFlag(e, "SAISIE_DATE", r.saisieDate, reporter_);
        readFlag(e, "AFFICH_PROBA", r.affichProba, reporter_);
        readFlag(e, "MAJ_AUTO", r.majAuto, reporter_);
        readInteger(e, "MSG_LEVEL", r.msgLevel, reporter_, 0, 2);
        readFlag(e, "OPTIM_RI", r.optimRI, reporter_);
        readInteger(e, "MAX_TURN", r.maxTurn, reporter_);
        readInteger(e, "MAX_TURN_FIX", r.maxTurnFix, reporter_);
        r.sequenceFile = e.attribute_text("SEQ_FILE");
        readRecordChildren(e, r, reporter_);
        // The first record of a name is the most recently used one.
        if (!hasRecord(records, r.name))
            records.push_back(std::move(r));
    }
}

void CConfiguration::load() {
    if (loaded_)
        return;
    loaded_ = true;
    std::vector<CFileSettings> common;
    std::vector<CFileSettings> user;
    if (std::string path = systemFile(); !path.empty())
        readFile(path, common);
    readFile(userFile(), user);
    // The user's file is saved with every record, those of the system file included; its
    // record of a file must win over the system's, or the user's changes to it would never
    // come back.
    files_.clear();
    const std::string systemPath = systemFile();
    for (CFileSettings& r : common)
        if (!hasRecord(user, r.name)) {
            sources_.emplace_back(r.name, systemPath);
            files_.push_back(std::move(r));
        }
    for (CFileSettings& r : user) {
        sources_.emplace_back(r.name, userFile());
        files_.push_back(std::move(r));
    }
    if (files_.size() > maxFiles)
        files_.resize(maxFiles);
}

std::string CConfiguration::fileOf(const CFileSettings& record) {
    load();
    for (const auto& [name, file] : sources_)
        if (sameFileName(name, record.name))
            return file;
    return {};
}

bool CConfiguration::sameFileName(std::string_view a, std::string_view b) {
    return platform::file_names_case_sensitive() ? a == b : lowerCased(a) == lowerCased(b);
}

const CFileSettings& CConfiguration::selectFile(std::string_view modelFile) {
    load();
    std::string name(modelFile);
    auto found = std::find_if(files_.begin(), files_.end(),
                              [&](const CFileSettings& r) { return sameFileName(r.name, name); });
    if (found != files_.end()) {
        std::rotate(files_.begin(), found, found + 1);
    } else {
        CFileSettings r;
        r.name = std::move(name);
        files_.insert(files_.begin(), std::move(r));
        if (files_.size() > maxFiles)
            files_.resize(maxFiles);
    }
    return files_.front();
}

// Loading comes first because load() clears the list: a value set before it would be lost. The
// setters below all go through here and change memory only; save() writes the file.
CFileSettings* CConfiguration::record() {
    load();
    return files_.empty() ? nullptr : &files_.front();
}

const CFileSettings& CConfiguration::current() {
    const CFileSettings* r = record();
    return r != nullptr ? *r : defaults;
}

bool CConfiguration::hasCurrent() {
    return record() != nullptr;
}

void CConfiguration::setSequenceFile(std::string_view value) {
    if (CFileSettings* r = record())
        r->sequenceFile = std::string(value);
}

void CConfiguration::setGroups(std::vector<std::string> value) {
    if (CFileSettings* r = record())
        r->groups = std::move(value);
}

// writeRecord leaves this field out, so it starts again from 0 in each run.
void CConfiguration::setReferenceDate(std::int64_t value) {
    if (CFileSettings* r = record())
        r->referenceDate = value;
}

void CConfiguration::setMaxTurn(int value) {
    if (CFileSettings* r = record())
        r->maxTurn = value;
}

void CConfiguration::setMaxTurnFix(int value) {
    if (CFileSettings* r = record())
        r->maxTurnFix = value;
}

void CConfiguration::setAltarica(int value) {
    if (CFileSettings* r = record())
        r->altarica = value;
}

void CConfiguration::setOccDependence(int value) {
    if (CFileSettings* r = record())
        r->occDependence = value;
}

// Stored without a check. Keep to 0, 1 or 2, since readFile refuses any other level and falls back
// to the default.
void CConfiguration::setMsgLevel(int value) {
    if (CFileSettings* r = record())
        r->msgLevel = value;
}

void CConfiguration::setOptimRI(bool value) {
    if (CFileSettings* r = record())
        r->optimRI = value;
}

void CConfiguration::setSaisieDate(bool value) {
    if (CFileSettings* r = record())
        r->saisieDate = value;
}

void CConfiguration::setAffichProba(bool value) {
    if (CFileSettings* r = record())
        r->affichProba = value;
}

void CConfiguration::setMajAuto(bool value) {
    if (CFileSettings* r = record())
        r->majAuto = value;
}

void CConfiguration::setBreaks(std::vector<CBreakSetting> value) {
    if (CFileSettings* r = record())
        r->breaks = std::move(value);
}

void CConfiguration::setExpressions(std::vector<std::string> value) {
    if (CFileSettings* r = record())
        r->expressions = std::move(value);
}

std::vector<std::string> CConfiguration::fileNames() {
    load();
    std::vector<std::string> names;
    names.reserve(files_.size());
    for (const CFileSettings& r : files_)
        names.push_back(r.name);
    return names;
}

// Gives the live list, whose order changes with selectFile; fileNames() returns a copy instead.
const std::vector<CFileSettings>& CConfiguration::files() {
    load();
    return files_;
}

const std::string& CConfiguration::lang() {
    load();
    return lang_;
}

void CConfiguration::setLang(std::string_view lang) {
    // Without this, a later first load would replace the new value with the one in the file. The
    // same holds for the two geometry setters.
    load();
    lang_ = lowerCased(lang);
}

const std::string& CConfiguration::geom() {
    load();
    return geom_;
}

void CConfiguration::setGeom(std::string_view geom) {
    load();
    geom_ = geom;
}

const std::string& CConfiguration::intGeom() {
    load();
    return intGeom_;
}

void CConfiguration::setIntGeom(std::string_view intGeom) {
    load();
    intGeom_ = intGeom;
}

bool CConfiguration::save() {
    // Saving what was never read would wipe the file with the defaults.
    load();
    std::string folder = platform::join_path(userFolder_, folderName);
    if (!platform::make_directories(folder)) {
        reporter_.report("FS_folder_not_created", folder.c_str());
        return false;
    }
    // Other runs may save meanwhile: the saves take turns on the folder's lock, and each
    // keeps, after its own, the records the others saved since it read the file, so that
    // none is lost. The lock goes with the folder when this process ends.
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0)
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    std::vector<CFileSettings> saved;
    {
        // Read again for its records only, by a reader of its own: this run's language and
        // layout win, and what the file holds was told when it was first read.
        DISPLAY_CATALOGUE quietCatalogue;
        ERROR_REPORTER quiet(quietCatalogue, nullptr, nullptr);
        CConfiguration again({}, userFolder_, quiet);
        again.readFile(userFile(), saved);
    }
    std::vector<CFileSettings> merged = files_;
    for (CFileSettings& r : saved)
        if (!hasRecord(merged, r.name))
            merged.push_back(std::move(r));
    if (merged.size() > maxFiles)
        merged.resize(maxFiles);
    XML_NODE root("TLF0_CONFIG");
    if (!lang_.empty())
        root.add_attribute("LANG", lang_.c_str());
    root.add_attribute("GEOM", geom_.c_str());
    root.add_attribute("INT_GEOM", intGeom_.c_str());
    for (const CFileSettings& r : merged)
        writeRecord(root, r);
    const bool written = writeXmlFile(userFile(), root, reporter_);
    if (lock >= 0)
        ::close(lock);
    return written;
}

namespace {

std::unique_ptr<CConfiguration>& runConfiguration() {
    static std::unique_ptr<CConfiguration> configuration;
    return configuration;
}

} // namespace

CConfiguration& debuggerConfiguration() {
    std::unique_ptr<CConfiguration>& configuration = runConfiguration();
    if (configuration == nullptr)
        configuration = std::make_unique<CConfiguration>(
            platform::system_config_dirs(), platform::user_config_dir(), process_reporter());
    return *configuration;
}

void resetDebuggerConfiguration() {
    runConfiguration().reset();
}
