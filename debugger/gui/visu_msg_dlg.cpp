/// @file
/// The message viewer.
#include "visu_msg_dlg.h"

#include "debugger/window_logic.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

// Shows a message in a read-only field with an OK button. setText does the whole update: it stores
// the criticity, then sets the text, height, icon and title from its arguments. appendText goes
// through it with the joined text, so the window always matches its full content.
CVisuMsgDlg::CVisuMsgDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CVisuMsgDlg"));
    auto* layout = new QVBoxLayout(this);
    // The height follows the text, down to a few lines.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("MessagePlainTextEdit"));
    text_->setReadOnly(true);
    text_->setMinimumHeight(0);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(600, 200);
}

void CVisuMsgDlg::setText(const QString& text, int criticity) {
    criticity_ = criticity;
    text_->setPlainText(text);
    resize(width(), viewerHeight(text.toStdString()));
    // Any criticity other than 6 or 2 keeps this warning look.
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    QString title = tr("Warning");
    if (criticity == 6) {
        icon = QStyle::SP_MessageBoxCritical;
        title = tr("Erreur");
    } else if (criticity == 2) {
        icon = QStyle::SP_MessageBoxInformation;
        title = tr("Information");
    }
    setWindowIcon(QApplication::style()->standardIcon(icon));
    setWindowTitle(title);
}

// No separator is added, so the caller supplies any line break. Appending 2 to a viewer at 6 keeps
// 6, whereas setText can lower it.
void CVisuMsgDlg::appendText(const QString& text, int criticity) {
    setText(text_->toPlainText() + text, std::max(criticity, criticity_));
}

QString CVisuMsgDlg::text() const {
    return text_->toPlainText();
}
