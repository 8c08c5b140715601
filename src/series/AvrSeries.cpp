#include "series/AvrSeries.h"

#include "backup/BackupStore.h"
#include "programming/EepromBackup.h"
#include "programming/KavorChip.h"
#include "series/SeriesPrompter.h"

#include <QFileInfo>

ProductionEntry AvrSeries::RecordOf(const TProgrParam& param, TChipType chip, const KeptEeprom& kept,
                                    const QString& configFile, const QString& result) {
    ProductionEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.generation = BackupStore::GenerationName(0);
    entry.port = param.TypeProgr == 0 ? param.Port : QFileInfo(param.STKPath).fileName();
    entry.chipOrVersion = chip == ctUnknown ? QString() : KavorChipName(chip);
    entry.deviceBefore = kept.identifier;
    entry.configFile = configFile;
    entry.backupFile = kept.path;
    entry.result = result;
    return entry;
}

AvrSeries::AvrSeries(TProgrParam param, OperationView& view, const BackupStore& backups, ProductionRecord& record,
                     Options options, NextDevice nextDevice, DeviceProgramming::FirmwareSource firmware,
                     DeviceProgramming::ProgrammerSource programmer)
    : m_param(std::move(param)), m_view(view), m_backups(backups), m_record(record), m_options(options),
      m_nextDevice(std::move(nextDevice)), m_firmware(std::move(firmware)), m_programmer(std::move(programmer)) {}

void AvrSeries::Run(const DeviceProgramming::ConfigurationImage& image, const QString& configFile) {
    m_stopped = false;
    if (m_options.backup)
        m_backups.checkWritable();
    while (!m_stopped && (m_options.count == 0 || m_done + m_failed < m_options.count)) {
        // Stop() from inside nextDevice ends the series even when it said a device is in.
        if (!m_nextDevice() || m_stopped)
            return;
        writeDevice(image, configFile);
    }
}

void AvrSeries::writeDevice(const DeviceProgramming::ConfigurationImage& image, const QString& configFile) {
    SeriesPrompter prompter;
    KeptEeprom kept;
    // Checked for every device: a folder gone since the last one stops this write before the chip is touched.
    const std::optional<DeviceProgramming::EepromKeeper> keeper =
        EepromBackupKeeper(m_backups, m_options.backup, prompter, &kept);
    // The write completes the image in place and sets NewSIM for a device that gets its first SIM binding:
    // neither may carry over to the next device.
    DeviceProgramming::ConfigurationImage deviceImage = image;
    TProgrParam param = m_param;
    DeviceProgramming programming(m_view, prompter, m_firmware, m_programmer);
    const bool ok = keeper && programming.WriteImage(param, deviceImage, *keeper);
    if (!ok && prompter.failure() == NoChipText() && DeviceProgramming::DetectedChip() == ctUnknown) {
        if (noChip)
            noChip(prompter.failure());
        return;
    }
    ++(ok ? m_done : m_failed);
    // The chip identified is the last operation's, which is this device's only when its write began.
    const ProductionEntry entry = RecordOf(param, keeper ? DeviceProgramming::DetectedChip() : ctUnknown, kept,
                                           configFile, ProductionRecord::Result(ok, prompter.failure()));
    m_record.append(entry);
    if (deviceRecorded)
        deviceRecorded(entry);
}
