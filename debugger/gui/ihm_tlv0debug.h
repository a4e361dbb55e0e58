/// @file
/// CIHMTlv0Debug, the debugger's main window: every panel is a dock, the window owns the model
/// front end's container and the debugging session, and every user action runs with its own
/// message collection, shown once the action ends.
#pragma once

#include "debugger/sequence_export.h"
#include "debugger/sequence_file.h"
#include "debugger/sequence_ops.h"

#include <QColor>
#include <QMainWindow>
#include <QModelIndex>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CBreak;
class CConfiguration;
class CCourbesWidget;
class CEtatSysTableModel;
class CEtatSysTreeModel;
class CSaisieExprDlg;
class CSessionRun;
struct CRunGoal;
struct CRunStop;
class CSimulationSession;
struct CPanelWords;
class CVisuMsgDlg;
class PARSE_PARAM;
class QAction;
class QCheckBox;
class QDialog;
class QComboBox;
class QDockWidget;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QModelIndex;
class QPoint;
class QRegularExpression;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

class CIHMTlv0Debug : public QMainWindow {
    Q_OBJECT
public:
    /// Registers the window's messages, builds the panels, restores the saved layout from
    /// `configuration` (kept for the window's life) and unlocks the model-editing controls.
    explicit CIHMTlv0Debug(CConfiguration& configuration, QWidget* parent = nullptr);
    ~CIHMTlv0Debug() override;

    /// Advances the running simulation by one rule (0), to the next breakpoint (1), stage (2)
    /// or state (3); asks for the sojourn duration when the enter-dates option is on.
    virtual bool advanceSimulation(int mode);
    /// Reads `text` as an expression of `type` (0: any) of the running simulation; gives its
    /// index in the evaluation table, 0 when it is refused (after showing why).
    virtual std::size_t parseUserExpression(const QString& text, int type);
    /// Starts a simulation of the checked groups with these options and the entered constant
    /// values; reports every refusal.
    virtual bool startSimulation(bool optimiseOrder, int maxTurns, int maxTurnsFixed,
                                 bool forbidSimultaneous, bool checkIndependence, bool interactive);

    /// Loads and verifies a model file, then fills the groups, constants and options from its
    /// record in the configuration.
    bool loadModelFile(const std::string& path);
    /// Checks or unchecks the group named `name`, or every group without a name; false when a
    /// name matched no group (reported).
    bool selectGroup(const std::optional<std::string>& name, bool checked);
    /// Verifies the checked sequences of the panel (or those of `sequenceFile`) against the
    /// model, colours them, and writes them to `verificationFile` when given.
    bool verifySequences(const std::optional<std::string>& sequenceFile,
                         const std::optional<std::string>& verificationFile);
    /// Stops the running simulation and unlocks the model-editing controls.
    void stopSimulation();

    /// Shows a collected text (ISO-8859-1): in a box or the message viewer with a parent, on
    /// the console without one.
    void displayMessage(QWidget* parent, const std::string& text, int criticity, bool modal);

    /// What the window holds, for the program entry and the tests.
    CSimulationSession* session() const { return session_.get(); }
    /// The sequences of the panel, as its items hold them.
    CSequenceList sequences() const;
    bool modelLoaded() const { return modelLoaded_; }
    CConfiguration& configuration() const { return configuration_; }
    CVisuMsgDlg* messageViewer() const { return viewer_; }
    CSaisieExprDlg* expressionDialog();
    CEtatSysTreeModel* stateModel() const { return stateModel_; }
    QStandardItemModel* evaluationModel() const { return evaluationModel_; }
    CEtatSysTableModel* stateTable() const { return stateTable_; }
    const QColor& highlightColour() const { return highlight_; }
    bool enterDates() const { return enterDates_; }
    bool showProbabilities() const { return showProbabilities_; }

    /// Re-evaluates every evaluation row in the current state.
    void refreshEvaluation();

public Q_SLOTS:
    /// Unlocked: the model can be edited and no simulation runs; locked: a simulation runs.
    void UnLock(bool unlocked);

    void on_actionQuitter_triggered();
    void on_actionOuvrir_triggered();
    void on_actionLancer_triggered();
    void on_actionArreter_triggered();
    void on_actionAPropos_triggered();
    void on_actionVerifierSeq_triggered();
    void on_actionArbreTable_triggered();
    void on_menuFichiersRecents_aboutToShow();
    void fichierRecent_triggered();
    void on_EditerConstValPushButton_clicked();
    void on_AffichageCstComboBox_activated(int index);
    void on_ConstantesTreeWidget_itemChanged(QTreeWidgetItem* item, int column);
    void on_MsgLevelComboBox_activated(int index);
    void on_SaisieDateCheckBox_toggled(bool checked);
    void on_AfficherProbaINSCheckBox_toggled(bool checked);
    void on_AjouterExprPushButton_clicked();
    void on_SupprimerExprPushButton_clicked();
    void on_EditerPushButton_clicked();
    void EvalItem_modified(QStandardItem* item);

