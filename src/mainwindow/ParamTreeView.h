#pragma once

#include <QTreeView>

class ParamListModel;
class ParamValueDelegate;

// The parameter tree as people edit it: a key typed on a value cell replaces the value instead of being
// added to it, Delete empties a free-text value, and the name column is wide enough for every parameter
// name of the catalogue in the font the tree really has.
class ParamTreeView : public QTreeView {
    Q_OBJECT

public:
    ParamTreeView(ParamListModel* model, ParamValueDelegate* delegate, QWidget* parent = nullptr);

    using QTreeView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The designed width, or the longest catalogue name where the font in use is wider than the one the
    // design was made for.
    void fitNameColumn();

    ParamListModel* m_model;
    ParamValueDelegate* m_delegate;
};
