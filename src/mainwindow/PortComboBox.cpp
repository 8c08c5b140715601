#include "mainwindow/PortComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>

PortComboBox::PortComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completing a typed path to an item's label would turn "/tmp/kavor2" into something else.
    setCompleter(nullptr);
    // The panel keeps its width; a long label shows whole in the open list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    lineEdit()->setPlaceholderText(QStringLiteral("или путь, например /dev/serial/by-id/..."));
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { m_typedPath = text.trimmed(); });
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_typedPath.clear();
        setEditText(itemText(index));
    });
}

void PortComboBox::setPorts(const QList<PortChoice>& ports) {
    const int index = currentIndex();
    clear();
    for (const PortChoice& port : ports)
        addItem(port.label, port.name);
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth());
    setPortIndex(index);
}

QStringList PortComboBox::portNames() const {
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names.append(itemData(i).toString());
    return names;
}

void PortComboBox::setTypedPath(const QString& path) {
    m_typedPath = path.trimmed();
    setEditText(m_typedPath.isEmpty() ? itemText(currentIndex()) : m_typedPath);
}

void PortComboBox::setPortIndex(int index) {
    setCurrentIndex(index);
    // Choosing the index in code shows its item; a typed path still stands.
    if (!m_typedPath.isEmpty())
        setEditText(m_typedPath);
}

QString PortComboBox::portName() const {
    if (!m_typedPath.isEmpty())
        return m_typedPath;
    return currentIndex() < 0 ? QString() : itemData(currentIndex()).toString();
}

QStringList PortComboBox::linkPorts() const {
    const QStringList offered = portNames();
    return m_typedPath.isEmpty() ? offered : QStringList{offered.value(0), m_typedPath};
}

int PortComboBox::linkPortIndex() const {
    return m_typedPath.isEmpty() ? portIndex() : 1;
}
