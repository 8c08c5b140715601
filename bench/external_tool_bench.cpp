// A whole first-generation write (WriteDevice) on an ATmega328P through each external tool, step by step,
// against its floor: every tool run made again, right after it, by a minimal client (the same command line
// split the same way, started with QProcess and waited for, its output into a file). What the operation adds
// to the tools' own time (temporary files, Intel HEX, the output loaded and judged, the window kept alive) is
// the difference. avrdude drives the standalone programmer emulator paced at 115200 baud; the fake STK500 and
// atprogram keep their chip in a state file.

#include "FakeToolState.h"
#include "ProgrammerEmulator.h"
#include "StderrPrompter.h"

#include "config/TConfig.h"
#include "platform/OperationView.h"
#include "platform/ProcessRunner.h"
#include "platform/QtProcessRunner.h"
#include "programming/DeviceProgramming.h"
#include "programming/ExternalToolProgrammer.h"
#include "programming/TProgrParam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The runs of one step and what they cost.
struct Step {
    QString text;
    double startMs = 0;
    double endMs = 0;
    int runs = 0;
    double floorMs = 0;
};

// Notes when each step begins.
class StepClock : public OperationView {
public:
    StepClock() { m_timer.start(); }

    void setStepText(const QString& text) override {
        closeStep();
        steps.append({text, now(), 0, 0, 0});
    }
    void setProgressVisible(bool) override {}
    void setProgress(int, int) override {}
    void setShown(bool) override {}
    void keepAlive() override {}

    void finish() { closeStep(); }
    double now() const { return m_timer.nsecsElapsed() / 1e6; }

    QList<Step> steps;

private:
    void closeStep() {
        if (!steps.isEmpty())
            steps.last().endMs = now();
    }

    QElapsedTimer m_timer;
};

// Runs each command line for the operation, then once more as a minimal client would, and books that
// second run's time as the floor of the current step.
class ReplayingRunner : public ProcessRunner {
public:
    ReplayingRunner(StepClock& clock, const QString& floorOutput)
        : m_real(clock), m_clock(clock), m_floorOutput(floorOutput) {}

    bool start(const QString& commandLine, const QString& workingFolder, const QString& outputPath) override {
        m_commandLine = commandLine;
        m_workingFolder = workingFolder;
        return m_real.start(commandLine, workingFolder, outputPath);
    }
    bool waitForEnd(int timeoutMs) override {
        const bool ended = m_real.waitForEnd(timeoutMs);
        if (ended)
            replay();
        return ended;
    }
    void end() override { m_real.end(); }
    int exitCode() const override { return m_real.exitCode(); }
    QString errorText() const override { return m_real.errorText(); }

private:
    void replay() {
        QStringList arguments = QProcess::splitCommand(m_commandLine);
        QProcess process;
        process.setProgram(arguments.takeFirst());
        process.setArguments(arguments);
        process.setWorkingDirectory(m_workingFolder);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(m_floorOutput, QIODevice::Truncate);
        QElapsedTimer timer;
        timer.start();
        process.start();
        process.waitForFinished(-1);
        Step& step = m_clock.steps.last();
        step.floorMs += timer.nsecsElapsed() / 1e6;
        ++step.runs;
    }

    QtProcessRunner m_real;
    StepClock& m_clock;
    QString m_floorOutput;
    QString m_commandLine;
    QString m_workingFolder;
};

struct Totals {
    double elapsedMs = 0;
    double floorMs = 0;
    int runs = 0;
};

