// Series writing (Kavor-II): the time per device of a series against a single guarded write, with the next MAC
// address given to every device in both.
//   (a) N guarded writes as `device write --mac next` runs them (the window's write plus the MAC): a link made
//       and connected per write, the version, the device's configuration read for the backup, the backup file,
//       the write, the read-back, the MAC, the restart; on an in-process emulated device replugged (untimed)
//       PAUSE before each write, so that every write meets a device as it comes and as long plugged as each
//       one of the series: the first exchanges with an emulator just started cost some milliseconds more.
//   (b) A USBSeries of N devices against the in-process replugging emulator: each device goes once it took
//       the lines of one write of (a) and the series' question for its address (its restart the last), and
//       the next appears PAUSE later.
// The series cannot see a device before it is back, and it looks at the port every POLL from the moment it
// saw the last one gone; so after each device but the last it waits at least ceil(PAUSE / POLL) x POLL, which
// lies between PAUSE and PAUSE + POLL. Per device:
//   wait     = (N - 1) / N x ceil(PAUSE / POLL) x POLL
//   overhead = (b) - (a) - wait
// The series' time is also split by its step texts into the writes (each with its record line; mean and median
// against those of (a), the median less moved by other work on a shared machine) and the waits for the port
// to go and come back (against the wait above). Beside them, the longest each run went without calling
// keepAlive() while its window was shown (budget 50 ms). Settings ("LastMACAddr") and backups go to a
// temporary folder.
//
// Usage: series_bench [N=20] [PAUSE_MS=300] [POLL_MS=the series' own, 500]

#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "platform/QtSerialPort.h"
#include "platform/QtSerialPortInfoSource.h"
#include "series/ProductionRecord.h"
#include "series/USBSeries.h"
#include "usblink/GuardedWrite.h"
#include "usblink/MacAddress.h"
#include "usblink/TUSBLink.h"

#include "Kavor2Replugger.h"
#include "KeepAliveClock.h"
#include "OneCore.h"
#include "RecordingPrompter.h"
#include "TempSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr double KeepAliveBudgetMs = 50;

// The argument at `index` as a positive number, `fallback` when it is not given; -1 for a wrong one.
int positiveArgument(const QStringList& arguments, int index, int fallback) {
    if (index >= arguments.size())
        return fallback;
    bool ok = false;
    const int value = arguments.at(index).toInt(&ok);
    return ok && value > 0 ? value : -1;
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Times a series' phases: each device's write (its record line included) and the waits for the port to go
// and to come back. Ends a series that went on past its deadline, instead of letting the bench wait for ever
// on a device that never came.
class SeriesClock : public KeepAliveClock {
public:
    // The series begins by waiting for its first device.
    void watch(USBSeries& watched, std::chrono::milliseconds timeout) {
        m_series = &watched;
        setShown(true);
        m_deadline.setRemainingTime(timeout);
        m_waiting = true;
        m_phase.start();
    }
    void setStepText(const QString& text) override {
        const bool waiting = text == USBSeries::UnplugText() || text == USBSeries::WaitingText();
        if (waiting != m_waiting)
            endPhase();
        m_waiting = waiting;
        KeepAliveClock::setStepText(text);
    }
    // The series' window stays up from its start to its end, whatever each device's link shows and hides.
    void setShown(bool shown) override { KeepAliveClock::setShown(shown || m_series != nullptr); }
    void finish() {
        endPhase();
        m_series = nullptr;
        setShown(false);
    }
    void keepAlive() override {
        KeepAliveClock::keepAlive();
        if (m_series != nullptr && m_deadline.hasExpired() && !m_series->stopRequested()) {
            std::fprintf(stderr, "the series did not end in time\n");
            m_series->Stop();
        }
    }

    std::vector<double> writesMs;
    double waitingMs = 0;

private:
    void endPhase() {
        if (m_series == nullptr)
            return;
        const double ms = msSince(m_phase);
        if (m_waiting)
            waitingMs += ms;
        else
            writesMs.push_back(ms);
        m_phase.start();
    }

    USBSeries* m_series = nullptr;
    QDeadlineTimer m_deadline;
    QElapsedTimer m_phase;
    bool m_waiting = false;
};

double mean(const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// Less moved than the mean by a burst of other work on a shared machine.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const char* verdict(double longestMs) {
    return longestMs <= KeepAliveBudgetMs ? "within" : "OVER";
}

} // namespace

