/// @file
/// Every modal dialog the window opens goes through CDialogs: message boxes, file dialogs, the
/// number input, and the window's own dialogs run modally. The program uses the real dialogs;
/// tests queue the next answers before an action, so that no test ever waits on a dialog.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

class CDialogs {
public:
    enum class Kind { information, warning, critical, question };

    virtual ~CDialogs() = default;

    /// A message box; gives the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, Kind kind, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
    /// The open-file and save-file dialogs; an empty name when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filters) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filters) = 0;
    /// The number input; nothing when cancelled.
    virtual std::optional<double> number(QWidget* parent, const QString& title,
                                         const QString& label, double value, double minimum,
                                         double maximum, int decimals) = 0;
    /// Runs one of the window's own dialogs modally; gives its result code.
    virtual int exec(QDialog& dialog) = 0;
};

/// The dialogs of the running program; the real ones unless a test installed others.
CDialogs& dialogs();
/// Installs `replacement` (null: the real dialogs again); the caller keeps it alive.
void setDialogs(CDialogs* replacement);

/// The real Qt dialogs.
class CQtDialogs : public CDialogs {
public:
    QMessageBox::StandardButton message(QWidget* parent, Kind kind, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& filters) override;
    std::optional<double> number(QWidget* parent, const QString& title, const QString& label,
                                 double value, double minimum, double maximum,
                                 int decimals) override;
    int exec(QDialog& dialog) override;
};

/// Answers queued by a test, consumed in order. A dialog of another kind than the next
/// answer, or one opened with nothing queued, is recorded as unexpected (and answered by
/// cancelling), so that the test fails instead of blocking.
class CScriptedDialogs : public CDialogs {
public:
    enum class Request { message, openFile, saveFile, number, exec };

    /// What a dialog showed: its kind, title and text (label for the number input).
    struct Shown {
        Request request;
        Kind kind = Kind::information;
        QString title;
        QString text;
    };

    CScriptedDialogs() { setDialogs(this); }
    ~CScriptedDialogs() override { setDialogs(nullptr); }
    CScriptedDialogs(const CScriptedDialogs&) = delete;
    CScriptedDialogs& operator=(const CScriptedDialogs&) = delete;

    void answerMessage(QMessageBox::StandardButton button);
    void answerOpenFile(const QString& name);
    void answerSaveFile(const QString& name);
    void answerNumber(std::optional<double> value);
    /// `run` may fill the dialog before it gives the result code.
    void answerExec(std::function<int(QDialog&)> run);

    /// Every dialog opened, in order.
    const std::vector<Shown>& shown() const { return shown_; }
    /// Descriptions of the dialogs that found no fitting answer.
    const QStringList& unexpected() const { return unexpected_; }
    /// Answers never used.
    std::size_t pending() const { return answers_.size(); }
    void clear();

    QMessageBox::StandardButton message(QWidget* parent, Kind kind, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                         const QString& filters) override;
    std::optional<double> number(QWidget* parent, const QString& title, const QString& label,
                                 double value, double minimum, double maximum,
                                 int decimals) override;
    int exec(QDialog& dialog) override;

private:
    struct Answer {
        Request request;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString name;
        std::optional<double> value;
        std::function<int(QDialog&)> run;
    };

    /// The next answer when it is of `request`'s kind; null (and recorded) otherwise.
    std::optional<Answer> take(Request request, const Shown& shown);

    std::deque<Answer> answers_;
    std::vector<Shown> shown_;
    QStringList unexpected_;
};
