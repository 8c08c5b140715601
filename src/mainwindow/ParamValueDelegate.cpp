#include "mainwindow/ParamValueDelegate.h"

#include "editor/ParamListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

ParamValueDelegate::ParamValueDelegate(ParamListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {
    // The view deletes a closed editor later; from the moment it is closed it is no longer open. Every change
    // has already reached the cell, so leaving with Escape has to put the old value back here.
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor, EndEditHint hint) {
        if (editor != m_editor)
            return;
        m_editor = nullptr;
        if (hint == RevertModelCache && m_editedCell.isValid()) {
            m_model->setData(m_editedCell, m_valueAtStart);
            emit editReverted();
        }
    });
}

void ParamValueDelegate::closeOpenEditor() {
    if (!m_editor)
        return;
    QWidget* editor = m_editor;
    emit commitData(editor);
    emit closeEditor(editor);
}

void ParamValueDelegate::startTyping(QKeyEvent* key) {
    auto* combo = qobject_cast<QComboBox*>(m_editor.data());
    if (!combo)
        return;
    if (combo->isEditable())
        combo->clearEditText();
    QApplication::sendEvent(combo, key);
}

void ParamValueDelegate::selectWholeValue() {
    auto* combo = qobject_cast<QComboBox*>(m_editor.data());
    if (combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

QWidget* ParamValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    if (index.column() != ParamListModel::ColVal)
        return nullptr;
    const ParamListModel::EditorSpec spec = m_model->ListEditing(index.row());
    if (!spec.allow)
        return nullptr;
    auto* combo = new QComboBox(parent);
    combo->setEditable(!spec.fixedList);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(spec.items);
    auto* self = const_cast<ParamValueDelegate*>(this);
    // The history is offered as a list to pick from: filling in inline would put a whole number into the
    // cell where the person typed a prefix, and Return would keep it.
    if (combo->completer()) {
        combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
        // Return on the open list only closes the list; the edit ends with it, as it does without the list,
        // once a number picked there has reached the cell.
        connect(combo->lineEdit(), &QLineEdit::returnPressed, self, [self, combo] {
            if (!combo->completer()->popup()->isVisible())
                return;
            QMetaObject::invokeMethod(
                self,
                [self, combo] {
                    if (self->m_editor == combo)
                        self->closeOpenEditor();
                },
                Qt::QueuedConnection);
        });
    }
    // Every change reaches the cell at once, so the window learns of it while the editor is still open.
    if (spec.fixedList)
        connect(combo, &QComboBox::currentIndexChanged, self, [self, combo] { emit self->commitData(combo); });
    else
        connect(combo, &QComboBox::editTextChanged, self, [self, combo] { emit self->commitData(combo); });
    m_editor = combo;
    m_editedCell = index;
    m_valueAtStart = index.data(Qt::EditRole).toString();
    emit self->editStarted();
    return combo;
}

void ParamValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QString value = index.data(Qt::EditRole).toString();
    // Every change of the editor comes back here through the cell; writing the same text again would put
    // the cursor at the end while the person types in the middle.
    if (combo->currentText() == value && (combo->isEditable() || combo->currentIndex() >= 0))
        return;
    const QSignalBlocker blocker(combo);
    if (combo->isEditable())
        combo->setEditText(value);
    else
        combo->setCurrentIndex(combo->findText(value));
}

void ParamValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // A fixed list without a choice (a stored value outside the list) keeps the cell as it is.
    if (!combo->isEditable() && combo->currentIndex() < 0)
        return;
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void ParamValueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    ListCustomDrawCell(opt, index);
    QStyledItemDelegate::paint(painter, opt, index);
}

bool ParamValueDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool cut = !text.isEmpty() && sizeHint(option, index).width() > option.rect.width();
    // An empty text hides a tooltip still showing for another cell.
    QToolTip::showText(event->globalPos(), cut ? text : QString(), view->viewport(), option.rect);
    event->setAccepted(cut);
    return cut;
}

void ParamValueDelegate::ListCustomDrawCell(QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Restricted lines are gray whether selected or not; the others keep black on white and white on the
    // selection.
    const bool restricted = m_model->levelOf(index.row()) != 0;
    const QColor text = restricted ? QColor(128, 128, 128) : QColor(Qt::black);
    const QColor selected = restricted ? QColor(128, 128, 128) : QColor(Qt::white);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        option.palette.setColor(group, QPalette::Text, text);
        option.palette.setColor(group, QPalette::HighlightedText, group == QPalette::Active ? selected : text);
    }
}