// One whole write; its steps printed when `show` is set. False when it failed.
bool measure(const TProgrParam& given, const QString& floorOutput, bool show, Totals& totals) {
    TConfig config;
    config.LoadDefaultImage();
    config.SetValue(QStringLiteral("$11"), QStringLiteral("84951234567"), 0);
    config.SetValue(QStringLiteral("$25"), QStringLiteral("89161234567"), 0);
    std::array<quint8, MainBlockSize> mainBlock{};
    std::array<quint8, ExtBlockSize> extBlock{};
    quint8 simByte = 0;
    config.ToImage(mainBlock.data(), extBlock.data(), &simByte);
    TProgrParam param = given;

    StepClock clock;
    StderrPrompter prompter;
    DeviceProgramming programming(clock, prompter, {}, [&](const TProgrParam& p, OperationView& view) {
        return std::make_unique<ExternalToolProgrammer>(p, view, std::make_unique<ReplayingRunner>(clock, floorOutput));
    });
    if (!programming.WriteDevice(param, mainBlock.data(), extBlock.data(), simByte) || prompter.failed)
        return false;
    clock.finish();

    totals = Totals();
    for (const Step& step : clock.steps) {
        // The step's own time, without the replays booked to it.
        const double elapsed = step.endMs - step.startMs - step.floorMs;
        // Padded in characters: the step texts are Cyrillic.
        if (show)
            std::printf("  %s %2d runs  elapsed %9.1f ms  floor %9.1f ms  added %7.1f ms\n",
                        qPrintable(step.text.leftJustified(26)), step.runs, elapsed, step.floorMs,
                        elapsed - step.floorMs);
        totals.elapsedMs += elapsed;
        totals.floorMs += step.floorMs;
        totals.runs += step.runs;
    }
    return true;
}

// `repetitions` whole writes: the steps of the first, every write's totals, and the median ratio and time
// added per tool run (single runs vary by several per cent on a busy machine).
bool measureRepeatedly(const char* title, const TProgrParam& param, const QString& floorOutput, int repetitions,
                       const std::function<void()>& beforeEach) {
    std::printf("\n%s, %d writes\n", title, repetitions);
    std::vector<double> ratios;
    std::vector<double> added;
    for (int i = 0; i < repetitions; ++i) {
        beforeEach();
        Totals t;
        if (!measure(param, floorOutput, i == 0, t))
            return false;
        std::printf("  WriteDevice %d: %2d runs  elapsed %9.1f ms  floor %9.1f ms  ratio %.3f\n", i + 1, t.runs,
                    t.elapsedMs, t.floorMs, t.elapsedMs / t.floorMs);
        ratios.push_back(t.elapsedMs / t.floorMs);
        added.push_back((t.elapsedMs - t.floorMs) / t.runs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(added.begin(), added.end());
    std::printf("  median: ratio %.3f, %.1f ms added per tool run (budget: ratio 1.05 with avrdude, whose runs take "
                "seconds; 20 ms per run)\n",
                ratios[ratios.size() / 2], added[added.size() / 2]);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString floorOutput = dir.filePath(QStringLiteral("floor-output.txt"));

    std::printf("WriteDevice on an ATmega328P through the external tools, verification and protection on; floor = "
                "every tool run made again by a minimal client\n");
    bool ok = true;
    const QString avrdude = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
    if (avrdude.isEmpty()) {
        std::fprintf(stderr, "avrdude is missing; scripts/test installs it\n");
        ok = false;
    } else {
        const ProgrammerEmulator emulator(dir);
        if (!emulator.started())
            return 1;
        TProgrParam param;
        param.TypeProgr = 1;
        param.STKPath = avrdude;
        param.AvrdudeArgs = QStringLiteral("-c avr910 -b 115200 -x devcode=0x74 -P ") + emulator.link;
        ok = measureRepeatedly("avrdude, avr910-emulator at 115200 baud", param, floorOutput, 3, [] {});
    }

    const QString state = dir.filePath(QStringLiteral("chip"));
    qputenv("KAVOR_FAKE_TOOL_STATE", QFile::encodeName(state));
    for (const auto& [title, path] :
         {std::pair{"fake STK500.exe", FAKE_STK500_PATH}, std::pair{"fake atprogram.exe", FAKE_ATPROGRAM_PATH}}) {
        TProgrParam param;
        param.TypeProgr = 1;
        param.STKPath = QString::fromUtf8(path);
        // Each write starts from a blank chip.
        ok = measureRepeatedly(title, param, floorOutput, 11,
                               [&] { FakeToolState::save(state, EmulatedAvrChip(QStringLiteral("m328p"))); }) &&
             ok;
    }
    return ok ? 0 : 1;
}
