// A whole first-generation write (WriteDevice) on an ATmega328P through the standalone programmer emulator
// paced at 115200 baud, step by step, against its floor: the same exchanges, taken from the emulator's
// command log, made by a minimal client with the protocol's pauses. Run twice: with the built-in firmware
// and with a firmware that fills the flash, as a real one nearly does. Beside the time, the longest the
// write went without calling keepAlive() (budget 50 ms: the window answers the desktop within 100 ms). The
// write keeps its backup of the EEPROM it reads, as the windows' write does: a file, no exchange.

#include "ExchangeFloor.h"
#include "KeepAliveClock.h"
#include "ProgrammerEmulator.h"
#include "StderrPrompter.h"

#include "avrloader/IntelHex.h"
#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "platform/OperationView.h"
#include "programming/DeviceProgramming.h"
#include "programming/EepromBackup.h"
#include "programming/KavorChip.h"
#include "programming/TProgrParam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <vector>

namespace {

// Notes when each step begins and which commands the steps before it sent.
class StepClock : public KeepAliveClock {
public:
    struct Step {
        QString text;
        double startMs = 0;
        QStringList commands;
    };

    explicit StepClock(const QString& logPath) : m_log(logPath) { m_timer.start(); }

    void setStepText(const QString& text) override {
        KeepAliveClock::setStepText(text);
        closeStep();
        m_steps.append({text, m_timer.nsecsElapsed() / 1e6, {}});
    }

    // Ends the last step; the steps with their commands.
    const QList<Step>& finish() {
        closeStep();
        m_end = m_timer.nsecsElapsed() / 1e6;
        return m_steps;
    }
    double endMs() const { return m_end; }

private:
    void closeStep() {
        const QStringList lines = m_log.newLines();
        if (!m_steps.isEmpty())
            m_steps.last().commands += lines;
    }

    CommandLog m_log;
    QElapsedTimer m_timer;
    QList<Step> m_steps;
    double m_end = 0;
};

bool measure(const char* title, const QString& port, const QString& logPath,
             const DeviceProgramming::FirmwareSource& firmware) {
    TConfig config;
    config.LoadDefaultImage();
    config.SetValue(QStringLiteral("$11"), QStringLiteral("84951234567"), 0);
    config.SetValue(QStringLiteral("$25"), QStringLiteral("89161234567"), 0);
    std::array<quint8, MainBlockSize> mainBlock{};
    std::array<quint8, ExtBlockSize> extBlock{};
    quint8 simByte = 0;
    config.ToImage(mainBlock.data(), extBlock.data(), &simByte);
    TProgrParam param;
    param.Port = port;

    StepClock steps(logPath);
    StderrPrompter prompter;
    DeviceProgramming programming(steps, prompter, firmware);
    QTemporaryDir backups;
    const BackupStore store(backups.path());
    const auto keep = [&store](const EepromImage& held, const KavorChip& chip) { KeepDeviceEeprom(store, held, chip); };
    if (!programming.WriteDevice(param, mainBlock.data(), extBlock.data(), simByte, keep) || prompter.failed ||
        store.list().size() != 1)
        return false;
    const QList<StepClock::Step>& done = steps.finish();

    std::printf("\n%s\n", title);
    double elapsedTotal = 0;
    double floorTotal = 0;
    qsizetype exchanges = 0;
    for (qsizetype i = 0; i < done.size(); ++i) {
        const double end = i + 1 < done.size() ? done[i + 1].startMs : steps.endMs();
        const double elapsed = end - done[i].startMs;
        QString failure;
        const double floor = replayMs(port, done[i].commands, &failure);
        if (floor < 0) {
            std::fprintf(stderr, "%s: the minimal client failed: %s\n", qPrintable(done[i].text), qPrintable(failure));
            return false;
        }
        // Padded in characters: the step texts are Cyrillic.
        std::printf("  %s %7lld exchanges  elapsed %9.1f ms  floor %9.1f ms  ratio %.3f\n",
                    qPrintable(done[i].text.leftJustified(26)), static_cast<long long>(done[i].commands.size()),
                    elapsed, floor, floor > 0 ? elapsed / floor : 0.0);
        elapsedTotal += elapsed;
        floorTotal += floor;
        exchanges += done[i].commands.size();
    }
    std::printf("  %-26s %7lld exchanges  elapsed %9.1f ms  floor %9.1f ms  ratio %.3f (budget 1.1)\n", "WriteDevice",
                static_cast<long long>(exchanges), elapsedTotal, floorTotal, elapsedTotal / floorTotal);
    std::printf("  longest interval between two keepAlive() calls %.1f ms, in %s (budget 50 ms)  %s\n",
                steps.longestMs(), qPrintable(steps.longestStep()), steps.longestMs() <= 50 ? "within" : "OVER");
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const ProgrammerEmulator emulator(dir);
    if (!emulator.started())
        return 1;
    const QString& link = emulator.link;
    const QString& logPath = emulator.logPath;

    std::printf("WriteDevice on an ATmega328P through avr910-emulator at 115200 baud, verification and protection "
                "on; floor = the same exchanges by a minimal client plus the protocol's pauses\n");
    std::vector<quint8> fullFlash(32768);
    for (quint8& b : fullFlash)
        b = quint8(QRandomGenerator::global()->bounded(255)); // never 0xFF, so no page is skipped as blank
    const bool ok = measure("built-in firmware", link, logPath, {}) &&
                    measure("firmware filling the flash", link, logPath, [&](const KavorChip&) {
                        QStringList lines;
                        BinToHex(lines, fullFlash.data(), int(fullFlash.size()), 0);
                        return lines;
                    });
    return ok ? 0 : 1;
}
