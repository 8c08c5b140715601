/*
 * Implements Prompter with modal message boxes parented to m_parent. askYesNo shows its details
 * open at once. Both questions repaint what lay below the box before they return.
 */
#pragma once

#include "platform/Prompter.h"

class QWidget;

// Messages and questions as application message boxes over the given window.
class MessageBoxPrompter : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}

    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(MessageKind kind, const QString& caption, const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text, const QString& details = QString()) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;

private:
    // May be null; setParent changes it for the boxes shown afterwards.
    QWidget* m_parent;
};
