#pragma once

#include "platform/OperationView.h"

#include <QStringList>

// Records what an operation shows: every step text in order, every progress call with the step it came in,
// and the latest state of the window and its progress bar.
class RecordingOperationView : public OperationView {
public:
    struct ProgressCall {
        QString step;
        int maximum = 0;
        int position = 0;
        bool visible = false;
    };

    void setStepText(const QString& text) override { steps.append(text); }
    void setProgressVisible(bool visible) override { progressVisible = visible; }
    void setProgress(int maximum, int position) override {
        progressMaximum = maximum;
        progressPosition = position;
        ++progressCalls;
        progressLog.append({steps.isEmpty() ? QString() : steps.last(), maximum, position, progressVisible});
    }
    void setShown(bool on) override {
        shown = on;
        ++(on ? timesShown : timesHidden);
    }
    void keepAlive() override { ++keepAliveCalls; }

    QStringList steps;
    bool shown = false;
    int timesShown = 0;
    int timesHidden = 0;
    bool progressVisible = false;
    int progressMaximum = 0;
    int progressPosition = 0;
    int progressCalls = 0;
    QList<ProgressCall> progressLog;
    int keepAliveCalls = 0;
};
