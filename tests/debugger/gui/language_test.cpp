/// @file
/// The window's own texts in both languages: built in English it shows no French text left,
/// built in French it shows the texts it always had.
#include "debugger/configuration.h"
#include "debugger/process_state.h"
#include "foundations/catalogue.h"
#include "gui/dialogs.h"
#include "gui/ihm_tlv0debug.h"
#include "gui/saisie_expr_dlg.h"
#include "gui/window_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The macros are joined to the literals when the code is compiled, so each must expand to a string
// literal, and the folder paths keep their closing slash because the callers append bare file
// names.
const QString modelsDir = QStringLiteral(TALVEN_SOURCE_DIR "/examples/");
const QString fixturesDir = QStringLiteral(FIXTURES_DIR "/debugger/");
const QString translationsDir = QStringLiteral(TALVEN_SOURCE_DIR "/debugger/gui/translations/");

/// One visible text and where it was seen.
struct SEEN_TEXT {
    // Class name, object name and kind of text, as in "QPushButton SuivantPushButton text"; it is
    // there for failure messages, while comparisons use the text alone.
    QString where;
    QString text;
};

// Empty texts are dropped here, so callers can pass every property without testing it, and an
// empty string can't turn up as common to both languages.
void see(std::vector<SEEN_TEXT>& seen, const QObject* object, const char* what,
         const QString& text) {
    if (!text.isEmpty())
        seen.push_back({object->metaObject()->className() + QStringLiteral(" ") +
                            object->objectName() + QStringLiteral(" ") + QLatin1String(what),
                        text});
}

/// The widgets the toolkit makes and names itself (dock title buttons, tab scroll buttons,
/// standard dialog buttons): their texts are the toolkit's, not the window's.
bool toolkitOwn(const QWidget* widget) {
    // The parent is null for a top-level widget; qobject_cast then gives null, so such a widget is
    // judged by its object name alone.
    const QObject* parent = widget->parent();
    return widget->objectName().startsWith(QStringLiteral("qt_")) ||
           qobject_cast<const QDialogButtonBox*>(parent) != nullptr ||
           qobject_cast<const QTabBar*>(parent) != nullptr;
}

/// Every text the widgets under `root` show of their own: actions, menus, docks, headers,
/// buttons, labels, group boxes, combo-box entries, tool tips and accessible names.
std::vector<SEEN_TEXT> visibleTexts(QWidget* root) {
    // Gathers the texts in one flat pass over the descendants. Rows of trees are not read, only
    // their headers, which is why windowTexts adds rows through sequenceTexts and itemTexts.
    std::vector<SEEN_TEXT> seen;
    QList<QObject*> objects = root->findChildren<QObject*>();
    // findChildren returns descendants without the starting object, so the root is added by hand;
    // otherwise its own window title would not be seen.
    objects.prepend(root);
    for (const QObject* object : objects) {
        // An action is a QObject but not a QWidget, so it is handled before the widget cast below,
        // which would discard it.
        if (const auto* action = qobject_cast<const QAction*>(object)) {
            see(seen, object, "text", action->text());
            // Qt answers with a tool tip derived from the action's text when none was set, so this
            // entry is often close to the one before it.
            see(seen, object, "toolTip", action->toolTip());
            see(seen, object, "statusTip", action->statusTip());
            continue;
        }
        // Layouts, models and other helper objects also come out of findChildren; the cast gives
        // null for them and they are passed over.
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (widget == nullptr || toolkitOwn(widget))
            continue;
        see(seen, object, "toolTip", widget->toolTip());
        see(seen, object, "accessibleName", widget->accessibleName());
        // A docked QDockWidget is not a window, yet its title is on view, hence the second test.
        // For other embedded widgets the title is not shown and is left out.
        if (widget->isWindow() || qobject_cast<const QDockWidget*>(widget) != nullptr)
            see(seen, object, "windowTitle", widget->windowTitle());
        if (const auto* menu = qobject_cast<const QMenu*>(widget))
            see(seen, object, "title", menu->title());
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            see(seen, object, "text", button->text());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            see(seen, object, "text", label->text());
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            see(seen, object, "title", box->title());
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                see(seen, object, "item", combo->itemText(i));
        // A QTreeWidget is a QTreeView too, so this reads its headers as well. The model is tested
        // first because a view may have none, and a hidden header shows nothing to the user.
        if (const auto* view = qobject_cast<const QTreeView*>(widget);
            view != nullptr && view->model() != nullptr && !view->isHeaderHidden())
            for (int c = 0; c < view->model()->columnCount(); ++c)
                see(seen, object, "header",
                    view->model()->headerData(c, Qt::Horizontal).toString());
    }
    return seen;
}

