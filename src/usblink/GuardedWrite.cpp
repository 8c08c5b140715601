/*
 * readDevice fills m_written, the configuration with its written codes, and m_held, the device's
 * own configuration; ReadChanges and Run both compare the two. Run goes in a fixed order: version,
 * device read, backup, question, write, read back, MAC address, restart. Each failed step shows
 * its message and returns false, leaving the steps after it undone. The backup comes before the
 * question, so a declined or failed write still leaves the device's earlier state on disk.
 */
#include "usblink/GuardedWrite.h"

#include "backup/BackupStore.h"
#include "backup/ConfigChanges.h"
#include "platform/KavorError.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "usblink/MacAddress.h"
#include "usblink/TUSBLink.h"

namespace {

// Decodes reply lines to the reads of `codes` (a MAC reply among them is skipped) into `config`; the base
// codes whose reply did not decode are given back.
QStringList decodeReplies(const QStringList& codes, const QStringList& replies, TConfig& config) {
    QStringList undecoded;
    // Codes and replies are paired by position. The loop stops at the end of the shorter list.
    for (qsizetype i = 0; i < codes.size() && i < replies.size(); ++i) {
        if (!config.ApplyReply(codes.at(i), TUSBLink::ParameterReplyValue(codes.at(i), replies.at(i))))
            undecoded.append(codes.at(i));
    }
    return undecoded;
}

// The caption of the first row sent under a base code.
QString captionOfBase(const TConfig& config, const QString& base) {
    for (const TConfigLine& line : config.Lines()) {
        // The base code is the part before the first "-", compared without regard to case.
        if (line.code.section(u'-', 0, 0).compare(base, Qt::CaseInsensitive) == 0) {
            if (const TParamDesc* row = config.FindParam(line.code, 0))
                return row->name();
        }
    }
    // With no row for this base, the message names the base code itself.
    return base;
}

} // namespace

GuardedWrite::GuardedWrite(TUSBLink& link, Prompter& prompter, const BackupStore& backups, Options options)
    : m_link(link), m_prompter(prompter), m_backups(backups), m_options(options) {}

bool GuardedWrite::readDevice(const TConfig& config, bool withMac) {
    try {
        // Building the written configuration can raise an error. That error is shown like any
        // other failure, and nothing is read from the device.
        m_written = ConfigChanges::AsWritten(config, m_writtenCodes);
    } catch (const KavorError& e) {
        m_prompter.showError(e.text());
        return false;
    }
    m_held = ConfigChanges::ReadTarget();
    QStringList codes;
    m_held.GetReadCodes(codes);
    if (!m_link.ReadReplies(codes, m_heldReplies, withMac))
        return false;
    m_heldDecoded = decodeReplies(codes, m_heldReplies, m_held).isEmpty();
    std::array<quint8, 3> mac{};
    // The address is taken only when the last reply reads as a MAC reply. It is written with "-"
    // between groups, as the backup names use.
    m_device = !m_heldReplies.isEmpty() && TUSBLink::MacReplyBytes(m_heldReplies.constLast(), mac)
                   ? FormatMAC(DeviceMAC(mac)).replace(u':', u'-')
                   : QStringLiteral("unknown");
    return true;
}

bool GuardedWrite::ReadChanges(const TConfig& config, QString& changes) {
    if (!readDevice(config, false))
        return false;
    changes = ConfigChanges(m_held, m_written).text();
    return true;
}

bool GuardedWrite::Run(const TConfig& config) {
    m_version = m_link.ReadVersion();
    // A device that answered the version with another text is still written; a link that failed is not.
    if (m_link.LinkFailed() || !readDevice(config, m_options.backup))
        return false;
    if (m_options.backup) {
        try {
            QString raw;
            // The raw backup is every reply followed by CR LF, in CP1251. The decoded
            // configuration is passed only when every reply decoded.
            for (const QString& reply : m_heldReplies)
                raw += reply + QStringLiteral("\r\n");
            m_backupPath = m_backups.keep(config.DeviceType(), m_device, m_heldDecoded ? &m_held : nullptr,
                                          ToCp1251(raw), QStringLiteral("txt"));
        } catch (const KavorError& e) {
            m_prompter.showError(e.text());
            return false;
        }
    }
    // The changes go in as the question's details. A declined answer is kept so that Declined can
    // report it after Run returns false.
    m_declined = !m_prompter.askYesNo(QStringLiteral("Предупреждение"),
                                      QStringLiteral("Записать в устройство текущий набор параметров?"),
                                      ConfigChanges(m_held, m_written).text());
    if (m_declined)
        return false;
    if (!m_link.WriteConfig(config))
        return false;
    if (m_options.verify) {
        QStringList replies;
        // Only the written codes are read back, without the address, because only they can differ
        // from m_written.
        if (!m_link.ReadReplies(m_writtenCodes, replies, false))
            return false;
        TConfig readBack = ConfigChanges::ReadTarget();
        const QStringList undecoded = decodeReplies(m_writtenCodes, replies, readBack);
        const QList<ConfigChanges::Change> differences = ConfigChanges(readBack, m_written).changes();
        // Example: one mismatched parameter and two undecoded replies give a count of 3. The
        // message then names the first undecoded base and adds the total of 3.
        const qsizetype count = differences.size() + undecoded.size();
        if (count > 0) {
            const QString first =
                undecoded.isEmpty() ? differences.first().caption : captionOfBase(m_written, undecoded.first());
            QString text = QStringLiteral("Ошибка проверки записи: параметр '") + first + u'\'';
            if (count > 1)
                text += QStringLiteral(" (всего расхождений: %1)").arg(count);
            m_prompter.showError(text);
            return false;
        }
    }
    // The address is written only after the configuration matched, and before the restart takes
    // the device off the line.
    if (m_mac && !m_link.WriteMAC(*m_mac))
        return false;
    m_link.Reboot();
    return true;
}
