/*
 * Runs read and write operations on a device through a Programmer. run() shows the operation view,
 * creates the programmer and identifies the chip, then runs a step function; any KavorError
 * becomes a shown error and a false result. ReadDevice reads and splits the EEPROM and compares
 * checksums. WriteDevice checks the configuration and loads the firmware, then reads the current
 * EEPROM to carry over fields the device owns. It then assembles the new image and writes flash,
 * EEPROM and fuses in that order. The chip found last is kept in a file-level variable for the
 * summary texts.
 */
#include "programming/DeviceProgramming.h"

#include "config/TConfig.h"
#include "platform/KavorError.h"
#include "platform/OperationView.h"
#include "platform/Prompter.h"
#include "programming/ConfigurationChecks.h"
#include "programming/EepromImage.h"
#include "programming/FirmwareImage.h"
#include "programming/KavorChip.h"
#include "programming/Programmer.h"
#include "programming/TProgrParam.h"

#include <array>

namespace {

// Shared by all instances. It is reset to ctUnknown at the start of each run, so after a failed
// identification the summaries name no chip.
TChipType g_detectedChip = ctUnknown;

// Extension block byte 1: the device is bound to its SIM card.
constexpr int SimBindingOffset = 1;

// Hides the operation's window on every path out, exceptions that are no KavorError included.
class ShownWhileAlive {
public:
    // Shown in the constructor and hidden in the destructor, so a local object covers every exit
    // from its scope.
    explicit ShownWhileAlive(OperationView& view) : m_view(view) { m_view.setShown(true); }
    ~ShownWhileAlive() { m_view.setShown(false); }
    ShownWhileAlive(const ShownWhileAlive&) = delete;
    ShownWhileAlive& operator=(const ShownWhileAlive&) = delete;

private:
    OperationView& m_view;
};

} // namespace

// An empty function object falls back to LoadFirmware or CreateProgrammer, so callers pass a
// source only to replace it.
DeviceProgramming::DeviceProgramming(OperationView& view, Prompter& prompter, FirmwareSource firmware,
                                     ProgrammerSource programmer)
    : m_view(view), m_prompter(prompter), m_firmware(firmware ? std::move(firmware) : FirmwareSource(LoadFirmware)),
      m_programmer(programmer ? std::move(programmer) : ProgrammerSource(CreateProgrammer)) {}

TChipType DeviceProgramming::DetectedChip() {
    return g_detectedChip;
}

bool DeviceProgramming::run(const TProgrParam& param, const std::function<void(Programmer&, const KavorChip&)>& steps) {
    g_detectedChip = ctUnknown;
    m_view.setStepText(QStringLiteral("Определяю тип кристалла..."));
    // Declared outside the try, so the view stays shown while the catch reports the error, and is
    // hidden on return. Exceptions other than KavorError propagate to the caller.
    const ShownWhileAlive shown(m_view);
    try {
        // The programmer lives inside the try, so that its port is closed before an error is shown.
        const std::unique_ptr<Programmer> programmer = m_programmer(param, m_view);
        // DetectChip runs before the steps, so they always receive an identified chip and
        // g_detectedChip is already set.
        steps(*programmer, DetectChip(*programmer));
        m_view.setProgressVisible(false);
        return true;
    } catch (const KavorError& e) {
        m_view.setProgressVisible(false);
        m_prompter.showError(e.text());
        return false;
    }
}

const KavorChip& DeviceProgramming::DetectChip(Programmer& programmer) {
    const KavorChip& chip = programmer.identifyChip();
    g_detectedChip = chip.type;
    return chip;
}

void DeviceProgramming::ReadEEPROMImage(Programmer& programmer, const KavorChip& chip, EepromImage& image,
                                        quint8* mainBlock, quint8* extBlock, quint8& version, quint8& simByte) {
    programmer.readEEPROM(image.data(), EepromImage::ReadSize);
    image.takeApart(chip.type != ctMEGA8, mainBlock, extBlock, version, simByte);
}

bool DeviceProgramming::ReadDevice(const TProgrParam& param, quint8* mainBlock, quint8* extBlock, quint8& version,
                                   quint8& simByte) {
    return run(param, [&](Programmer& programmer, const KavorChip& chip) {
        // Asked after identification and before anything is read. A "no" becomes a KavorError, so
        // run shows it and returns false.
        if (!m_prompter.askYesNo(QStringLiteral("Внимание"), QStringLiteral("Микросхема будет стерта, продолжить?")))
            throw KavorError(QStringLiteral("Операция прервана"));
        EepromImage image;
        ReadEEPROMImage(programmer, chip, image, mainBlock, extBlock, version, simByte);
        // Released before the checksum messages, so those dialogs appear with the device already
        // let go.
        programmer.release();
        m_view.setProgressVisible(false);

        // The blocks are returned as read either way: the person decides what to make of them.
        if (ChecksumsMatch(chip.type != ctMEGA8, version, mainBlock, extBlock))
            return;
        // A mismatch still returns true from ReadDevice: other chips show it as an error, ctMEGA8
        // only as a warning.
        if (chip.type != ctMEGA8)
            m_prompter.showError(QStringLiteral("Ошибка контрольной суммы"));
        else
            m_prompter.showMessage(MessageKind::Warning, QStringLiteral("Предупреждение"),
                                   QStringLiteral("Контрольная сумма не совпадает "));
    });
}

