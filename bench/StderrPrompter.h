#pragma once

#include "platform/Prompter.h"

#include <cstdio>

// A bench asks nobody: any message is printed and marks the run as failed, and every question is declined.
class StderrPrompter : public Prompter {
public:
    void showMessage(MessageKind, const QString& caption, const QString& text) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        failed = true;
    }
    bool askYesNo(const QString&, const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }

    bool failed = false;
};
