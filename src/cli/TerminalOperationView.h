#pragma once

#include "platform/OperationView.h"

class Console;

// A device operation's progress as one status line on the terminal: the step text and, while the progress
// is shown, the percentage. Each step starts a line of its own, so the steps stay readable afterwards.
// Nothing is written when standard error is not a terminal.
class TerminalOperationView : public OperationView {
public:
    explicit TerminalOperationView(Console& console) : m_console(console) {}
    ~TerminalOperationView() override;

    void setStepText(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int maximum, int position) override;
    void setShown(bool shown) override;
    // A terminal needs no events let through while the operation waits.
    void keepAlive() override {}

private:
    // The percentage shown, or -1 while there is none.
    int percent() const;
    // Redraws the line when what it shows changed: a transfer sets the progress for every few bytes.
    void update();

    Console& m_console;
    QString m_step;
    bool m_progressVisible = false;
    int m_maximum = 0;
    int m_position = 0;
    QString m_shown;
};
