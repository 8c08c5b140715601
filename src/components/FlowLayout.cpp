/*
 * A QLayout that owns its items and does all its geometry in arrange(). setGeometry() runs it to
 * place the items, and heightForWidth() runs it on a zero-height rectangle only to measure, so the
 * two agree on where rows break.
 */
#include "components/FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

FlowLayout::~FlowLayout() {
    // Deleting a layout item leaves its widget, which stays with its parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which ends a walk over the items.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // Hidden items take no room, and n shown items get n-1 gaps.
        width += size.width() + (shown++ > 0 ? gap() : 0);
        height = std::max(height, size.height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::gap() const {
    // A layout without a spacing of its own asks the style, which may have no answer.
    return std::max(0, spacing());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // spacing() gives -1 when no spacing is set, so the gap is taken once, at 0 or more.
    const int gap = this->gap();
    // Rows are collected first, so that each item can be centred in the height of its row.
    QList<QLayoutItem*> row;
    int rowWidth = 0;
    int rowHeight = 0;
    int y = area.top();
    const auto closeRow = [&] {
        if (row.isEmpty())
            return;
        if (apply) {
            int x = area.left();
            for (QLayoutItem* item : row) {
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (rowHeight - size.height()) / 2), size));
                x += size.width() + gap;
            }
        }
        y += rowHeight + gap;
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // An item wider than the area still gets a row of its own, since a row is only closed when
        // it already holds something.
        if (!row.isEmpty() && rowWidth + gap + size.width() > area.width())
            closeRow();
        rowWidth += (row.isEmpty() ? 0 : gap) + size.width();
        rowHeight = std::max(rowHeight, size.height());
        row.append(item);
    }
    closeRow();
    // The gap after the last row is taken back. With top and bottom margins of 2, gap 2 and rows
    // 20 and 22 high, y runs 2, 24, 48 and used is 44. rect.height() - area.height() then adds
    // both margins, so heightForWidth returns 48.
    const int used = y > area.top() ? y - gap - area.top() : 0;
    return used + rect.height() - area.height();
}