bool DeviceProgramming::WriteDevice(TProgrParam& param, quint8* mainBlock, quint8* extBlock, quint8 simByte,
                                    const EepromKeeper& keep) {
    return run(param, [&](Programmer& programmer, const KavorChip& chip) {
        // Needs the identified chip type, and refuses before firmware is loaded or the device is
        // read.
        CheckConfiguration(chip.type, mainBlock, extBlock);
        // Taken before the chip is erased: a firmware that cannot be had must not leave the device blank.
        const QStringList firmware = m_firmware(chip);
        m_view.keepAlive();

        // What the device holds now: the extension block keeps fields the device owns (the IMSI).
        std::array<quint8, MainBlockSize> deviceMain{};
        std::array<quint8, ExtBlockSize> deviceExt{};
        quint8 deviceVersion = 0;
        quint8 deviceSimByte = 0;
        EepromImage held;
        // Read into separate arrays, so the caller's blocks stay as given; `keep` receives the
        // image as read, before anything is written.
        ReadEEPROMImage(programmer, chip, held, deviceMain.data(), deviceExt.data(), deviceVersion, deviceSimByte);
        if (keep)
            keep(held, chip);
        // Set only when SIM binding goes from off on the device to on in the new blocks (device
        // byte 0, new byte 1). It is never cleared here, so a true passed in stays true.
        if (deviceExt[SimBindingOffset] == 0 && extBlock[SimBindingOffset] != 0)
            param.NewSIM = true;

        EepromImage image;
        // deviceExt lets assemble carry over the fields the device owns.
        image.assemble(chip.type != ctMEGA8, mainBlock, extBlock, simByte, param.NewSIM, deviceExt.data());
        // Writes chip.eepromSize bytes of the image, not EepromImage::ReadSize.
        ProgramDevice(programmer, param, firmware, image, chip.eepromSize);
    });
}

bool DeviceProgramming::ReadConfiguration(const TProgrParam& param, TConfig& config, quint8& version) {
    ConfigurationImage image;
    // On failure `config` and `version` are left untouched.
    if (!ReadDevice(param, image.mainBlock.data(), image.extBlock.data(), image.version, image.simByte))
        return false;
    // Outside the operation's frame: a configuration of the wrong generation is the caller's error to
    // raise, not a programmer failure.
    config.FromImage(true, image.mainBlock.data(), image.version, &image.simByte, image.extBlock.data());
    version = image.version;
    return true;
}

std::optional<DeviceProgramming::ConfigurationImage> DeviceProgramming::ImageToWrite(const TConfig& config,
                                                                                     Prompter& prompter) {
    ConfigurationImage image;
    // An invalid configuration is reported and nullopt returned without touching the device.
    if (!config.ToImage(image.mainBlock.data(), image.extBlock.data(), &image.simByte)) {
        prompter.showError(QStringLiteral("Ошибка в параметрах"));
        return std::nullopt;
    }
    // Stamped with ImageLayoutVersion, the layout this program writes.
    image.version = ImageLayoutVersion;
    return image;
}

bool DeviceProgramming::WriteImage(TProgrParam& param, ConfigurationImage& image, const EepromKeeper& keep) {
    return WriteDevice(param, image.mainBlock.data(), image.extBlock.data(), image.simByte, keep);
}

// Both summaries use DetectedChip, so they describe the most recent run; before any run they name
// ctUnknown.
QString DeviceProgramming::ReadDoneText(int version) {
    return QStringLiteral("Чтение конфигурации завершено\n") + FirmwareVersionText(version) + u'\n' +
           KavorChipName(DetectedChip());
}

QString DeviceProgramming::DeviceSummary(int version) {
    return FirmwareVersionText(version) + QStringLiteral(",  ") + KavorChipName(DetectedChip());
}

// Uses ImageLayoutVersion, because after a write the device holds that layout.
QString DeviceProgramming::WrittenSummary() {
    return QStringLiteral("Kavor: ") + DeviceSummary(ImageLayoutVersion);
}

void DeviceProgramming::ProgramDevice(Programmer& programmer, const TProgrParam& param, const QStringList& firmware,
                                      const EepromImage& image, int size) {
    // Each step text is set before its write, so the view names the step that fails. Verify
    // applies to flash and EEPROM, Protect to the fuses, and release comes last.
    m_view.setStepText(QStringLiteral("Запись Flash..."));
    programmer.writeFlash(firmware, param.Verify);
    m_view.setStepText(QStringLiteral("Запись EEPROM..."));
    programmer.writeEEPROM(image.data(), size, param.Verify);
    m_view.setStepText(QStringLiteral("Запись Fuse..."));
    programmer.writeFuses(param.Protect);
    programmer.release();
}
