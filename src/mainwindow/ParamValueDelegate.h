#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class ParamListModel;
class QKeyEvent;

// The value editor of the parameter tree, a combo box set up for the line by ParamListModel::ListEditing,
// whose every change reaches the cell at once; Escape puts back the value the cell had when the edit began.
// Also the drawing of restricted lines in gray, and the whole text of a cell cut short as its tooltip.
class ParamValueDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ParamValueDelegate(ParamListModel* model, QObject* parent = nullptr);

    // The open editor, null when none is open.
    QWidget* editor() const { return m_editor; }
    // Stores and closes the open editor, if any.
    void closeOpenEditor();
    // Hands the key that opened the editor to it so that the key replaces the value: free text starts
    // empty, a fixed list goes to the choice the key begins.
    void startTyping(QKeyEvent* key);
    // Selects the whole text of an open free-text editor, so that the next key replaces it.
    void selectWholeValue();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    // An editor was opened on a value.
    void editStarted();
    // The open edit was abandoned with Escape and the value put back.
    void editReverted();

private:
    // The font colour of a cell by its line's access level.
    void ListCustomDrawCell(QStyleOptionViewItem& option, const QModelIndex& index) const;

    ParamListModel* m_model;
    mutable QPointer<QWidget> m_editor;
    // The cell being edited and its value when the edit began.
    mutable QPersistentModelIndex m_editedCell;
    mutable QString m_valueAtStart;
};
