#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;
class QAction;
class QToolButton;

// A toolbar whose items wrap onto a further row when the window is too narrow for one, so every command
// stays in sight; a QToolBar would hide the last ones behind an overflow arrow instead.
class WrappingToolBar : public QWidget {
    Q_OBJECT

public:
    explicit WrappingToolBar(QWidget* parent = nullptr);

    // Appends a flat tool button that shows and triggers the action (its image, caption and hint).
    QToolButton* addButton(QAction* action, Qt::ToolButtonStyle style);
    void addWidget(QWidget* widget);
    void addSeparator();
    // The items in order, separators (vertical lines) included.
    QList<QWidget*> items() const;
    static bool isSeparator(const QWidget* item);

private:
    FlowLayout* m_layout;
};
