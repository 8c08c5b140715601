#include "mainwindow/ParamTreeView.h"

#include "config/ParamTable.h"
#include "editor/ParamListModel.h"
#include "mainwindow/ParamValueDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int DesignedNameWidth = 273;
constexpr int DesignedValueWidth = 136;

// A key that puts a character into a value, as opposed to one that moves, ends or deletes.
bool typesACharacter(const QEvent* event) {
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const QString text = static_cast<const QKeyEvent*>(event)->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

ParamTreeView::ParamTreeView(ParamListModel* model, ParamValueDelegate* delegate, QWidget* parent)
    : QTreeView(parent), m_model(model), m_delegate(delegate) {
    setModel(model);
    setItemDelegate(delegate);
    setColumnWidth(ParamListModel::ColName, DesignedNameWidth);
    setColumnWidth(ParamListModel::ColVal, DesignedValueWidth);
    fitNameColumn();
}

bool ParamTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger == SelectedClicked) {
        // Qt would open the editor only after the double-click interval, dropping every key typed meanwhile
        // and then putting the cursor after the old value; the editor opens now, the value selected so that
        // what is typed replaces it.
        const bool alreadyOpen = m_delegate->editor() != nullptr;
        if (!QTreeView::edit(index, EditKeyPressed, nullptr))
            return false;
        if (!alreadyOpen)
            m_delegate->selectWholeValue();
        return true;
    }
    if (trigger != AnyKeyPressed || !typesACharacter(event))
        return QTreeView::edit(index, trigger, event);
    // The editor opens without handing the key over, so that the key can replace the old value.
    if (!QTreeView::edit(index, trigger, nullptr))
        return false;
    m_delegate->startTyping(static_cast<QKeyEvent*>(event));
    return true;
}

void ParamTreeView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && current.isValid() &&
        current.column() == ParamListModel::ColVal) {
        const ParamListModel::EditorSpec spec = m_model->ListEditing(current.row());
        // A fixed list has no empty choice to go to.
        if (spec.allow && !spec.fixedList)
            m_model->setData(current, QString());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ParamTreeView::changeEvent(QEvent* event) {
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitNameColumn();
}

void ParamTreeView::fitNameColumn() {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const TParamDesc* row = ParamTable; row->Name; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(row->name()));
    // An item's text keeps this margin on either side, or it is cut short.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    setColumnWidth(ParamListModel::ColName, std::max(DesignedNameWidth, widest + 2 * margin));
}