/// The kinds and domains the expression dialog gives the model's characteristics (its first
/// column holds the model's own names), at every depth.
void itemTexts(std::vector<SEEN_TEXT>& seen, const QTreeWidget* tree, QTreeWidgetItem* item) {
    // Starts at column 1 to leave out the model's own names, which are alike in both languages and
    // would be reported as French text left in the English window.
    for (int c = 1; c < item->columnCount(); ++c)
        see(seen, tree, "item", item->text(c));
    for (int i = 0; i < item->childCount(); ++i)
        itemTexts(seen, tree, item->child(i));
}

/// The first column of the sequences' rows at every depth (the second holds model names).
void sequenceTexts(std::vector<SEEN_TEXT>& seen, const QTreeWidget* tree, QTreeWidgetItem* item) {
    // Column 0 alone is taken, for the same reason that itemTexts leaves its first column out:
    // model names don't change with the language.
    see(seen, tree, "item", item->text(0));
    for (int i = 0; i < item->childCount(); ++i)
        sequenceTexts(seen, tree, item->child(i));
}

/// Every column of a tree's items at every depth, children indented by two blanks.
void treeTexts(QStringList& out, const QTreeWidget* tree) {
    // A std::function rather than an auto lambda, because the body calls itself by name and an
    // auto variable can't be used in its own initializer.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item,
                                                                int depth) {
        QStringList columns;
        // The item's own column count is used, not the tree's. A heading with one column gives
        // "propagation" with no separator, while a row whose last column is empty ends in " | ",
        // as the expected lists below show.
        for (int c = 0; c < item->columnCount(); ++c)
            columns << item->text(c);
        out << QString(depth * 2, QLatin1Char(' ')) + columns.join(QStringLiteral(" | "));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    // The tree's invisible root is not an item on view, so the walk starts at each top-level item
    // with depth 0 and no indent; a child at depth 1 gets two blanks.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
}

/// The source texts of a translation file and those of its entries not translated yet.
struct TRANSLATION_FILE {
    // A set, so a source text used in several contexts is kept once, and it can be merged straight
    // into the set of French texts.
    QSet<QString> sources;
    QStringList untranslated;
};

// Returns an empty result when the file can't be opened. A caller that relies on the untranslated
// list must check that the sources are not empty, or an unreadable file would look fully
// translated.
TRANSLATION_FILE readTranslations(const QString& path) {
    TRANSLATION_FILE file;
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return file;
    QXmlStreamReader xml(&input);
    QString source;
    // readNextStartElement returns false at each closing tag, not just at the end of the document.
    // The second condition keeps the loop going past those tags, so nested elements are met in one
    // flat loop; it turns false at the end or on a parse error, which stops the loop.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        // The source is remembered because its translation comes later as a separate element; the
        // pairing relies on each source standing before its translation.
        if (xml.name() == QStringLiteral("source")) {
            source = xml.readElementText();
            file.sources.insert(source);
        } else if (xml.name() == QStringLiteral("translation")) {
            // The attribute is read before readElementText, which moves the reader on to the
            // closing tag, where the start tag's attributes are no longer available.
            const bool unfinished =
                xml.attributes().value(QStringLiteral("type")) == QStringLiteral("unfinished");
            const QString text = xml.readElementText();
            // An entry counts as untranslated when it is marked unfinished, even if it holds a
            // draft text, or when its translation is empty.
            if (unfinished || text.isEmpty())
                file.untranslated << source;
        }
    }
    return file;
}

/// The texts written alike in both languages: proper names, symbols and words shared by both.
const QSet<QString> sameInBoth = {
    QStringLiteral("Tlv0Debug"),   QStringLiteral("toolBar"),
    QStringLiteral("->"),          QStringLiteral("->|"),
    QStringLiteral("Eps"),         QStringLiteral("Eps 1"),
    QStringLiteral("Eps 2"),       QStringLiteral("Eps 3"),
    QStringLiteral("Type"),        QStringLiteral("Expression"),
    QStringLiteral("Transition"),  QStringLiteral("Action"),
    QStringLiteral("Variables"),   QStringLiteral("Variable"),
    QStringLiteral("Warnings"),    QStringLiteral("Warning"),
    QStringLiteral("Information"), QStringLiteral("Var(Obj)"),
    QStringLiteral("Var DE Obj"),  QStringLiteral("Talven0 (*.tv)"),
    QStringLiteral("Stop"),        QStringLiteral("Tlv0Debug\nVersion %1\n%2"),
};

} // namespace

