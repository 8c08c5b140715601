/*
 * Builds a toolbar out of plain widgets in a FlowLayout, so items wrap instead of overflowing.
 * Separators are QFrame lines told apart only by their object name, which isSeparator() checks.
 */
#include "components/WrappingToolBar.h"

#include "components/FlowLayout.h"

#include <QAction>
#include <QFrame>
#include <QToolButton>

namespace {

const char* const SeparatorName = "WrappingToolBarSeparator";

} // namespace

WrappingToolBar::WrappingToolBar(QWidget* parent) : QWidget(parent), m_layout(new FlowLayout(this)) {
    m_layout->setContentsMargins(2, 2, 2, 2);
    // A spacing of 2 becomes FlowLayout's gap, both between items and between rows.
    m_layout->setSpacing(2);
}

QToolButton* WrappingToolBar::addButton(QAction* action, Qt::ToolButtonStyle style) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    // Without focus, clicking a command leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    addWidget(button);
    return button;
}

void WrappingToolBar::addWidget(QWidget* widget) {
    m_layout->addWidget(widget);
}

void WrappingToolBar::addSeparator() {
    auto* line = new QFrame(this);
    line->setObjectName(QLatin1String(SeparatorName));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // Fixed at 6 by 22, so the line's size hint, which FlowLayout uses as is, stays that size.
    line->setFixedSize(6, 22);
    addWidget(line);
}

QList<QWidget*> WrappingToolBar::items() const {
    QList<QWidget*> result;
    for (int i = 0; i < m_layout->count(); ++i)
        result.append(m_layout->itemAt(i)->widget());
    return result;
}

bool WrappingToolBar::isSeparator(const QWidget* item) {
    return item && item->objectName() == QLatin1String(SeparatorName);
}
