/// @file
/// The real dialogs and the scripted ones.
#include "dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>

namespace {

// Routes modal dialogs through one replaceable object: dialogs() hands out whatever setDialogs()
// last installed, or a shared Qt-backed instance when that is null. The Qt class opens real
// windows and waits for the user. The scripted class takes its results from a queue filled
// beforehand: each request goes through take(), which logs it and pops the front answer only when
// its kind fits. Answers therefore have to be queued in the order in which the dialogs will open.
CDialogs* installed = nullptr;

QMessageBox::Icon iconOf(CDialogs::Kind kind) {
    switch (kind) {
    case CDialogs::Kind::warning:
        return QMessageBox::Warning;
    case CDialogs::Kind::critical:
        return QMessageBox::Critical;
    case CDialogs::Kind::question:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

const char* requestName(CScriptedDialogs::Request request) {
    switch (request) {
    case CScriptedDialogs::Request::message:
        return "message box";
    case CScriptedDialogs::Request::openFile:
        return "open-file dialog";
    case CScriptedDialogs::Request::saveFile:
        return "save-file dialog";
    case CScriptedDialogs::Request::number:
        return "number input";
    default:
        return "dialog";
    }
}

} // namespace

// The static is built on the first call, even while a replacement is installed, and lasts until
// the program ends. A caller that keeps the returned reference does not follow later calls of
// setDialogs().
CDialogs& dialogs() {
    static CQtDialogs real;
    return installed != nullptr ? *installed : real;
}

// Only the pointer is kept, without ownership and without a stack of earlier ones: a second
// replacement displaces the first, and null goes straight back to the Qt dialogs.
void setDialogs(CDialogs* replacement) {
    installed = replacement;
}

QMessageBox::StandardButton CQtDialogs::message(QWidget* parent, Kind kind, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons) {
    QMessageBox box(iconOf(kind), title, text, buttons, parent);
    // The box holds standard buttons only, so the int from exec() is one of the StandardButton
    // values.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString CQtDialogs::openFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, directory, filters);
}

QString CQtDialogs::saveFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filters) {
    return QFileDialog::getSaveFileName(parent, title, directory, filters);
}

std::optional<double> CQtDialogs::number(QWidget* parent, const QString& title,
                                         const QString& label, double value, double minimum,
                                         double maximum, int decimals) {
    bool ok = false;
    const double entered =
        QInputDialog::getDouble(parent, title, label, value, minimum, maximum, decimals, &ok);
    // The flag is the only sign of a cancel: getDouble() returns a double either way, and a
    // confirmed 0 must stay distinct from no answer.
    if (!ok)
        return std::nullopt;
    return entered;
}

int CQtDialogs::exec(QDialog& dialog) {
    return dialog.exec();
}

void CScriptedDialogs::answerMessage(QMessageBox::StandardButton button) {
    answers_.push_back(Answer{Request::message, button, {}, {}, {}});
}

void CScriptedDialogs::answerOpenFile(const QString& name) {
    answers_.push_back(Answer{Request::openFile, QMessageBox::NoButton, name, {}, {}});
}

void CScriptedDialogs::answerSaveFile(const QString& name) {
    answers_.push_back(Answer{Request::saveFile, QMessageBox::NoButton, name, {}, {}});
}

void CScriptedDialogs::answerNumber(std::optional<double> value) {
    answers_.push_back(Answer{Request::number, QMessageBox::NoButton, {}, value, {}});
}

void CScriptedDialogs::answerExec(std::function<int(QDialog&)> run) {
    answers_.push_back(Answer{Request::exec, QMessageBox::NoButton, {}, {}, std::move(run)});
}

void CScriptedDialogs::clear() {
    answers_.clear();
    shown_.clear();
    unexpected_.clear();
}

std::optional<CScriptedDialogs::Answer> CScriptedDialogs::take(Request request,
                                                               const Shown& shown) {
    // Logged before the check, so shown() also lists the dialogs that found no answer.
    shown_.push_back(shown);
    // Only the front is looked at, and an answer that does not fit stays queued. With a saveFile
    // answer in front, a message request is recorded as unexpected, and the answer still serves
    // the next save-file dialog.
    if (answers_.empty() || answers_.front().request != request) {
        unexpected_ << QStringLiteral("%1 \"%2\": %3")
                           .arg(QString::fromLatin1(requestName(request)), shown.title, shown.text);
        return std::nullopt;
    }
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

QMessageBox::StandardButton CScriptedDialogs::message(QWidget*, Kind kind, const QString& title,
                                                      const QString& text,
                                                      QMessageBox::StandardButtons) {
    const auto answer = take(Request::message, Shown{Request::message, kind, title, text});
    // Cancel is the fallback whatever buttons the caller offered.
    return answer ? answer->button : QMessageBox::Cancel;
}

QString CScriptedDialogs::openFileName(QWidget*, const QString& title, const QString&,
                                       const QString&) {
    const auto answer =
        take(Request::openFile, Shown{Request::openFile, Kind::question, title, {}});
    return answer ? answer->name : QString();
}

QString CScriptedDialogs::saveFileName(QWidget*, const QString& title, const QString&,
                                       const QString&) {
    const auto answer =
        take(Request::saveFile, Shown{Request::saveFile, Kind::question, title, {}});
    return answer ? answer->name : QString();
}

std::optional<double> CScriptedDialogs::number(QWidget*, const QString& title, const QString& label,
                                               double, double, double, int) {
    const auto answer = take(Request::number, Shown{Request::number, Kind::question, title, label});
    // Null stands for a queued cancel as well as for a missing answer; only the second adds to
    // unexpected().
    return answer ? answer->value : std::nullopt;
}

int CScriptedDialogs::exec(QDialog& dialog) {
    const auto answer =
        take(Request::exec, Shown{Request::exec, Kind::information, dialog.windowTitle(), {}});
    if (!answer)
        return QDialog::Rejected;
    // The answer has already left the queue, so a dialog opened from inside run takes the one
    // after it. An empty run accepts the dialog without running it.
    return answer->run ? answer->run(dialog) : QDialog::Accepted;
}
