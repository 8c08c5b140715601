/*
 * Backs the fake programming tools. A run loads the chip from the state file named by
 * KAVOR_FAKE_TOOL_STATE, appends its arguments to a log beside that file and parses the faults in
 * KAVOR_FAKE_TOOL_FAULT. A command calls begin(), which plays any fault that is due and says
 * whether to go on, then does its chip work through EmulatedAvrChip. It ends with finish() or
 * fail(), both of which save the chip for the next run.
 */
#include "FakeTool.h"

#include "FakeToolState.h"

#include "avrloader/IntelHex.h"
#include "platform/KavorError.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace {

QString stateFromEnvironment() {
    const QString path = qEnvironmentVariable("KAVOR_FAKE_TOOL_STATE");
    if (path.isEmpty())
        throw std::runtime_error("KAVOR_FAKE_TOOL_STATE names no state file");
    return path;
}

} // namespace

FakeTool::FakeTool(const QStringList& arguments, Phrases phrases)
    : m_statePath(stateFromEnvironment()), m_phrases(phrases), m_chip(FakeToolState::load(m_statePath)) {
    QFile log(m_statePath + QStringLiteral(".log"));
    // A log that cannot be opened is skipped without failing the run.
    if (log.open(QIODevice::Append)) {
        QString line = QString::number(QCoreApplication::applicationPid()) + u':';
        for (const QString& argument : arguments)
            line += QStringLiteral(" [") + argument + u']';
        log.write((line + u'\n').toUtf8());
    }
    const QStringList known = {"noprogrammer", "noprogmode", "signature", "nosuccess", "silent", "hang", "nooutput"};
    for (const QString& text : qEnvironmentVariable("KAVOR_FAKE_TOOL_FAULT").split(u',', Qt::SkipEmptyParts)) {
        // Each fault is split at '@' and then at '=': "signature=1E9514@signature" gives the name
        // signature, the value 1E9514 and the command signature, while "silent" gives an empty
        // value and command.
        const QString fault = text.section(u'@', 0, 0);
        Fault f{fault.section(u'=', 0, 0), fault.section(u'=', 1), text.section(u'@', 1)};
        if (!known.contains(f.name))
            throw std::runtime_error("unknown fault " + text.toStdString());
        m_faults.append(f);
    }
}

// The first matching fault in the order given wins.
const FakeTool::Fault* FakeTool::faultFor(const QString& name, const QString& command) const {
    for (const Fault& fault : m_faults) {
        if (fault.name == name && (fault.command.isEmpty() || fault.command == command))
            return &fault;
    }
    return nullptr;
}

