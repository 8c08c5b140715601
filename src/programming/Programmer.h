#pragma once

#include <QStringList>
#include <QtGlobal>

#include <memory>

class OperationView;
struct KavorChip;
struct TProgrParam;

// An in-system programmer as the first-generation operations use it: the serial programmer driven here,
// or an external programming tool. Each kind shows its own sub-steps and progress on the operation's view.
// Every call raises KavorError with the text to show; the calls after identifyChip() work on the chip it
// found.
class Programmer {
public:
    virtual ~Programmer() = default;

    // Reads the chip's signature; raises "Неизвестный тип кристалла" for a chip no device is built on and
    // NoChipText() when no chip answers.
    virtual const KavorChip& identifyChip() = 0;
    // Erases the chip (its EEPROM survives: the devices' fuses keep it) and reads EEPROM addresses 0 to
    // count - 1 into `image`. The serial programmer reads an ATmega8 without erasing it.
    virtual void readEEPROM(quint8* image, int count) = 0;
    // Programs the flash with the Intel HEX lines, erasing the chip first unless readEEPROM() did; with
    // `verify` the flash is read back and compared.
    virtual void writeFlash(const QStringList& hexLines, bool verify) = 0;
    // Programs `count` bytes of EEPROM from address 0; with `verify` the part the device's firmware never
    // changes is read back and compared.
    virtual void writeEEPROM(const quint8* image, int count, bool verify) = 0;
    // Programs the chip's fuse bits and, with `protect`, its lock bits.
    virtual void writeFuses(bool protect) = 0;
    // Lets go of the programmer (its port) until the next call; the end of every group of steps.
    virtual void release() = 0;
};

// The programmer kind `param` chooses. Raises when it cannot be had.
std::unique_ptr<Programmer> CreateProgrammer(const TProgrParam& param, OperationView& view);
