/// @file
/// The "Courbes" dock of the debugger's window: curves chosen from the state view and the
/// evaluation tool follow the steps, a click on a point goes back to its state, a curve is
/// removed, and the plot is saved as PNG and SVG pictures through the dialog seam.
#include "debugger/configuration.h"
#include "debugger/plot_series.h"
#include "debugger/process_state.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "exec/tlv_state.h"
#include "foundations/process.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_table_model.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_curves.h"
#include "gui/ihm_tlv0debug.h"
#include "window_fixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QChart>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

const QString exportModel = QStringLiteral(FIXTURES_DIR "/debugger/export/export.tv");
const std::string pump = "pompe \"A\", n\xB0"
                         "1";

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

using POINTS = QList<QPointF>;

} // namespace

class CurvesTest : public QObject, public CWindowFixture {
    Q_OBJECT

private:
    CSimulationSession& session() const { return *window_->session(); }
    CCourbesWidget& curves() const { return *window_->curves(); }

    /// The state view as the window shows it after a step.
    void fillStateModel() { window_->refreshAllDisplays(); }

    /// Chooses the attribute in the state view and plots it from the view's menu.
    void plotAttribute(const std::string& object, const std::string& name) {
        QAbstractItemModel* model = window_->stateModel();
        const long wanted = session().attributeNamed(name, object);
        std::vector<QModelIndex> pending{QModelIndex()};
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                if (!model->hasChildren(index) &&
                    index.data(CIHMTlv0Debug::attributeIndexRole).toLongLong() == wanted) {
                    child<QTreeView>("EtatSystemeTreeView")->setCurrentIndex(index);
                    child<QAction>("actionTracerCourbeEtat")->trigger();
                    return;
                }
                pending.push_back(index);
            }
        }
        QFAIL("attribute not in the state view");
    }

    /// Both valves open at 5, the pump fails at 7.5 and is repaired at 17.5; each advance goes
    /// through the window, which refreshes the curves.
    void walk() {
        const CActionResult chosen =
            runCollecting([&] { return session().chooseTransition("V1", "timer", "opens"); });
        QVERIFY2(chosen.ok, chosen.text.c_str());
        for (double duration : {5.0, 2.5, 10.0}) {
            QVERIFY(session().enterDuration(duration));
            QVERIFY(window_->advanceSimulation(3));
        }
    }

