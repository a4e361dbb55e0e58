/// @file
/// The main window: construction, actions, docks, the two phases, layout saving, the options
/// and constants panel, the evaluation tool and the message display.
#include "ihm_tlv0debug.h"

#include "debugger/configuration.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "debugger/window_messages.h"
#include "dialogs.h"
#include "display_palette.h"
#include "etat_sys_table_model.h"
#include "etat_sys_tree_model.h"
#if TALVEN_HAS_CHARTS
#include "ihm_curves.h"
#endif
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/version.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "no_edit_delegate.h"
#include "saisie_expr_dlg.h"
#include "visu_msg_dlg.h"
#include "window_language.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <new>

namespace {

// Extra data roles kept on column 2 of a constants row. ConstantStateRole holds the CConstantState
// as an int, HasModelValueRole tells whether the model gives a value, and ModelValueRole holds
// that value's text so it can be put back when an override is emptied. Qt::UserRole itself is used
// on columns 0 and 1 for the object and attribute positions.
constexpr int ConstantStateRole = Qt::UserRole + 2;
constexpr int ModelValueRole = Qt::UserRole + 3;
constexpr int HasModelValueRole = Qt::UserRole + 4;

// Each byte becomes one character, so 0xE9 becomes "é" and lengths are unchanged. The size is
// passed explicitly, so a zero byte inside the text does not cut it short.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The inverse of latin1 for text that came from it. A character beyond Latin-1 typed by the user
// cannot survive the conversion: Qt drops it or puts a question mark in its place, so two
// different entries may give the same bytes.
std::string toLatin1(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Picks the colour of a constant's value cell. The default branch serves CConstantState::none, the
// constant that has neither a model value nor an override.
CColourRole constantRole(CConstantState state) {
    switch (state) {
    case CConstantState::overridden:
        return CColourRole::constantOverridden;
    case CConstantState::model:
        return CColourRole::constantModel;
    default:
        return CColourRole::constantMissing;
    }
}

// The column count follows the number of headers. The object name matters as much as the widget:
// findChild, the slots connected by name and the clearing of the displays look trees up by it. A
// null parent is allowed, as for the trees that are themselves the content of a dock, which then
// takes them over.
QTreeWidget* tree(QWidget* parent, const char* name, const QStringList& headers) {
    auto* widget = new QTreeWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setColumnCount(static_cast<int>(headers.size()));
    widget->setHeaderLabels(headers);
    return widget;
}

// The object name selects the handler: a button named "EditerPushButton" reaches
// on_EditerPushButton_clicked through connectSlotsByName. Renaming it here without renaming the
// slot leaves the button without effect.
QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& tip = QString()) {
    auto* widget = new QPushButton(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    if (!tip.isEmpty()) {
        widget->setToolTip(tip);
        // Arrow texts say nothing to a screen reader; the tool tip does.
        widget->setAccessibleName(tip);
    }
    return widget;
}

// Fields start at "0" rather than empty, so a numeric reading of the text finds a number before
// anything has been typed.
QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* widget = new QLineEdit(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setText(QStringLiteral("0"));
    return widget;
}

// The initial state is set before connectSlotsByName runs in the constructor, so it fires no
// toggled slot and writes nothing to the configuration.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* widget = new QCheckBox(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setChecked(checked);
    return widget;
}

} // namespace

// The order of construction is a chain of lookups. Actions come first because menus, tool bar and
// docks find them by name; the models come before the docks; slots are connected by name once the
// widgets exist; the saved layout is restored once the docks exist. UnLock(true) comes last,
// because it walks over the finished widgets and clears the displays.
CIHMTlv0Debug::CIHMTlv0Debug(CConfiguration& configuration, QWidget* parent)
    : QMainWindow(parent), configuration_(configuration), highlight_(0, 255, 255) {
    // The images are compiled into the window's static library, whose resource table no
    // program refers to: without this the linker leaves it out and every image is missing.
    Q_INIT_RESOURCE(images);
    registerWindowMessages();
    model_ = std::make_unique<PARSE_PARAM>();
    words_ = &panelWords(installedWindowLanguage());

    setObjectName(QStringLiteral("CIHMTlv0Debug"));
    setWindowTitle(QStringLiteral("Tlv0Debug"));
    setWindowIcon(QIcon(QStringLiteral(":/images/images/icon1.PNG")));
    resize(1022, 952);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    // The central widget is only there because a QMainWindow expects one. Hidden, it leaves the
    // whole window to the docks.
    central->hide();
    setDockNestingEnabled(true);

    buildActions();
    buildMenus();
    stateModel_ = new CEtatSysTreeModel(this);
    stateModel_->setObjectName(QStringLiteral("EtatSystemeModel"));
    // The table form takes the tree form's model as its source, so stateModel_ must exist first,
    // and clearing or rebuilding the simulation data is done on stateModel_ alone.
    stateTable_ = new CEtatSysTableModel(stateModel_, this);
    stateTable_->setObjectName(QStringLiteral("EtatSystemeTableModel"));
    evaluationModel_ = new QStandardItemModel(0, 2, this);
    evaluationModel_->setObjectName(QStringLiteral("EvaluationModel"));
    evaluationModel_->setHorizontalHeaderLabels({tr("Expression"), tr("Valeur")});
    buildDocks();
    // Connects the slots named on_<object name>_<signal> to the children that exist at this
    // moment. Widgets or actions made later, such as the recent file entries, need an explicit
    // connect. It also has to stay ahead of wireSimulationControls, as
    // on_actionArbreTable_triggered must run before the handler added there for the same action.
    QMetaObject::connectSlotsByName(this);

    // The column width belongs to a header section, and sections exist only once a model has given
    // the view its columns, hence the model first.
    stateView_->setModel(stateModel_);
    stateView_->setColumnWidth(0, 200);
    evaluationView_->setModel(evaluationModel_);
    connect(evaluationModel_, &QStandardItemModel::itemChanged, this,
            &CIHMTlv0Debug::EvalItem_modified);
    wireSimulationControls();
    // With the ActionsContextMenu policy set below, Qt builds the tree's right-click menu from the
    // actions added here, in this order. They are the same objects as elsewhere, so enabling or
    // disabling an action also applies in this menu.
    for (const char* name : {"actionSimulerSeq", "actionSupprimerSeq", "actionSelectionnerTout",
                             "actionDeselectionnerTout"})
        sequencesTree_->addAction(findChild<QAction*>(QString::fromLatin1(name)));
    sequencesTree_->setContextMenuPolicy(Qt::ActionsContextMenu);

    // An index of -1 is no real choice: the slot then reads the level shown in the box and sets
    // the reporting threshold from it, without writing anything to the configuration.
    on_MsgLevelComboBox_activated(-1);
    wireRulesAndSequences();
    wireRuns();
    // restoreState matches docks by object name, so this must come after buildDocks; a dock
    // created later would not receive its saved place.
    restoreLayout();
    sequencesTree_->setItemDelegateForColumn(0, new NoEditDelegate(sequencesTree_));
    // The editable flag of a QTreeWidgetItem covers its whole row, so a constant's row cannot be
    // made editable in its value column only. Columns 0 and 1 therefore get a delegate of their
    // own, while column 2 keeps the ordinary editor.
    constants_->setItemDelegateForColumn(0, new NoEditDelegate(constants_));
    constants_->setItemDelegateForColumn(1, new NoEditDelegate(constants_));
    UnLock(true);
}

CIHMTlv0Debug::~CIHMTlv0Debug() {
    // The state view reads the session, and the session refers to the container.
    stateModel_->clear();
    // These resets run in the destructor's body, while the child objects of the window,
    // stateModel_ among them, still exist. They also fix the order, run_ before session_, whatever
    // the order in which the members are declared.
    run_.reset();
    session_.reset();
}