void FakeTool::print(const QString& line) {
    // Unbuffered: a tool ended while it works leaves what it printed so far.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

bool FakeTool::begin(const QString& command) {
    // Removes the file behind standard output by resolving /proc/self/fd/1. The descriptor stays
    // open, so later prints still go through but reach no name on disk.
    if (faultFor(QStringLiteral("nooutput"), command)) {
        char target[4096] = {};
        const ssize_t length = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
        if (length > 0)
            ::unlink(target);
    }
    // The faults are checked in a fixed order, so when several are due, silent wins over the
    // printing ones and hang never returns.
    if (faultFor(QStringLiteral("silent"), command))
        return false;
    if (faultFor(QStringLiteral("hang"), command)) {
        print(QStringLiteral("Connecting to the programmer..."));
        for (;;)
            QThread::sleep(1);
    }
    if (faultFor(QStringLiteral("noprogrammer"), command)) {
        print(QLatin1String(m_phrases.noProgrammer));
        return false;
    }
    if (faultFor(QStringLiteral("noprogmode"), command)) {
        print(QLatin1String(m_phrases.noProgrammingMode));
        return false;
    }
    if (faultFor(QStringLiteral("nosuccess"), command)) {
        print(QStringLiteral("Operation ") + command + QStringLiteral(" failed"));
        return false;
    }
    return true;
}

QString FakeTool::signature() const {
    // A signature fault overrides the chip's own bytes, in upper case to match the hex form of the
    // normal path.
    if (const Fault* fault = faultFor(QStringLiteral("signature"), QStringLiteral("signature")))
        return fault->value.toUpper();
    return QString::fromLatin1(m_chip.signature().toHex().toUpper());
}

QString FakeTool::signatureOf(const QString& deviceName) {
    // An "AT" prefix is dropped, so "ATmega8" and "mega8" name the same chip.
    const QString name = deviceName.toUpper();
    return QString::fromLatin1(
        EmulatedAvrChip(name.startsWith(QLatin1String("AT")) ? name.mid(2) : name).signature().toHex().toUpper());
}

bool FakeTool::isDevice(const QString& deviceName) const {
    return deviceName.toUpper() == QStringLiteral("AT") + m_chip.section();
}

std::optional<FakeTool::HexImage> FakeTool::readHex(const QString& file, int size) const {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList lines = QString::fromLatin1(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // Bytes the file does not cover stay 0xFF, and low and high receive the address range that
    // HexToBin reports.
    HexImage image{QByteArray(size, char(0xFF))};
    try {
        HexToBin(lines, reinterpret_cast<quint8*>(image.bytes.data()), size, &image.low, &image.high);
    } catch (const KavorError&) {
        return std::nullopt;
    }
    return image;
}

bool FakeTool::programFlash(const QString& file) {
    const std::optional<HexImage> hex = readHex(file, int(m_chip.flash().size()));
    if (!hex)
        return false;
    // Page by page through the chip's page buffer, as a programmer does it.
    const QByteArray& image = hex->bytes;
    // In word mode addresses count two-byte words, so a page at byte 128 sets address 64 and each
    // step loads two bytes from the image.
    const int unit = m_chip.wordMode() ? 2 : 1;
    for (int page = 0; page < image.size(); page += m_chip.pageSize()) {
        m_chip.setAddress(page / unit);
        for (int offset = page; offset < page + m_chip.pageSize(); offset += unit) {
            m_chip.loadProgram(quint8(image[offset]), false);
            if (unit == 2)
                m_chip.loadProgram(quint8(image[offset + 1]), true);
        }
        m_chip.setAddress(page / unit);
        m_chip.commitPage();
    }
    return true;
}

bool FakeTool::flashMatches(const QString& file) {
    const std::optional<HexImage> hex = readHex(file, int(m_chip.flash().size()));
    if (!hex)
        return false;
    const QByteArray& image = hex->bytes;
    m_chip.setAddress(0);
    QByteArray read;
    // A read may add more than one byte and overshoot the image; left() drops the surplus before
    // the comparison.
    while (read.size() < image.size())
        read += m_chip.readProgram();
    // A word is read high byte first.
    if (m_chip.wordMode()) {
        for (qsizetype i = 0; i + 1 < read.size(); i += 2)
            std::swap(read[i], read[i + 1]);
    }
    return read.left(image.size()) == image;
}

bool FakeTool::programEeprom(const QString& file) {
    const std::optional<HexImage> hex = readHex(file, int(m_chip.eeprom().size()));
    if (!hex)
        return false;
    // Only the covered range, from low to high inclusive, is written, so EEPROM bytes outside it
    // keep their values.
    m_chip.setAddress(hex->low);
    for (int i = hex->low; i <= hex->high; ++i)
        m_chip.writeEeprom(quint8(hex->bytes[i]));
    return true;
}

bool FakeTool::eepromMatches(const QString& file) {
    const std::optional<HexImage> hex = readHex(file, int(m_chip.eeprom().size()));
    if (!hex)
        return false;
    m_chip.setAddress(hex->low);
    for (int i = hex->low; i <= hex->high; ++i) {
        if (m_chip.readEeprom() != quint8(hex->bytes[i]))
            return false;
    }
    return true;
}

bool FakeTool::saveEeprom(const QString& file) {
    // Reads the whole EEPROM, not just a used range, and writes it as Intel HEX from address 0
    // with CRLF line ends.
    QByteArray eeprom(m_chip.eeprom().size(), '\0');
    m_chip.setAddress(0);
    for (char& b : eeprom)
        b = char(m_chip.readEeprom());
    QStringList lines;
    BinToHex(lines, reinterpret_cast<const quint8*>(eeprom.constData()), int(eeprom.size()), 0);
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write((lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toLatin1()) > 0;
}

int FakeTool::finish(int exitCode) {
    // The chip is saved whatever the exit code, so a failed command's partial work carries over to
    // the next run.
    FakeToolState::save(m_statePath, m_chip);
    return exitCode;
}