int main(int argc, char* argv[]) {
    RunOnOneCore();

    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int devices = positiveArgument(arguments, 1, 20);
    const int pauseMs = positiveArgument(arguments, 2, 300);
    const int pollMs = positiveArgument(arguments, 3, int(USBSeries::Options{}.poll.count()));
    if (devices < 0 || pauseMs < 0 || pollMs < 0) {
        std::fprintf(stderr, "usage: series_bench [N=20] [PAUSE_MS=300] [POLL_MS=%lld]\n",
                     static_cast<long long>(USBSeries::Options{}.poll.count()));
        return 2;
    }

    const TempSettings settings;
    TempSettings::clear();
    QTemporaryDir dir;
    const BackupStore backups(dir.filePath(QStringLiteral("backups")));
    RecordingPrompter prompter;
    SeriesClock view;

    // (a) The configuration is what a device holds as it comes, with one value changed: each write of both
    // reads, backs up and lists the same.
    TConfig config;
    config.SetDeviceType(1);
    std::vector<double> singleMs;
    qsizetype linesPerWrite = 0;
    {
        const QString link = dir.filePath(QStringLiteral("ttyACM-single"));
        Kavor2Replugger device(Kavor2Options{}, link, Kavor2Replugger::Schedule{});
        {
            TUSBLink reader(std::make_unique<QtSerialPort>(), view, prompter, {QStringLiteral("Авто"), link});
            if (!reader.Connect(1) || !reader.ReadConfig(config) || !config.SetValue("M20", "12", 0)) {
                std::fprintf(stderr, "the device was not read: %s\n", qPrintable(prompter.texts().join(u'\n')));
                return 1;
            }
        }
        for (int write = 0; write < devices; ++write) {
            device.unplug();
            device.plug();
            QThread::msleep(pauseMs);
            view.setShown(true);
            QElapsedTimer timer;
            timer.start();
            TUSBLink usbLink(std::make_unique<QtSerialPort>(), view, prompter, {QStringLiteral("Авто"), link});
            const quint32 nextSerial = NextMACSerial();
            const MacAddress mac = DeviceMAC(nextSerial);
            GuardedWrite guarded(usbLink, prompter, backups, {});
            guarded.AssignMAC(MacDeviceBytes(mac));
            prompter.expectQuestion(true);
            if (!usbLink.Connect(1) || !guarded.Run(config)) {
                std::fprintf(stderr, "the single write failed: %s\n", qPrintable(prompter.texts().join(u'\n')));
                return 1;
            }
            RememberWrittenMAC(mac, nextSerial);
            singleMs.push_back(msSince(timer));
            view.setShown(false);
            linesPerWrite = device.device()->commandLog().size();
        }
    }
    const double singleLongestMs = view.longestMs();
    const QString singleLongestStep = view.longestStep();

    // (b) The series, each device leaving after the lines of one write.
    TempSettings::clear();
    USBSeries::Options options;
    options.assignMac = true;
    options.count = devices;
    options.poll = std::chrono::milliseconds(pollMs);
    double seriesMs = 0;
    {
        const QString link = dir.filePath(QStringLiteral("ttyACM-series"));
        Kavor2Replugger::Schedule schedule;
        // The series asks each device for its address first, to leave alone one it gave an address already.
        schedule.afterLines = linesPerWrite + 1;
        schedule.pause = std::chrono::milliseconds(pauseMs);
        Kavor2Replugger replugger(Kavor2Options{}, link, schedule);
        ProductionRecord record(dir.filePath(QStringLiteral("record.csv")));
        const QtSerialPortInfoSource ports;
        USBSeries series(ports, link, view, backups, record, options);
        view.reset();
        view.watch(series, std::chrono::milliseconds(devices * (pauseMs + pollMs + 2000)));
        QElapsedTimer timer;
        timer.start();
        series.Run(config, dir.filePath(QStringLiteral("site.kcf")));
        seriesMs = msSince(timer) / devices;
        view.finish();
        if (series.Failed() > 0 || series.Done() != devices || replugger.plugged() != devices) {
            std::fprintf(stderr, "the series wrote %d of %d devices (%d failed, %d plugged)\n", series.Done(), devices,
                         series.Failed(), replugger.plugged());
            return 1;
        }
    }

    const double gridWaitMs = std::ceil(double(pauseMs) / pollMs) * pollMs;
    const double waitMs = gridWaitMs * (devices - 1) / devices;
    const double seriesWaitingMs = view.waitingMs / devices;
    std::printf("%d devices, %lld lines per device, replug pause %d ms, poll interval %d ms; per device:\n", devices,
                static_cast<long long>(linesPerWrite), pauseMs, pollMs);
    std::printf("(a) single guarded write   mean %7.2f ms  median %7.2f ms  longest keepAlive() interval %5.2f ms  %s  "
                "(at \"%s\")\n",
                mean(singleMs), median(singleMs), singleLongestMs, verdict(singleLongestMs),
                qPrintable(singleLongestStep));
    std::printf("(b) series                 mean %7.2f ms                   longest keepAlive() interval %5.2f ms  %s  "
                "(at \"%s\")\n",
                seriesMs, view.longestMs(), verdict(view.longestMs()), qPrintable(view.longestStep()));
    std::printf("    writing, record line   mean %7.2f ms  median %7.2f ms\n", mean(view.writesMs),
                median(view.writesMs));
    std::printf("    waiting for the port   mean %7.2f ms\n", seriesWaitingMs);
    std::printf(
        "wait it cannot avoid       mean %7.2f ms  (ceil(pause / poll) x poll = %.0f ms after each device but the "
        "last: x %d / %d)\n",
        waitMs, gridWaitMs, devices - 1, devices);
    std::printf(
        "overhead (b) - (a) - wait       %7.2f ms  of which waiting beyond the wait %.2f ms, writing beyond (a) "
        "%.2f ms (medians %.2f ms)\n",
        seriesMs - mean(singleMs) - waitMs, seriesWaitingMs - waitMs, mean(view.writesMs) - mean(singleMs),
        median(view.writesMs) - median(singleMs));
    for (const QString& text : prompter.texts())
        std::fprintf(stderr, "%s\n", qPrintable(text));
    return prompter.messages.isEmpty() ? 0 : 1;
}
