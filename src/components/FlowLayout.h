#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right, each at its size hint and centred in its row, and starts a new row
// where the next item would not fit the width: nothing is ever cut off or hidden, and the height follows
// the width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Every item in one row.
    QSize sizeHint() const override;
    // The widest item.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The space between items and between rows.
    int gap() const;
    // Places the items within `rect` when `apply` is set; the height the rows take either way.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};
