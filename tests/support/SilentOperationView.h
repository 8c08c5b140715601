#pragma once

#include "platform/OperationView.h"

// Shows nothing and keeps nothing: for runs where only the operation's result and messages matter, and
// where recording its steps would add work of its own.
class SilentOperationView : public OperationView {
public:
    void setStepText(const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgress(int, int) override {}
    void setShown(bool) override {}
    void keepAlive() override {}
};