// Creates the actions as children of the window, known afterwards only by object name. That name
// is used by buildMenus, the tool buttons, UnLock and the slots connected by name, so a change to
// one must be made in all of them.
void CIHMTlv0Debug::buildActions() {
    QStyle* style = QApplication::style();
    struct ACTION {
        const char* name;
        QString text;
        QStyle::StandardPixmap icon;
        // When this is false the icon field is only a filler and is not applied, which is why so
        // many entries carry SP_DirIcon.
        bool hasIcon;
    };
    const ACTION actions[] = {
        {"actionOuvrir", tr("Ouvrir Talven0 ..."), QStyle::SP_DirIcon, true},
        {"actionQuitter", tr("Quitter"), QStyle::SP_DirIcon, false},
        {"actionLancer", tr("Lancer simulation"), QStyle::SP_ArrowRight, true},
        {"actionArreter", tr("Arrêter simulation"), QStyle::SP_MessageBoxCritical, true},
        {"actionAPropos", tr("A propos..."), QStyle::SP_DirIcon, false},
        {"actionChargerSequences", tr("Charger séquences..."), QStyle::SP_DirHomeIcon, true},
        {"actionSauverSequences", tr("Sauver séquences"), QStyle::SP_DialogSaveButton, true},
        {"actionSauverSousSequences", tr("Sauver sous séquences..."), QStyle::SP_DirIcon, false},
        {"actionExporterSequence", tr("Exporter la séquence..."), QStyle::SP_DirIcon, false},
        {"actionRechercherHaut", tr("Rechercher vers le haut"), QStyle::SP_DirIcon, false},
        {"actionRechercherBas", tr("Rechercher vers le bas"), QStyle::SP_DirIcon, false},
        {"actionArbreTable", tr("Arbre/Table"), QStyle::SP_DirIcon, false},
        {"actionSelectionnerTout", tr("Sélectionner tout"), QStyle::SP_DirIcon, false},
        {"actionDeselectionnerTout", tr("Désélectionner tout"), QStyle::SP_DirIcon, false},
        {"actionSimulerSeq", tr("Simuler séquence"), QStyle::SP_DirIcon, false},
        {"actionSupprimerSeq", tr("Supprimer séquence"), QStyle::SP_DirIcon, false},
        {"actionVerifierSeq", tr("Vérifier séquences"), QStyle::SP_DialogApplyButton, true},
        {"actionAjouterSeq", tr("Ajouter séquence"), QStyle::SP_FileLinkIcon, true},
    };
    for (const ACTION& a : actions) {
        auto* action = new QAction(a.text, this);
        action->setObjectName(QString::fromLatin1(a.name));
        if (a.hasIcon)
            action->setIcon(style->standardIcon(a.icon));
    }
    auto* up = findChild<QAction*>(QStringLiteral("actionRechercherHaut"));
    up->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    up->setIcon(QIcon(QStringLiteral(":/images/images/searchup.png")));
    auto* down = findChild<QAction*>(QStringLiteral("actionRechercherBas"));
    down->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    down->setIcon(QIcon(QStringLiteral(":/images/images/searchdown.png")));
    auto* table = findChild<QAction*>(QStringLiteral("actionArbreTable"));
    table->setCheckable(true);
    table->setToolTip(tr("Bascule d'un affichage arborescent à un affichage matriciel"));
}

// Menus and tool bar share the QAction objects made by buildActions: one setEnabled on an action
// greys its menu entry and its tool button together. A misspelt name gives a null action here, so
// buildActions must have run first.
void CIHMTlv0Debug::buildMenus() {
    auto action = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    QMenuBar* bar = menuBar();
    QMenu* fichier = bar->addMenu(tr("Fichier"));
    fichier->setObjectName(QStringLiteral("menuFichier"));
    fichier->addAction(action("actionOuvrir"));
    // Left empty on purpose: on_menuFichiersRecents_aboutToShow fills it each time it is about to
    // open. Its object name is what ties it to that slot.
    menuFichiersRecents_ = fichier->addMenu(tr("Fichiers récents"));
    menuFichiersRecents_->setObjectName(QStringLiteral("menuFichiersRecents"));
    fichier->addSeparator();
    fichier->addAction(action("actionChargerSequences"));
    fichier->addAction(action("actionSauverSequences"));
    fichier->addAction(action("actionSauverSousSequences"));
    fichier->addAction(action("actionExporterSequence"));
    fichier->addSeparator();
    fichier->addAction(action("actionQuitter"));

    QMenu* menuAction = bar->addMenu(tr("Action"));
    menuAction->setObjectName(QStringLiteral("menuAction"));
    for (const char* name :
         {"actionLancer", "actionArreter", "actionVerifierSeq", "actionAjouterSeq"})
        menuAction->addAction(action(name));

    QMenu* aide = bar->addMenu(tr("Aide"));
    aide->setObjectName(QStringLiteral("menuAide"));
    aide->addAction(action("actionAPropos"));

    QToolBar* tools = addToolBar(QStringLiteral("toolBar"));
    tools->setObjectName(QStringLiteral("toolBar"));
    for (const char* name :
         {"actionOuvrir", "actionChargerSequences", "actionSauverSequences", "actionAjouterSeq",
          "actionVerifierSeq", "actionLancer", "actionArreter"})
        tools->addAction(action(name));
}

// The dock takes ownership of its content, which brings the content's widgets within reach of the
// window's findChild. The object name is the key under which saveState records the dock, so
// changing it loses the place saved for that dock.
QDockWidget* CIHMTlv0Debug::addDock(const char* name, const QString& title, Qt::DockWidgetArea area,
                                    QWidget* content) {
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(name));
    dock->setWidget(content);
    addDockWidget(area, dock);
    return dock;
}

// Builds the command panel without a parent; addDock gives it one. Until then its widgets cannot
// be found through the window, whereas the stop action can, since buildActions made it a direct
// child of the window.
QWidget* CIHMTlv0Debug::buildCommandes() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("CommandesWgt"));
    auto* layout = new QVBoxLayout(content);
    auto* eps = new QHBoxLayout;
    eps->addWidget(new QLabel(QStringLiteral("Eps"), content));
    for (const char* name : {"Eps1LineEdit", "Eps2LineEdit", "Eps3LineEdit"})
        eps->addWidget(lineEdit(content, name));
    layout->addLayout(eps);
    auto* steps = new QHBoxLayout;
    steps->addWidget(button(content, "RSuivantePushButton", QStringLiteral("->"),
                            tr("Exécute la règle courante")));
    steps->addWidget(button(content, "BPSuivantPushButton", QStringLiteral("->|"),
                            tr("Acance jusqu'au point d'arrêt suivant")));
    steps->addWidget(button(content, "ESuivantPushButton", tr("-> étape"),
                            tr("Avance jusqu'à l'étape suivante")));
    steps->addWidget(
        button(content, "SuivantPushButton", tr("-> état"), tr("Avance jusqu'à l'état suivant")));
    steps->addWidget(button(content, "PrecedentPushButton", tr("état <-"),
                            tr("Recule jusqu'à l'état précédent")));
    layout->addLayout(steps);
    layout->addLayout(buildRunControls(content));
    auto* mission = new QHBoxLayout;
    mission->addWidget(new QLabel(tr("Temps mission"), content));
    mission->addWidget(lineEdit(content, "TempsMissionLineEdit"));
    layout->addLayout(mission);
    auto* others = new QHBoxLayout;
    others->addWidget(button(content, "RetourPushButton", tr("Retour 1er état")));
    others->addWidget(button(content, "RedemarrerPushButton", tr("Redémarrer")));
    // The button keeps its own short text: as the action's default button it would take the
    // action's text at each change of the action.
    auto* stop = new QToolButton(content);
    stop->setObjectName(QStringLiteral("ArreterToolButton"));
    QAction* stopAction = findChild<QAction*>(QStringLiteral("actionArreter"));
    stop->setText(tr("Arrêter"));
    stop->setIcon(stopAction->icon());
    stop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The button follows the action by hand because it is not its default action. A click triggers
    // the action, so on_actionArreter_triggered stays the single stop path, and the changed signal
    // copies the enabled state each time UnLock alters it.
    connect(stop, &QToolButton::clicked, stopAction, &QAction::trigger);
    connect(stopAction, &QAction::changed, stop,
            [stop, stopAction] { stop->setEnabled(stopAction->isEnabled()); });
    others->addWidget(stop);
    layout->addLayout(others);
    auto* status = new QLabel(content);
    status->setObjectName(QStringLiteral("EtatTextLabel"));
    layout->addWidget(status);
    auto* planning = tree(content, "PlanningTreeWidget", {tr("Etat du planning")});
    planning->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(planning);
    return content;
}

