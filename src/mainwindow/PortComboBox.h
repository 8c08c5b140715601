#pragma once

#include "platform/PortChoices.h"

#include <QComboBox>

// A port list of the setup panel: the designed ports, labelled with what the system reports of each, and an
// edit where a port that is not in the list (a pseudo-terminal, a /dev/serial/by-id/ link) is typed as a
// path. A typed path wins over the chosen item while it is set; choosing an item clears it.
class PortComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit PortComboBox(QWidget* parent = nullptr);

    // Replaces the items, keeping the chosen index and the typed path.
    void setPorts(const QList<PortChoice>& ports);
    // The port names of the items, in their order.
    QStringList portNames() const;

    QString typedPath() const { return m_typedPath; }
    void setTypedPath(const QString& path);
    // The chosen item's index (kept while a path is typed, so that clearing the path brings it back).
    int portIndex() const { return currentIndex(); }
    void setPortIndex(int index);
    // The port to open: the typed path, else the chosen item's name; empty when neither is set.
    QString portName() const;
    // The device ports as the second-generation link takes them, "Авто" first: the items, or the typed path
    // in place of them...
    QStringList linkPorts() const;
    // ...and which of them the link connects to.
    int linkPortIndex() const;

private:
    QString m_typedPath;
};
