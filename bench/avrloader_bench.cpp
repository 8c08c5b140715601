// Serial programmer transfers on an ATmega328P through the standalone emulator paced at 115200 baud.
// Each transfer is timed through TAVRLoader, then its floor: the same exchanges, taken from the emulator's
// command log, replayed by a minimal client (plain write, the protocol's pause, read) on the same port.
// Last comes avrdude writing the same flash image through the same emulator.

#include "ExchangeFloor.h"
#include "ProgrammerEmulator.h"

#include "avrloader/TAVRLoader.h"
#include "platform/KavorError.h"
#include "platform/QtSerialPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times one loader operation, then replays exactly the log lines that operation produced to get
// its floor.
class Bench {
public:
    Bench(const QString& port, const QString& logPath) : m_port(port), m_log(logPath) {}

    bool measure(const char* name, const std::function<void()>& operation) {
        // Discards whatever the log gained before the operation, so only this operation's
        // exchanges are replayed.
        m_log.newLines();
        QElapsedTimer timer;
        timer.start();
        // Only a KavorError ends the measurement with false; any other exception propagates out of
        // measure.
        try {
            operation();
        } catch (const KavorError& e) {
            std::fprintf(stderr, "%s: %s\n", name, e.what());
            return false;
        }
        const double elapsed = timer.nsecsElapsed() / 1e6;
        const QStringList lines = m_log.newLines();
        QString failure;
        // The replay runs after the timer is read, so its time is not part of elapsed.
        const double floor = replayMs(m_port, lines, &failure);
        if (floor < 0) {
            std::fprintf(stderr, "%s: the minimal client failed: %s\n", name, qPrintable(failure));
            return false;
        }
        // Example: an elapsed time of 1200 ms against a floor of 1000 ms prints ratio 1.200.
        std::printf("%-22s %7lld exchanges  elapsed %9.1f ms  floor %9.1f ms  ratio %.3f\n", name,
                    static_cast<long long>(lines.size()), elapsed, floor, elapsed / floor);
        return true;
    }

private:
    QString m_port;
    CommandLog m_log;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const ProgrammerEmulator emulator(dir);
    if (!emulator.started())
        return 1;
    const QString& link = emulator.link;
    const QString& logPath = emulator.logPath;

    // The image is 32768 bytes, the full flash, and the EEPROM write below reuses its first 1024
    // bytes.
    std::vector<quint8> image(32768);
    for (quint8& b : image)
        b = quint8(QRandomGenerator::global()->bounded(255)); // never 0xFF, so no page is skipped as blank
    std::vector<quint8> back(32768);

    // The loader owns its serial port and is configured before the first operation opens it.
    TAVRLoader loader(std::make_unique<QtSerialPort>());
    loader.SetPortName(link);
    loader.SetBaudRate(115200);
    loader.SetChipType(ctMEGA328P);
    TFuses fuses;
    fuses.set(fSPIEN).set(fBOOTSZ0).set(fBOOTSZ1).set(fCKSEL0).set(fSUT0);
    loader.SetFuses(fuses);

    std::printf("ATmega328P through avr910-emulator at 115200 baud; floor = the same exchanges by a minimal client "
                "plus the protocol's pauses (P 800 ms, B 500 ms, L 500 ms, m 30 ms, e 200 ms, fuse byte 30 ms)\n");
    Bench bench(link, logPath);
    // The && chain stops at the first failure, and the reads come after the writes so they read
    // back what was just written.
    const bool ok = bench.measure("WriteFlash 32 KiB", [&] { loader.WriteFlash(image.data(), 32768); }) &&
                    bench.measure("ReadFlash 32 KiB", [&] { loader.ReadFlash(back.data(), 32768); }) &&
                    bench.measure("WriteEEPROM 1 KiB", [&] { loader.WriteEEPROM(image.data(), 1024, 0); }) &&
                    bench.measure("ReadEEPROM 1 KiB", [&] { loader.ReadEEPROM(back.data(), 1024); }) &&
                    bench.measure("WriteFuse", [&] { loader.WriteFuse(); });
    // The loader is deactivated whether or not every measurement succeeded, before any early
    // return.
    loader.SetActive(false);
    if (!ok)
        return 1;

    // A missing avrdude is not a failure: the bench prints a note and exits with 0.
    const QString avrdude = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
    if (avrdude.isEmpty()) {
        std::printf("avrdude: not installed\n");
        return 0;
    }
    // The same image goes to disk as raw bytes, which the ":r" format of the -U argument reads.
    QFile imageFile(dir.filePath(QStringLiteral("flash.bin")));
    if (!imageFile.open(QIODevice::WriteOnly) ||
        imageFile.write(reinterpret_cast<const char*>(image.data()), 32768) != 32768)
        return 1;
    imageFile.close();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    // -D: no chip erase, -V: no verification, so that it does what WriteFlash above does.
    process.start(avrdude, {"-c", "avr910", "-x", "devcode=0x74", "-p", "m328p", "-P", link, "-b", "115200", "-D", "-V",
                            "-U", "flash:w:" + imageFile.fileName() + ":r"});
    // A run longer than 600000 ms, that is ten minutes, or a nonzero exit code makes the bench
    // return 1 with avrdude's standard error.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "avrdude failed: %s\n", process.readAllStandardError().constData());
        return 1;
    }
    // This time includes avrdude's process start and its own port opening, which the loader
    // measurements above do not.
    std::printf("avrdude flash write 32 KiB (-D -V): %9.1f ms, with its own pauses: 4.5 ms after each page "
                "commit instead of 30 ms, none when entering programming mode; it also sets the address again "
                "after each page\n",
                timer.nsecsElapsed() / 1e6);
    return 0;
}
