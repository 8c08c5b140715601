#pragma once

#include "avrloader/AvrTypes.h"
#include "config/TConfig.h"

#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class OperationView;
class Programmer;
class Prompter;
class EepromImage;
struct KavorChip;
struct TProgrParam;

// The operations that read and write a first-generation device's configuration through an in-system
// programmer. Each identifies the chip first and shows its steps on the view; a failure is shown through
// the prompter as an error and the operation returns false. The programmer is let go on every path out.
class DeviceProgramming {
public:
    // The flash image to write for a chip, as Intel HEX lines.
    using FirmwareSource = std::function<QStringList(const KavorChip&)>;
    // The programmer an operation works through.
    using ProgrammerSource = std::function<std::unique_ptr<Programmer>(const TProgrParam&, OperationView&)>;
    // Given the EEPROM a write found in the device, before anything is written to it; raises to stop the write.
    using EepromKeeper = std::function<void(const EepromImage& held, const KavorChip& chip)>;

    // A configuration's memory image as the device holds it: the two blocks, the format-version byte and the
    // SIM-programming byte.
    struct ConfigurationImage {
        std::array<quint8, MainBlockSize> mainBlock{};
        std::array<quint8, ExtBlockSize> extBlock{};
        quint8 version = 0;
        quint8 simByte = 0;
    };

    // The firmware written is the chip's image among the resources unless `firmware` says otherwise; the
    // programmer is the kind the settings choose (CreateProgrammer) unless `programmer` says otherwise.
    DeviceProgramming(OperationView& view, Prompter& prompter, FirmwareSource firmware = {},
                      ProgrammerSource programmer = {});

    // Fills the blocks, the format-version byte and the SIM-programming byte from the device, after asking
    // whether the chip may be erased. The caller passes zeroed buffers; bytes the device's layout does not
    // hold stay as passed. True also when a checksum mismatch was reported.
    bool ReadDevice(const TProgrParam& param, quint8* mainBlock, quint8* extBlock, quint8& version, quint8& simByte);
    // Writes the configuration's blocks with the firmware, the fuses and, with Protect, the lock bits,
    // completing the blocks in place. Sets param.NewSIM when the device gets its first SIM binding.
    // `keep`, when given, receives the EEPROM the device held.
    bool WriteDevice(TProgrParam& param, quint8* mainBlock, quint8* extBlock, quint8 simByte,
                     const EepromKeeper& keep = {});

    // ReadDevice into zeroed blocks, then the configuration taken from them as read from a device; `version`
    // is the format version read. True also when a checksum mismatch was reported, as for ReadDevice.
    bool ReadConfiguration(const TProgrParam& param, TConfig& config, quint8& version);
    // The configuration in the program's own layout, ready for WriteImage; none, after the error "Ошибка в
    // параметрах" is shown, when a value does not fit its field. Nothing is shown before the check, so that
    // a configuration that cannot be written leaves everything as it was.
    static std::optional<ConfigurationImage> ImageToWrite(const TConfig& config, Prompter& prompter);
    // WriteDevice with the image's blocks.
    bool WriteImage(TProgrParam& param, ConfigurationImage& image, const EepromKeeper& keep = {});

    // The message after a good read: "Чтение конфигурации завершено", then the firmware version of the
    // format read and the chip identified, each on its own line.
    static QString ReadDoneText(int version);
    // The firmware version of the format `version` and the chip the last operation identified, joined by
    // ",  ".
    static QString DeviceSummary(int version);
    // What a good write leaves in the device: "Kavor: " and the summary of the program's own layout, which
    // the blocks were written in whatever the device held before.
    static QString WrittenSummary();

    // The chip the last operation identified; ctUnknown from the start of each operation until then. It
    // outlives the operation, so that the caller can name the controller.
    static TChipType DetectedChip();

private:
    // The frame of both operations: window, chip identification, `steps`, the error shown on failure.
    bool run(const TProgrParam& param, const std::function<void(Programmer&, const KavorChip&)>& steps);
    const KavorChip& DetectChip(Programmer& programmer);
    // Erases the chip (as far as the programmer does) and takes the configuration's blocks out of its EEPROM.
    void ReadEEPROMImage(Programmer& programmer, const KavorChip& chip, EepromImage& image, quint8* mainBlock,
                         quint8* extBlock, quint8& version, quint8& simByte);
    // Firmware, then the first `size` bytes of the image into the EEPROM, then fuses and lock bits.
    void ProgramDevice(Programmer& programmer, const TProgrParam& param, const QStringList& firmware,
                       const EepromImage& image, int size);

    OperationView& m_view;
    Prompter& m_prompter;
    FirmwareSource m_firmware;
    ProgrammerSource m_programmer;
};