// Builds the panel whose widgets hold the choices for the next start: loadModelFile fills them
// from the file's settings and fillStartOptions reads them back. The members set here are needed
// by the constructor right after buildDocks, for instance msgLevel_ when the message threshold is
// first applied.
QWidget* CIHMTlv0Debug::buildOptions() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("OptionsWgt"));
    auto* layout = new QVBoxLayout(content);
    auto* splitter = new QSplitter(Qt::Vertical, content);
    splitter->setObjectName(QStringLiteral("OptionsSplitter"));
    layout->addWidget(splitter, 1);

    auto* groupsBox = new QGroupBox(tr("Choix des groupes"), splitter);
    groupsBox->setObjectName(QStringLiteral("GroupesGroupBox"));
    auto* groupsLayout = new QVBoxLayout(groupsBox);
    groups_ = new QListWidget(groupsBox);
    groups_->setObjectName(QStringLiteral("GroupesListWidget"));
    groupsLayout->addWidget(groups_);

    auto* constantsBox = new QGroupBox(tr("Initialisation des constantes"), splitter);
    constantsBox->setObjectName(QStringLiteral("CstGroupBox"));
    auto* constantsLayout = new QGridLayout(constantsBox);
    constantsLayout->addWidget(
        button(constantsBox, "EditerConstValPushButton", tr("Editer\nl'expression ...")), 0, 0);
    constantsLayout->addWidget(new QLabel(tr("Afficher"), constantsBox), 0, 1);
    constantFilter_ = new QComboBox(constantsBox);
    constantFilter_->setObjectName(QStringLiteral("AffichageCstComboBox"));
    constantFilter_->addItems({tr("Toutes les constantes"), tr("Les constantes surchargées"),
                               tr("Les constantes non initialisées ou surchargées")});
    // The index is passed as it stands to constantShown, so the order of the three entries is part
    // of the filter's meaning. Adding or moving an entry requires the same change there.
    constantFilter_->setCurrentIndex(2);
    constantsLayout->addWidget(constantFilter_, 0, 2);
    constants_ = tree(constantsBox, "ConstantesTreeWidget", {tr("Objet"), tr("Nom"), tr("Valeur")});
    constantsLayout->addWidget(constants_, 1, 0, 1, 3);

    auto* options = new QGridLayout;
    riTurns_ = new QSpinBox(content);
    riTurns_->setObjectName(QStringLiteral("RISpinBox"));
    // A QSpinBox brings values back into its range: a saved setting of 20000 turns would be shown,
    // and then used at the start, as 10000.
    riTurns_->setRange(1, 10000);
    riTurns_->setValue(200);
    options->addWidget(riTurns_, 0, 0);
    options->addWidget(new QLabel(tr("tours au maximum dans les règles d'interaction"), content), 0,
                       1);
    occTurns_ = new QSpinBox(content);
    occTurns_->setObjectName(QStringLiteral("OCCSpinBox"));
    occTurns_->setRange(1, 100);
    occTurns_->setValue(10);
    options->addWidget(occTurns_, 1, 0);
    options->addWidget(new QLabel(tr("tours au maximum dans les règles à temps fixe"), content), 1,
                       1);
    // The spin boxes occupy rows 0 and 1. The lambda places each check box across both columns and
    // moves on by one row: seven boxes fill rows 2 to 8, leaving row at 9 for the message level
    // below.
    int row = 2;
    auto addCheck = [&](QCheckBox* box) {
        options->addWidget(box, row++, 0, 1, 2);
        return box;
    };
    altarica_ =
        addCheck(checkBox(content, "AltaricaCheckBox",
                          tr("Interdire les événements simultanés (mode Altarica)"), false));
    optimRI_ = addCheck(checkBox(content, "OptimRICheckBox",
                                 tr("Optimiser l'ordre des règles d'interaction"), true));
    occDependence_ =
        addCheck(checkBox(content, "OccDependenceCheckBox",
                          tr("Vérifier l'indépendance des règles d'occurrence"), true));
    saisieDate_ = addCheck(
        checkBox(content, "SaisieDateCheckBox", tr("Saisir les dates d'occurrence"), false));
    afficherProba_ = addCheck(
        checkBox(content, "AfficherProbaINSCheckBox",
                 tr("Afficher les probabilités des transitions instantanées du planning"), true));
    cacherProba1_ = addCheck(
        checkBox(content, "CacherTransINSProba1CheckBox",
                 tr("Ne pas développer les transitions instantanées de probabilité 1"), true));
    talven0Auto_ = addCheck(checkBox(content, "Talven0AutoCheckBox",
                                     tr("Recharger automatiquement le fichier Talven0"), true));
    options->addWidget(new QLabel(tr("Niveau de restitution des messages"), content), row, 0);
    msgLevel_ = new QComboBox(content);
    msgLevel_->setObjectName(QStringLiteral("MsgLevelComboBox"));
    // The position in this list is the level itself: 0, 1 or 2 is stored in the configuration and
    // handed to messageThreshold. Entries cannot be reordered without changing what saved settings
    // mean.
    msgLevel_->addItems({tr("Erreurs"), tr("Warnings"), tr("Informations")});
    options->addWidget(msgLevel_, row, 1);
    layout->addLayout(options);
    return content;
}

