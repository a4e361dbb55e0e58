/// @file
/// The debugger's main window driven by the object names of its widgets, with scripted
/// dialogs and a configuration of its own in a temporary folder.
#include "debugger/configuration.h"
#include "debugger/display_colours.h"
#include "debugger/process_state.h"
#include "debugger/sequence_export.h"
#include "debugger/simulation_session.h"
#include "debugger/startup_options.h"
#include "debugger/window_logic.h"
#include "exec/tlv_state.h"
#include "foundations/process.h"
#include "foundations/version.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_table_model.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"
#include "gui/program.h"
#include "gui/saisie_expr_dlg.h"
#include "gui/talven_highlighter.h"
#include "gui/visu_msg_dlg.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>
#include <stdexcept>

// Drives the debugger's main window through the object names of its widgets, then compares what
// the widgets, the simulation session and the saved configuration say. Qt Test calls initTestCase
// once, and init and cleanup around every test and every data row, so a test begins as a first run
// with a new window. Tests that look at what is kept between runs close the window, which writes
// the configuration, and call openWindow to read it back. Answers to dialogs are queued on
// dialogs_ before the action that raises them, because cleanup fails on an unexpected dialog and
// on an answer left over.
class WindowTest : public QObject, CWindowFixture {
    Q_OBJECT

private:
    // Must name the very file CConfiguration writes under the user folder. init removes it without
    // checking the result, so a path that no longer matched would let one test's saved choices
    // leak into the next, and the tests that expect no file would pass for the wrong reason.
    QString configurationFile() const {
        return userFolder() + QStringLiteral("/OVK PRX TOOLS/Tlv0Configuration.xml");
    }

    // A second configuration object built from the files on disk. Tests use it after a close to
    // see what was really written, which configuration_, still in memory, could not prove. The
    // system folder given does not exist, so the user folder is the one source of values.
    std::unique_ptr<CConfiguration> freshConfiguration() const {
        return std::make_unique<CConfiguration>(std::vector<std::string>{"/nonexistent"},
                                                userFolder().toStdString());
    }

    /// A new window on the configuration of the user folder as it stands, every item model
    /// it builds watched.
    void openWindow() {
        // The order follows who refers to whom: the testers hold the window's models and the
        // window was built on *configuration_. Replacing the configuration first would destroy it
        // under a window that is still alive.
        testers_.clear();
        window_.reset();
        configuration_ = freshConfiguration();
        window_ = std::make_unique<CIHMTlv0Debug>(*configuration_);
        watchModels();
    }

    // Puts a tester on each model listed here, in QtTest mode, so that a broken rule of the model
    // interface fails the test in which it happens. The testers have to be cleared before the
    // window that owns the models is destroyed, as openWindow and closeWindow do.
    void watchModels() {
        auto watch = [this](QAbstractItemModel* model) {
            testers_.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        };
        watch(window_->stateModel());
        watch(window_->evaluationModel());
        watch(window_->stateTable());
        // Of the trees' own models only the flat one is watched: a tree widget gives the
        // children of a row's first column to its other columns too, which the tester
        // rightly refuses.
        watch(child<QTreeWidget>("ConstantesTreeWidget")->model());
        // The search is made once, when the window has just been built: a list widget created
        // later would not be watched.
        for (QListWidget* list : window_->findChildren<QListWidget*>())
            watch(list->model());
    }

    // Gives null, after a warning from child(), when the window has no dock of that name.
    // docksAndTheirContents checks for it; the layout tests use the result directly.
    QDockWidget* dock(const char* name) const { return child<QDockWidget>(name); }

    // A failing QVERIFY in a helper marks the test as failed but returns from the helper alone, so
    // the calling test goes on with no model loaded and may report further failures that come from
    // this one.
    void loadPumps() {
        QVERIFY(window_->loadModelFile((modelsDir + QStringLiteral("pumps.tv")).toStdString()));
    }

    // Both columns are compared because one name can exist under several objects: in overrides.tv,
    // "lambda" is found under GLOBAL and under P1. Rows hidden by the display filter are found
    // too, which lets tests ask isHidden() on them. Gives null when no row matches.
    QTreeWidgetItem* constant(const QString& object, const QString& name) const {
        auto* tree = child<QTreeWidget>("ConstantesTreeWidget");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->text(0) == object && item->text(1) == name)
                return item;
        }
        return nullptr;
    }

    // Differs from startInteractive by its last argument alone: the controls are left as they are,
    // so a test that needs them calls UnLock(false) itself. 200 and 10 are the values the two spin
    // boxes have by default. False means the start was refused, with the reason among the
    // collected messages.
    bool startNonInteractive() {
        return window_->startSimulation(true, 200, 10, false, false, false);
    }

    /// A start as "Lancer simulation" makes it: the simulation's controls enabled.
    bool startInteractive() { return window_->startSimulation(true, 200, 10, false, false, true); }

    /// The expression texts of the evaluation rows.
    QStringList evaluationTexts() const {
        // Reads the rows of the model and not the session's list, so it also works with no
        // simulation running. An emptied row counts here as an empty string, while the session's
        // evaluationTexts() leaves it out.
        QStringList texts;
        QStandardItemModel* rows = window_->evaluationModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            texts << rows->item(row, 0)->text();
        return texts;
    }

    // Adds a row as the button does, then writes its expression as an edit in the view would;
    // during a simulation that write is what gets the value computed. The button must be enabled,
    // since click() does nothing on a disabled one and the text would then land in the previous
    // row. Callers therefore start interactively first. A text the model refuses raises a box,
    // whose answer must be queued before the call.
    void addEvaluationRow(const QString& text) {
        child<QPushButton>("AjouterExprPushButton")->click();
        QStandardItemModel* rows = window_->evaluationModel();
        rows->item(rows->rowCount() - 1, 0)->setText(text);
    }

