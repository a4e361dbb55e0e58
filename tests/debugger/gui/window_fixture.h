/// @file
/// What the window's test classes share: a user folder of their own, the process state put back
/// after each test, the scripted dialogs checked at its end, and the item models watched.
#pragma once

#include "debugger/configuration.h"
#include "debugger/process_state.h"
#include "foundations/process.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_table_model.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

inline const QString modelsDir = QStringLiteral(TALVEN_SOURCE_DIR "/examples/");
inline const QString fixturesDir = QStringLiteral(FIXTURES_DIR "/debugger/");

/// The texts of a tree widget's items, depth first, children indented by two blanks, with
/// "[x]" or "[ ]" before a checkable item.
inline QStringList treeTexts(QTreeWidget* tree) {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        QString text = QString(depth * 2, QLatin1Char(' '));
        if (item->data(0, Qt::CheckStateRole).isValid())
            text += item->checkState(0) == Qt::Checked ? QStringLiteral("[x] ")
                                                       : QStringLiteral("[ ] ");
        out << text + item->text(0);
        for (int c = 0; c < item->childCount(); ++c)
            walk(item->child(c), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

class CWindowFixture {
protected:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<CProcessStateGuard> guard_;
    std::unique_ptr<CScriptedDialogs> dialogs_;
    std::unique_ptr<CConfiguration> configuration_;
    std::unique_ptr<CIHMTlv0Debug> window_;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;

    QString userFolder() const { return folder_->path() + QStringLiteral("/config"); }

    template <typename T>
    T* child(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qWarning("no child %s", name);
        return found;
    }

    void load(const char* fixture) {
        QVERIFY(window_->loadModelFile((fixturesDir + QString::fromLatin1(fixture)).toStdString()));
    }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    /// "Lancer simulation", then the first state's interaction rules to their end.
    void startAndSettle() {
        child<QAction>("actionLancer")->trigger();
        QVERIFY(window_->session()->running());
        click("SuivantPushButton");
    }

    /// The test case's folder, which stands for the user's configuration and temporary
    /// folders, so that no run reads or writes the engineer's own.
    void makeUserFolder() {
        QLocale::setDefault(QLocale::c());
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        qputenv("XDG_CONFIG_HOME", userFolder().toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", "/nonexistent");
        qputenv("TMPDIR", folder_->path().toLocal8Bit());
    }

    /// Starts a test: the process state kept to be put back, the messages in `language` (the
    /// process's own for LANG_NONE), scripted dialogs, a configuration in the user folder, and a
    /// window whose state, table and evaluation models are watched.
    void openWatchedWindow(LANGUAGE language = LANG_NONE) {
        guard_ = std::make_unique<CProcessStateGuard>();
        if (language != LANG_NONE)
            set_process_language(language);
        dialogs_ = std::make_unique<CScriptedDialogs>();
        configuration_ = std::make_unique<CConfiguration>(std::vector<std::string>{"/nonexistent"},
                                                          userFolder().toStdString());
        window_ = std::make_unique<CIHMTlv0Debug>(*configuration_);
        for (QAbstractItemModel* model :
             {static_cast<QAbstractItemModel*>(window_->stateModel()),
              static_cast<QAbstractItemModel*>(window_->stateTable()),
              static_cast<QAbstractItemModel*>(window_->evaluationModel())})
            testers_.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }

    /// Ends a test: the window goes, then every dialog must have found its answer and every
    /// answer its dialog.
    void closeWindow() {
        // A window destroyed without being closed saves nothing.
        testers_.clear();
        window_.reset();
        configuration_.reset();
        QStringList unexpected = dialogs_->unexpected();
        if (!unexpected.isEmpty())
            for (const CScriptedDialogs::Shown& shown : dialogs_->shown())
                unexpected << QStringLiteral("shown: %1 / %2").arg(shown.title, shown.text);
        const std::size_t pending = dialogs_->pending();
        dialogs_.reset();
        guard_.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
        QCOMPARE(pending, std::size_t(0));
    }
};
