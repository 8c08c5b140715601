#pragma once

#include "platform/Prompter.h"

#include <QString>

// The series asks nobody: the person confirmed the write once for the whole series, and a device's failure
// becomes its record line instead of a message box that would hold up the next device.
class SeriesPrompter : public Prompter {
public:
    void showMessage(MessageKind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text, const QString& details) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;

    // The first error or warning shown; empty for none.
    const QString& failure() const { return m_failure; }

private:
    QString m_failure;
};