    // --- Rules tree, breakpoints and watches, rules used, search and the sequences panel
    // (ihm_rules.cpp, ihm_search.cpp, ihm_sequences.cpp) ---
public:
    /// The state model's role holding, on column 0 of each attribute row, the attribute's
    /// index in the engine's attribute table (model order); object and category rows have
    /// none. The watches and the variables search read it; in table form the table's
    /// attributeIndex(row) leads to that item.
    static constexpr int attributeIndexRole = Qt::UserRole; // CEtatSysTreeModel::AttributeRole

    /// Rebuilds the rules tree when the running simulation is not the one it was built for,
    /// moves the current-rule marker to where the engine stands, and rebuilds "Règles
    /// utilisées"; empties both without a simulation.
    void refreshRuleViews();
    /// The attribute index (see attributeIndexRole) of the state view's current row, or -1
    /// when that row is no attribute.
    long selectedAttributeIndex() const;
    /// Replays the sequence of `sequenceItem` (or of the sequence holding it) in the running
    /// simulation; gives the branch or transition item where it stopped, null when every
    /// branch replayed or nothing could be replayed.
    QTreeWidgetItem* replaySequence(QTreeWidgetItem* sequenceItem, bool report);

public Q_SLOTS:
    void on_AddBPRPushButton_clicked();
    void on_DelBPRPushButton_clicked();
    void on_AddBPAPushButton_clicked();
    void on_DelBPAPushButton_clicked();
    void on_ReglesTreeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    /// Serves both directions: downward when "Rechercher vers le bas" sent it.
    void on_actionRechercherBas_triggered();
    /// The search menu of the planning, stack, rules-used and modified-variables trees.
    void CustomContextMenuRequested(const QPoint& position);
    void on_actionAjouterSeq_triggered();
    void on_actionSupprimerSeq_triggered();
    void on_actionSelectionnerTout_triggered();
    void on_actionDeselectionnerTout_triggered();
    void on_actionChargerSequences_triggered();
    void on_actionSauverSequences_triggered();
    void on_actionSauverSousSequences_triggered();
    void on_actionSimulerSeq_triggered();

    // --- Sequence export and the curves (ihm_export.cpp, ihm_curves.cpp) ---
public:
    /// The evaluation tool's rows as the sequence export takes them.
    std::vector<CExportExpression> evaluationExpressions() const;
    /// The "Courbes" dock's content; null when the window was built without Qt Charts.
    CCourbesWidget* curves() const { return curves_; }
public Q_SLOTS:
    void on_actionExporterSequence_triggered();
    /// Recomputes the curves over the sequence; called after every start, step, back step,
    /// jump and replay.
    void refreshCurves();
    /// "Tracer la courbe" of the state view (its current attribute) and of the evaluation tool
    /// (its current row).
    void plotStateAttribute();
    void plotEvaluationRow();
    /// Goes back to the state at `position` (1 for the first) and refreshes the displays.
    void goToCurveState(std::size_t position);

private:
    void buildCurvesDock();
    CCourbesWidget* curves_ = nullptr;
    // --- end of the sequence export and the curves ---

private:
    /// The connections of the rules, search and sequences panels, made once by the
    /// constructor.
    void wireRulesAndSequences();
    /// guarded() for the panels' own files, which do not see its definition.
    void guardedWork(const std::function<void()>& work);
    void buildRulesTree();
    void setRuleBreakpoint(bool set);
    void setAttributeWatch(bool set);
    QModelIndex selectedAttributeItem() const;
    bool searchVariables(const QRegularExpression& object, const QRegularExpression& attribute,
                         bool down);
    /// `wanted` is matched against the whole text of each rules-tree item.
    bool searchRules(const QRegularExpression& wanted, bool down);
    void raiseTabbed(const char* dockName);
    /// Appends a sequence item; branches are labelled with `branchNumbers` when given (the
    /// session's step numbers of a freshly added sequence), else 1, 2, 3 ...
    QTreeWidgetItem* appendSequenceItem(const CRecordedSequence& sequence,
                                        const std::vector<std::size_t>* branchNumbers);
    void showValidity(QTreeWidgetItem* item, const SequenceValidity& validity, bool verified);
    void colourVerification(const CSequenceList& sequences, const CVerificationResult& result);
    CRecordedSequence sequenceOfItem(const QTreeWidgetItem& item) const;
    bool saveSequencesTo(const std::string& path);
    void saveSequencesAs();

