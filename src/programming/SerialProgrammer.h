#pragma once

#include "avrloader/TAVRLoader.h"
#include "programming/Programmer.h"

struct KavorChip;

// The serial in-system programmer on a port ("AVR Loader"), driven through TAVRLoader. Its transfers show
// their progress, its other steps a busy bar; the view is kept alive around every exchange and through
// every pause of the protocol.
class SerialProgrammer : public Programmer {
public:
    SerialProgrammer(const TProgrParam& param, OperationView& view);

    const KavorChip& identifyChip() override;
    void readEEPROM(quint8* image, int count) override;
    void writeFlash(const QStringList& hexLines, bool verify) override;
    void writeEEPROM(const quint8* image, int count, bool verify) override;
    void writeFuses(bool protect) override;
    void release() override;

    // Read the chip back and raise "Ошибка по адресу ..." at the first byte that differs.
    void VerifyFlash(const QStringList& hexLines);
    void VerifyEEPROM(const quint8* data, int count);

private:
    // For a step whose length nothing measures: the bar shown moving without a position.
    void showBusy();

    OperationView& m_view;
    TAVRLoader m_loader;
    const KavorChip* m_chip = nullptr;
    // The chip was erased in this operation and nothing written since.
    bool m_erased = false;
};
