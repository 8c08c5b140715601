#pragma once

#include "programming/DeviceProgramming.h"
#include "programming/TProgrParam.h"
#include "series/ProductionRecord.h"

#include <QString>

#include <functional>

class BackupStore;
class OperationView;
struct KeptEeprom;

// One configuration written into one first-generation device after another through the same programmer, as
// a person swaps the devices on it. The programmer stays connected, so nothing shows that a device was
// swapped: before each device the series asks whether the next one is in. A chip the programmer does not see
// is no device: the series asks again. Every other outcome is recorded, a failure with its message, and the
// series goes on with the next device.
class AvrSeries {
public:
    struct Options {
        bool backup = true;
        // Devices to write, failed ones included; 0: until stopped.
        int count = 0;
    };
    // Asked before each device, the first included: true once the person put the next device in, false to end
    // the series. The window waits for its button here, kavorctl for Enter or the next input line.
    using NextDevice = std::function<bool()>;

    // The record line of one write through the programmer of `param`: the port of the serial programmer or the
    // tool's file name, the chip the write identified (empty for ctUnknown), the identifier the device held.
    static ProductionEntry RecordOf(const TProgrParam& param, TChipType chip, const KeptEeprom& kept,
                                    const QString& configFile, const QString& result);

    AvrSeries(TProgrParam param, OperationView& view, const BackupStore& backups, ProductionRecord& record,
              Options options, NextDevice nextDevice, DeviceProgramming::FirmwareSource firmware = {},
              DeviceProgramming::ProgrammerSource programmer = {});

    // Writes `image` (made by DeviceProgramming::ImageToWrite, so already checked) loaded from `configFile` into
    // one device after another. Raises KavorError before any device when the backup folder cannot be written
    // (backup on), and when a record line cannot be written (the devices before it recorded).
    void Run(const DeviceProgramming::ConfigurationImage& image, const QString& configFile);
    // Ends the series once the device being written (if any) is recorded.
    void Stop() { m_stopped = true; }
    bool stopRequested() const { return m_stopped; }

    int Done() const { return m_done; }
    int Failed() const { return m_failed; }
    // Called with each device's line once it is recorded.
    std::function<void(const ProductionEntry&)> deviceRecorded;
    // The programmer saw no chip: nothing was written or recorded, and the series asks nextDevice again.
    std::function<void(const QString& message)> noChip;

private:
    void writeDevice(const DeviceProgramming::ConfigurationImage& image, const QString& configFile);

    const TProgrParam m_param;
    OperationView& m_view;
    const BackupStore& m_backups;
    ProductionRecord& m_record;
    const Options m_options;
    const NextDevice m_nextDevice;
    const DeviceProgramming::FirmwareSource m_firmware;
    const DeviceProgramming::ProgrammerSource m_programmer;
    bool m_stopped = false;
    int m_done = 0;
    int m_failed = 0;
};