private Q_SLOTS:
    void initTestCase() { makeUserFolder(); }

    void init() {
        guard_ = std::make_unique<CProcessStateGuard>();
        set_process_language(LANG_ENGLISH);
        dialogs_ = std::make_unique<CScriptedDialogs>();
        configuration_ = std::make_unique<CConfiguration>(std::vector<std::string>{"/nonexistent"},
                                                          userFolder().toStdString());
        window_ = std::make_unique<CIHMTlv0Debug>(*configuration_);
        QVERIFY(window_->curves() != nullptr);
        for (QAbstractItemModel* model :
             {static_cast<QAbstractItemModel*>(window_->stateModel()),
              static_cast<QAbstractItemModel*>(window_->evaluationModel()),
              curves().curveList()->model()})
            testers_.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        QVERIFY(window_->loadModelFile(exportModel.toStdString()));
        QVERIFY(window_->startSimulation(false, 200, 10, false, false, false));
        window_->UnLock(false);
        fillStateModel();
    }

    void cleanup() { closeWindow(); }

    void theDockIsInTheBuiltInLayout() {
        auto* dock = child<QDockWidget>("CourbesDockWidget");
        QVERIFY(dock != nullptr);
        QCOMPARE(dock->windowTitle(), QStringLiteral("Courbes"));
        QCOMPARE(window_->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        QVERIFY(!dock->isFloating());
        QCOMPARE(child<QAction>("actionTracerCourbeEtat")->text(),
                 QStringLiteral("Tracer la courbe"));
        QVERIFY(child<QTreeView>("EtatSystemeTreeView")
                    ->actions()
                    .contains(child<QAction>("actionTracerCourbeEtat")));
        QVERIFY(child<QTreeView>("EvaluationTreeView")
                    ->actions()
                    .contains(child<QAction>("actionTracerCourbeExpr")));
    }

    void curvesFollowTheSteps() {
        plotAttribute(pump, "running");
        plotAttribute("GLOBAL", "mode");
        QStandardItemModel* rows = window_->evaluationModel();
        child<QPushButton>("AjouterExprPushButton")->click();
        rows->item(0, 0)->setText(QStringLiteral("level * 2"));
        child<QTreeView>("EvaluationTreeView")->setCurrentIndex(rows->index(0, 0));
        child<QAction>("actionTracerCourbeExpr")->trigger();
        // The same curve is not added twice.
        child<QAction>("actionTracerCourbeExpr")->trigger();
        QCOMPARE(curves().curveCount(), 3);
        QCOMPARE(curves().curveList()->item(0)->text(), latin1("running(|" + pump + "|)"));
        QCOMPARE(curves().curveList()->item(2)->text(), QStringLiteral("level * 2"));
        QCOMPARE(curves().chartSeries(0)->points(), (POINTS{{0, 1}}));

        walk();
        // Booleans as steps: each value held until the next date.
        QCOMPARE(curves().chartSeries(0)->points(),
                 (POINTS{{0, 1}, {5, 1}, {5, 1}, {7.5, 1}, {7.5, 0}, {17.5, 0}, {17.5, 1}}));
        // Symbols as steps over their domain's order, named in the legend.
        QCOMPARE(curves().chartSeries(1)->points(),
                 (POINTS{{0, 0}, {5, 0}, {5, 0}, {7.5, 0}, {7.5, 1}, {17.5, 1}, {17.5, 0}}));
        QVERIFY(curves().chartSeries(1)->name().contains(QStringLiteral("0='normal'")));
        // Numbers as lines.
        QCOMPARE(curves().chartSeries(2)->points(),
                 (POINTS{{0, 3}, {5, 3}, {7.5, 0.5}, {17.5, 3}}));

        // A click near the point of the second state goes back to it, and the plot follows.
        Q_EMIT curves().chartSeries(0)->clicked(QPointF(5.4, 0.9));
        QCOMPARE(currentPosition(session()), std::size_t(2));
        QCOMPARE(session().currentState()->date, 5.0);
        QCOMPARE(curves().chartSeries(0)->points(), (POINTS{{0, 1}, {5, 1}, {5, 1}}));
        QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("3"));

        // A removed curve leaves the others.
        curves().curveList()->setCurrentRow(1);
        window_->findChild<QPushButton*>(QStringLiteral("SupprimerCourbePushButton"))->click();
        QCOMPARE(curves().curveCount(), 2);
        QCOMPARE(curves().curveList()->item(1)->text(), QStringLiteral("level * 2"));
        QCOMPARE(curves().chart()->series().size(), 2);

        // Stopped, the curves stay chosen and empty; the next start reads them again.
        window_->stopSimulation();
        QCOMPARE(curves().curveCount(), 2);
        QVERIFY(curves().chartSeries(0)->points().isEmpty());
        QVERIFY(window_->startSimulation(false, 200, 10, false, false, true));
        QCOMPARE(curves().chartSeries(0)->points(), (POINTS{{0, 1}}));
        QCOMPARE(curves().chartSeries(1)->points(), (POINTS{{0, 3}}));
    }

    void thePlotIsSavedAsPngAndSvg() {
        plotAttribute(pump, "running");
        walk();
        auto* save =
            window_->findChild<QPushButton*>(QStringLiteral("EnregistrerCourbesPushButton"));
        curves().resize(600, 300);

        const QString png = folder_->filePath(QStringLiteral("courbes.png"));
        dialogs_->answerSaveFile(png);
        save->click();
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Enregistrer les courbes"));
        QImageReader reader(png);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 100 && image.height() > 100);

        const QString svg = folder_->filePath(QStringLiteral("courbes.SVG"));
        dialogs_->answerSaveFile(svg);
        save->click();
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("<?xml"));
        QVERIFY(text.contains("<svg"));
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QVERIFY(!renderer.defaultSize().isEmpty());

        // A picture that cannot be written is reported and keeps the previous file.
        const QString blocked = folder_->filePath(QStringLiteral("no/such/folder/c.png"));
        dialogs_->answerSaveFile(blocked);
        dialogs_->answerMessage(QMessageBox::Ok);
        save->click();
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY(!QFile::exists(blocked));
    }
};

QTEST_MAIN(CurvesTest)
#include "curves_test.moc"