    QTreeWidget* rulesTree_ = nullptr;
    QTreeWidget* usedTree_ = nullptr;
    QTreeWidgetItem* currentRuleItem_ = nullptr; ///< holds the marker; in rulesTree_ only
    const void* rulesBuiltFor_ = nullptr;        ///< the engine model the tree shows
    QMenu* searchMenu_ = nullptr;
    // --- end of the rules and sequences panels ---

    // --- simulation control, planning, stack of states and state view ---
public:
    /// The mission time and the three epsilons of the sequence probability, as stored.
    double missionTime() const { return missionTime_; }
    double epsilon(int which) const { return epsilons_[which]; }
    /// Refreshes every simulation panel: planning (rebuilt), state view, evaluation tool,
    /// changed variables, the rules panels and the stack (rebuilt).
    void refreshAllDisplays();

public Q_SLOTS:
    void on_RSuivantePushButton_clicked();
    void on_BPSuivantPushButton_clicked();
    void on_ESuivantPushButton_clicked();
    void on_SuivantPushButton_clicked();
    void on_PrecedentPushButton_clicked();
    void on_RetourPushButton_clicked();
    void on_RedemarrerPushButton_clicked();
    void on_PlanningTreeWidget_itemChanged(QTreeWidgetItem* item);
    void on_CacherTransINSProba1CheckBox_toggled(bool checked);
    void EpsLineEdit_textEdited(const QString& text);
    /// A value typed in the state view: read as an expression of the attribute's type and
    /// stored in the current state, which is planned again.
    void EtatSysteme_modified(const QModelIndex& index, const QString& text);

private:
    /// What each refresh of the state view tells its views.
    enum class StateChange { step, whole };
    void stepButton(int mode);
    /// Rebuilds the planning tree (`rebuild` positive) or updates its checks in place (zero),
    /// its outcome texts too (negative); then the status label and the fields.
    void refreshPlanning(int rebuild);
    void refreshStatus();
    void refreshStateView(StateChange change);
    void rebuildStack();
    /// Adds the state just left at the top of the stack.
    void addStackRow();
    /// The displays after one step forward, back, or a value entered.
    void refreshAfterStep();
    /// The connections and accessible names of the simulation panels, made once by the
    /// constructor.
    void wireSimulationControls();
    /// In the tree form, the type, object and category rows under `parent` span the whole
    /// row; a row's children are spanned when it is opened, so that the cost follows what is
    /// shown.
    void spanGroupRows(const QModelIndex& parent);

    double missionTime_ = 0.0;
    double epsilons_[3] = {0.0, 0.0, 0.0};
    bool planningUpdating_ = false;
    // --- end of simulation control ---

    // --- runs of states and jumps along the stack (ihm_runs.cpp) ---
public:
    /// A run is going on: its slices follow one another from the event loop.
    bool runActive() const { return run_ != nullptr; }
    /// Back to state `number` (from 1) of the sequence; every panel shows it as after that
    /// many "état <-", the stack rebuilt.
    bool jumpToState(std::size_t number);

public Q_SLOTS:
    void on_ExecuterPushButton_clicked();
    void on_ExecuterJusquaPushButton_clicked();
    void on_StopRunPushButton_clicked();
    void on_PileTreeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    /// "Revenir à cet état" on the stack's current item.
    void jumpToCurrentStackItem();
    /// "Comparer": the attributes whose values differ between the two states selected in the
    /// stack (or the one selected and the current state), in a window of their own.
    void compareSelectedStates();

private:
    /// The run controls under the step buttons of "Commandes".
    QLayout* buildRunControls(QWidget* content);
    /// The stack's menu and the run timer, made once by the constructor.
    void wireRuns();
    /// The stack's context menu: the jump and the search.
    void stackContextMenu(const QPoint& position);
    void startRun(const CRunGoal& goal);
    void runSlice();
    void finishRun(const CRunStop& stop);
    void lockForRun(bool running);

    std::shared_ptr<CSessionRun> run_;
    bool runCancelled_ = false;
    std::size_t runSlice_ = 1;
    std::size_t runTotal_ = 0;
    std::string runMessages_;
    QMenu* stackMenu_ = nullptr;
    QDialog* differencesDialog_ = nullptr;
    /// What the run disabled, with whether it was enabled before.
    std::vector<std::pair<QObject*, bool>> runLocked_;
    // --- end of runs ---

