/*
 * Keeps the first message that is not information as the device's failure and answers every
 * question yes, so nothing waits.
 */
#include "series/SeriesPrompter.h"

void SeriesPrompter::showMessage(MessageKind kind, const QString&, const QString& text) {
    if (kind != MessageKind::Information && m_failure.isEmpty())
        m_failure = text;
}

bool SeriesPrompter::askYesNo(const QString&, const QString&, const QString&) {
    return true;
}

Prompter::Answer SeriesPrompter::askYesNoCancel(const QString&, const QString&) {
    return Answer::Yes;
}