private Q_SLOTS:
    // The folder lives as long as the test object, not one test. Files that a test puts there stay
    // for the following ones, which is why some tests remove their copy before making it again.
    void initTestCase() { makeUserFolder(); }

    // Runs before every test and every data row. The saved configuration is removed before the
    // window is built, as a window reads it at construction. The guard is made before the window,
    // so that what the window changes in the process, such as the message level, comes after the
    // state was kept.
    void init() {
        QFile::remove(configurationFile());
        guard_ = std::make_unique<CProcessStateGuard>();
        dialogs_ = std::make_unique<CScriptedDialogs>();
        openWindow();
    }

    // Qt Test calls this after a failed test as well, so the process state is put back whatever
    // the outcome.
    void cleanup() { closeWindow(); }

    void actionsMenusAndToolBar() {
        // The icon field tells whether there is one, not which. An empty shortcut means that the
        // action must have none, since an empty key sequence converts to an empty string. Texts
        // hold accents and are read as UTF-8.
        struct {
            const char* name;
            const char* text;
            const char* shortcut;
            bool icon;
        } const actions[] = {
            {"actionOuvrir", "Ouvrir Talven0 ...", "", true},
            {"actionQuitter", "Quitter", "", false},
            {"actionLancer", "Lancer simulation", "", true},
            {"actionArreter", "Arrêter simulation", "", true},
            {"actionAPropos", "A propos...", "", false},
            {"actionChargerSequences", "Charger séquences...", "", true},
            {"actionSauverSequences", "Sauver séquences", "", true},
            {"actionSauverSousSequences", "Sauver sous séquences...", "", false},
            {"actionExporterSequence", "Exporter la séquence...", "", false},
            {"actionRechercherHaut", "Rechercher vers le haut", "Ctrl+Shift+F", true},
            {"actionRechercherBas", "Rechercher vers le bas", "Ctrl+F", true},
            {"actionArbreTable", "Arbre/Table", "", false},
            {"actionSelectionnerTout", "Sélectionner tout", "", false},
            {"actionDeselectionnerTout", "Désélectionner tout", "", false},
            {"actionSimulerSeq", "Simuler séquence", "", false},
            {"actionSupprimerSeq", "Supprimer séquence", "", false},
            {"actionVerifierSeq", "Vérifier séquences", "", true},
            {"actionAjouterSeq", "Ajouter séquence", "", true},
        };
        for (const auto& a : actions) {
            auto* action = child<QAction>(a.name);
            QVERIFY2(action != nullptr, a.name);
            QCOMPARE(action->text(), QString::fromUtf8(a.text));
            QCOMPARE(action->shortcut().toString(), QString::fromLatin1(a.shortcut));
            QCOMPARE(!action->icon().isNull(), a.icon);
        }
        QVERIFY(child<QAction>("actionArbreTable")->isCheckable());
        QCOMPARE(child<QAction>("actionArbreTable")->toolTip(),
                 QStringLiteral("Bascule d'un affichage arborescent à un affichage matriciel"));

        // Turns a list of actions into names that can be compared at one go. A separator becomes
        // "-", and an entry that opens a submenu gives the name of the menu, not that of its
        // action, which is how "menuFichiersRecents" appears among the actions of menuFichier. The
        // comparisons that follow therefore check order and separators too.
        auto names = [](const QList<QAction*>& list) {
            QStringList out;
            for (QAction* a : list)
                out << (a->isSeparator()       ? QStringLiteral("-")
                        : a->menu() != nullptr ? a->menu()->objectName()
                                               : a->objectName());
            return out;
        };
        QCOMPARE(names(child<QMenu>("menuFichier")->actions()),
                 QStringList({"actionOuvrir", "menuFichiersRecents", "-", "actionChargerSequences",
                              "actionSauverSequences", "actionSauverSousSequences",
                              "actionExporterSequence", "-", "actionQuitter"}));
        QCOMPARE(child<QMenu>("menuFichiersRecents")->title(), QStringLiteral("Fichiers récents"));
        QCOMPARE(names(child<QMenu>("menuAction")->actions()),
                 QStringList(
                     {"actionLancer", "actionArreter", "actionVerifierSeq", "actionAjouterSeq"}));
        QCOMPARE(names(child<QMenu>("menuAide")->actions()), QStringList({"actionAPropos"}));
        QCOMPARE(names(child<QMenu>("menuAffichage")->actions()),
                 QStringList({"actionDispositionParDefaut"}));
        QCOMPARE(names(window_->menuBar()->actions()),
                 QStringList({"menuFichier", "menuAction", "menuAffichage", "menuAide"}));
        auto* tools = child<QToolBar>("toolBar");
        QCOMPARE(window_->toolBarArea(tools), Qt::TopToolBarArea);
        QCOMPARE(names(tools->actions()),
                 QStringList({"actionOuvrir", "actionChargerSequences", "actionSauverSequences",
                              "actionAjouterSeq", "actionVerifierSeq", "actionLancer",
                              "actionArreter"}));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tlv0Debug"));
        QVERIFY(!window_->windowIcon().isNull());
        QVERIFY(!QIcon(QStringLiteral(":/images/images/searchup.png")).isNull());
        QVERIFY(!QIcon(QStringLiteral(":/images/images/searchdown.png")).isNull());
        QVERIFY(!QIcon(QStringLiteral(":/images/images/openhand.png")).isNull());
        // The window has not been shown here, so isVisible() would be false for any widget.
        // isVisibleTo() asks whether the widget would be seen once the window is, and so tells
        // that the central widget was hidden on purpose.
        QVERIFY(!window_->centralWidget()->isVisibleTo(window_.get()));
        auto* stop = child<QToolButton>("ArreterToolButton");
        QCOMPARE(stop->text(), QStringLiteral("Arrêter"));
        // UnLock(false) is the state of a running simulation, where stopping makes sense. The
        // label is read again after the change because it is shorter than the text of
        // actionArreter, "Arrêter simulation", and must stay so.
        window_->UnLock(false);
        QVERIFY(stop->isEnabled());
        QCOMPARE(stop->text(), QStringLiteral("Arrêter"));
        window_->UnLock(true);
        QVERIFY(!stop->isEnabled());
        // The buttons must carry the action object itself, not a copy of its text: a change of the
        // action's enabled state then reaches menu, tool bar and button together.
        for (const auto& [button, action] :
             {std::pair{"RechercherBasToolButton", "actionRechercherBas"},
              std::pair{"RechercherHautToolButton", "actionRechercherHaut"},
              std::pair{"AjouterSeqToolButton", "actionAjouterSeq"},
              std::pair{"SupprimerSeqToolButton", "actionSupprimerSeq"},
              std::pair{"SimulerSeqToolButton", "actionSimulerSeq"},
              std::pair{"VerifierSeqToolButton", "actionVerifierSeq"}})
            QCOMPARE(child<QToolButton>(button)->defaultAction(), child<QAction>(action));
        QCOMPARE(child<QTreeWidget>("SequencesTreeWidget")->actions().size(), 4);
        QVERIFY(child<QTreeView>("EtatSystemeTreeView")
                    ->actions()
                    .contains(child<QAction>("actionArbreTable")));
    }

    void docksAndTheirContents() {
        // Each content is searched inside its own dock, so a widget moved to another dock fails
        // even though the window still holds it.
        struct {
            const char* name;
            const char* title;
            std::vector<const char*> contents;
        } const docks[] = {
            {"CommandesDockWidget",
             "Commandes",
             {"Eps1LineEdit", "Eps2LineEdit", "Eps3LineEdit", "RSuivantePushButton",
              "BPSuivantPushButton", "ESuivantPushButton", "SuivantPushButton",
              "PrecedentPushButton", "TempsMissionLineEdit", "RetourPushButton",
              "RedemarrerPushButton", "ArreterToolButton", "EtatTextLabel", "PlanningTreeWidget"}},
            {"PileDockWidget", "Pile des états", {"PileTreeWidget"}},
            {"EvalDockWidget",
             "Outil d'évaluation",
             {"AjouterExprPushButton", "EditerPushButton", "SupprimerExprPushButton",
              "EvaluationTreeView", "EvalWidget"}},
            {"RechercheDockWidget",
             "Outil de recherche",
             {"ObjetLineEdit", "CaractLineEdit", "VariableRadioButton", "ReglesRadioButton",
              "RechercherBasToolButton", "RechercherHautToolButton", "RechercheWidget"}},
            {"ReglesUtilDockWidget", "Règles utilisées", {"ReglesUtiliseesTreeWidget"}},
            {"VarModifDockWidget", "Variables modifiées", {"VarModifTreeWidget"}},
            {"OptionsDockWidget",
             "Options de calcul",
             {"GroupesListWidget", "CstGroupBox", "EditerConstValPushButton",
              "AffichageCstComboBox", "ConstantesTreeWidget", "RISpinBox", "OCCSpinBox",
              "AltaricaCheckBox", "OptimRICheckBox", "OccDependenceCheckBox", "SaisieDateCheckBox",
              "AfficherProbaINSCheckBox", "CacherTransINSProba1CheckBox", "Talven0AutoCheckBox",
              "MsgLevelComboBox"}},
            {"EtatSystemeDockWidget",
             "Etat système",
             {"EtatSystemeTreeView", "AddBPAPushButton", "DelBPAPushButton", "EtatSystemeWgt"}},
            {"ReglesSystemeDockWidget",
             "Règles",
             {"ReglesTreeWidget", "AddBPRPushButton", "DelBPRPushButton", "ReglesSystemeWgt"}},
            {"SequencesDockWidget",
             "Séquences mémorisées",
             {"SequencesTreeWidget", "FichierSequencesPlainTextEdit", "AjouterSeqToolButton",
              "SupprimerSeqToolButton", "SimulerSeqToolButton", "VerifierSeqToolButton"}},
            {"PointsArretDockWidget",
             "Points d'arrêt",
             {"PointsArretTreeWidget", "ConditionBreakLineEdit", "AjouterBreakPushButton",
              "ActiverBreakPushButton", "SupprimerBreakPushButton",
              "ToutSupprimerBreakPushButton"}},
        };
        // The table above has eleven rows and TALVEN_HAS_CHARTS adds its value to that number. The
        // count catches a dock that was added to the window without a row here, which the loop
        // over the table alone would miss.
        const QList<QDockWidget*> all = window_->findChildren<QDockWidget*>();
        // The curves' dock is there when the window was built with Qt Charts.
        QCOMPARE(all.size(), 11 + TALVEN_HAS_CHARTS);
        for (const auto& d : docks) {
            QDockWidget* widget = dock(d.name);
            QVERIFY2(widget != nullptr, d.name);
            QCOMPARE(widget->windowTitle(), QString::fromUtf8(d.title));
            for (const char* name : d.contents) {
                QWidget* content = widget->findChild<QWidget*>(QString::fromLatin1(name));
                if (content == nullptr && widget->widget()->objectName() == QLatin1String(name))
                    content = widget->widget();
                QVERIFY2(content != nullptr, name);
            }
        }
        // Reads the header item of a tree widget, so that the number of columns, their order and
        // their titles are compared together.
        auto headers = [this](const char* name) {
            QStringList out;
            QTreeWidgetItem* header = child<QTreeWidget>(name)->headerItem();
            for (int c = 0; c < header->columnCount(); ++c)
                out << header->text(c);
            return out;
        };
        QCOMPARE(headers("PlanningTreeWidget"), QStringList({"Etat du planning"}));
        QCOMPARE(headers("ReglesUtiliseesTreeWidget"),
                 QStringList({"Etape/Objet", "Règle", "Choix utilisé"}));
        QCOMPARE(headers("VarModifTreeWidget"),
                 QStringList({"Objet", "Variable", "Valeur", "Valeur précédente"}));
        QCOMPARE(headers("ConstantesTreeWidget"), QStringList({"Objet", "Nom", "Valeur"}));
        QCOMPARE(headers("ReglesTreeWidget"), QStringList({"Nom", "Valeur"}));
        QCOMPARE(headers("SequencesTreeWidget"), QStringList({"Propriété", "Valeur"}));
        CEtatSysTreeModel* state = window_->stateModel();
        QCOMPARE(state->columnCount(), 4);
        QCOMPARE(state->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("Valeur précédente"));
        QCOMPARE(window_->evaluationModel()->horizontalHeaderItem(0)->text(),
                 QStringLiteral("Expression"));
        QCOMPARE(child<QTreeView>("EtatSystemeTreeView")->columnWidth(0), 200);
        QCOMPARE(window_->highlightColour(), QColor(0, 255, 255));
    }

    // Checks the values a window starts with when neither a model nor a saved configuration has
    // set them. Other tests lean on these: the tests of saved choices pick different values, so
    // that a value which was not restored would show.
    void optionsBeforeAnyModel() {
        QCOMPARE(child<QSpinBox>("RISpinBox")->minimum(), 1);
        QCOMPARE(child<QSpinBox>("RISpinBox")->maximum(), 10000);
        QCOMPARE(child<QSpinBox>("RISpinBox")->value(), 200);
        QCOMPARE(child<QSpinBox>("OCCSpinBox")->minimum(), 1);
        QCOMPARE(child<QSpinBox>("OCCSpinBox")->maximum(), 100);
        QCOMPARE(child<QSpinBox>("OCCSpinBox")->value(), 10);
        const std::pair<const char*, bool> checks[] = {
            {"AltaricaCheckBox", false},        {"OptimRICheckBox", true},
            {"OccDependenceCheckBox", true},    {"SaisieDateCheckBox", false},
            {"AfficherProbaINSCheckBox", true}, {"CacherTransINSProba1CheckBox", true},
            {"Talven0AutoCheckBox", true},
        };
        for (const auto& [name, checked] : checks)
            QCOMPARE(child<QCheckBox>(name)->isChecked(), checked);
        auto* filter = child<QComboBox>("AffichageCstComboBox");
        QCOMPARE(filter->count(), 3);
        QCOMPARE(filter->currentIndex(), 2);
        QCOMPARE(filter->itemText(1), QStringLiteral("Les constantes surchargées"));
        auto* level = child<QComboBox>("MsgLevelComboBox");
        QCOMPARE(level->count(), 3);
        QCOMPARE(level->itemText(2), QStringLiteral("Informations"));
        QCOMPARE(level->currentIndex(), 0);
        QCOMPARE(process_reporter().minimum_criticity(), 6);
        // Setting the index in code does not emit activated(), which a combo box sends for a
        // user's choice, so the slot is called by hand. Index 0 goes with a minimum level of 6,
        // index 1 with 3 and index 2 with 2: the further down the list, the more messages pass.
        level->setCurrentIndex(1);
        window_->on_MsgLevelComboBox_activated(1);
        QCOMPARE(process_reporter().minimum_criticity(), 3);
        // The box still stands at index 1 here: the level follows the slot's argument.
        window_->on_MsgLevelComboBox_activated(2);
        QCOMPARE(process_reporter().minimum_criticity(), 2);
    }

    void everyButtonHasTextOrAccessibleName() {
        // Walks through all the buttons the window holds, so a button added later is checked
        // without a change here. One that shows an icon alone needs an accessible name, as a
        // screen reader would have nothing to say for it.
        for (QAbstractButton* b : window_->findChildren<QAbstractButton*>()) {
            // The exception covers tool buttons with no name or with a name in "qt_". A push
            // button or check box without a name is still checked, and its failure message would
            // then be empty.
            if (qobject_cast<QToolButton*>(b) != nullptr &&
                (b->objectName().isEmpty() || b->objectName().startsWith(QLatin1String("qt_"))))
                continue; // Qt's own buttons of dock titles and bar extensions
            QVERIFY2(!b->text().isEmpty() || !b->accessibleName().isEmpty(),
                     qPrintable(b->objectName()));
        }
        QCOMPARE(child<QPushButton>("RSuivantePushButton")->accessibleName(),
                 QStringLiteral("Exécute la règle courante"));
    }

    // Makes one data row for each entry of the window's own unlock table. An entry added there is
    // tested without a change here, and the object name serves as row name, so a failure tells
    // which control is wrong.
    void unlockEnablesOnePhase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whenUnlocked");
        for (const CUnlockEntry& entry : unlockTable())
            QTest::newRow(entry.objectName)
                << QString::fromLatin1(entry.objectName) << entry.enabledWhenUnlocked;
    }

    void unlockEnablesOnePhase() {
        QFETCH(QString, name);
        QFETCH(bool, whenUnlocked);
        // The order of the searches matters. A QMenu is also a QWidget, so the last search would
        // find it and ask for the state of the menu alone; a menu counts as enabled when both it
        // and the action that opens it are. An empty result means that the table names something
        // the window does not have.
        auto enabled = [&]() -> std::optional<bool> {
            if (auto* action = window_->findChild<QAction*>(name))
                return action->isEnabled();
            if (auto* menu = window_->findChild<QMenu*>(name))
                return menu->isEnabled() && menu->menuAction()->isEnabled();
            if (auto* widget = window_->findChild<QWidget*>(name))
                return widget->isEnabled();
            return std::nullopt;
        };
        QVERIFY2(enabled().has_value(), qPrintable(name));
        // Construction leaves the window unlocked.
        QCOMPARE(*enabled(), whenUnlocked);
        // Goes through both states and back: one reading cannot tell a control that follows the
        // lock from one that never changes.
        window_->UnLock(false);
        QCOMPARE(*enabled(), !whenUnlocked);
        window_->UnLock(true);
        QCOMPARE(*enabled(), whenUnlocked);
    }

    // Depends on init having removed the configuration file, which the first line confirms: with a
    // saved layout the window would restore that one, and the areas below would not be the
    // built-in ones.
    void firstRunUsesTheBuiltInLayout() {
        QVERIFY(!QFile::exists(configurationFile()));
        const std::pair<const char*, Qt::DockWidgetArea> areas[] = {
            {"CommandesDockWidget", Qt::LeftDockWidgetArea},
            {"EtatSystemeDockWidget", Qt::TopDockWidgetArea},
            {"ReglesSystemeDockWidget", Qt::TopDockWidgetArea},
            {"SequencesDockWidget", Qt::TopDockWidgetArea},
            {"OptionsDockWidget", Qt::RightDockWidgetArea},
            {"PileDockWidget", Qt::RightDockWidgetArea},
            {"RechercheDockWidget", Qt::RightDockWidgetArea},
            {"PointsArretDockWidget", Qt::RightDockWidgetArea},
            {"EvalDockWidget", Qt::BottomDockWidgetArea},
            {"ReglesUtilDockWidget", Qt::BottomDockWidgetArea},
            {"VarModifDockWidget", Qt::BottomDockWidgetArea},
        };
        for (const auto& [name, area] : areas) {
            QCOMPARE(window_->dockWidgetArea(dock(name)), area);
            QVERIFY(!dock(name)->isFloating());
        }
        // tabifiedDockWidgets() leaves out the dock it is asked about, so 3 means that four docks
        // share the tabs: the four given the right area in the table above.
        QCOMPARE(window_->tabifiedDockWidgets(dock("OptionsDockWidget")).size(), 3);
        QCOMPARE(window_->size(), QSize(1228, 837));
        // Docks get their real sizes when the window is laid out on the screen, so the size checks
        // have to wait until it is exposed.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Every dock has room on the screen it was laid out for.
        for (const auto& [name, area] : areas) {
            (void)area;
            QVERIFY2(dock(name)->isVisible(), name);
            // Docks that share tabs have to be visible but no size is asked of them. One that
            // stands alone must be at least 100 high and 200 wide, so that it is not squeezed to a
            // strip by its neighbours.
            const bool tabbed = !window_->tabifiedDockWidgets(dock(name)).isEmpty();
            if (!tabbed)
                QVERIFY2(dock(name)->height() >= 100 && dock(name)->width() >= 200, name);
        }
        // 837 is the height the built-in layout gives the window. Contents that needed more would
        // force the window taller than that.
        QVERIFY(window_->minimumSizeHint().height() <= 837);
        // Nothing was closed: the recent files of a first run are none.
        auto* recent = child<QMenu>("menuFichiersRecents");
        // The menu is filled when it is about to open. Sending the signal by hand fills it without
        // opening a popup, which would wait for the user. The other tests on recent files do the
        // same.
        QMetaObject::invokeMethod(recent, "aboutToShow");
        QVERIFY(recent->actions().isEmpty());
    }

    // Changes the layout in two ways, a dock moved and a dock hidden, closes the window, and
    // checks the saved record and then a second window built on it.
    void layoutRoundTripsThroughTheConfiguration() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->addDockWidget(Qt::LeftDockWidgetArea, dock("VarModifDockWidget"));
        dock("PileDockWidget")->hide();
        // Has to be queued before close(), which asks its question while it runs and returns once
        // it has been answered.
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(window_->close());
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Attention"));
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("Etes-vous sûr de vouloir quitter le simulateur ?"));
        QVERIFY(QFile::exists(configurationFile()));
        std::unique_ptr<CConfiguration> saved = freshConfiguration();
        QVERIFY(!saved->geom().empty());
        QVERIFY(!saved->intGeom().empty());
        // The window object outlives close(), so its state can still be asked and compared with
        // the file. The record keeps that state as hexadecimal text, hence toHex() on the bytes of
        // saveState().
        QCOMPARE(QByteArray::fromStdString(saved->intGeom()), window_->saveState(0).toHex());

        // Takes the place of the next run of the program: the user folder is left as it is, so the
        // new window finds the file the old one has just written.
        openWindow();
        QCOMPARE(window_->dockWidgetArea(dock("VarModifDockWidget")), Qt::LeftDockWidgetArea);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QVERIFY(!dock("PileDockWidget")->isVisible());
        QVERIFY(dock("EvalDockWidget")->isVisible());
    }

    // Sets choices that differ from the defaults, closes, and loads the same model in a new
    // window. The choices come back with the model, so loadPumps() is needed before they are read.
    void choicesForAModelAreKeptBetweenRuns() {
        loadPumps();
        child<QCheckBox>("SaisieDateCheckBox")->setChecked(true);
        child<QCheckBox>("AfficherProbaINSCheckBox")->setChecked(false);
        // The check boxes act at once, without waiting for a start.
        QVERIFY(window_->enterDates());
        QVERIFY(!window_->showProbabilities());
        auto* level = child<QComboBox>("MsgLevelComboBox");
        // As setCurrentIndex() does not send activated(), both calls are needed: one for what the
        // box shows, the other for what the window does with it.
        level->setCurrentIndex(1);
        window_->on_MsgLevelComboBox_activated(1);
        child<QSpinBox>("RISpinBox")->setValue(321);
        child<QListWidget>("GroupesListWidget")->item(0)->setCheckState(Qt::Unchecked);
        // A start remembers the calculation options and the groups.
        QVERIFY(window_->startSimulation(true, child<QSpinBox>("RISpinBox")->value(), 10, false,
                                         false, false));
        // The simulation is ended before the close. The answer that follows is for the question
        // the window asks when it closes.
        window_->stopSimulation();
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(window_->close());

        openWindow();
        loadPumps();
        QVERIFY(child<QCheckBox>("SaisieDateCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>("AfficherProbaINSCheckBox")->isChecked());
        QCOMPARE(child<QComboBox>("MsgLevelComboBox")->currentIndex(), 1);
        QCOMPARE(child<QSpinBox>("RISpinBox")->value(), 321);
        QCOMPARE(child<QListWidget>("GroupesListWidget")->item(0)->checkState(), Qt::Unchecked);
        // The second group shows that the groups are remembered one by one: a record that was lost
        // or emptied as a whole would not give one group unchecked and the next one checked.
        QCOMPARE(child<QListWidget>("GroupesListWidget")->item(1)->checkState(), Qt::Checked);
    }

    void cancelledCloseKeepsTheWindowAndWritesNothing() {
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Cancel refuses the close. The menu action has to go through the same question as
        // close(), or the answer would be left over and cleanup would fail. init removed the
        // configuration file, so its absence afterwards proves that nothing was written.
        dialogs_->answerMessage(QMessageBox::Cancel);
        child<QAction>("actionQuitter")->trigger();
        QVERIFY(window_->isVisible());
        QVERIFY(!QFile::exists(configurationFile()));
    }

    void modelOpenedFromTheMenuFillsGroupsConstantsAndOptions() {
        const QString path = modelsDir + QStringLiteral("pumps.tv");
        // What the engineer chose for this model last time.
        configuration_->selectFile(path.toStdString());
        // The numbers and boxes set here differ from the defaults: 300 against 200, 7 against 10,
        // AltaricaCheckBox on and OptimRICheckBox off. A record that was not read at loading would
        // therefore be seen in the checks below.
        configuration_->setMaxTurn(300);
        configuration_->setMaxTurnFix(7);
        configuration_->setAltarica(1);
        configuration_->setOptimRI(false);
        configuration_->setSaisieDate(true);
        configuration_->setMsgLevel(2);
        configuration_->setGroups({"pumps"});
        dialogs_->answerOpenFile(path);
        child<QAction>("actionOuvrir")->trigger();
        QVERIFY(window_->modelLoaded());
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tlv0Debug - ") + path);
        auto* groups = child<QListWidget>("GroupesListWidget");
        // At least two groups are needed for the check to mean something: with a single one, "only
        // pumps is checked" could not be told from "all are checked".
        QVERIFY(groups->count() >= 2);
        int checked = 0;
        // Each checked row must be "pumps", and the count must end at 1. The count is needed
        // because the loop alone would also pass with no group checked.
        for (int i = 0; i < groups->count(); ++i)
            if (groups->item(i)->checkState() == Qt::Checked) {
                ++checked;
                QCOMPARE(groups->item(i)->text(), QStringLiteral("pumps"));
            }
        QCOMPARE(checked, 1);
        QCOMPARE(child<QSpinBox>("RISpinBox")->value(), 300);
        QCOMPARE(child<QSpinBox>("OCCSpinBox")->value(), 7);
        QVERIFY(child<QCheckBox>("AltaricaCheckBox")->isChecked());
        QVERIFY(!child<QCheckBox>("OptimRICheckBox")->isChecked());
        // No call above sets this box, and it is checked by default: it is expected to go off
        // together with OptimRICheckBox.
        QVERIFY(!child<QCheckBox>("OccDependenceCheckBox")->isChecked());
        QVERIFY(child<QCheckBox>("SaisieDateCheckBox")->isChecked());
        QVERIFY(window_->enterDates());
        QCOMPARE(child<QComboBox>("MsgLevelComboBox")->currentIndex(), 2);
        // The reporter itself has the level of the record, though the slot was not called: loading
        // a model applies the level as well as showing it.
        QCOMPARE(process_reporter().minimum_criticity(), 2);
        // Three constants, all with a model value: filter 2 hides them until "all".
        auto* constants = child<QTreeWidget>("ConstantesTreeWidget");
        QCOMPARE(constants->topLevelItemCount(), 3);
        QVERIFY(constant("GLOBAL", "lambda") != nullptr);
        QVERIFY(constant("GLOBAL", "lambda")->isHidden());
        auto* filter = child<QComboBox>("AffichageCstComboBox");
        // Index 0 shows all the constants. The slot is called by hand for the same reason as that
        // of the message level.
        filter->setCurrentIndex(0);
        window_->on_AffichageCstComboBox_activated(0);
        QVERIFY(!constant("GLOBAL", "lambda")->isHidden());
        // White marks a value that comes from the model, as against the colours of a missing value
        // and of an override.
        QCOMPARE(constant("GLOBAL", "mu")->background(2).color(), QColor(Qt::white));
        QVERIFY(!constant("GLOBAL", "mu")->text(2).isEmpty());

        // The model opened with the record chosen for it; the recent files list it once, under
        // its name as given.
        auto* recent = child<QMenu>("menuFichiersRecents");
        QMetaObject::invokeMethod(recent, "aboutToShow");
        QCOMPARE(recent->actions().size(), 1);
        QCOMPARE(recent->actions().front()->text(), path);

        // A cancelled dialog changes nothing.
        dialogs_->answerOpenFile(QString());
        child<QAction>("actionOuvrir")->trigger();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tlv0Debug - ") + path);
    }

    void aModelThatFailsToLoadIsShownAndKeepsTheTitle() {
        loadPumps();
        const QString title = window_->windowTitle();
        // Two dialogs follow from one action: the file dialog, which gets a name that does not
        // exist, then the box that reports the failure. Both answers must be queued before the
        // trigger.
        dialogs_->answerOpenFile(fixturesDir + QStringLiteral("missing.tv"));
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionOuvrir")->trigger();
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Erreur"));
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("missing.tv")));
        // The title is all that is kept. The model loaded before is gone: the list of groups is
        // empty and modelLoaded() is false, so after a failed load a model must be opened again
        // before a start.
        QCOMPARE(window_->windowTitle(), title);
        QCOMPARE(child<QListWidget>("GroupesListWidget")->count(), 0);
        QVERIFY(!window_->modelLoaded());
    }

    void groupsAreSelectedByName() {
        loadPumps();
        // From here to endMessageCollection() messages are gathered as text that the test can
        // read. Each collection must be ended, or the messages of later steps would be added to
        // it.
        emptyMessageCollection();
        // With no name, the flag applies to all the groups; with a name, to that group. An unknown
        // name gives false and an error that quotes it.
        QVERIFY(window_->selectGroup(std::nullopt, false));
        QVERIFY(window_->selectGroup(std::string("pumps"), true));
        QVERIFY(!window_->selectGroup(std::string("valves"), true));
        QVERIFY(QString::fromLatin1(collectedMessages()).contains(QStringLiteral("valves")));
        QVERIFY(collectedErrors());
        endMessageCollection();
        // With no group checked, a start is refused.
        QVERIFY(window_->selectGroup(std::nullopt, false));
        emptyMessageCollection();
        // The call above left no group checked. The refusal must come back as false along with a
        // message, and no session may be needed to get it.
        QVERIFY(!startNonInteractive());
        QVERIFY(QString::fromLatin1(collectedMessages()).contains(QStringLiteral("group")));
        endMessageCollection();
    }

    void constantColoursHoldOnADarkPalette() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        dark.setColor(QPalette::Text, QColor(255, 255, 255));
        // Set before the model is loaded, so that the rows are coloured for the dark palette from
        // the start.
        child<QTreeWidget>("ConstantesTreeWidget")->setPalette(dark);
        QVERIFY(window_->loadModelFile(
            (fixturesDir + QStringLiteral("constants/overrides.tv")).toStdString()));
        QTreeWidgetItem* missing = constant("GLOBAL", "missing");
        QVERIFY(missing != nullptr);
        // Converts a Qt colour to the type contrastRatio() takes. The components of a QColor run
        // from 0 to 255, so the casts lose nothing.
        auto rgb = [](const QColor& c) {
            return CRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                        static_cast<std::uint8_t>(c.blue())};
        };
        // Column 2 holds the value. The text colour and the background are read from the item
        // itself, so a row that set its background and left the text to the palette would not pass
        // by accident.
        auto readable = [&](QTreeWidgetItem* item) {
            return contrastRatio(rgb(item->foreground(2).color()),
                                 rgb(item->background(2).color())) >= 4.5;
        };
        QCOMPARE(missing->background(2).color(), QColor(130, 75, 0));
        QVERIFY(readable(missing));
        // Writing the text of the item is enough to recolour it, as an edit in the tree would. On
        // this palette an override has the background (0, 95, 95); on a light one it is (0, 255,
        // 255).
        missing->setText(2, QStringLiteral("0.5"));
        QCOMPARE(missing->background(2).color(), QColor(0, 95, 95));
        QVERIFY(readable(missing));
        // Emptied again, it goes back to orange rather than keeping the override's colours.
        missing->setText(2, QString());
        QCOMPARE(missing->background(2).color(), QColor(130, 75, 0));
    }

    void constantOverrideShowsItsColourAndReachesTheSimulation() {
        QVERIFY(window_->loadModelFile(
            (fixturesDir + QStringLiteral("constants/overrides.tv")).toStdString()));
        // Filter 2: the constants without value are shown, orange.
        QTreeWidgetItem* missing = constant("GLOBAL", "missing");
        QVERIFY(missing != nullptr && !missing->isHidden());
        QCOMPARE(missing->background(2).color(), QColor(255, 170, 0));
        QVERIFY(constant("GLOBAL", "lambda")->isHidden());
        // A start without their values is refused.
        emptyMessageCollection();
        // The start checks for constants without value before it runs. Both "missing" and "unset"
        // of P1 have to be filled in below before a start is accepted.
        QVERIFY(!startNonInteractive());
        QVERIFY(QString::fromLatin1(collectedMessages()).contains(QStringLiteral("missing")));
        endMessageCollection();

        missing->setText(2, QStringLiteral("0.25"));
        QCOMPARE(missing->background(2).color(), QColor(0, 255, 255));
        constant("P1", "unset")->setText(2, QStringLiteral("4"));
        QTreeWidgetItem* lambda = constant("P1", "lambda");
        lambda->setText(2, QStringLiteral("3.0E-4"));
        QCOMPARE(lambda->background(2).color(), QColor(0, 255, 255));
        // Filter 1 shows the overridden ones only.
        child<QComboBox>("AffichageCstComboBox")->setCurrentIndex(1);
        window_->on_AffichageCstComboBox_activated(1);
        QVERIFY(!lambda->isHidden());
        // "count" keeps the value of the model, so it is no override and filter 1 hides it.
        QVERIFY(constant("GLOBAL", "count")->isHidden());

        emptyMessageCollection();
        // The collected messages are the failure text, so a refused start tells why.
        QVERIFY2(startNonInteractive(), collectedMessages().c_str());
        endMessageCollection();
        // Both references point into the running session, so they must not be used after
        // stopSimulation().
        CUserExpressions& expressions = *window_->session()->expressions();
        TLV_STATE_INT& state = *window_->session()->currentState();
        // Adds two overridden constants, so that one result proves both: 3.0E-4 + 0.25 = 0.2503.
        // With the model's own value for lambda the text would differ. An identifier of 0 would
        // mean that the expression was refused.
        const std::size_t a = expressions.add("lambda(P1) + missing");
        QVERIFY(a != 0);
        QCOMPARE(expressions.valueText(expressions.evaluate(a, state)), std::string("0.2503"));
        window_->stopSimulation();

        // Emptied, the cell shows the model's value again on white.
        lambda->setText(2, QString());
        QCOMPARE(lambda->background(2).color(), QColor(Qt::white));
        QVERIFY(!lambda->text(2).isEmpty());
        // Filter 1 is still on. Without its override the row no longer belongs among the ones
        // shown, so it is hidden as soon as the cell is emptied.
        QVERIFY(lambda->isHidden());
    }

    void constantValueEditedThroughTheDialog() {
        QVERIFY(window_->loadModelFile(
            (fixturesDir + QStringLiteral("constants/overrides.tv")).toStdString()));
        // No row is current yet, so the button answers with an error box and not with the
        // expression dialog.
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QPushButton>("EditerConstValPushButton")->click();
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Erreurs"));
        QCOMPARE(dialogs_->shown().back().text, QStringLiteral("Sélectionnez une constante"));

        auto* tree = child<QTreeWidget>("ConstantesTreeWidget");
        QTreeWidgetItem* unset = constant("P1", "unset");
        tree->setCurrentItem(unset);
        // The function runs in place of the dialog's event loop and its result stands for the
        // user's choice. The cast holds because the next dialog to be run is the expression
        // dialog. The text is added to what the dialog already shows, which also checks that a
        // constant without value opens it empty.
        dialogs_->answerExec([](QDialog& dialog) {
            auto& entry = static_cast<CSaisieExprDlg&>(dialog);
            entry.setText(entry.text() + QStringLiteral("2 * 3"));
            return int(QDialog::Accepted);
        });
        child<QPushButton>("EditerConstValPushButton")->click();
        // The text is kept as typed, not reduced to 6: the cell holds an expression.
        QCOMPARE(unset->text(2), QStringLiteral("2 * 3"));
        QCOMPARE(unset->background(2).color(), QColor(0, 255, 255));
        // The dialog lists the model's objects in its order.
        QTreeWidget* characteristics = window_->expressionDialog()->tree();
        QCOMPARE(characteristics->topLevelItem(0)->text(0), QStringLiteral("GLOBAL"));
        QCOMPARE(characteristics->topLevelItem(1)->text(0), QStringLiteral("P1"));
        QCOMPARE(characteristics->topLevelItem(0)->child(0)->text(1), QStringLiteral("Constante"));
        QCOMPARE(characteristics->topLevelItem(0)->child(0)->text(2), QStringLiteral("Réel"));
        // A cancelled dialog keeps the value.
        dialogs_->answerExec([](QDialog&) { return int(QDialog::Rejected); });
        child<QPushButton>("EditerConstValPushButton")->click();
        QCOMPARE(unset->text(2), QStringLiteral("2 * 3"));
    }

    void expressionDialogInsertsAtTheCursor() {
        loadPumps();
        CSaisieExprDlg* dialog = window_->expressionDialog();
        dialog->setText(QStringLiteral("NOT "));
        auto* edit = dialog->findChild<QTextEdit*>(QStringLiteral("ExprTextEdit"));
        // A double click inserts at the cursor, so the cursor is put after "NOT " first; left at
        // the start, the name would come before it.
        edit->moveCursor(QTextCursor::End);
        QTreeWidgetItem* p1 = nullptr;
        for (int i = 0; i < dialog->tree()->topLevelItemCount(); ++i)
            if (dialog->tree()->topLevelItem(i)->text(0) == QStringLiteral("P1"))
                p1 = dialog->tree()->topLevelItem(i);
        QVERIFY(p1 != nullptr);
        QTreeWidgetItem* running = p1->child(0);
        // The calls below rely on this item being "running". A change in the order of the
        // example's attributes is reported here, and not as a strange inserted text further on.
        QCOMPARE(running->text(0), QStringLiteral("running"));
        dialog->on_CaracteristiqueTreeWidget_itemDoubleClicked(running);
        QCOMPARE(dialog->text(), QStringLiteral("NOT running(P1)"));
        // Switches from the form with parentheses to the one with a word: "running(P1)" becomes
        // "running OF P1". The text is emptied before each insertion, so that each result can be
        // compared alone.
        dialog->findChild<QRadioButton*>(QStringLiteral("DeRadioButton"))->setChecked(true);
        dialog->setText(QString());
        dialog->on_CaracteristiqueTreeWidget_itemDoubleClicked(running);
        // The example is written in English: its vocabulary is used.
        QCOMPARE(dialog->text(), QStringLiteral("running OF P1"));
        dialog->setEnglish(false);
        dialog->setText(QString());
        dialog->on_CaracteristiqueTreeWidget_itemDoubleClicked(running);
        QCOMPARE(dialog->text(), QStringLiteral("running DE P1"));
        dialog->setText(QString());
        // A row of an object, not of a characteristic, inserts the name alone, with neither
        // parentheses nor a linking word.
        dialog->on_CaracteristiqueTreeWidget_itemDoubleClicked(p1);
        QCOMPARE(dialog->text(), QStringLiteral("P1"));
    }

    void evaluationRowsShowValues() {
        loadPumps();
        QVERIFY(startNonInteractive());
        // A non-interactive start leaves the controls locked for the simulation, so they are
        // enabled here for the buttons used below.
        window_->UnLock(false);
        QStandardItemModel* rows = window_->evaluationModel();
        child<QPushButton>("AjouterExprPushButton")->click();
        QCOMPARE(rows->rowCount(), 1);
        // Column 0 holds the expression and may be edited; column 1 holds the computed value and
        // must not be.
        QVERIFY(!(rows->item(0, 1)->flags() & Qt::ItemIsEditable));
        rows->item(0, 0)->setText(QStringLiteral("running(P1)"));
        // The user role of column 0 carries the identifier the session gave the expression. 0
        // means that there is none: the row is refused, or no simulation is running.
        QVERIFY(rows->item(0, 0)->data(Qt::UserRole).toULongLong() != 0);
        const QString trueText = rows->item(0, 1)->text();
        QVERIFY(!trueText.isEmpty());
        // Red stands for true and green for false, checked again after the step that stops P1.
        QCOMPARE(rows->item(0, 1)->foreground().color(), QColor(Qt::red));

        child<QPushButton>("AjouterExprPushButton")->click();
        rows->item(1, 0)->setText(QStringLiteral("2 * 21"));
        QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("42"));

        child<QPushButton>("AjouterExprPushButton")->click();
        // Queued before setText(), because the refused expression raises its box from inside that
        // call.
        dialogs_->answerMessage(QMessageBox::Ok);
        rows->item(2, 0)->setText(QStringLiteral("running(P9)"));
        QCOMPARE(rows->item(2, 1)->text(), QStringLiteral("###Expression incorrecte"));
        QCOMPARE(rows->item(2, 0)->data(Qt::UserRole).toULongLong(), 0ULL);
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY(
            dialogs_->shown().back().text.startsWith(QStringLiteral("Expression incorrecte\n")));
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("P9")));

        // The first failure makes P1 stop: the row turns green after the step.
        QVERIFY(window_->advanceSimulation(3));
        // The row was not touched: the step alone has to evaluate it again.
        QCOMPARE(rows->item(0, 1)->foreground().color(), QColor(Qt::green));
        QVERIFY(rows->item(0, 1)->text() != trueText);

        // Edited through the dialog, then deleted.
        child<QTreeView>("EvaluationTreeView")->setCurrentIndex(rows->index(1, 0));
        // Replaces the whole text of the current row, "2 * 21". The value must follow at once,
        // from 42 to 7, without a further step.
        dialogs_->answerExec([](QDialog& dialog) {
            static_cast<CSaisieExprDlg&>(dialog).setText(QStringLiteral("3 + 4"));
            return int(QDialog::Accepted);
        });
        child<QPushButton>("EditerPushButton")->click();
        QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("7"));
        // Removes the current row, which is still row 1, and leaves two of the three. The rows
        // after it move up, so their indexes are not the ones used before.
        child<QPushButton>("SupprimerExprPushButton")->click();
        QCOMPARE(rows->rowCount(), 2);
        window_->stopSimulation();
        // Identifiers belong to the session's expressions. Left in the rows after a stop, they
        // could be used on the next session, where they mean nothing.
        QCOMPARE(rows->item(0, 0)->data(Qt::UserRole).toULongLong(), 0ULL);
    }

    // Follows the expressions through a whole cycle: typed, saved at the close, shown again with
    // the model, computed at the start, and removed from the record along with their row.
    void evaluationRowsComeBackInTheNextRun() {
        loadPumps();
        QVERIFY(startInteractive());
        addEvaluationRow(QStringLiteral("running(P1)"));
        addEvaluationRow(QStringLiteral("2 * 21"));
        // An emptied row is no expression: the record leaves it out.
        addEvaluationRow(QString());
        // Checked during the simulation: the session has already dropped the empty row before
        // anything is saved.
        QCOMPARE(window_->session()->evaluationTexts(),
                 (std::vector<std::string>{"running(P1)", "2 * 21"}));
        window_->stopSimulation();
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(window_->close());
        QFile saved(configurationFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray xml = saved.readAll();
        // The file is read as raw bytes, apart from the code that will read it back. An error made
        // alike in writing and in reading would not be seen through CConfiguration.
        QVERIFY2(xml.contains("<EXPRESSION TEXT=\"running(P1)\"") &&
                     xml.contains("<EXPRESSION TEXT=\"2 * 21\""),
                 xml.constData());

        openWindow();
        loadPumps();
        // The texts are back when the model is loaded, before any start. Their identifiers and
        // values come with the start that follows.
        QCOMPARE(evaluationTexts(), (QStringList{"running(P1)", "2 * 21"}));
        QVERIFY(startInteractive());
        QStandardItemModel* rows = window_->evaluationModel();
        QVERIFY(rows->item(0, 0)->data(Qt::UserRole).toULongLong() != 0);
        QCOMPARE(rows->item(0, 1)->foreground().color(), QColor(Qt::red));
        QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("42"));
        // Removed in this run, it is gone from the record too.
        child<QTreeView>("EvaluationTreeView")->setCurrentIndex(rows->index(0, 0));
        child<QPushButton>("SupprimerExprPushButton")->click();
        // The record in memory changes at the removal itself, not at the next close.
        QCOMPARE(configuration_->current().expressions, std::vector<std::string>{"2 * 21"});
        // A new start in the same run reads the rows again: no value is left from the last.
        window_->stopSimulation();
        // Row 0 is now "2 * 21", since the first row was removed. The false value put in its place
        // must be replaced by 42, which proves that a start computes the rows again and does not
        // trust what they show.
        rows->item(0, 1)->setText(QStringLiteral("stale"));
        QVERIFY(startInteractive());
        QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("42"));
        window_->stopSimulation();
    }

    void aRecordedTextTheModelNoLongerReadsIsKeptAndShownRefused() {
        configuration_->selectFile((modelsDir + QStringLiteral("pumps.tv")).toStdString());
        // Written straight into the record, as a run on an earlier state of the model could have
        // left it. pumps.tv has no P9, so the first text is refused while the second still works.
        configuration_->setExpressions({"gone(P9) + 1", "2 * 21"});
        loadPumps();
        // The refusal is a warning: shown from the level "Warnings" on.
        child<QComboBox>("MsgLevelComboBox")->setCurrentIndex(1);
        window_->on_MsgLevelComboBox_activated(1);
        // Must begin before the start, as that is when the recorded texts are read and the refusal
        // is reported.
        emptyMessageCollection();
        QVERIFY(startInteractive());
        const QString messages = QString::fromLatin1(collectedMessages());
        endMessageCollection();
        // Said once among the start's messages, without a box per row.
        QVERIFY2(messages.contains(QStringLiteral("gone(P9) + 1")), qPrintable(messages));
        // No answer was queued, and the list of dialogs shown must be empty. A text typed by the
        // user raises a box when refused, but a recorded one must not.
        QVERIFY(dialogs_->shown().empty());
        QStandardItemModel* rows = window_->evaluationModel();
        QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("###Expression incorrecte"));
        QCOMPARE(rows->item(0, 0)->data(Qt::UserRole).toULongLong(), 0ULL);
        QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("42"));
        // A step evaluates the rows again; the refused one has no identifier and has to keep its
        // notice.
        QVERIFY(window_->advanceSimulation(3));
        QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("###Expression incorrecte"));
        window_->stopSimulation();
        dialogs_->answerMessage(QMessageBox::Ok);
        QVERIFY(window_->close());
        std::unique_ptr<CConfiguration> saved = freshConfiguration();
        // Read from disk by a new object. The refused text is still there, in its place before the
        // other, so the user can mend it or go back to a model that reads it.
        QCOMPARE(
            saved->selectFile((modelsDir + QStringLiteral("pumps.tv")).toStdString()).expressions,
            (std::vector<std::string>{"gone(P9) + 1", "2 * 21"}));
    }

    void evaluationRowsFollowTheModelTheyWereMadeFor() {
        const QString other = fixturesDir + QStringLiteral("constants/overrides.tv");
        loadPumps();
        QVERIFY(startInteractive());
        addEvaluationRow(QStringLiteral("3 + 4"));
        window_->stopSimulation();
        // Another model shows its own rows; those of the first wait in its record.
        QVERIFY(window_->loadModelFile(other.toStdString()));
        QVERIFY(evaluationTexts().isEmpty());
        // Both constants without value need one, or the start of this model would be refused.
        constant("GLOBAL", "missing")->setText(2, QStringLiteral("0.5"));
        constant("P1", "unset")->setText(2, QStringLiteral("4"));
        QVERIFY(startInteractive());
        addEvaluationRow(QStringLiteral("missing * 2"));
        // 0.5 * 2 = 1: the row is evaluated with the constants of the model now loaded.
        QCOMPARE(window_->evaluationModel()->item(0, 1)->text(), QStringLiteral("1"));
        window_->stopSimulation();
        loadPumps();
        QCOMPARE(evaluationTexts(), QStringList{"3 + 4"});
        // A reload of the same file keeps the rows as they stand, values to come.
        QVERIFY(startInteractive());
        addEvaluationRow(QStringLiteral("1 + 1"));
        window_->stopSimulation();
        loadPumps();
        // The row added last has to be there as well: a reload must not go back to an older list
        // of the record.
        QCOMPARE(evaluationTexts(), (QStringList{"3 + 4", "1 + 1"}));
        // No simulation is running after a reload, so there is no value to show yet.
        QVERIFY(window_->evaluationModel()->item(1, 1)->text().isEmpty());
        QVERIFY(window_->loadModelFile(other.toStdString()));
        QCOMPARE(evaluationTexts(), QStringList{"missing * 2"});
    }

    // Exports through the menu action and through the core's own functions on the same session,
    // then compares the two files byte for byte. The window may add nothing of its own to the
    // export.
    void exportWritesWhatTheCoreWrites() {
        loadPumps();
        QVERIFY(!child<QAction>("actionExporterSequence")->isEnabled());
        // The last argument enables the simulation's controls, the export action and the row
        // buttons among them.
        QVERIFY(window_->startSimulation(true, 200, 10, false, false, true));
        QAction* exportAction = child<QAction>("actionExporterSequence");
        QVERIFY(exportAction->isEnabled());
        QStandardItemModel* rows = window_->evaluationModel();
        child<QPushButton>("AjouterExprPushButton")->click();
        rows->item(0, 0)->setText(QStringLiteral("running(P1)"));
        child<QPushButton>("AjouterExprPushButton")->click();
        rows->item(1, 0)->setText(QStringLiteral("2 * 21"));
        QVERIFY(window_->advanceSimulation(3));
        QVERIFY(window_->advanceSimulation(3));

        // Rebuilds from the rows the list the export needs: the text for the heading, and the
        // identifier to compute the values with. It has to be made while the simulation runs, as
        // identifiers go back to 0 at the stop.
        std::vector<CExportExpression> expressions;
        for (int row = 0; row < 2; ++row)
            expressions.push_back(
                {rows->item(row, 0)->text().toStdString(),
                 static_cast<std::size_t>(rows->item(row, 0)->data(Qt::UserRole).toULongLong())});
        // Taken after the two steps. Nothing moves the simulation between here and the triggers
        // below, so the expected export and the window's describe the same states.
        CSequenceExport expected = sequenceExport(*window_->session(), expressions);
        QVERIFY(expected.states.size() >= 2);
        // The export names the model by its file name without folder, so the result does not
        // depend on where the sources lie.
        expected.model = "pumps.tv";
        for (const auto& [name, format] : {std::pair{"walk.csv", CExportFormat::csv},
                                           std::pair{"walk.json", CExportFormat::json}}) {
            // The two files have different names, "walk.csv" and "core_walk.csv" for instance, so
            // neither writer replaces the other's work before they are compared.
            const QString made = folder_->filePath(QString::fromLatin1(name));
            const QString wanted = folder_->filePath(QStringLiteral("core_") + name);
            QVERIFY(writeSequenceExport(wanted.toStdString(), format, expected));
            dialogs_->answerSaveFile(made);
            exportAction->trigger();
            QCOMPARE(dialogs_->shown().back().request, CScriptedDialogs::Request::saveFile);
            QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Exporter la séquence"));
            QFile madeFile(made);
            QFile wantedFile(wanted);
            QVERIFY(madeFile.open(QIODevice::ReadOnly));
            QVERIFY(wantedFile.open(QIODevice::ReadOnly));
            const QByteArray bytes = madeFile.readAll();
            // Comparing the two files would also succeed if both had left out the expressions.
            // This line makes sure that they are really there.
            QVERIFY(bytes.contains("running(P1)"));
            QCOMPARE(bytes, wantedFile.readAll());
        }

        // A name that gives no format is refused and writes nothing.
        const QString other = folder_->filePath(QStringLiteral("walk.txt"));
        // The name is given first and refused afterwards, so one trigger uses up two answers.
        dialogs_->answerSaveFile(other);
        dialogs_->answerMessage(QMessageBox::Ok);
        exportAction->trigger();
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral(".csv")));
        QVERIFY(!QFile::exists(other));
        // A cancelled dialog writes nothing.
        dialogs_->answerSaveFile(QString());
        exportAction->trigger();
        window_->stopSimulation();
        QVERIFY(!exportAction->isEnabled());
    }

    void enteredDurationsGoThroughTheNumberInput() {
        loadPumps();
        // The option must be set before the steps: with it on, each step asks for the duration of
        // the transition.
        child<QCheckBox>("SaisieDateCheckBox")->setChecked(true);
        QVERIFY(startNonInteractive());
        TLV_STATE_INT* first = window_->session()->currentState();
        // Cancelled: nothing advances.
        dialogs_->answerNumber(std::nullopt);
        // A cancelled entry is no failure: the call still gives true, and the unchanged state
        // below is what tells that nothing happened.
        QVERIFY(window_->advanceSimulation(3));
        QCOMPARE(dialogs_->shown().back().request, CScriptedDialogs::Request::number);
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("Choisissez la durée de la transition"));
        // Compares addresses: the session must still be at the same state object, not at an equal
        // one.
        QCOMPARE(window_->session()->currentState(), first);
        // Entered: the next state is reached after that sojourn.
        dialogs_->answerNumber(5.0);
        QVERIFY(window_->advanceSimulation(3));
        QVERIFY(window_->session()->currentState() != first);
        // The date reached is the duration entered, 5.0, because the step was taken from the first
        // state.
        QCOMPARE(window_->session()->currentState()->date, 5.0);
        window_->stopSimulation();
    }

    void messagesGoToABoxOrTheViewer() {
        // Nothing is queued, so the box counts as unexpected; that is the point checked. clear()
        // then empties the record, or cleanup would fail on it. 199 characters is the longest text
        // tried here that still goes to a box, and 200 goes to the viewer.
        window_->displayMessage(window_.get(), std::string(199, 'x'), 6, true);
        QCOMPARE(dialogs_->unexpected().size(), 1);
        dialogs_->clear();
        dialogs_->answerMessage(QMessageBox::Ok);
        window_->displayMessage(window_.get(), std::string(199, 'x'), 6, true);
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Erreur"));
        dialogs_->answerMessage(QMessageBox::Ok);
        // A line break at the end does not make a text long: this one stays in a box, while
        // "two\nlines" further down goes to the viewer. The level picks the title: 6 gives
        // "Erreur", 3 "Attention" and 2 "Information".
        window_->displayMessage(window_.get(), "careful\n", 3, true);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Attention"));
        dialogs_->answerMessage(QMessageBox::Ok);
        // An empty text is shown as a single blank.
        window_->displayMessage(window_.get(), "", 2, true);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Information"));
        QCOMPARE(dialogs_->shown().back().text, QStringLiteral(" "));

        // Long: the viewer, without waiting; a second text is appended to it.
        window_->displayMessage(window_.get(), std::string(200, 'y'), 3, false);
        CVisuMsgDlg* viewer = window_->messageViewer();
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Warning"));
        // A short text, yet it goes to the viewer, because the viewer is open. It is added as it
        // comes, with no separator, so the line break has to be in the message. The title follows
        // the latest message.
        window_->displayMessage(window_.get(), "\nand an error", 6, false);
        QCOMPARE(viewer->text(), QString(200, QLatin1Char('y')) + QStringLiteral("\nand an error"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Erreur"));
        QCOMPARE(viewer->height(), 15 * (1 + 5));
        // Modal: the viewer is run as a dialog.
        dialogs_->answerExec({});
        window_->displayMessage(window_.get(), "\nlast", 2, true);
        QCOMPARE(dialogs_->shown().back().request, CScriptedDialogs::Request::exec);
        // Hiding the viewer ends the series: the next text replaces the old one and is not
        // appended to it.
        viewer->hide();
        dialogs_->answerExec({});
        window_->displayMessage(window_.get(), "two\nlines", 2, true);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Information"));
        QCOMPARE(viewer->text(), QStringLiteral("two\nlines"));
    }

    void highlighterColoursTheLanguage() {
        QTextDocument document;
        CTalvenHighlighter highlighter(&document);
        document.setPlainText(QStringLiteral("MAX(a, b) - [c] ET VRAI AND DATE_COURANTE"));
        // A document without a view is highlighted when asked, not at the next event.
        highlighter.rehighlight();
        // A syntax highlighter leaves the document's own character formats alone and puts its
        // colours in the layout of each block, so this is where they have to be read.
        const QList<QTextLayout::FormatRange> ranges = document.firstBlock().layout()->formats();
        // Gives the text colour at a position, or an invalid colour where no range sets one.
        // Ranges that carry no brush are passed over, and the last one that covers the position
        // wins.
        auto colourAt = [&](int position) -> QColor {
            QColor found;
            for (const QTextLayout::FormatRange& r : ranges)
                if (position >= r.start && position < r.start + r.length &&
                    r.format.foreground().style() != Qt::NoBrush)
                    found = r.format.foreground().color();
            return found;
        };
        const QString text = document.toPlainText();
        QCOMPARE(colourAt(0), QColor(Qt::magenta));
        QCOMPARE(colourAt(static_cast<int>(text.indexOf('('))), QColor(Qt::red));
        QCOMPARE(colourAt(static_cast<int>(text.indexOf(')'))), QColor(Qt::red));
        QVERIFY(!colourAt(static_cast<int>(text.indexOf(','))).isValid());
        QVERIFY(!colourAt(static_cast<int>(text.indexOf('-'))).isValid());
        QVERIFY(!colourAt(static_cast<int>(text.indexOf('['))).isValid());
        QCOMPARE(colourAt(static_cast<int>(text.indexOf(QStringLiteral("ET")))), QColor(Qt::blue));
        QCOMPARE(colourAt(static_cast<int>(text.indexOf(QStringLiteral("VRAI")))),
                 QColor(Qt::blue));
        // The highlighter starts with the French vocabulary: "ET" is coloured and "AND" is plain
        // text until setEnglish(true).
        QVERIFY(!colourAt(static_cast<int>(text.indexOf(QStringLiteral("AND")))).isValid());
        QCOMPARE(colourAt(static_cast<int>(text.indexOf(QStringLiteral("DATE_")))),
                 QColor(Qt::green));
        highlighter.setEnglish(true);
        // The formats are read right after the switch with no call to rehighlight(), so
        // setEnglish() has to colour the text again itself.
        const QList<QTextLayout::FormatRange> english = document.firstBlock().layout()->formats();
        bool andBlue = false;
        for (const QTextLayout::FormatRange& r : english)
            andBlue = andBlue || (r.start <= text.indexOf(QStringLiteral("AND")) &&
                                  r.start + r.length > text.indexOf(QStringLiteral("AND")) &&
                                  r.format.foreground().style() != Qt::NoBrush &&
                                  r.format.foreground().color() == QColor(Qt::blue));
        QVERIFY(andBlue);
    }

    void stateTableFollowsTheTree() {
        // The table follows any tree of the state view's shape.
        QStandardItemModel source(0, 4);
        source.setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Domaine"),
                                          QStringLiteral("Valeur"),
                                          QStringLiteral("Valeur précédente")});
        QStandardItemModel* tree = &source;
        // Makes one row of items. They are created without a parent and belong to the model once
        // the row is appended to it.
        auto row = [](std::initializer_list<const char*> texts) {
            QList<QStandardItem*> items;
            for (const char* text : texts)
                items << new QStandardItem(QString::fromLatin1(text));
            return items;
        };
        // Builds the shape the table expects: type, object, nature, then the attributes in four
        // columns. Each attribute becomes a row of the table, with its three ancestors in front of
        // its own columns: 3 + 4 = 7 columns, and 2 objects with 2 attributes give 4 rows.
        QStandardItem* type = new QStandardItem(QStringLiteral("Pump"));
        tree->appendRow(type);
        for (const char* name : {"P1", "P2"}) {
            auto* object = new QStandardItem(QString::fromLatin1(name));
            type->appendRow(object);
            auto* nature = new QStandardItem(QStringLiteral("ATTRIBUT"));
            object->appendRow(nature);
            nature->appendRow(row({"running", "BOOLEEN", "VRAI", "VRAI"}));
            // P1 gets "b" and P2 gets "a", so that sorting by name changes the order of the
            // objects. The equal names "running" are there to show whether the sort is stable.
            nature->appendRow(row({name[1] == '1' ? "b" : "a", "ENTIER", "3", "2"}));
        }
        CEtatSysTableModel sourceTable(tree);
        // Declared after the table, so it is destroyed before the table it watches.
        QAbstractItemModelTester tester(&sourceTable,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        CEtatSysTableModel* table = &sourceTable;
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->columnCount(), 7);
        QCOMPARE(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Objet"));
        QCOMPARE(table->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Valeur"));
        // Rows follow the tree: 0 and 1 are the attributes of P1, 2 and 3 those of P2.
        QCOMPARE(table->index(2, 1).data().toString(), QStringLiteral("P2"));
        QCOMPARE(table->index(1, 3).data().toString(), QStringLiteral("b"));
        QCOMPARE(table->index(1, 5).data().toString(), QStringLiteral("3"));

        // A value written in the tree is a change of the table's cell.
        QSignalSpy changed(table, &QAbstractItemModel::dataChanged);
        // In spite of its name, this is the nature item below P2. Its child (1, 2) is the value of
        // the attribute "a", which the table shows in row 3 and column 3 + 2 = 5. One write must
        // give one signal, for exactly that cell.
        QStandardItem* p2 = type->child(1)->child(0);
        p2->child(1, 2)->setText(QStringLiteral("5"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.front().at(0).value<QModelIndex>(), table->index(3, 5));
        QCOMPARE(table->index(3, 5).data().toString(), QStringLiteral("5"));

        // A stable sort by the attribute's name: both "running" rows keep their order.
        table->sort(3, Qt::AscendingOrder);
        // The order is now "a" of P2, "b" of P1, then "running" of P1 and of P2.
        QCOMPARE(table->index(0, 3).data().toString(), QStringLiteral("a"));
        QCOMPARE(table->index(2, 1).data().toString(), QStringLiteral("P1"));
        QCOMPARE(table->index(3, 1).data().toString(), QStringLiteral("P2"));
        // Downwards, the two "running" rows come first and P1 is still before P2: equal names keep
        // their order and are not reversed with the rest.
        table->sort(3, Qt::DescendingOrder);
        QCOMPARE(table->index(0, 3).data().toString(), QStringLiteral("running"));
        QCOMPARE(table->index(0, 1).data().toString(), QStringLiteral("P1"));

        // Its rows go with the tree's.
        tree->removeRows(0, tree->rowCount());
        QCOMPARE(table->rowCount(), 0);

        // "Arbre/Table" shows one form or the other of the window's state in the same view.
        auto* view = child<QTreeView>("EtatSystemeTreeView");
        auto* action = child<QAction>("actionArbreTable");
        action->trigger();
        QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(window_->stateTable()));
        action->trigger();
        QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(window_->stateModel()));
    }

    void modifiedModelFileIsOfferedAgainAtTheStart() {
        const QString copy = folder_->path() + QStringLiteral("/Pumps.tv");
        // QFile::copy() does not overwrite, and the folder is shared by all the tests.
        QFile::remove(copy);
        QVERIFY(QFile::copy(modelsDir + QStringLiteral("pumps.tv"), copy));
        QVERIFY(window_->loadModelFile(copy.toStdString()));
        QVERIFY(startNonInteractive());
        window_->stopSimulation();
        // Changed on disk after it was read: the start asks whether to read it again.
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Setting the date 100 seconds ahead makes it differ from the one read at loading, however
        // coarse the file system's clock is and however fast the test runs.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(100),
                                 QFileDevice::FileModificationTime));
        file.close();
        dialogs_->answerMessage(QMessageBox::No);
        QVERIFY(startNonInteractive());
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Mise à jour"));
        window_->stopSimulation();
        // Declined once, not asked again for the same date.
        const std::size_t asked = dialogs_->shown().size();
        // No answer is queued here. If the question came back, the count below would grow and
        // cleanup would report the dialog as unexpected too.
        QVERIFY(startNonInteractive());
        QCOMPARE(dialogs_->shown().size(), asked);
        window_->stopSimulation();
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Later than the date that was declined, so this is a new change and the question is asked
        // again.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(200),
                                 QFileDevice::FileModificationTime));
        file.close();
        // With Yes the start reads the file again and then goes on, so the same call must end with
        // a running session.
        dialogs_->answerMessage(QMessageBox::Yes);
        QVERIFY(startNonInteractive());
        QVERIFY(window_->session()->running());
        window_->stopSimulation();
    }

    void recentFileEntryLoadsItsModel() {
        loadPumps();
        QVERIFY(window_->loadModelFile((modelsDir + QStringLiteral("pompes.tv")).toStdString()));
        auto* recent = child<QMenu>("menuFichiersRecents");
        QMetaObject::invokeMethod(recent, "aboutToShow");
        // The last model opened comes first: "pompes.tv" in front and "pumps.tv" at the back,
        // which is the entry triggered next.
        QCOMPARE(recent->actions().size(), 2);
        QVERIFY(recent->actions().front()->text().endsWith(QStringLiteral("pompes.tv")));
        recent->actions().back()->trigger();
        QVERIFY(window_->windowTitle().endsWith(QStringLiteral("pumps.tv")));
        QVERIFY(window_->modelLoaded());
    }

    // File names here differ by letter case: the entry opens the file of its name.
    void recentFileEntryOpensAMixedCasePath() {
        // Upper case letters in both the folder and the file. Where file names differ by case, an
        // entry kept in lower case would name a file that does not exist, and the load from the
        // menu would fail.
        const QString mixed = folder_->path() + QStringLiteral("/Models/Pumps.tv");
        QVERIFY(QDir().mkpath(folder_->path() + QStringLiteral("/Models")));
        QVERIFY(QFile::copy(modelsDir + QStringLiteral("pumps.tv"), mixed));
        QVERIFY(window_->loadModelFile(mixed.toStdString()));
        QVERIFY(window_->loadModelFile((modelsDir + QStringLiteral("pompes.tv")).toStdString()));
        auto* recent = child<QMenu>("menuFichiersRecents");
        QMetaObject::invokeMethod(recent, "aboutToShow");
        QCOMPARE(recent->actions().size(), 2);
        QCOMPARE(recent->actions().back()->text(), mixed);
        recent->actions().back()->trigger();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Tlv0Debug - ") + mixed);
        QVERIFY(window_->modelLoaded());
    }

    void startUpInTheWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");       // the start's messages are shown
        QTest::addColumn<QString>("expected"); // in what they say
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("sequences");
        const QString pumps = modelsDir + QStringLiteral("pumps.tv");
        const QString sequences = fixturesDir + QStringLiteral("window/pumps.fds");
        // The rows go from no argument at all to a model with sequences. An unknown group is
        // reported but does not undo the load, so "loaded" is true there, while a group without a
        // model gives the usage text and loads nothing.
        QTest::newRow("nothing") << QStringList() << false << QString() << false << 0;
        QTest::newRow("model") << QStringList({pumps}) << false << QString() << true << 0;
        QTest::newRow("groups without model")
            << QStringList({"-grp", "pumps"}) << true << QStringLiteral("Usage:") << false << 0;
        QTest::newRow("unknown group") << QStringList({"-grp", "valves", pumps}) << true
                                       << QStringLiteral("valves") << true << 0;
        // One sequence file: verified, and shown coloured in the window.
        QTest::newRow("one sequence file")
            << QStringList({pumps, "-seq", sequences}) << false << QString() << true << 3;
    }

    void startUpInTheWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        QFETCH(QString, expected);
        QFETCH(bool, loaded);
        QFETCH(int, sequences);
        // The first element stands for the program's name, as in a real argument list. "-lang e"
        // is put before each row's own arguments, so that the expected texts do not depend on the
        // language of the machine.
        std::vector<std::string> argv{"Tlv0Debug", "-lang", "e"};
        for (const QString& a : arguments)
            argv.push_back(a.toStdString());
        emptyMessageCollection();
        const CStartupOptions options = scanStartupArguments(argv, &process_reporter());
        // A console start would have no window to look at, so the rest of the test rests on this.
        QVERIFY(!options.consoleMode);
        // The usage text is long: the viewer; a one-line message: a box.
        if (shown && expected.startsWith(QStringLiteral("Usage")))
            dialogs_->answerExec({});
        else if (shown)
            dialogs_->answerMessage(QMessageBox::Ok);
        // Messages have been collected since before the scan, so what the arguments themselves
        // gave rise to is shown by the start along with the rest.
        runStartUp(*window_, options);
        endMessageCollection();
        if (shown) {
            QVERIFY(!dialogs_->shown().empty());
            // The text is in a different place according to its way: the viewer, run as a dialog,
            // keeps its text in the window, while a box leaves it in the record of what was shown.
            const QString said = dialogs_->shown().back().request == CScriptedDialogs::Request::exec
                                     ? window_->messageViewer()->text()
                                     : dialogs_->shown().back().text;
            QVERIFY2(said.contains(expected), qPrintable(said));
        } else {
            QVERIFY(dialogs_->shown().empty());
        }
        QCOMPARE(window_->modelLoaded(), loaded);
        QCOMPARE(child<QTreeWidget>("SequencesTreeWidget")->topLevelItemCount(), sequences);
    }

    void aboutBoxShowsTheBuildVersion() {
        dialogs_->answerMessage(QMessageBox::Ok);
        // The version is compared with program_version() and not with a written number, so a new
        // version needs no change here.
        child<QAction>("actionAPropos")->trigger();
        QVERIFY(dialogs_->shown().back().title.startsWith(QStringLiteral("A propos")));
        QVERIFY(dialogs_->shown().back().text.contains(QString::fromStdString(program_version())));
    }

    void verificationColoursTheSequences() {
        loadPumps();
        const QString output = folder_->path() + QStringLiteral("/verified.fds");
        emptyMessageCollection();
        // Reads the sequences from the first file and writes the verified ones to the second. It
        // returns true although one of the sequences is invalid: the result tells that the
        // verification was carried out, not that all is well.
        QVERIFY(window_->verifySequences(
            (fixturesDir + QStringLiteral("window/pumps.fds")).toStdString(),
            output.toStdString()));
        QVERIFY(QString::fromLatin1(collectedMessages()).contains(QStringLiteral("2")));
        endMessageCollection();
        QVERIFY(QFile::exists(output));
        // The verification leaves a session behind but no running simulation.
        QVERIFY(window_->session() != nullptr && !window_->session()->running());
        auto* tree = child<QTreeWidget>("SequencesTreeWidget");
        QCOMPARE(tree->topLevelItemCount(), 3);
        // Rows of the tree and entries of sequences() have the same order, so the tooltip of row 1
        // can be compared with the error of entry 1. Green marks a valid sequence and red one that
        // failed.
        QCOMPARE(tree->topLevelItem(0)->background(0).color(), QColor(0, 255, 0));
        QCOMPARE(tree->topLevelItem(1)->background(0).color(), QColor(255, 0, 0));
        QCOMPARE(tree->topLevelItem(1)->toolTip(0),
                 QString::fromStdString(window_->sequences()[1].validity.errorText));
        // The failing transition is red too.
        QCOMPARE(tree->topLevelItem(1)->child(1)->child(0)->background(0).color(),
                 QColor(255, 0, 0));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Branche N°1 durée"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->child(0)->text(1),
                 QStringLiteral("failure(P1):breaks"));
        // The verification file becomes the model's sequence file.
        QCOMPARE(QString::fromStdString(configuration_->current().sequenceFile), output);
    }

    void verificationNeverReplacesTheModel() {
        const QString copy = folder_->path() + QStringLiteral("/model.tv");
        QFile::remove(copy);
        QVERIFY(QFile::copy(modelsDir + QStringLiteral("pumps.tv"), copy));
        QFile original(copy);
        // The content is kept before the attempt and the file closed, then opened and read again
        // afterwards: equal bytes prove that the refused output did not touch it.
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();
        QVERIFY(window_->loadModelFile(copy.toStdString()));
        emptyMessageCollection();
        // "/./model.tv" is another spelling of the path that was loaded. Comparing the two texts
        // would find them different, so the refusal has to recognise the file itself.
        QVERIFY(!window_->verifySequences(
            (fixturesDir + QStringLiteral("window/pumps.fds")).toStdString(),
            (folder_->path() + QStringLiteral("/./model.tv")).toStdString()));
        QVERIFY(QString::fromLatin1(collectedMessages()).contains(QStringLiteral("model.tv")));
        endMessageCollection();
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), before);
    }

    void anExceptionStopsAtTheWindowsEdge() {
        QVERIFY(window_->loadModelFile(
            (fixturesDir + QStringLiteral("constants/overrides.tv")).toStdString()));
        child<QTreeWidget>("ConstantesTreeWidget")->setCurrentItem(constant("P1", "unset"));
        // The exception is thrown from where the dialog would run, inside a slot called by Qt.
        // Exceptions must not pass through Qt's signal delivery, so the window has to catch it and
        // turn it into an error box, for which the next answer is queued.
        dialogs_->answerExec([](QDialog&) -> int { throw std::runtime_error("disk on fire"); });
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QPushButton>("EditerConstValPushButton")->click();
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY(dialogs_->shown().back().text.contains(QStringLiteral("disk on fire")));
        // A collection of messages begun before the exception must have been ended, or later
        // messages would go on being gathered and nobody would see them.
        QVERIFY(!process_reporter().has_accumulator());
    }
};

// Makes the main function, which creates the application object and runs the private slots in the
// order of their declaration. The class is defined in a source file, so the code moc generates for
// it has to be included after it.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