// Builds real windows in a chosen language and compares the texts they show. windowTexts gathers
// the fixed texts of widgets and dialogs, panelTexts those a running simulation produces; both
// destroy their window and put French back before they return. The tests then look for French left
// in the English window, or for exact texts in either language. Each test gets a fresh
// configuration and scripted dialogs from init, and cleanup fails it if a dialog was not expected.
class LanguageTest : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase and kept for the whole run, unlike the three members below, which
    // init makes anew for each test.
    std::unique_ptr<QTemporaryDir> folder_;
    // Made first in init and released last in cleanup, so it spans the life of the dialogs and the
    // configuration.
    std::unique_ptr<CProcessStateGuard> guard_;
    // Must exist before a window opens a dialog: answers are put in with answerMessage beforehand,
    // and what was shown is read back with shown().
    std::unique_ptr<CScriptedDialogs> dialogs_;
    std::unique_ptr<CConfiguration> configuration_;

    /// A window built in `language` on the pumps example, with its expression dialog made,
    /// and the texts it shows.
    std::vector<SEEN_TEXT> windowTexts(LANGUAGE language) {
        // QVERIFY returns without a value when it fails, which a function returning a vector can't
        // do. The lambda gives it a void function to leave; the test is marked as failed, but the
        // lines after it still run.
        [&] { QVERIFY(installWindowLanguage(language)); }();
        std::vector<SEEN_TEXT> seen;
        {
            // The window lives in this inner block so that it is destroyed before the language
            // goes back to French; the texts gathered are copies and outlive it.
            auto window = std::make_unique<CIHMTlv0Debug>(*configuration_);
            // A warning rather than QVERIFY, again because this function returns a value. The test
            // goes on with the texts of a window that has no model, so look for this warning first
            // when texts are absent.
            if (!window->loadModelFile((modelsDir + QStringLiteral("pumps.tv")).toStdString()))
                qWarning("pumps.tv not loaded");
            if (!window->verifySequences(
                    (fixturesDir + QStringLiteral("window/pumps.fds")).toStdString(), std::nullopt))
                qWarning("pumps.fds not verified");
            // Taken after the model and the sequences are loaded, so that texts which depend on
            // them are already in place.
            seen = visibleTexts(window.get());
            // The sequences' own rows: the sequence, its branches and their transitions.
            const auto* sequences =
                window->findChild<QTreeWidget*>(QStringLiteral("SequencesTreeWidget"));
            for (int i = 0; i < sequences->topLevelItemCount(); ++i)
                sequenceTexts(seen, sequences, sequences->topLevelItem(i));
            // The dialog is walked on its own and added to the list. Texts met twice do no harm,
            // since textsOf reduces the list to a set.
            CSaisieExprDlg* dialog = window->expressionDialog();
            const std::vector<SEEN_TEXT> more = visibleTexts(dialog);
            seen.insert(seen.end(), more.begin(), more.end());
            for (int i = 0; i < dialog->tree()->topLevelItemCount(); ++i)
                itemTexts(seen, dialog->tree(), dialog->tree()->topLevelItem(i));
            // The answer is given before the action is triggered, because the box is shown and
            // answered within trigger().
            dialogs_->answerMessage(QMessageBox::Ok);
            window->findChild<QAction*>(QStringLiteral("actionAPropos"))->trigger();
            // Calling back() on an empty list is undefined, so a box that did not appear just
            // leaves its title out, and the sample lists in the tests then report it.
            if (!dialogs_->shown().empty())
                seen.push_back({QStringLiteral("about box title"), dialogs_->shown().back().title});
            // Leaving is asked for, and refused here.
            dialogs_->answerMessage(QMessageBox::Cancel);
            window->close();
            // Two dialogs are expected by now, the about box and then the question. With one
            // alone, back() would be the about box and its title would be filed as the question's.
            if (dialogs_->shown().size() >= 2) {
                seen.push_back(
                    {QStringLiteral("quit question title"), dialogs_->shown().back().title});
                seen.push_back({QStringLiteral("quit question"), dialogs_->shown().back().text});
            }
        }
        // The language is process-wide state, so it is put back here for callers that go on to
        // build another window in the same test.
        installWindowLanguage(LANG_FRENCH);
        return seen;
    }

    /// What a window built in `language` shows of a running simulation of the rows model once
    /// its first state is settled and two states are stepped (a timed one, an instantaneous one):
    /// the status label, the stack, the rules tree, and the rules used after each step, every
    /// column at every depth.
    struct PANEL_TEXTS {
        QString status;
        QStringList stack;
        QStringList rules;
        // Two readings in one list: the step where the pump fails, then the step where it starts
        // again.
        QStringList used;
    };
    // Plays the same clicks whatever the language, so the English and French results can be
    // compared row by row with fixed lists. Nothing here depends on the wording: widgets are found
    // by object name.
    PANEL_TEXTS panelTexts(LANGUAGE language) {
        [&] { QVERIFY(installWindowLanguage(language)); }();
        PANEL_TEXTS texts;
        {
            // As in windowTexts, the block destroys the window before French is put back.
            CIHMTlv0Debug window(*configuration_);
            if (!window.loadModelFile((fixturesDir + QStringLiteral("rows.tv")).toStdString()))
                qWarning("rows.tv not loaded");
            window.findChild<QAction*>(QStringLiteral("actionLancer"))->trigger();
            auto* next = window.findChild<QPushButton*>(QStringLiteral("SuivantPushButton"));
            // This click settles the first state and its rules are not recorded, so the recorded
            // lists begin with the failure.
            QTest::mouseClick(next, Qt::LeftButton); // the first state's rules
            auto* used =
                window.findChild<QTreeWidget*>(QStringLiteral("ReglesUtiliseesTreeWidget"));
            QTest::mouseClick(next, Qt::LeftButton); // the pump fails: the tank is not fed
            // The tree shows the rules of the latest step alone, so it has to be read between the
            // clicks; one reading at the end would give just the restart.
            treeTexts(texts.used, used);
            QTest::mouseClick(next, Qt::LeftButton); // it starts again: the tank is fed
            treeTexts(texts.used, used);
            // Status, stack and rules are read once, after the last click, so they describe the
            // state reached after the restart.
            texts.status = window.findChild<QLabel*>(QStringLiteral("EtatTextLabel"))->text();
            treeTexts(texts.stack,
                      window.findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget")));
            treeTexts(texts.rules,
                      window.findChild<QTreeWidget*>(QStringLiteral("ReglesTreeWidget")));
        }
        installWindowLanguage(LANG_FRENCH);
        return texts;
    }

    // Drops where each text was seen and its repeats, leaving a set for quick lookups.
    static QSet<QString> textsOf(const std::vector<SEEN_TEXT>& seen) {
        QSet<QString> texts;
        for (const SEEN_TEXT& s : seen)
            texts.insert(s.text);
        return texts;
    }

private Q_SLOTS:
    void initTestCase() {
        // Sets the C locale as the default, so numbers formatted through it don't follow the
        // settings of the machine, for example with a decimal comma.
        QLocale::setDefault(QLocale::c());
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // Points the user's settings folder at the temporary one, so a run neither reads nor
        // changes real settings found through this variable. It has to be done before init builds
        // the first configuration.
        qputenv("XDG_CONFIG_HOME", (folder_->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", "/nonexistent");
    }

    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // rows don't share a configuration object or scripted answers.
    void init() {
        guard_ = std::make_unique<CProcessStateGuard>();
        dialogs_ = std::make_unique<CScriptedDialogs>();
        configuration_ = std::make_unique<CConfiguration>(
            std::vector<std::string>{"/nonexistent"},
            (folder_->path() + QStringLiteral("/config")).toStdString());
    }

    // Qt Test calls this after a failed test too, so a language left installed by an early return
    // is still put back to French.
    void cleanup() {
        installWindowLanguage(LANG_FRENCH);
        configuration_.reset();
        // Copied before the dialogs are destroyed. The check itself comes last, because a failing
        // QVERIFY2 returns at once and would skip the resets after it.
        const QStringList unexpected = dialogs_->unexpected();
        dialogs_.reset();
        guard_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
    }

    void languageFollowsTheCommandLineThenTheConfiguration_data() {
        QTest::addColumn<int>("commandLine");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("expected");
        // Means that no -lang option was given. It is not LANG_NONE, which means the option was
        // given without a usable language.
        const int none = -1;
        QTest::newRow("nothing said") << none << QString() << int(LANG_FRENCH);
        QTest::newRow("configured en") << none << QStringLiteral("en") << int(LANG_ENGLISH);
        QTest::newRow("configured english")
            << none << QStringLiteral("english") << int(LANG_ENGLISH);
        QTest::newRow("configured fr") << none << QStringLiteral("fr") << int(LANG_FRENCH);
        // A configured language other than English or French falls back to French, as when nothing
        // is said.
        QTest::newRow("configured unknown") << none << QStringLiteral("de") << int(LANG_FRENCH);
        QTest::newRow("-lang e over fr")
            << int(LANG_ENGLISH) << QStringLiteral("fr") << int(LANG_ENGLISH);
        QTest::newRow("-lang f over en")
            << int(LANG_FRENCH) << QStringLiteral("en") << int(LANG_FRENCH);
        // The option was given, so the configuration is not consulted: "en" is ignored and French
        // is expected.
        QTest::newRow("-lang empty over en")
            << int(LANG_NONE) << QStringLiteral("en") << int(LANG_FRENCH);
    }

    void languageFollowsTheCommandLineThenTheConfiguration() {
        QFETCH(int, commandLine);
        QFETCH(QString, configured);
        QFETCH(int, expected);
        // Turns the column back into an optional: -1 becomes no value, so "fr" or "en" from the
        // configuration decides, while LANG_NONE stays a value and overrides it.
        const std::optional<LANGUAGE> given =
            commandLine < 0 ? std::nullopt : std::optional<LANGUAGE>(LANGUAGE(commandLine));
        QCOMPARE(int(windowLanguage(given, configured.toStdString())), expected);
    }

    // Goes through the whole path, from arguments to a window, and takes the title of the File
    // menu as the sign of the language installed.
    void aRunTakesItsLanguageFromItsArgumentsThenItsConfiguration_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("fileMenu");
        QTest::newRow("default") << QStringList() << QString() << QStringLiteral("Fichier");
        QTest::newRow("-lang e") << QStringList{QStringLiteral("-lang"), QStringLiteral("e")}
                                 << QStringLiteral("fr") << QStringLiteral("File");
        // The option follows a model name here, so it must be found wherever it stands, and its
        // long form is accepted.
        QTest::newRow("-lang english, a model")
            << QStringList{QStringLiteral("m.tv"), QStringLiteral("-lang"),
                           QStringLiteral("english")}
            << QString() << QStringLiteral("File");
        QTest::newRow("LANG en") << QStringList() << QStringLiteral("en") << QStringLiteral("File");
        QTest::newRow("-lang f over LANG en")
            << QStringList{QStringLiteral("-lang"), QStringLiteral("f")} << QStringLiteral("en")
            << QStringLiteral("Fichier");
        // An unknown letter with nothing configured gives French.
        QTest::newRow("-lang x: the default")
            << QStringList{QStringLiteral("-lang"), QStringLiteral("x")} << QString()
            << QStringLiteral("Fichier");
    }

    void aRunTakesItsLanguageFromItsArgumentsThenItsConfiguration() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, configured);
        QFETCH(QString, fileMenu);
        // The first entry is the program's name, as in argv, so the row's arguments start at index
        // 1.
        std::vector<std::string> run{"Tlv0Debug"};
        for (const QString& argument : arguments)
            run.push_back(argument.toStdString());
        // The order matters: the language is configured, then chosen from arguments and
        // configuration, and the window is built last because it takes its texts while it is made.
        configuration_->setLang(configured.toStdString());
        QVERIFY(installRunLanguage(run, *configuration_));
        CIHMTlv0Debug window(*configuration_);
        QCOMPARE(window.findChild<QMenu*>(QStringLiteral("menuFichier"))->title(), fileMenu);
    }

    void everyEnglishTextIsTranslated() {
        const TRANSLATION_FILE english =
            readTranslations(translationsDir + QStringLiteral("tlv0debug_en.ts"));
        // readTranslations gives two empty lists for a file it can't open, and the next check
        // would pass on them; this one catches that.
        QVERIFY(!english.sources.isEmpty());
        QVERIFY2(english.untranslated.isEmpty(),
                 qPrintable(QStringLiteral("untranslated in tlv0debug_en.ts:\n  ") +
                            english.untranslated.join(QStringLiteral("\n  "))));
    }

    void theEnglishWindowShowsNoFrenchText() {
        // The French window is read first, and its texts become the list of what the English one
        // must not show.
        const std::vector<SEEN_TEXT> french = windowTexts(LANG_FRENCH);
        QSet<QString> frenchTexts = textsOf(french);
        // A French text nobody wrapped for translation is seen in the French window; one not
        // on view just now is still a source of the translation file.
        frenchTexts.unite(
            readTranslations(translationsDir + QStringLiteral("tlv0debug_en.ts")).sources);
        const std::vector<SEEN_TEXT> english = windowTexts(LANG_ENGLISH);
        // A window that came up nearly empty would show no French either, so the check below needs
        // a fair number of texts to mean anything.
        QVERIFY(english.size() > 100);
        QStringList left;
        // Whole texts are compared, not words. One is reported when the French set holds it,
        // unless it is written alike in both languages or begins with the title prefix "Tlv0Debug
        // - ", which both windows share.
        for (const SEEN_TEXT& s : english)
            if (frenchTexts.contains(s.text) && !sameInBoth.contains(s.text) &&
                !s.text.startsWith(QStringLiteral("Tlv0Debug - ")))
                left << s.where + QStringLiteral(": \"") + s.text + QStringLiteral("\"");
        left.removeDuplicates();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left in French:\n  ") +
                                            left.join(QStringLiteral("\n  "))));
        // A sample of what the English window says.
        const QSet<QString> englishTexts = textsOf(english);
        // The check above proves that French is gone; this one proves that the expected English
        // took its place, including the about box's title and the quit question, which come from
        // the scripted dialogs.
        for (const char* text :
             {"Open Talven0 ...", "Stop simulation", "File", "Recent files", "Help", "System state",
              "Stack of states", "Previous value", "Add\nbreakpoint", "Advances to the next state",
              "About Tlv0Debug", "Expression entry help", "Boolean", "Attribute", "Sequence",
              "Are you sure you want to quit the simulator?"})
            QVERIFY2(englishTexts.contains(QString::fromUtf8(text)), text);
    }

    void theEnglishPanelsShowNoFrenchWord() {
        // These rows are put together while the simulation runs, from words and model names, so
        // whole-text comparison would not do; the test looks for French words inside them.
        const PANEL_TEXTS english = panelTexts(LANG_ENGLISH);
        // The words the French rows are made of; the model's names and expressions are the
        // model's own, alike in both windows.
        const QStringList frenchWords = {
            QStringLiteral("Etat"),        QStringLiteral("moyenne"),
            QStringLiteral("Proba"),       QStringLiteral("inconnue"),
            QStringLiteral("choix"),       QStringLiteral("Instantané"),
            QStringLiteral("instantané"),  QStringLiteral("angible"),
            QStringLiteral("bsorbant"),    QStringLiteral(" DE "),
            QStringLiteral("Règles"),      QStringLiteral("Etape"),
            QStringLiteral("SI "),         QStringLiteral("ALORS"),
            QStringLiteral("SINON"),       QStringLiteral(" LOI "),
            QStringLiteral("DEFAILLANCE"), QStringLiteral("REPARATION")};
        QStringList left;
        const QStringList all =
            QStringList{english.status} + english.stack + english.rules + english.used;
        // The search is case-sensitive and finds a word anywhere in a text. Hence "angible" covers
        // both "Tangible" and "tangible", the blanks keep " DE " from matching inside a longer
        // word, and the accent keeps "Instantané" from matching "Instantaneous".
        for (const QString& text : all)
            for (const QString& word : frenchWords)
                if (text.contains(word))
                    left << text;
        // A text with two French words was added twice, once for each word.
        left.removeDuplicates();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left in French:\n  ") +
                                            left.join(QStringLiteral("\n  "))));
        // The mean date agrees with the one timed transition fired, `breaks` with law EXP(0.001),
        // whose mean is 1 / 0.001 = 1000; the restart is instantaneous and adds nothing.
        QCOMPARE(english.status,
                 QStringLiteral("State timed\nMean date : 1000\nSequence probability : 0.9"));
        // The latest state comes first, and under each state stands the transition that left it.
        // State 2 has two choices because the rule `start` offers both `refuses` and `succeeds`.
        QCOMPARE(english.stack,
                 QStringList({"2 Date 0 - 0 ; State Instantaneous Number of choices : 2",
                              "  succeeds OF start OF P1",
                              "1 Date 0 - 0 ; State Timed Number of choices : 1",
                              "  breaks OF failure OF P1"}));
        // The keywords change with the language, while names, operators and laws such as "NOT",
        // "AND" and "C_T(5)" are the model's and stay. A row ending in " | " has an empty last
        // column.
        QCOMPARE(english.rules,
                 QStringList(
                     {"Occurrence rules", "  timer OF V1 | IF NOT open(V1)",
                      "    TRANSITION opens LAW C_T(5) | ", "  failure OF P1 | IF running(P1)",
                      "    FAULT breaks LAW EXP(0.001) | ",
                      "  start OF P1 | IF NOT running(P1) AND (starts(P1) = 0)",
                      "    TRANSITION refuses LAW INS(gamma(GLOBAL)) | ",
                      "    TRANSITION succeeds LAW INS(1 - gamma(GLOBAL)) | ", "Step propagation",
                      "  stop OF P1 | IF NOT running(P1)", "    THEN | no_flow(P1)<--TRUE",
                      "Step synthesis", "  balance OF GLOBAL | IF no_flow(P1)",
                      "    THEN | fed(GLOBAL)<--FALSE,mode(GLOBAL)<--'degraded'",
                      "    ELSE | fed(GLOBAL)<--TRUE"}));
        // The first four entries belong to the failure: `stop` sets no_flow, so `balance` takes
        // its THEN branch. The last three belong to the restart: no propagation rule was used and
        // `balance` takes ELSE.
        QCOMPARE(english.used, QStringList({"propagation", "  P1 | stop | THEN", "synthesis",
                                            "  GLOBAL | balance | THEN", "propagation", "synthesis",
                                            "  GLOBAL | balance | ELSE"}));
    }

    // Uses the same clicks as the English test, so the lists have the same rows in the same order
    // and differ just in the window's words.
    void theFrenchPanelsShowTheirTextsAsBefore() {
        const PANEL_TEXTS french = panelTexts(LANG_FRENCH);
        // The status writes "tangible" in lower case and the stack writes "Tangible", so a change
        // to one wording must not be carried over to the other.
        QCOMPARE(french.status,
                 QStringLiteral("Etat tangible\nDate moyenne : 1000\nProba séquence : 0.9"));
        QCOMPARE(french.stack, QStringList({"2 Date 0 - 0 ; Etat Instantané Nb de choix : 2",
                                            "  succeeds DE start DE P1",
                                            "1 Date 0 - 0 ; Etat Tangible Nb de choix : 1",
                                            "  breaks DE failure DE P1"}));
        QCOMPARE(french.rules,
                 QStringList(
                     {"Règles d'occurrence", "  timer DE V1 | SI NOT open(V1)",
                      "    TRANSITION opens LOI C_T(5) | ", "  failure DE P1 | SI running(P1)",
                      "    DEFAILLANCE breaks LOI EXP(0.001) | ",
                      "  start DE P1 | SI NOT running(P1) AND (starts(P1) = 0)",
                      "    TRANSITION refuses LOI INS(gamma(GLOBAL)) | ",
                      "    TRANSITION succeeds LOI INS(1 - gamma(GLOBAL)) | ", "Etape propagation",
                      "  stop DE P1 | SI NOT running(P1)", "    ALORS | no_flow(P1)<--TRUE",
                      "Etape synthesis", "  balance DE GLOBAL | SI no_flow(P1)",
                      "    ALORS | fed(GLOBAL)<--FALSE,mode(GLOBAL)<--'degraded'",
                      "    SINON | fed(GLOBAL)<--TRUE"}));
        QCOMPARE(french.used, QStringList({"propagation", "  P1 | stop | ALORS", "synthesis",
                                           "  GLOBAL | balance | ALORS", "propagation", "synthesis",
                                           "  GLOBAL | balance | SINON"}));
    }

    // The search compares its patterns with the rows as displayed, so it has to cut them at the
    // English " OF " rather than the French " DE ".
    void theEnglishSearchFindsRulesByTheirEnglishRows() {
        QVERIFY(installWindowLanguage(LANG_ENGLISH));
        CIHMTlv0Debug window(*configuration_);
        QVERIFY(window.loadModelFile((fixturesDir + QStringLiteral("rows.tv")).toStdString()));
        window.findChild<QAction*>(QStringLiteral("actionLancer"))->trigger();
        auto* next = window.findChild<QPushButton*>(QStringLiteral("SuivantPushButton"));
        QTest::mouseClick(next, Qt::LeftButton);
        // After this click the stack holds one state, the one left by the failure, which the
        // second search uses.
        QTest::mouseClick(next, Qt::LeftButton); // the pump fails
        // Both searches depend on which widget has the focus, and a hidden widget doesn't receive
        // it, so the window is shown and waited for first.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* rules = window.findChild<QTreeWidget*>(QStringLiteral("ReglesTreeWidget"));
        auto* down = window.findChild<QAction*>(QStringLiteral("actionRechercherBas"));
        // Gives an empty text when no row is current, so a search that finds nothing fails the
        // comparison instead of dereferencing null.
        auto current = [rules] {
            return rules->currentItem() == nullptr ? QString() : rules->currentItem()->text(0);
        };
        // From the fields: the rule's and the object's patterns, either side of " OF ".
        window.findChild<QRadioButton*>(QStringLiteral("ReglesRadioButton"))->setChecked(true);
        // Focus on a search field makes the action take its patterns from the fields.
        auto* object = window.findChild<QLineEdit*>(QStringLiteral("ObjetLineEdit"));
        object->setFocus();
        object->setText(QStringLiteral("P1"));
        window.findChild<QLineEdit*>(QStringLiteral("CaractLineEdit"))
            ->setText(QStringLiteral("st.*"));
        // With no current row the search isn't tied to an earlier position. Both "start OF P1" and
        // "stop OF P1" fit "st.*", and the first one down the tree is expected.
        rules->setCurrentItem(nullptr);
        down->trigger();
        QCOMPARE(current(), QStringLiteral("start OF P1"));
        // From a transition of the stack: its rule, cut at " OF ".
        auto* stack = window.findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
        // The text reads transition, rule, object. The search must drop the transition, up to the
        // first " OF ", and look for "failure OF P1".
        QTreeWidgetItem* fired = stack->topLevelItem(0)->child(0);
        QCOMPARE(fired->text(0), QStringLiteral("breaks OF failure OF P1"));
        // Cleared again, since "start OF P1" is still current from the first search and the row
        // now wanted stands above it, out of the way of a downward search.
        rules->setCurrentItem(nullptr);
        stack->setCurrentItem(fired);
        stack->setFocus();
        // Checked beforehand because the focus decides the source of the search; without it the
        // patterns still in the fields could be used.
        QCOMPARE(window.focusWidget(), stack);
        down->trigger();
        QCOMPARE(current(), QStringLiteral("failure OF P1"));
    }

    void theFrenchWindowShowsItsTextsAsBefore() {
        // Texts are matched to the letter, line breaks included, so any rewording of the window
        // needs the same change here; a failure names the text that was not found.
        const QSet<QString> french = textsOf(windowTexts(LANG_FRENCH));
        for (const char* text : {"Ouvrir Talven0 ...",
                                 "Quitter",
                                 "Lancer simulation",
                                 "Arrêter simulation",
                                 "A propos...",
                                 "Charger séquences...",
                                 "Sauver séquences",
                                 "Sauver sous séquences...",
                                 "Rechercher vers le haut",
                                 "Rechercher vers le bas",
                                 "Arbre/Table",
                                 "Sélectionner tout",
                                 "Désélectionner tout",
                                 "Simuler séquence",
                                 "Supprimer séquence",
                                 "Vérifier séquences",
                                 "Ajouter séquence",
                                 "Bascule d'un affichage arborescent à un affichage matriciel",
                                 "Fichier",
                                 "Fichiers récents",
                                 "Action",
                                 "Aide",
                                 "Commandes",
                                 "Pile des états",
                                 "Outil d'évaluation",
                                 "Outil de recherche",
                                 "Règles utilisées",
                                 "Variables modifiées",
                                 "Options de calcul",
                                 "Etat système",
                                 "Règles",
                                 "Séquences mémorisées",
                                 "Nom",
                                 "Domaine",
                                 "Valeur",
                                 "Valeur précédente",
                                 "Etat du planning",
                                 "Etape/Objet",
                                 "Choix utilisé",
                                 "Propriété",
                                 "Exécute la règle courante",
                                 "Acance jusqu'au point d'arrêt suivant",
                                 "-> étape",
                                 "-> état",
                                 "état <-",
                                 "Retour 1er état",
                                 "Redémarrer",
                                 "Arrêter",
                                 "Editer\nl'expression ...",
                                 "Ajouter\npoint d'arrêt",
                                 "Supprimer\npoint d'arrêt",
                                 "Ajouter",
                                 "Editer...",
                                 "Supprimer",
                                 "Choix des groupes",
                                 "Initialisation des constantes",
                                 "Toutes les constantes",
                                 "Les constantes non initialisées ou surchargées",
                                 "Interdire les événements simultanés (mode Altarica)",
                                 "Niveau de restitution des messages",
                                 "Erreurs",
                                 "Warnings",
                                 "Informations",
                                 "Aide à la saisie d'expressions",
                                 "Caractéristiques du modèle",
                                 "Expression :",
                                 "A propos de Tlv0Debug",
                                 "Séquence",
                                 "Attention",
                                 "Etes-vous sûr de vouloir quitter le simulateur ?"})
            QVERIFY2(french.contains(QString::fromUtf8(text)), text);
    }
};

// Creates the application object that widgets need and runs the private slots. Qt Test recognises
// initTestCase, init, cleanup and the _data suffix by name, so renaming one of them silently
// changes its role.
QTEST_MAIN(LanguageTest)
#include "language_test.moc"
