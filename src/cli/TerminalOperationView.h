#pragma once

#include "platform/OperationView.h"

#include <QElapsedTimer>

#include <functional>

class Console;

// A device operation's progress as one status line on the terminal: the step text and, while the progress
// is shown, the percentage, or a turning bar for a step with no measurable progress. Each step starts a
// line of its own, so the steps stay readable afterwards. Nothing is written when standard error is not a
// terminal.
class TerminalOperationView : public OperationView {
public:
    explicit TerminalOperationView(Console& console) : m_console(console) {}
    ~TerminalOperationView() override;

    void setStepText(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int maximum, int position) override;
    void setShown(bool shown) override;
    // A terminal needs no events let through while the operation waits; a busy bar turns here.
    void keepAlive() override;

    // Called at every keepAlive(): a series looks there whether the person asked it to stop.
    std::function<void()> whileWaiting;

private:
    bool busy() const { return m_progressVisible && m_maximum == 0; }
    // What follows the step text: the percentage, the busy bar, or nothing.
    QString progressText() const;
    // Redraws the line when what it shows changed: a transfer sets the progress for every few bytes.
    void update();

    Console& m_console;
    QString m_step;
    bool m_progressVisible = false;
    // -1 until a step sets its progress: a bar shown before that is not busy yet.
    int m_maximum = -1;
    int m_position = 0;
    int m_busyTurn = 0;
    QElapsedTimer m_sinceTurn;
    QString m_shown;
};
