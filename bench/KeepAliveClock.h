#pragma once

#include "platform/OperationView.h"

#include <QElapsedTimer>

#include <algorithm>

// Shows nothing; measures the longest time an operation let pass without calling keepAlive() while its
// window was shown: how long a window would go without the window system's events (pings, repaints).
class KeepAliveClock : public OperationView {
public:
    void setStepText(const QString& text) override { m_step = text; }
    void setProgressVisible(bool) override {}
    void setProgress(int, int) override {}
    void setShown(bool shown) override {
        if (shown == m_shown)
            return;
        if (!shown)
            keepAlive();
        m_shown = shown;
        m_sinceLast.start();
    }
    void keepAlive() override {
        if (!m_shown)
            return;
        const double ms = double(m_sinceLast.nsecsElapsed()) / 1e6;
        if (ms > m_longestMs) {
            m_longestMs = ms;
            m_longestStep = m_step;
        }
        m_sinceLast.start();
    }

    double longestMs() const { return m_longestMs; }
    // The step the longest interval ended in.
    const QString& longestStep() const { return m_longestStep; }
    void reset() { m_longestMs = 0; }

private:
    QString m_step;
    QString m_longestStep;
    QElapsedTimer m_sinceLast;
    bool m_shown = false;
    double m_longestMs = 0;
};