    // --- the breakpoint manager (ihm_breaks.cpp) ---
public:
    /// Shows the session's break list again: kind, what, enabled, hits.
    void refreshBreaks();
    /// What a break names, as the list shows it: "rule(object)", "object.attribute" or the
    /// condition.
    static QString breakDescription(const CBreak& entry);

public Q_SLOTS:
    void on_PointsArretTreeWidget_itemChanged(QTreeWidgetItem* item, int column);
    void on_ActiverBreakPushButton_clicked();
    void on_SupprimerBreakPushButton_clicked();
    void on_ToutSupprimerBreakPushButton_clicked();
    void on_AjouterBreakPushButton_clicked();
    /// "Arrêter quand vrai": the evaluation row's expression becomes a conditional break.
    void breakWhenEvaluationRowTrue();

private:
    QWidget* buildBreaksDock();
    /// Adds a conditional break on `text` (ISO-8859-1), showing a refusal.
    bool addConditionBreak(const std::string& text);
    /// The rules tree's icons and the state view's marks follow the list.
    void breaksChanged();

    QTreeWidget* breaksTree_ = nullptr;
    bool breaksUpdating_ = false;
    // --- end of the breakpoint manager ---

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildDocks();
    QDockWidget* addDock(const char* name, const QString& title, Qt::DockWidgetArea area,
                         QWidget* content);
    QWidget* buildCommandes();
    QWidget* buildOptions();
    void applyDefaultLayout();
    void applyDefaultSizes();
    void restoreLayout();
    void saveLayout();

    /// Runs a slot's work; an exception is caught here and shown as a catalogued error, so
    /// that none leaves the slot.
    template <typename WORK>
    void guarded(WORK&& work);
    /// Loads a model chosen by the engineer and shows what went wrong.
    void openModel(const std::string& path);
    /// The start options the option widgets and the constants panel give.
    void fillStartOptions(bool interactive);

    void rebuildConstants();
    void showConstantState(QTreeWidgetItem* item);
    void applyConstantFilter();
    void evaluateRow(int row);
    /// The texts of the evaluation rows, in row order (ISO-8859-1).
    std::vector<std::string> evaluationRowTexts() const;
    /// Replaces the evaluation rows by rows of `texts`, not yet evaluated.
    void setEvaluationRows(const std::vector<std::string>& texts);
    /// Gives the session (and so the record) the texts of the rows as they stand.
    void keepEvaluationTexts();
    /// Reads every row again in the simulation just started; a text it no longer reads keeps
    /// its row, shown as refused.
    void parseEvaluationRows();
    void clearSimulationDisplays();

    CConfiguration& configuration_;
    std::unique_ptr<PARSE_PARAM> model_;
    std::unique_ptr<CSimulationSession> session_;
    bool modelLoaded_ = false;
    std::string modelPath_; ///< as given, for its date and a reload
    int modelLanguage_ = 0;
    /// The words of the session's rows, in the language the window was built in.
    const CPanelWords* words_ = nullptr;
    QColor highlight_;
    bool enterDates_ = false;
    bool showProbabilities_ = true;
    bool evaluationUpdating_ = false;
    /// The model file the evaluation rows were made for, and whether its record holds them.
    std::string evaluationFile_;
    bool evaluationKept_ = true;
    bool defaultSizesPending_ = false;
    CVisuMsgDlg* viewer_ = nullptr;
    CSaisieExprDlg* expressionDialog_ = nullptr;
    CEtatSysTreeModel* stateModel_ = nullptr;
    QStandardItemModel* evaluationModel_ = nullptr;
    CEtatSysTableModel* stateTable_ = nullptr;

    QMenu* menuFichiersRecents_ = nullptr;
    QListWidget* groups_ = nullptr;
    QTreeWidget* constants_ = nullptr;
    QComboBox* constantFilter_ = nullptr;
    QComboBox* msgLevel_ = nullptr;
    QSpinBox* riTurns_ = nullptr;
    QSpinBox* occTurns_ = nullptr;
    QCheckBox* altarica_ = nullptr;
    QCheckBox* optimRI_ = nullptr;
    QCheckBox* occDependence_ = nullptr;
    QCheckBox* saisieDate_ = nullptr;
    QCheckBox* afficherProba_ = nullptr;
    QCheckBox* cacherProba1_ = nullptr;
    QCheckBox* talven0Auto_ = nullptr;
    QTreeView* stateView_ = nullptr;
    QTreeView* evaluationView_ = nullptr;
    QTreeWidget* sequencesTree_ = nullptr;
    QPlainTextEdit* sequenceFileText_ = nullptr;
};
