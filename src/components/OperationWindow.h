#pragma once

#include "platform/OperationView.h"

#include <QElapsedTimer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

// The small borderless window a device operation shows while it runs: a panel with the step text and, when
// the layout has one, a progress bar. It is centred on its owner (on the screen without one) and never
// closed by a person: the operation that owns it hides and destroys it.
//
// While the operation waits, keepAlive() lets the window system's events through so that the windows
// repaint and the desktop never marks the program "not responding". User input and requests to close a
// window arriving then are dropped rather than deferred: the operation blocks the program as designed,
// and a click made during a write must not start another command once it ends.
class OperationWindow : public QWidget, public OperationView {
    Q_OBJECT

public:
    struct Layout {
        QSize client;
        QRect label;
        // Empty: the window has no progress bar.
        QRect progressBar;
    };

    OperationWindow(QWidget* owner, const Layout& layout);
    ~OperationWindow() override;

    void setStepText(const QString& text) override;
    void setProgressVisible(bool visible) override;
    void setProgress(int maximum, int position) override;
    void setShown(bool shown) override;
    void keepAlive() override;

    QFrame* PnMain;
    QLabel* LbMain;
    // Null when the layout has none.
    QProgressBar* ProgressBar = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Lets pending events through now, dropping user input and close requests.
    void pumpEvents();

    QWidget* m_owner;
    QElapsedTimer m_sincePump;
    bool m_pumping = false;
};
