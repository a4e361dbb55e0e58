/// @file
/// "Exporter la séquence...": the current sequence written as CSV or JSON with the values of
/// the evaluation tool's expressions, as the console tool writes it.
#include "debugger/sequence_export.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "dialogs.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"

#include <QFile>
#include <QStandardItemModel>

// Exports the running simulation's sequence to a file the user picks, whose name also decides the
// format. The export action hands the session to sequenceExport together with the rows of
// evaluationExpressions, which skips empty rows and pairs each Latin-1 text with the number kept
// under Qt::UserRole. Messages are collected only once a file is chosen, so cancelling the dialog
// leaves the collection untouched.
std::vector<CExportExpression> CIHMTlv0Debug::evaluationExpressions() const {
    std::vector<CExportExpression> rows;
    for (int row = 0; row < evaluationModel_->rowCount(); ++row) {
        const QStandardItem* expression = evaluationModel_->item(row, 0);
        if (expression == nullptr || expression->text().isEmpty())
            continue;
        const QByteArray text = expression->text().toLatin1();
        rows.push_back({std::string(text.constData(), static_cast<std::size_t>(text.size())),
                        static_cast<std::size_t>(expression->data(Qt::UserRole).toULongLong())});
    }
    return rows;
}

void CIHMTlv0Debug::on_actionExporterSequence_triggered() {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        const std::string slashed = modelPath_;
        // The proposed name swaps the extension for .csv, but only when the last dot lies in the
        // file name: "m/a.txt" gives "m/a.csv", while "m.d/a" gives "m.d/a.csv" because its dot
        // belongs to the directory.
        const std::size_t dot = slashed.find_last_of('.');
        const std::size_t slash = slashed.find_last_of('/');
        const std::string start =
            dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? slashed.substr(0, dot) + ".csv"
                : slashed + ".csv";
        const QString file = dialogs().saveFileName(this, tr("Exporter la séquence"),
                                                    QFile::decodeName(start.c_str()),
                                                    QStringLiteral("CSV (*.csv);;JSON (*.json)"));
        if (file.isEmpty())
            return;
        const std::string path = QFile::encodeName(file).toStdString();
        emptyMessageCollection();
        CExportFormat format = CExportFormat::csv;
        if (!exportFormatOf(path, format)) {
            process_reporter().report("FS_export_bad_extension", path.c_str());
        } else {
            CSequenceExport exported = sequenceExport(*session_, evaluationExpressions());
            exported.model = slash == std::string::npos ? modelPath_ : modelPath_.substr(slash + 1);
            writeSequenceExport(path, format, exported);
        }
        // Errors must be read and shown before the collection ends; a refused extension arrives
        // here too, through the report above.
        if (collectedErrors())
            displayMessage(this, collectedMessages(), 6, true);
        endMessageCollection();
    });
}