// Builds the panels and gives each a first area. These places are provisional, as restoreLayout
// afterwards moves the docks to the saved or default layout. The widgets are created here with the
// object names that the slots, the refresh methods and UnLock rely on.
void CIHMTlv0Debug::buildDocks() {
    addDock("CommandesDockWidget", tr("Commandes"), Qt::LeftDockWidgetArea, buildCommandes());

    auto* pile = tree(nullptr, "PileTreeWidget", {tr("Pile des états")});
    pile->setContextMenuPolicy(Qt::CustomContextMenu);
    addDock("PileDockWidget", tr("Pile des états"), Qt::RightDockWidgetArea, pile);

    auto* eval = new QWidget;
    eval->setObjectName(QStringLiteral("EvalWidget"));
    {
        auto* layout = new QVBoxLayout(eval);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(button(eval, "AjouterExprPushButton", tr("Ajouter")));
        buttons->addWidget(button(eval, "EditerPushButton", tr("Editer...")));
        buttons->addWidget(button(eval, "SupprimerExprPushButton", tr("Supprimer")));
        buttons->addStretch();
        layout->addLayout(buttons);
        evaluationView_ = new QTreeView(eval);
        evaluationView_->setObjectName(QStringLiteral("EvaluationTreeView"));
        evaluationView_->setRootIsDecorated(false);
        layout->addWidget(evaluationView_);
    }
    addDock("EvalDockWidget", tr("Outil d'évaluation"), Qt::BottomDockWidgetArea, eval);

    auto* search = new QWidget;
    search->setObjectName(QStringLiteral("RechercheWidget"));
    {
        auto* layout = new QGridLayout(search);
        layout->addWidget(new QLabel(tr("Objet"), search), 0, 0);
        auto* object = new QLineEdit(search);
        object->setObjectName(QStringLiteral("ObjetLineEdit"));
        layout->addWidget(object, 0, 1, 1, 2);
        layout->addWidget(new QLabel(tr("Caract."), search), 1, 0);
        auto* caract = new QLineEdit(search);
        caract->setObjectName(QStringLiteral("CaractLineEdit"));
        layout->addWidget(caract, 1, 1, 1, 2);
        auto* variables = new QRadioButton(tr("Variables"), search);
        variables->setObjectName(QStringLiteral("VariableRadioButton"));
        variables->setChecked(true);
        auto* rules = new QRadioButton(tr("Règles"), search);
        rules->setObjectName(QStringLiteral("ReglesRadioButton"));
        layout->addWidget(variables, 2, 0);
        layout->addWidget(rules, 2, 1);
        auto* down = new QToolButton(search);
        down->setObjectName(QStringLiteral("RechercherBasToolButton"));
        down->setDefaultAction(findChild<QAction*>(QStringLiteral("actionRechercherBas")));
        auto* up = new QToolButton(search);
        up->setObjectName(QStringLiteral("RechercherHautToolButton"));
        up->setDefaultAction(findChild<QAction*>(QStringLiteral("actionRechercherHaut")));
        // Both buttons take their text, icon, tool tip and enabled state from their default
        // action. The accessible name is copied once from the action's text, since the button may
        // show only its icon.
        for (QToolButton* b : {down, up}) {
            b->setAccessibleName(b->defaultAction()->text());
            // A press gives the focus to the search fields, not to the button.
            b->setFocusPolicy(Qt::NoFocus);
        }
        layout->addWidget(down, 3, 0);
        layout->addWidget(up, 3, 1);
        layout->setRowStretch(4, 1);
    }
    addDock("RechercheDockWidget", tr("Outil de recherche"), Qt::RightDockWidgetArea, search);

    auto* used = tree(nullptr, "ReglesUtiliseesTreeWidget",
                      {tr("Etape/Objet"), tr("Règle"), tr("Choix utilisé")});
    used->setContextMenuPolicy(Qt::CustomContextMenu);
    addDock("ReglesUtilDockWidget", tr("Règles utilisées"), Qt::BottomDockWidgetArea, used);

    auto* changed = tree(nullptr, "VarModifTreeWidget",
                         {tr("Objet"), tr("Variable"), tr("Valeur"), tr("Valeur précédente")});
    // refreshStateView depends on this setting: it turns sorting off while it writes the rows and
    // puts it back as it was found. With sorting left on, rows could move while they are being
    // written.
    changed->setSortingEnabled(true);
    changed->setContextMenuPolicy(Qt::CustomContextMenu);
    addDock("VarModifDockWidget", tr("Variables modifiées"), Qt::BottomDockWidgetArea, changed);

    // The options are many: they scroll rather than make the window taller than a screen.
    auto* optionsScroll = new QScrollArea;
    optionsScroll->setObjectName(QStringLiteral("OptionsScrollArea"));
    optionsScroll->setWidgetResizable(true);
    optionsScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the panel, and with setWidgetResizable the panel follows
    // the width of the dock instead of keeping its preferred size.
    optionsScroll->setWidget(buildOptions());
    addDock("OptionsDockWidget", tr("Options de calcul"), Qt::RightDockWidgetArea, optionsScroll);

    auto* state = new QWidget;
    state->setObjectName(QStringLiteral("EtatSystemeWgt"));
    {
        auto* layout = new QHBoxLayout(state);
        stateView_ = new QTreeView(state);
        stateView_->setObjectName(QStringLiteral("EtatSystemeTreeView"));
        // The view's own menu offers the switch between its two forms.
        stateView_->setContextMenuPolicy(Qt::ActionsContextMenu);
        stateView_->addAction(findChild<QAction*>(QStringLiteral("actionArbreTable")));
        layout->addWidget(stateView_, 1);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(button(state, "AddBPAPushButton", tr("Ajouter\npoint d'arrêt")));
        buttons->addWidget(button(state, "DelBPAPushButton", tr("Supprimer\npoint d'arrêt")));
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    addDock("EtatSystemeDockWidget", tr("Etat système"), Qt::TopDockWidgetArea, state);

    auto* rules = new QWidget;
    rules->setObjectName(QStringLiteral("ReglesSystemeWgt"));
    {
        auto* layout = new QHBoxLayout(rules);
        layout->addWidget(tree(rules, "ReglesTreeWidget", {tr("Nom"), tr("Valeur")}), 1);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(button(rules, "AddBPRPushButton", tr("Ajouter\npoint d'arrêt")));
        buttons->addWidget(button(rules, "DelBPRPushButton", tr("Supprimer\npoint d'arrêt")));
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    addDock("ReglesSystemeDockWidget", tr("Règles"), Qt::TopDockWidgetArea, rules);

    auto* sequences = new QWidget;
    sequences->setObjectName(QStringLiteral("SequencesWgt"));
    {
        auto* layout = new QVBoxLayout(sequences);
        sequencesTree_ = tree(sequences, "SequencesTreeWidget", {tr("Propriété"), tr("Valeur")});
        sequencesTree_->setColumnWidth(0, 200);
        layout->addWidget(sequencesTree_, 1);
        sequenceFileText_ = new QPlainTextEdit(sequences);
        sequenceFileText_->setObjectName(QStringLiteral("FichierSequencesPlainTextEdit"));
        sequenceFileText_->setReadOnly(true);
        sequenceFileText_->setMaximumHeight(40);
        layout->addWidget(sequenceFileText_);
        auto* buttons = new QHBoxLayout;
        // Pairs a button name with the action it stands for. As default action, the QAction
        // supplies the text, the icon and the enabled state, so UnLock needs to deal with the
        // action only.
        for (const auto& [name, action] :
             {std::pair{"AjouterSeqToolButton", "actionAjouterSeq"},
              std::pair{"SupprimerSeqToolButton", "actionSupprimerSeq"},
              std::pair{"SimulerSeqToolButton", "actionSimulerSeq"},
              std::pair{"VerifierSeqToolButton", "actionVerifierSeq"}}) {
            auto* b = new QToolButton(sequences);
            b->setObjectName(QString::fromLatin1(name));
            b->setDefaultAction(findChild<QAction*>(QString::fromLatin1(action)));
            buttons->addWidget(b);
        }
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    addDock("SequencesDockWidget", tr("Séquences mémorisées"), Qt::TopDockWidgetArea, sequences);
    addDock("PointsArretDockWidget", tr("Points d'arrêt"), Qt::RightDockWidgetArea,
            buildBreaksDock());
    buildCurvesDock();
}

// Rebuilds the whole arrangement from scratch, so it does not depend on where the docks were
// before. The names used must match docks made by buildDocks: the result of the lookup is used
// directly, except for the curves dock, which is tested.
void CIHMTlv0Debug::applyDefaultLayout() {
    // The layout of a first run, for a 1440 by 900 desktop: the state, rules and sequences
    // side by side on top, the commands on the left, the options with the stack and the
    // search tabbed on the right, the evaluation, rules used and changed variables below.
    setGeometry(207, 60, 1228, 837);
    auto dock = [this](const char* name) {
        return findChild<QDockWidget*>(QString::fromLatin1(name));
    };
    const struct {
        const char* name;
        Qt::DockWidgetArea area;
    } places[] = {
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
    // addDockWidget moves a dock that already has a place. Floating is ended first so that the
    // dock goes into its area rather than staying a separate window, and show brings back one that
    // had been closed.
    for (const auto& place : places) {
        QDockWidget* d = dock(place.name);
        d->setFloating(false);
        addDockWidget(place.area, d);
        d->show();
    }
    // splitDockWidget divides the space of its first dock and puts the second beside it. Chaining
    // the calls gives state, rules, sequences from left to right; in the other order the second
    // call would split a dock not yet in its place.
    splitDockWidget(dock("EtatSystemeDockWidget"), dock("ReglesSystemeDockWidget"), Qt::Horizontal);
    splitDockWidget(dock("ReglesSystemeDockWidget"), dock("SequencesDockWidget"), Qt::Horizontal);
    // Each call adds one more tab to the same group, so the four docks share one place on the
    // right. The options are raised at the end of the method, since otherwise another tab could be
    // the one in front.
    tabifyDockWidget(dock("OptionsDockWidget"), dock("PileDockWidget"));
    tabifyDockWidget(dock("PileDockWidget"), dock("RechercheDockWidget"));
    tabifyDockWidget(dock("RechercheDockWidget"), dock("PointsArretDockWidget"));
    splitDockWidget(dock("EvalDockWidget"), dock("ReglesUtilDockWidget"), Qt::Horizontal);
    splitDockWidget(dock("ReglesUtilDockWidget"), dock("VarModifDockWidget"), Qt::Horizontal);
    // This dock may not exist, hence the test. When it does, it becomes a tab of the changed
    // variables, which are raised again so that they stay the visible tab.
    if (QDockWidget* curves = dock("CourbesDockWidget")) {
        curves->setFloating(false);
        addDockWidget(Qt::BottomDockWidgetArea, curves);
        curves->show();
        tabifyDockWidget(dock("VarModifDockWidget"), curves);
        dock("VarModifDockWidget")->raise();
    }
    dock("OptionsDockWidget")->raise();
    // The sizes are applied immediately and asked for once more after the first show, when the
    // window has its real dimensions. The flag carries that request to showEvent.
    defaultSizesPending_ = true;
    applyDefaultSizes();
}

// The figures act as proportions: Qt adapts them to the space available and to the minimum sizes
// of the docks. Both horizontal groups add up to 1220 (560 + 660, and 420 + 380 + 420), close to
// the width of 1228 that applyDefaultLayout gives the window.
void CIHMTlv0Debug::applyDefaultSizes() {
    auto dock = [this](const char* name) {
        return findChild<QDockWidget*>(QString::fromLatin1(name));
    };
    resizeDocks({dock("CommandesDockWidget"), dock("OptionsDockWidget")}, {560, 660},
                Qt::Horizontal);
    resizeDocks({dock("EtatSystemeDockWidget"), dock("ReglesSystemeDockWidget"),
                 dock("SequencesDockWidget")},
                {420, 380, 420}, Qt::Horizontal);
    resizeDocks({dock("EtatSystemeDockWidget"), dock("EvalDockWidget")}, {200, 150}, Qt::Vertical);
}

void CIHMTlv0Debug::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Sizes asked before the first show are measured against a window not laid out yet.
    if (defaultSizesPending_) {
        // Cleared before the timer is set, so a later show, for instance after the window was
        // hidden, does not undo sizes the user has changed. The zero delay lets the event loop
        // finish laying out the window before resizeDocks measures it.
        defaultSizesPending_ = false;
        QTimer::singleShot(0, this, [this] { applyDefaultSizes(); });
    }
}

// The two settings are hexadecimal text made by saveLayout. If either is empty the default layout
// is applied first, and the one that is present is then restored over it; with both empty only the
// default remains.
void CIHMTlv0Debug::restoreLayout() {
    const std::string& geometry = configuration_.geom();
    const std::string& state = configuration_.intGeom();
    if (geometry.empty() || state.empty())
        applyDefaultLayout();
    if (!geometry.empty())
        restoreGeometry(QByteArray::fromHex(QByteArray::fromStdString(geometry)));
    // The 0 is the version number passed to saveState in saveLayout. Qt refuses a state whose
    // version differs, so raising it in both places discards the layouts saved before.
    if (!state.empty())
        restoreState(QByteArray::fromHex(QByteArray::fromStdString(state)), 0);
}

// saveGeometry and saveState return arbitrary bytes; hexadecimal makes them plain text, two digits
// a byte. This only updates the configuration in memory, and closeEvent writes it out afterwards.
void CIHMTlv0Debug::saveLayout() {
    configuration_.setGeom(saveGeometry().toHex().toStdString());
    configuration_.setIntGeom(saveState(0).toHex().toStdString());
}

// The single way out of the window, reached from the title bar as well as from
// on_actionQuitter_triggered. Anything but OK ignores the event and keeps the window open.
void CIHMTlv0Debug::closeEvent(QCloseEvent* event) {
    const auto answer = dialogs().message(nullptr, CDialogs::Kind::warning, tr("Attention"),
                                          tr("Etes-vous sûr de vouloir quitter le simulateur ?"),
                                          QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) {
        event->ignore();
        return;
    }
    // The layout goes into the configuration before save, otherwise the file would keep the
    // previous one. A save that fails or throws is shown to the user, but the window still closes,
    // because the event is accepted after this block.
    guarded([&] {
        saveLayout();
        emptyMessageCollection();
        if (!configuration_.save())
            displayMessage(this, collectedMessages(), 6, true);
        endMessageCollection();
    });
    event->accept();
}

// Runs the work of a slot and turns an exception into a displayed message, since Qt does not
// support exceptions leaving a slot and passing through its event loop. A return inside the work
// ends only the work, and after a failure the caller carries on with the statement that follows.
// State changed by the work must therefore be put back outside it, as EvalItem_modified does with
// evaluationUpdating_.
template <typename WORK>
void CIHMTlv0Debug::guarded(WORK&& work) {
    std::string failure;
    bool outOfMemory = false;
    try {
        work();
        return;
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    } catch (const std::exception& e) {
        // The text is copied, because the exception and the characters what() points to are gone
        // once the handler ends, while the report is made further down.
        failure = e.what();
    } catch (...) {
        failure = "?";
    }
    // Whatever the work left behind, the engineer sees one catalogued error.
    emptyMessageCollection();
    if (outOfMemory)
        process_reporter().report("ALL_out_of_memory");
    else
        process_reporter().report("FS_window_failure", failure.c_str());
    // The text is taken before the collection is ended and shown after, so the display does not
    // take place while messages are still being collected.
    const std::string text = collectedMessages();
    endMessageCollection();
    displayMessage(this, text, 6, true);
}

// The template guarded is defined in this source file, so it can only be instantiated here. This
// plain function offers the same protection to the window's methods defined elsewhere, such as
// EtatSysteme_modified.
void CIHMTlv0Debug::guardedWork(const std::function<void()>& work) {
    guarded(work);
}

// --- the two phases ---

void CIHMTlv0Debug::UnLock(bool unlocked) {
    // Applies one phase to the objects of the table: true when no simulation runs, false during an
    // interactive one. Each name is tried as an action, then as a menu, then as any widget. The
    // order matters, because a QMenu is also a QWidget and the last branch would leave its menu
    // action aside. A name that matches nothing is passed over.
    for (const CUnlockEntry& entry : unlockTable()) {
        const QString name = QString::fromLatin1(entry.objectName);
        const bool enabled = enabledInPhase(entry, unlocked);
        if (auto* action = findChild<QAction*>(name)) {
            action->setEnabled(enabled);
        } else if (auto* menu = findChild<QMenu*>(name)) {
            menu->setEnabled(enabled);
            menu->menuAction()->setEnabled(enabled);
        } else if (auto* widget = findChild<QWidget*>(name)) {
            widget->setEnabled(enabled);
        }
    }
    // Returning to the unlocked phase also empties what the simulation displayed, so callers stop
    // the simulation or replace the session before they call this with true.
    if (unlocked) {
        if (auto* options = findChild<QDockWidget*>(QStringLiteral("OptionsDockWidget")))
            options->raise();
        clearSimulationDisplays();
    }
}

// Empties the views that show a simulation's results. The evaluation rows and the remembered
// sequences are not touched here, as their texts outlive a simulation.
void CIHMTlv0Debug::clearSimulationDisplays() {
    findChild<QLabel*>(QStringLiteral("EtatTextLabel"))->clear();
    stateModel_->clear();
    for (const char* name : {"VarModifTreeWidget", "ReglesTreeWidget", "ReglesUtiliseesTreeWidget",
                             "PileTreeWidget", "PlanningTreeWidget"})
        findChild<QTreeWidget*>(QString::fromLatin1(name))->clear();
#if TALVEN_HAS_CHARTS
    // The curves stay chosen; their expressions belonged to the simulation that ended.
    if (curves_ != nullptr)
        curves_->forgetExpressions();
#endif
}

// --- messages ---

void CIHMTlv0Debug::displayMessage(QWidget* parent, const std::string& given, int criticity,
                                   bool modal) {
    // Without a parent there is no window to attach to, so the text goes to standard output. The
    // flush makes it appear at once even when the output is redirected to a file.
    if (parent == nullptr) {
        platform::console_write(stdout, given);
        std::fflush(stdout);
        return;
    }
    // Made at the first need and then reused. As a child of this window it is destroyed with it,
    // so nothing deletes it here.
    if (viewer_ == nullptr)
        viewer_ = new CVisuMsgDlg(this);
    const std::string text = given.empty() ? std::string(" ") : given;
    const QString shown = latin1(text);
    // While the viewer is hidden, messageForm decides from the text whether a simple box is
    // enough. Once it is open, further texts are appended to it whatever their form, so that
    // messages stay in one place and in order.
    if (!viewer_->isVisible()) {
        if (messageForm(text) == CMessageForm::box) {
            CDialogs::Kind kind = CDialogs::Kind::information;
            QString title = tr("Information");
            // The criticity chooses the box: 6 gives an error, 3 a warning, and any other value
            // plain information.
            if (criticity == 6) {
                kind = CDialogs::Kind::critical;
                title = tr("Erreur");
            } else if (criticity == 3) {
                kind = CDialogs::Kind::warning;
                title = tr("Attention");
            }
            dialogs().message(parent, kind, title, shown, QMessageBox::Ok);
            return;
        }
        viewer_->setText(shown, criticity);
        if (modal)
            dialogs().exec(*viewer_);
        else
            viewer_->show();
        return;
    }
    viewer_->appendText(shown, criticity);
    if (modal) {
        // A window already on screen does not become modal until it is hidden and shown again, so
        // it is hidden before exec shows it as a modal dialog.
        viewer_->hide();
        dialogs().exec(*viewer_);
    }
}

// Reached by a user's choice and also called directly with -1. The activated signal is not sent
// when the program changes the index, which is why loadModelFile calls this after setCurrentIndex.
// A choice of 1 is saved and applied; -1 only applies the level already displayed.
void CIHMTlv0Debug::on_MsgLevelComboBox_activated(int index) {
    guarded([&] {
        int level = index;
        if (level < 0 || level > 2) {
            level = msgLevel_->currentIndex();
        } else {
            configuration_.setMsgLevel(level);
        }
        process_reporter().set_minimum_criticity(messageThreshold(level));
    });
}

// --- files ---

void CIHMTlv0Debug::openModel(const std::string& path) {
    // Starts from an empty collection so that only this file's messages are shown. They are
    // displayed when loading fails; after a success nothing is shown, even if something was
    // collected.
    emptyMessageCollection();
    if (!loadModelFile(path))
        displayMessage(this, collectedMessages(), 6, true);
    endMessageCollection();
}

void CIHMTlv0Debug::on_actionOuvrir_triggered() {
    guarded([&] {
        const QString start =
            configuration_.hasCurrent() ? latin1(configuration_.current().name) : QString();
        const QString file =
            dialogs().openFileName(this, QStringLiteral("Talven0 (*.tv)"), start,
                                   tr("Fichiers Talven (*.tv);;Tous les fichiers (*.*)"));
        // An empty name means the user cancelled the dialog; the current model is then left as it
        // is.
        if (file.isEmpty())
            return;
        // encodeName gives the path in the file system's own encoding, as the loader receives
        // plain bytes. loadModelFile uses decodeName, its counterpart, when it writes the path in
        // the title.
        openModel(QFile::encodeName(file).toStdString());
    });
}

// Rebuilds the list at each opening, so files opened since the last time appear. Clearing the menu
// also deletes the entries it made before.
void CIHMTlv0Debug::on_menuFichiersRecents_aboutToShow() {
    guarded([&] {
        menuFichiersRecents_->clear();
        for (const std::string& name : configuration_.fileNames()) {
            QAction* entry = menuFichiersRecents_->addAction(QFile::decodeName(name.c_str()));
            // The original bytes travel with the entry and are what gets opened. The visible text
            // is only a decoded form, and converting it back might not give the same file name.
            entry->setData(QByteArray::fromStdString(name));
            connect(entry, &QAction::triggered, this, &CIHMTlv0Debug::fichierRecent_triggered);
        }
    });
}

void CIHMTlv0Debug::fichierRecent_triggered() {
    guarded([&] {
        // sender() names the action only while this runs as a slot. Called directly, it gives a
        // null pointer and the method does nothing.
        auto* entry = qobject_cast<QAction*>(sender());
        if (entry == nullptr)
            return;
        openModel(entry->data().toByteArray().toStdString());
    });
}

void CIHMTlv0Debug::on_actionQuitter_triggered() {
    // Goes through closeEvent, so the confirmation and the saving of the configuration apply here
    // as well.
    close();
}

void CIHMTlv0Debug::on_actionAPropos_triggered() {
    guarded([&] {
        std::string version;
        std::string notice;
        file_version_info(nullptr, version, notice);
        // Passing both texts to one arg call replaces the two marks in a single pass, so a percent
        // sign followed by a digit inside the version text is not itself replaced.
        dialogs().message(this, CDialogs::Kind::information, tr("A propos de Tlv0Debug"),
                          tr("Tlv0Debug\nVersion %1\n%2").arg(latin1(version), latin1(notice)),
                          QMessageBox::Ok);
    });
}

// --- model, groups, constants, options ---

bool CIHMTlv0Debug::loadModelFile(const std::string& path) {
    // Loads a model in three stages: settle the settings for this path, let go of the old model
    // and what refers to it, then read the file and fill the panels. The first two stages are done
    // even if the reading then fails, so a failure leaves the window without a model rather than
    // with the former one.
    configuration_.selectFile(path);
    // A copy, because the setters below may run slots that write to the configuration; the values
    // still to be applied must remain those saved for this file.
    const CFileSettings record = configuration_.current();
    // A saved level outside 0 to 2 falls back to the first entry. The call that follows sets the
    // threshold from the box without saving that fallback.
    msgLevel_->setCurrentIndex(record.msgLevel >= 0 && record.msgLevel <= 2 ? record.msgLevel : 0);
    on_MsgLevelComboBox_activated(-1);

    groups_->clear();
    stateModel_->clear();
    // The rows' indices name expressions of the session about to go.
    setEvaluationRows(evaluationRowTexts());
    // The session was built on *model_, so it must go before the model is replaced below.
    session_.reset();
    modelLoaded_ = false;
    model_ = std::make_unique<PARSE_PARAM>();
    constants_->clear();
    // The file decides its own vocabulary.
    model_keyword_catalogue().set_language(LANG_NONE);
    scanner_set_language(LANG_NONE);
    ERROR_REPORTER& reporter = process_reporter();
    // load may return true and still have reported errors, so the count is compared as well: 3
    // before and 4 after refuses the file. Comparing counts rather than testing for zero ignores
    // errors left from earlier work.
    const int errors = reporter.total_error_count();
    if (!load(*model_, path.c_str()) || reporter.total_error_count() != errors) {
        // Drops whatever was read before the failure. The session stays null, so a later
        // startSimulation answers FS_empty_model instead of running on half a model.
        model_ = std::make_unique<PARSE_PARAM>();
        return false;
    }
    modelLoaded_ = true;
    modelPath_ = path;
    // The language was set to LANG_NONE before reading, so what is read here was settled by the
    // load. The session and the expression dialog both follow it.
    modelLanguage_ = model_keyword_catalogue().language();
    session_ = std::make_unique<CSimulationSession>(*model_, modelLanguage_);
    session_->configuration = &configuration_;
    // Chooses between the rows on screen and those recorded for this file. The call needs
    // evaluationFile_ and evaluationKept_ as they were for the previous file, so both are updated
    // only afterwards, the latter by keepEvaluationTexts.
    setEvaluationRows(evaluationRowsForModel(
        CEvaluationRows{evaluationRowTexts(), evaluationFile_, evaluationKept_}, record.name,
        record.expressions));
    evaluationFile_ = record.name;
    keepEvaluationTexts();

    for (std::size_t g = 0; g < model_->groups.groups.size(); ++g) {
        const PARSE_GROUP& group = model_->groups.groups[g];
        // Groups without a name are not offered, nor is the one that model_->groups.all
        // designates. That number counts from 1 while g counts from 0: when all is 1, the group at
        // g = 0 is left out.
        if (group.name == 0 || g + 1 == model_->groups.all)
            continue;
        const std::string name = model_->symbols.text(group.name);
        auto* item = new QListWidgetItem(latin1(name), groups_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty list in the settings means no selection was recorded, and every group is then
        // checked. With one name recorded, only the group of that name is.
        const bool checked =
            record.groups.empty() ||
            std::find(record.groups.begin(), record.groups.end(), name) != record.groups.end();
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    rebuildConstants();

    altarica_->setChecked(record.altarica != 0);
    optimRI_->setChecked(record.optimRI);
    riTurns_->setValue(record.maxTurn);
    occTurns_->setValue(record.maxTurnFix);
    occDependence_->setChecked(record.occDependence != 0);
    {
        // The toggled slots of these two boxes write to the configuration, and one also refreshes
        // the planning. Restoring a saved value must do neither, so the signals are blocked and
        // enterDates_ and showProbabilities_ are set by hand below.
        const QSignalBlocker dates(saisieDate_);
        const QSignalBlocker proba(afficherProba_);
        saisieDate_->setChecked(record.saisieDate);
        afficherProba_->setChecked(record.affichProba);
    }
    enterDates_ = record.saisieDate;
    showProbabilities_ = record.affichProba;

    expressionDialog()->refill(*model_);
    expressionDialog()->setEnglish(modelLanguage_ == LANG_ENGLISH);
    setWindowTitle(QStringLiteral("Tlv0Debug - ") + QFile::decodeName(path.c_str()));
    // The moment of reading becomes the reference against which startSimulation compares the
    // file's modification time.
    configuration_.setReferenceDate(static_cast<std::int64_t>(std::time(nullptr)));
    UnLock(true);
    return true;
}

// Checks or unchecks the group of that name, or every group when no name is given. Returns true if
// at least one item was set. An unknown name is reported and changes nothing, while a call without
// a name on an empty list returns false without a message.
bool CIHMTlv0Debug::selectGroup(const std::optional<std::string>& name, bool checked) {
    bool matched = false;
    for (int i = 0; i < groups_->count(); ++i) {
        QListWidgetItem* item = groups_->item(i);
        if (!name || toLatin1(item->text()) == *name) {
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            matched = true;
        }
    }
    if (name && !matched)
        process_reporter().report("FS_group_not_defined", name->c_str());
    return matched;
}

// Creates the dialog at first use and keeps it for the life of the window. The constants and the
// evaluation tool share it, so a caller sets the text before running it; otherwise it would show
// the previous use.
CSaisieExprDlg* CIHMTlv0Debug::expressionDialog() {
    if (expressionDialog_ == nullptr)
        expressionDialog_ = new CSaisieExprDlg(this);
    return expressionDialog_;
}

// Fills the list from the model with the overridable attributes, each in its initial state, which
// discards any override entered before. The signals of the widget are blocked because itemChanged
// would otherwise treat every text written here as an edit by the user.
void CIHMTlv0Debug::rebuildConstants() {
    const QSignalBlocker blocker(constants_);
    // Sorting must be off while rows are added: in a sorted list a row can move as soon as its
    // text is set. applyConstantFilter, called at the end, turns it on again.
    constants_->setSortingEnabled(false);
    constants_->clear();
    const auto& compiled = model_->expressions.compiled();
    for (std::size_t o = 0; o < model_->objects.size(); ++o) {
        const PARSE_OBJECT& object = model_->objects[o];
        for (std::size_t a = 0; a < object.attributes.size(); ++a) {
            const PARSE_ATTRIBUTE& attribute = object.attributes[a];
            if (!isOverridable(attribute))
                continue;
            auto* item = new QTreeWidgetItem(constants_);
            item->setText(0, latin1(model_->symbols.text(object.name)));
            item->setText(1, latin1(model_->symbols.text(attribute.name)));
            // The positions of the object and the attribute within the model are kept on the row,
            // since its place in a sorted list says nothing about them. They hold only for the
            // present model_, and the list is rebuilt when another is loaded.
            item->setData(0, Qt::UserRole, static_cast<int>(o));
            item->setData(1, Qt::UserRole, static_cast<int>(a));
            item->setData(2, HasModelValueRole, attribute.value != 0);
            if (attribute.value != 0)
                item->setData(2, ModelValueRole, latin1(compiled.text(attribute.value)));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            // With an empty override text the state depends only on whether the model gives a
            // value. showConstantState then writes the matching text and colour.
            item->setData(2, ConstantStateRole,
                          static_cast<int>(constantState({}, attribute.value != 0)));
            showConstantState(item);
        }
    }
    applyConstantFilter();
}

// Brings text, colour and visibility in line with the stored state. An overridden constant keeps
// the text it has, as that is the user's entry. The blocker may be nested in a caller's: each one
// restores the state it found, so the inner one does not unblock signals too early.
void CIHMTlv0Debug::showConstantState(QTreeWidgetItem* item) {
    const QSignalBlocker blocker(constants_);
    const auto state = static_cast<CConstantState>(item->data(2, ConstantStateRole).toInt());
    if (state == CConstantState::model)
        item->setText(2, item->data(2, ModelValueRole).toString());
    else if (state == CConstantState::none)
        item->setText(2, QString());
    paintRole(*item, 2, constantRole(state), constants_->palette());
    item->setHidden(!constantShown(constantFilter_->currentIndex(), state));
}

// Rows are hidden, not removed, so the overrides they carry are kept and fillStartOptions still
// reads them. Sorting is suspended during the loop because it goes by position, and turning it on
// again sorts the list anew.
void CIHMTlv0Debug::applyConstantFilter() {
    const QSignalBlocker blocker(constants_);
    constants_->setSortingEnabled(false);
    const int filter = constantFilter_->currentIndex();
    for (int i = 0; i < constants_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = constants_->topLevelItem(i);
        const auto state = static_cast<CConstantState>(item->data(2, ConstantStateRole).toInt());
        item->setHidden(!constantShown(filter, state));
    }
    constants_->setSortingEnabled(true);
}

void CIHMTlv0Debug::on_AffichageCstComboBox_activated(int) {
    guarded([&] { applyConstantFilter(); });
}

void CIHMTlv0Debug::on_ConstantesTreeWidget_itemChanged(QTreeWidgetItem* item, int column) {
    // Only the value column is of interest. The blocker below is necessary because setData and
    // showConstantState change the same item and would otherwise call this slot again. For a model
    // value of 10, typing 12 makes the row overridden, and emptying the cell shows 10 again.
    if (column != 2 || item == nullptr)
        return;
    guarded([&] {
        // An edit is the engineer's: it overrides unless emptied.
        const QSignalBlocker blocker(constants_);
        const CConstantState state =
            constantState(toLatin1(item->text(2)), item->data(2, HasModelValueRole).toBool());
        item->setData(2, ConstantStateRole, static_cast<int>(state));
        showConstantState(item);
    });
}

void CIHMTlv0Debug::on_EditerConstValPushButton_clicked() {
    guarded([&] {
        QTreeWidgetItem* item = constants_->currentItem();
        if (item == nullptr) {
            dialogs().message(nullptr, CDialogs::Kind::critical, tr("Erreurs"),
                              tr("Sélectionnez une constante"), QMessageBox::Ok);
            return;
        }
        CSaisieExprDlg* dialog = expressionDialog();
        dialog->setText(item->text(2));
        if (dialogs().exec(*dialog) != QDialog::Accepted)
            return;
        item->setText(2, dialog->text());
        // setText sends itemChanged only if the text differs from the former one. The direct call
        // covers a dialog accepted without a change, so that a confirmed model value also becomes
        // an override. After a real change the slot simply runs twice with the same result.
        on_ConstantesTreeWidget_itemChanged(item, 2);
    });
}

void CIHMTlv0Debug::on_SaisieDateCheckBox_toggled(bool checked) {
    guarded([&] {
        configuration_.setSaisieDate(checked);
        enterDates_ = checked;
    });
}

// The choice is kept both in the configuration, for the next loading of this file, and in the
// member loadModelFile also sets. The planning is refreshed at once, since it is what displays the
// probabilities.
void CIHMTlv0Debug::on_AfficherProbaINSCheckBox_toggled(bool checked) {
    guarded([&] {
        configuration_.setAffichProba(checked);
        showProbabilities_ = checked;
        refreshPlanning(-1);
    });
}

// --- simulation ---

void CIHMTlv0Debug::fillStartOptions(bool interactive) {
    // Copies the state of the panels into the session's options. These options persist from one
    // start to the next, so both lists are emptied first; without that, an unchecked group or a
    // withdrawn override would still apply.
    CStartOptions& options = session_->options;
    options.groups.clear();
    for (int i = 0; i < groups_->count(); ++i)
        if (groups_->item(i)->checkState() == Qt::Checked)
            options.groups.push_back(toLatin1(groups_->item(i)->text()));
    options.optimiseRuleOrder = optimRI_->isChecked();
    options.maxTurns = riTurns_->value();
    options.maxTurnsFixed = occTurns_->value();
    options.forbidSimultaneous = altarica_->isChecked();
    options.checkIndependence = occDependence_->isChecked();
    options.interactive = interactive;
    options.constants.clear();
    for (int i = 0; i < constants_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = constants_->topLevelItem(i);
        // Only the user's overrides are passed on, as object, name and text. Constants left to the
        // model are omitted, and rows hidden by the filter count like the others.
        if (item->data(2, ConstantStateRole).toInt() ==
                static_cast<int>(CConstantState::overridden) &&
            !item->text(2).isEmpty())
            options.constants.push_back(
                {toLatin1(item->text(0)), toLatin1(item->text(1)), toLatin1(item->text(2))});
    }
}

bool CIHMTlv0Debug::startSimulation(bool optimiseOrder, int maxTurns, int maxTurnsFixed,
                                    bool forbidSimultaneous, bool checkIndependence,
                                    bool interactive) {
    // Starts a simulation on the loaded model and returns whether it is running. It refuses if
    // there is no session or if one is already running. The numeric and logical parameters take
    // precedence over the panel, which lets a caller start with other settings without changing
    // the widgets.
    ERROR_REPORTER& reporter = process_reporter();
    if (session_ == nullptr)
        return !reporter.report("FS_empty_model");
    if (session_->running())
        return !reporter.report("FS_already_running");
    // A model file changed since it was read is offered again before anything is compiled.
    std::time_t modified = 0;
    // With a reference date of 1000 and a file changed at 1200, the question is asked. Refusing
    // moves the reference to 1200, so the same change is not offered at the next start, but one
    // made at 1300 would be.
    const CFileSettings& record = configuration_.current();
    if (record.majAuto && platform::file_time(modelPath_, modified) &&
        static_cast<std::int64_t>(modified) > record.referenceDate) {
        const auto answer =
            dialogs().message(nullptr, CDialogs::Kind::question, tr("Mise à jour"),
                              tr("Le fichier Talven0 a été modifié. Souhaitez-vous le recharger ?"),
                              QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // The path is copied because loadModelFile receives it by reference and itself assigns
            // modelPath_.
            const std::string path = modelPath_;
            if (!loadModelFile(path))
                return false;
        } else {
            configuration_.setReferenceDate(static_cast<std::int64_t>(modified));
        }
    }
    // Must stay after the possible reload, which creates a new session and refills groups and
    // constants. A reference to the options taken earlier would belong to the destroyed session.
    fillStartOptions(interactive);
    CStartOptions& options = session_->options;
    options.optimiseRuleOrder = optimiseOrder;
    options.maxTurns = maxTurns;
    options.maxTurnsFixed = maxTurnsFixed;
    options.forbidSimultaneous = forbidSimultaneous;
    options.checkIndependence = checkIndependence;
    if (!session_->start(options))
        return false;
    // The order matters: the expressions are parsed against the simulation just started, then the
    // state rows are built from it, and only then do the displays have indices and rows to show.
    parseEvaluationRows();
    stateModel_->rebuild(session_.get());
    refreshAllDisplays();
    // Only an interactive start switches the window to the simulation phase; otherwise the
    // controls stay as they were.
    if (interactive)
        UnLock(false);
    return true;
}

// Works without a session too: the views are emptied and the window returns to its unlocked phase.
// UnLock comes after stop because it clears the remaining displays.
void CIHMTlv0Debug::stopSimulation() {
    // The state view reads the simulation: it lets go first.
    stateModel_->clear();
    if (session_ != nullptr)
        session_->stop();
    // Rows keep their texts; their indices named expressions of the simulation just stopped.
    for (int row = 0; row < evaluationModel_->rowCount(); ++row) {
        QStandardItem* expression = evaluationModel_->item(row, 0);
        if (expression != nullptr) {
            // Writing the index sends itemChanged, which EvalItem_modified would take for an edit
            // and parse again. The flag makes it return at once.
            evaluationUpdating_ = true;
            expression->setData(0, Qt::UserRole);
            evaluationUpdating_ = false;
        }
    }
    UnLock(true);
}

void CIHMTlv0Debug::on_actionLancer_triggered() {
    guarded([&] {
        emptyMessageCollection();
        const bool started =
            startSimulation(optimRI_->isChecked(), riTurns_->value(), occTurns_->value(),
                            altarica_->isChecked(), occDependence_->isChecked(), true);
        const std::string text = collectedMessages();
        // After a failed start the text is shown only if it contains errors. After a successful
        // one it is shown as soon as there is something to say, for instance an evaluation row
        // that was refused.
        if ((!started && collectedErrors()) || (started && !text.empty()))
            displayMessage(this, text, 6, true);
        endMessageCollection();
    });
}

void CIHMTlv0Debug::on_actionArreter_triggered() {
    guarded([&] { stopSimulation(); });
}

// The sequences panel is in ihm_sequences.cpp.

void CIHMTlv0Debug::on_actionArbreTable_triggered() {
    // The action is already toggled when this runs, so isChecked gives the form wanted. This slot
    // was connected by name before wireSimulationControls added its own handler, and Qt calls them
    // in that order: the model is in place when spanGroupRows checks which one the view shows.
    guarded([&] {
        const bool table = findChild<QAction*>(QStringLiteral("actionArbreTable"))->isChecked();
        stateView_->setModel(table ? static_cast<QAbstractItemModel*>(stateTable_)
                                   : static_cast<QAbstractItemModel*>(stateModel_));
        stateView_->setRootIsDecorated(!table);
        stateView_->setSortingEnabled(table);
        // Changing the model rebuilds the header's sections, so the width given in the constructor
        // has to be set again.
        if (!table)
            stateView_->setColumnWidth(0, 200);
    });
}

// --- evaluation tool ---

std::size_t CIHMTlv0Debug::parseUserExpression(const QString& text, int type) {
    // Adds an expression to the running simulation and returns its index, or 0 after showing the
    // reason in a box. Without a simulation it opens and ends a message collection of its own, so
    // a caller that collects messages must begin after this call, as EtatSysteme_modified does.
    CUserExpressions* expressions = session_ == nullptr ? nullptr : session_->expressions();
    std::string messages;
    std::size_t index = 0;
    if (expressions == nullptr) {
        emptyMessageCollection();
        process_reporter().report("FS_no_simulation");
        messages = collectedMessages();
        endMessageCollection();
    } else {
        index = expressions->add(toLatin1(text), type);
        if (index == 0)
            messages = expressions->lastMessages();
    }
    if (index == 0)
        dialogs().message(nullptr, CDialogs::Kind::critical, tr("Erreur"),
                          tr("Expression incorrecte\n") + latin1(messages), QMessageBox::Ok);
    return index;
}

// Computes one row against the current state. An index of 0 leaves the value cell as it is, so the
// mark left on a refused expression stays visible during refreshes.
void CIHMTlv0Debug::evaluateRow(int row) {
    QStandardItem* expression = evaluationModel_->item(row, 0);
    QStandardItem* value = evaluationModel_->item(row, 1);
    if (expression == nullptr || value == nullptr)
        return;
    const std::size_t index = expression->data(Qt::UserRole).toULongLong();
    CUserExpressions* expressions = session_ == nullptr ? nullptr : session_->expressions();
    if (index == 0 || expressions == nullptr || session_->currentState() == nullptr)
        return;
    const CUserValue result = expressions->evaluate(index, *session_->currentState());
    value->setText(latin1(expressions->valueText(result)));
    // Only a boolean that has a value is coloured. In the other cases the foreground is removed,
    // as the cell may still carry the colour of an earlier result.
    if (result.domain == DOMAIN_BOOLEEN && result.value.present != 0)
        paintRole(*value,
                  result.value.payload.boolean != 0 ? CColourRole::evaluationTrue
                                                    : CColourRole::evaluationFalse,
                  evaluationView_->palette());
    else
        value->setData(QVariant(), Qt::ForegroundRole);
}

void CIHMTlv0Debug::refreshEvaluation() {
    // Writing the values sends itemChanged for every cell altered; the flag keeps
    // EvalItem_modified out while the rows are refreshed.
    evaluationUpdating_ = true;
    for (int row = 0; row < evaluationModel_->rowCount(); ++row)
        evaluateRow(row);
    evaluationUpdating_ = false;
}

// Handles an edit of an expression cell: parse, store the index, evaluate, then record the texts.
// Changes in the value column are ignored. The flag is raised first because storing the index on
// the same item would start the handler again.
void CIHMTlv0Debug::EvalItem_modified(QStandardItem* item) {
    if (evaluationUpdating_ || item == nullptr || item->column() != 0)
        return;
    guarded([&] {
        evaluationUpdating_ = true;
        const int row = item->row();
        QStandardItem* value = evaluationModel_->item(row, 1);
        std::size_t index = 0;
        if (!item->text().isEmpty()) {
            index = parseUserExpression(item->text(), 0);
            // A refused expression keeps its text so it can be corrected. Its value cell is marked
            // and the index stored is 0, which stops later evaluations.
            if (index == 0 && value != nullptr) {
                value->setText(tr("###Expression incorrecte"));
                value->setData(QVariant(), Qt::ForegroundRole);
            }
        } else if (value != nullptr) {
            value->setText(QString());
        }
        item->setData(static_cast<qulonglong>(index), Qt::UserRole);
        if (index != 0)
            evaluateRow(row);
        evaluationUpdating_ = false;
        keepEvaluationTexts();
    });
    // Repeated outside the guarded work: if that work threw, its own reset was skipped, and with
    // the flag still set later edits would be ignored.
    evaluationUpdating_ = false;
}

// Adds an empty row and opens its editor. Index 0 marks it as not parsed; committing a text sends
// itemChanged, and EvalItem_modified does the rest. The value item lacks the editable flag, so
// only the expression can be typed in.
void CIHMTlv0Debug::on_AjouterExprPushButton_clicked() {
    guarded([&] {
        auto* expression = new QStandardItem;
        expression->setData(static_cast<qulonglong>(0), Qt::UserRole);
        auto* value = new QStandardItem;
        value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        evaluationUpdating_ = true;
        evaluationModel_->appendRow({expression, value});
        evaluationUpdating_ = false;
        const QModelIndex index = evaluationModel_->indexFromItem(expression);
        evaluationView_->setCurrentIndex(index);
        evaluationView_->edit(index);
    });
}

void CIHMTlv0Debug::on_SupprimerExprPushButton_clicked() {
    guarded([&] {
        const QModelIndex current = evaluationView_->currentIndex();
        if (current.isValid()) {
            evaluationModel_->removeRow(current.row());
            keepEvaluationTexts();
        }
    });
}

// Returns one text per row, in order. A missing item gives an empty text rather than being
// skipped, so positions still match the rows.
std::vector<std::string> CIHMTlv0Debug::evaluationRowTexts() const {
    std::vector<std::string> texts;
    for (int row = 0; row < evaluationModel_->rowCount(); ++row) {
        const QStandardItem* expression = evaluationModel_->item(row, 0);
        texts.push_back(expression == nullptr ? std::string() : toLatin1(expression->text()));
    }
    return texts;
}

// Replaces the rows by these texts without parsing them, so it can be used when no simulation
// runs. The indices are 0 until parseEvaluationRows or an edit provides real ones.
void CIHMTlv0Debug::setEvaluationRows(const std::vector<std::string>& texts) {
    evaluationUpdating_ = true;
    evaluationModel_->removeRows(0, evaluationModel_->rowCount());
    for (const std::string& text : texts) {
        auto* expression = new QStandardItem(latin1(text));
        expression->setData(static_cast<qulonglong>(0), Qt::UserRole);
        auto* value = new QStandardItem;
        value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        evaluationModel_->appendRow({expression, value});
    }
    evaluationUpdating_ = false;
}

// To be called after a change to the list of expressions. The flag it sets tells the next
// loadModelFile, through evaluationRowsForModel, whether the texts on screen were already recorded
// for a model.
void CIHMTlv0Debug::keepEvaluationTexts() {
    // Without a model there is no record to hold them: the next model's rows keep them.
    evaluationKept_ = session_ != nullptr;
    if (session_ != nullptr)
        session_->setEvaluationTexts(recordedEvaluationTexts(evaluationRowTexts()));
}

// Gives each row an index in the simulation just started. Old values and colours are cleared
// first; the new values are not computed here but by a later evaluation. An empty row keeps index
// 0 and is not reported as refused.
void CIHMTlv0Debug::parseEvaluationRows() {
    CUserExpressions* expressions = session_ == nullptr ? nullptr : session_->expressions();
    if (expressions == nullptr)
        return;
    evaluationUpdating_ = true;
    for (int row = 0; row < evaluationModel_->rowCount(); ++row) {
        QStandardItem* expression = evaluationModel_->item(row, 0);
        QStandardItem* value = evaluationModel_->item(row, 1);
        if (expression == nullptr || value == nullptr)
            continue;
        std::size_t index = 0;
        value->setText(QString());
        value->setData(QVariant(), Qt::ForegroundRole);
        if (!expression->text().isEmpty()) {
            const std::string text = toLatin1(expression->text());
            index = expressions->add(text);
            // Said once among the start's messages rather than in one box per row.
            if (index == 0) {
                value->setText(tr("###Expression incorrecte"));
                process_reporter().report("FS_evaluation_refused", text.c_str());
            }
        }
        expression->setData(static_cast<qulonglong>(index), Qt::UserRole);
    }
    evaluationUpdating_ = false;
    keepEvaluationTexts();
}

void CIHMTlv0Debug::on_EditerPushButton_clicked() {
    guarded([&] {
        const QModelIndex current = evaluationView_->currentIndex();
        if (!current.isValid())
            return;
        // The expression is taken from column 0 of the current row, so the button also works when
        // the value cell is the selected one.
        QStandardItem* expression = evaluationModel_->item(current.row(), 0);
        CSaisieExprDlg* dialog = expressionDialog();
        dialog->setText(expression->text());
        // Setting the text is enough: itemChanged leads to EvalItem_modified, which parses,
        // evaluates and records it. Accepting the dialog with the same text sends no signal and
        // leaves the row as it was.
        if (dialogs().exec(*dialog) == QDialog::Accepted)
            expression->setText(dialog->text());
    });
}
