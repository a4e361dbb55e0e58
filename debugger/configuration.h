/// @file
/// The debugger's configuration: per-model-file settings, most recently used first, and the
/// window layout, kept in "OVK PRX TOOLS/Tlv0Configuration.xml" under a system folder and the
/// user's folder. Loaded on first use, saved on demand; usable without any window.
#pragma once

#include "foundations/process.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// What stops an advance besides its mode: a breakpoint on an interaction or occurrence
/// rule, a watch on an attribute, or a condition (a boolean expression) becoming true.
enum class CBreakKind : std::int32_t { interaction, occurrence, watch, condition };

/// One break as the engineer set it, by names, so that it outlives the simulation and the
/// compiled model it was set on.
struct CBreakSetting {
    CBreakKind kind = CBreakKind::interaction;
    std::string object;     ///< the rule's or the attribute's object
    std::string name;       ///< the rule or the attribute
    std::string expression; ///< the condition, for CBreakKind::condition
    bool enabled = true;

    bool operator==(const CBreakSetting&) const = default;
};

/// What the debugger remembers about one model file.
struct CFileSettings {
    std::string name;                ///< the model file name, as given (NAME)
    std::string sequenceFile;        ///< SEQ_FILE; empty when none
    std::vector<std::string> groups; ///< GROUPS; empty means every group
    std::int64_t referenceDate = 0;  ///< when the model file was last loaded; not saved
    int maxTurn = 200;               ///< MAX_TURN: turns per interaction-rule stage
    int maxTurnFix = 10;             ///< MAX_TURN_FIX: turns in fixed-time rules
    int altarica = 0;                ///< ALTARICA: forbid simultaneous events when not 0
    int occDependence = 0;           ///< OCC_DEPENDENCE: check independence when not 0
    int msgLevel = 0;                ///< MSG_LEVEL: 0 errors, 1 warnings, 2 information
    bool optimRI = true;             ///< OPTIM_RI: optimise the interaction-rule order
    bool saisieDate = false;         ///< SAISIE_DATE: enter occurrence dates
    bool affichProba = true;         ///< AFFICH_PROBA: show instantaneous probabilities
    bool majAuto = true;             ///< MAJ_AUTO: reload a modified model file
    /// BREAK elements: the breakpoints, watches and conditional breaks, in list order.
    std::vector<CBreakSetting> breaks;
    /// EXPRESSION elements: the evaluation tool's expressions, in row order.
    std::vector<std::string> expressions;

    bool operator==(const CFileSettings&) const = default;
};

/// `text` with its ASCII letters in lower case.
std::string lowerCased(std::string_view text);

/// The reporter's display threshold for a message level: 0 gives 6 (errors), 1 gives 3
/// (warnings too), 2 gives 2 (information too); other levels give 6.
int messageThreshold(int msgLevel);

/// The configuration of one run. The system file is read first, then the user's file; only
/// the user's file is ever written.
class CConfiguration {
public:
    /// Records beyond this many are forgotten, least recently used first.
    static constexpr std::size_t maxFiles = 10;
    /// The folder, under a configuration folder, that holds the file, and the file's name.
    static constexpr const char* folderName = "OVK PRX TOOLS";
    static constexpr const char* fileName = "Tlv0Configuration.xml";

    /// `systemFolders` are searched in order and the first holding the file is read;
    /// `userFolder` holds the file that is read last and written. Problems are reported to
    /// `reporter`. Nothing is read before the first access.
    CConfiguration(std::vector<std::string> systemFolders, std::string userFolder,
                   ERROR_REPORTER& reporter = process_reporter());
    /// Not copied: a copy would be saved over the same file as its original.
    CConfiguration(const CConfiguration&) = delete;
    CConfiguration& operator=(const CConfiguration&) = delete;

    /// Reads the files unless already done; every accessor calls it.
    void load();
    bool isLoaded() const { return loaded_; }

    /// The path of the system file that is (or would be) read, "" when no folder holds one.
    std::string systemFile() const;
    /// The path of the user's file.
    std::string userFile() const;

    /// True when two names are those of one record: the same name, letter case aside where
    /// the system's file names ignore it. A file written where case was ignored holds its
    /// names lower-cased; they are still found for a model whose path is lower-case.
    static bool sameFileName(std::string_view a, std::string_view b);

    /// Makes the record of `modelFile` (see `sameFileName`) the current one, first in the
    /// list, creating it with the defaults when new; the least recently used record goes when
    /// the list outgrows `maxFiles`.
    const CFileSettings& selectFile(std::string_view modelFile);

    /// The current record; the defaults, with no name, while no file has been selected.
    const CFileSettings& current();
    bool hasCurrent();

    /// The current record's fields. Without a current record there is nothing to remember
    /// them for, and they are ignored.
    void setSequenceFile(std::string_view path);
    void setGroups(std::vector<std::string> groups);
    void setReferenceDate(std::int64_t date);
    void setMaxTurn(int turns);
    void setMaxTurnFix(int turns);
    void setAltarica(int flag);
    void setOccDependence(int flag);
    void setMsgLevel(int level);
    void setOptimRI(bool on);
    void setSaisieDate(bool on);
    void setAffichProba(bool on);
    void setMajAuto(bool on);
    void setBreaks(std::vector<CBreakSetting> breaks);
    void setExpressions(std::vector<std::string> expressions);

    /// The configuration file a record was read from, "" for one made in this run.
    std::string fileOf(const CFileSettings& record);

    /// The records' file names, most recently used first.
    std::vector<std::string> fileNames();
    /// Every record, most recently used first.
    const std::vector<CFileSettings>& files();

    /// LANG, lower-cased.
    const std::string& lang();
    void setLang(std::string_view lang);
    /// GEOM and INT_GEOM: the window's geometry and dock layout, as hexadecimal text.
    const std::string& geom();
    void setGeom(std::string_view geom);
    const std::string& intGeom();
    void setIntGeom(std::string_view intGeom);

    /// Writes the whole configuration, records from the system file included, to the user's
    /// file, creating its folder when needed. On failure the previous file is kept and a
    /// catalogued error is reported.
    bool save();

private:
    /// The current record, null when there is none.
    CFileSettings* record();
    void readFile(const std::string& path, std::vector<CFileSettings>& records);

    std::vector<std::string> systemFolders_;
    std::string userFolder_;
    ERROR_REPORTER& reporter_;
    bool loaded_ = false;
    std::vector<CFileSettings> files_;
    std::vector<std::pair<std::string, std::string>> sources_; // record name, file read
    std::string lang_;
    std::string geom_;
    std::string intGeom_;
};

/// The configuration of the running program: the system folders and the user's folder of the
/// platform layer, reporting to the process reporter.
CConfiguration& debuggerConfiguration();
/// Forgets the configuration of the running program: the next access reads the files again
/// from the folders the platform layer gives then. Tests start each window on a fresh one.
void resetDebuggerConfiguration();
