/*
 * Builds the settings' port list items from ProgramSettings' name lists and one snapshot of the
 * ports the system reports, labelling each name with what is known of the device on it.
 */
#include "platform/PortChoices.h"

#include "platform/ProgramSettings.h"

#include <algorithm>

namespace {

const QString Dash = QStringLiteral(" — ");

} // namespace

QString PortChoices::label(const QString& name, const QList<SerialPortDescription>& present) {
    const auto port = std::find_if(present.cbegin(), present.cend(),
                                   [&name](const SerialPortDescription& p) { return p.portName == name; });
    if (port == present.cend())
        return name + Dash + QStringLiteral("нет устройства");
    QStringList known;
    // Blank or whitespace-only parts are skipped: product "CP2102", manufacturer "  " and serial
    // "0001" give "ttyUSB0 — CP2102, 0001".
    for (const QString& part : {port->product, port->manufacturer, port->serialNumber}) {
        if (!part.trimmed().isEmpty())
            known.append(part.trimmed());
    }
    return known.isEmpty() ? name : name + Dash + known.join(QStringLiteral(", "));
}

QList<PortChoice> PortChoices::describe(const QStringList& names, const QList<SerialPortDescription>& present) {
    QList<PortChoice> choices;
    for (const QString& name : names)
        choices.append({name, label(name, present)});
    return choices;
}

QList<PortChoice> PortChoices::programmerPorts(const QList<SerialPortDescription>& present) {
    return describe(ProgramSettings::ProgrammerPortNames(), present);
}

QList<PortChoice> PortChoices::devicePorts(const QList<SerialPortDescription>& present) {
    const QStringList names = ProgramSettings::DevicePortNames();
    // "Авто" is no port: it stands as it is.
    return QList<PortChoice>{{names.first(), names.first()}} + describe(names.mid(1), present);
}
