#include "mainwindow/MessageBoxPrompter.h"

#include "config/ParamTable.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace {

// Qt wraps a long message at about half the screen's width, greedily, which breaks a parameter's caption in
// two. A long text is given room for the message about the longest caption on one line (as far as the
// screen allows), so a caption wraps as a whole or not at all; a short text keeps its own width.
void fitParameterMessages(QMessageBox& box) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    box.ensurePolished();
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const TParamDesc* row = ParamTable; row->Name; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(InvalidValueText(row->name())));
    int longestLine = 0;
    for (const QString& line : box.text().split(u'\n'))
        longestLine = std::max(longestLine, metrics.horizontalAdvance(line));
    const int screenWidth = box.screen() ? box.screen()->availableGeometry().width() * 3 / 4 : widest;
    label->setMinimumWidth(std::min({widest, longestLine, screenWidth}));
}

// The answer may start a device operation that blocks between its calls to keepAlive(): the window system
// is told at once that the box has gone, so that what lay below it is drawn again now.
int answerAndClose(QMessageBox& box) {
    const int answer = box.exec();
    box.hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

} // namespace

void MessageBoxPrompter::showMessage(MessageKind kind, const QString& caption, const QString& text) {
    const QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                                   : kind == MessageKind::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, m_parent);
    fitParameterMessages(box);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const QString& caption, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDetailedText(details);
    // The details are what the answer decides on (what a write changes): shown open, not behind a button.
    for (QAbstractButton* button : box.buttons()) {
        if (!details.isEmpty() && box.buttonRole(button) == QMessageBox::ActionRole)
            button->click();
    }
    return answerAndClose(box) == QMessageBox::Yes;
}

Prompter::Answer MessageBoxPrompter::askYesNoCancel(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the window frame answer "cancel".
    box.setEscapeButton(QMessageBox::Cancel);
    switch (answerAndClose(box)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}
