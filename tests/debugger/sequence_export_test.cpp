/// @file
/// The sequence export on a walk through a small model whose names and values hold commas,
/// double quotes and accented letters: its CSV and JSON against expected files, the CSV read
/// back field by field as RFC 4180 says, file names, and a failed write.
#include "debugger/sequence_export.h"
#include "debugger/simulation_session.h"
#include "debugger_test_support.h"
#include "file_size_limit.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "report_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string exportFolder = std::string(FIXTURES_DIR) + "/debugger/export";

/// Reads an RFC 4180 text: records end with CRLF, fields are split at commas outside quotes,
/// quoted fields may hold commas, line ends and doubled quotes. False for anything else (a
/// bare LF or CR between records, a quote inside an unquoted field, an unclosed quote).
bool readCsv(const std::string& text, std::vector<std::vector<std::string>>& records) {
    records.clear();
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return false;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                if (text[i] == '"')
                    return false;
                field += text[i++];
            }
        }
        record.push_back(field);
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0)
            return false;
        i += 2;
        records.push_back(record);
        record.clear();
    }
    return record.empty();
}

class EXPORT_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        CAPTURE capture;
        ASSERT_TRUE(load(model, (exportFolder + "/export.tv").c_str())) << capture.text();
        session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
        options.groups = modelGroupNames(model);
        options.interactive = false;
        options.optimiseRuleOrder = false;
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_export_" + std::to_string(::getpid()) + ".rir");
        ASSERT_TRUE(session->start(options)) << capture.text();
    }
    void TearDown() override {
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }

    /// Both valves open together at 5, the pump fails 2.5 later and is repaired after 10.
    void walk() {
        CAPTURE capture;
        ASSERT_TRUE(session->chooseTransition("V1", "timer", "opens")) << capture.text();
        ASSERT_TRUE(session->enterDuration(5.0)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
        ASSERT_TRUE(session->enterDuration(2.5)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
        ASSERT_TRUE(session->enterDuration(10.0)) << capture.text();
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
    }

    /// The evaluation tool's rows: their texts (ISO-8859-1) and indices, a refused one too.
    std::vector<CExportExpression> expressions() {
        std::vector<CExportExpression> rows;
        for (const char* text : {"mode = 'd\xE9grad\xE9, \"B\"'",
                                 "starts(|pompe \"A\", n\xB0"
                                 "1|) + 1",
                                 "level * 2", "level +"}) {
            CAPTURE capture;
            rows.push_back({text, session->expressions()->add(text)});
        }
        EXPECT_NE(rows[0].index, 0u);
        EXPECT_NE(rows[1].index, 0u);
        EXPECT_NE(rows[2].index, 0u);
        EXPECT_EQ(rows[3].index, 0u);
        return rows;
    }

    /// Compares with an expected file; on a difference the text made is left beside the
    /// temporary files to be looked at.
    static void expectFile(const std::string& made, const std::string& expected) {
        const std::string wanted = readWholeFile(exportFolder + "/" + expected);
        if (made != wanted) {
            writeWholeFile(platform::join_path(platform::temp_dir(), "made_" + expected), made);
            ADD_FAILURE() << expected << " differs; the text made is in "
                          << platform::join_path(platform::temp_dir(), "made_" + expected);
        }
    }

    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CStartOptions options;
};

TEST_F(EXPORT_TEST, AWalkIsWrittenAsTheExpectedCsvAndJson) {
    const std::vector<CExportExpression> rows = expressions();
    walk();
    CSequenceExport exported = sequenceExport(*session, rows);
    exported.model = "export.tv";
    ASSERT_EQ(exported.states.size(), 4u);
    expectFile(exportCsv(exported), "walk.csv");
    expectFile(exportJson(exported), "walk.json");
}

TEST_F(EXPORT_TEST, TheCsvReadsBackFieldByField) {
    const std::vector<CExportExpression> rows = expressions();
    walk();
    const std::string csv = exportCsv(sequenceExport(*session, rows));
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(readCsv(csv, records)) << csv;
    ASSERT_EQ(records.size(), 5u);
    for (const std::vector<std::string>& record : records)
        EXPECT_EQ(record.size(), 18u);
    // The header names the expressions as typed, in UTF-8.
    EXPECT_EQ(records[0][14], "mode = 'd\xC3\xA9grad\xC3\xA9, \"B\"'");
    EXPECT_EQ(records[0][15], "starts(|pompe \"A\", n\xC2\xB0"
                              "1|) + 1");
    // Both valves opened in one step: the lists go line by line, the i-th line of each
    // column belonging together.
    const std::vector<std::string>& opened = records[2];
    EXPECT_EQ(opened[0], "2");
    EXPECT_EQ(opened[6], "5");
    EXPECT_EQ(opened[7], "timer\ntimer");
    EXPECT_EQ(opened[8], "V1\nV2");
    EXPECT_EQ(opened[10], "V1\nV2");
    EXPECT_EQ(opened[11], "open\nopen");
    EXPECT_EQ(opened[12], "TRUE\nTRUE");
    EXPECT_EQ(opened[13], "FALSE\nFALSE");
    // The pump's failure: its name and the new mode hold a comma, quotes and accents.
    const std::vector<std::string>& failed = records[3];
    EXPECT_EQ(failed[8], "pompe \"A\", n\xC2\xB0"
                         "1");
    EXPECT_EQ(failed[11], "level\nmode\nrunning");
    EXPECT_EQ(failed[12], "0.25\nd\xC3\xA9grad\xC3\xA9, \"B\"\nFALSE");
    EXPECT_EQ(failed[14], "TRUE");
    EXPECT_EQ(failed[16], "0.5");
    EXPECT_EQ(failed[17], ""); // the refused expression has no value
    EXPECT_EQ(records[4][15], "2");
}

TEST_F(EXPORT_TEST, TheStatesGoFromTheFirstToTheCurrentOne) {
    CSequenceExport exported = sequenceExport(*session);
    ASSERT_EQ(exported.states.size(), 1u);
    const CExportState& first = exported.states[0];
    EXPECT_EQ(first.position, 1u);
    EXPECT_FALSE(first.duration.has_value());
    EXPECT_TRUE(first.fired.empty());
    walk();
    ASSERT_TRUE(session->back());
    exported = sequenceExport(*session);
    ASSERT_EQ(exported.states.size(), 3u);
    // Back in the state the pump failed in: it keeps the exit it planned, but what came
    // after it is gone.
    EXPECT_EQ(exported.states.back().date, 7.5);
    EXPECT_EQ(exported.states.back().nextDate, 17.5);
    EXPECT_EQ(exported.states.back().fired.size(), 1u);
}

TEST_F(EXPORT_TEST, AFailedWriteKeepsThePreviousFile) {
    SCRATCH_FOLDER scratch;
    const std::string path = scratch / "walk.json";
    writeWholeFile(path, "previous");
    walk();
    const CSequenceExport exported = sequenceExport(*session);
    {
        CAPTURE capture;
        FILE_SIZE_LIMIT limit(16);
        EXPECT_FALSE(writeSequenceExport(path, CExportFormat::json, exported));
        EXPECT_EQ(capture.text(), "Error   : Error while writing the file " + path + ".\n");
    }
    EXPECT_EQ(readWholeFile(path), "previous");
    CAPTURE capture;
    EXPECT_FALSE(writeSequenceExport(scratch / "missing/walk.csv", CExportFormat::csv, exported));
    EXPECT_NE(capture.text().find("missing/walk.csv"), std::string::npos) << capture.text();
    ASSERT_TRUE(writeSequenceExport(path, CExportFormat::json, exported));
    EXPECT_EQ(readWholeFile(path), exportJson(exported));
}

TEST(SequenceExportNames, TheFormatComesFromTheExtension) {
    CExportFormat format = CExportFormat::json;
    EXPECT_TRUE(exportFormatOf("a/b.csv", format));
    EXPECT_EQ(format, CExportFormat::csv);
    EXPECT_TRUE(exportFormatOf("B.JSON", format));
    EXPECT_EQ(format, CExportFormat::json);
    for (const char* refused : {"b.txt", "csv", "b.csv.bak", "b.jsonl", ".csvx", ""})
        EXPECT_FALSE(exportFormatOf(refused, format)) << refused;
}

struct NAME_CASE {
    std::size_t position;
    std::size_t count;
    const char* name;
    const char* file;
};

class EXPORT_FILE_NAME : public ::testing::TestWithParam<NAME_CASE> {};

TEST_P(EXPORT_FILE_NAME, IsSafeForAnyFileSystem) {
    const NAME_CASE& c = GetParam();
    EXPECT_EQ(exportFileName(c.position, c.count, c.name, CExportFormat::csv), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EXPORT_FILE_NAME,
    ::testing::Values(
        NAME_CASE{1, 2, "both pumps fail", "1-both_pumps_fail.csv"},
        NAME_CASE{3, 120, "a/b\\c", "003-a_b_c.csv"},
        NAME_CASE{2, 9, "../../etc/passwd", "2-.._.._etc_passwd.csv"},
        NAME_CASE{4, 10, ".hidden", "04-.hidden.csv"}, NAME_CASE{5, 5, "", "5.csv"},
        NAME_CASE{6, 6, "///", "6.csv"},
        NAME_CASE{7, 7,
                  "d\xE9"
                  "faillance \xC6"
                  "ther\xDF",
                  "7-defaillance_AEtherss.csv"},
        NAME_CASE{8, 8, "line\nend\ttab\x01", "8-line_end_tab.csv"},
        NAME_CASE{9, 9,
                  "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                  "9-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.csv"}));

} // namespace
