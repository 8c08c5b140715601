/*
 * Keeps an emulated chip in a file as one QDataStream record: its section name, its flash and
 * EEPROM bytes, then four fuse bytes. load reads the fields in the order save writes them, so the
 * two must change together.
 */
#include "FakeToolState.h"

#include <QDataStream>
#include <QFile>

#include <stdexcept>

namespace FakeToolState {

EmulatedAvrChip load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the chip's state " + path.toStdString());
    QDataStream in(&file);
    QString section;
    QByteArray flash;
    QByteArray eeprom;
    quint8 fuses[4] = {};
    in >> section >> flash >> eeprom >> fuses[0] >> fuses[1] >> fuses[2] >> fuses[3];
    // A short or cut-off file sets the stream status, which is checked once after all the reads.
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("the chip's state is damaged: " + path.toStdString());
    EmulatedAvrChip chip(section);
    // The memories are copied in only when their sizes equal those of the chip the section names,
    // so a state saved for another chip is refused.
    if (flash.size() != chip.flash().size() || eeprom.size() != chip.eeprom().size())
        throw std::runtime_error("the chip's state does not fit its chip: " + path.toStdString());
    chip.flash() = flash;
    chip.eeprom() = eeprom;
    for (int i = 0; i < 4; ++i)
        chip.setFuseByte(i, fuses[i]);
    return chip;
}

void save(const QString& path, const EmulatedAvrChip& chip) {
    // Written in place: one run at a time uses it, and it needs no flush to the disk.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the chip's state " + path.toStdString());
    QDataStream out(&file);
    out << chip.section() << chip.flash() << chip.eeprom();
    for (int i = 0; i < 4; ++i)
        out << chip.fuseByte(i);
    if (out.status() != QDataStream::Ok || !file.flush())
        throw std::runtime_error("cannot write the chip's state " + path.toStdString());
}

} // namespace FakeToolState
