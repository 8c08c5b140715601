// Second-generation device link: a full ReadConfig (every read code plus #B, #L, #A) and a full
// WriteConfig through the standalone emulator.
//   (a) The emulator answers each line after 2 ms: the floor is exchanges x latency, the budget
//       1.2 x floor + 20 ms. Here also the guarded write as the windows run it: the version, the device's
//       configuration read for the backup and the change list, the backup file, the write, the read-back of
//       every written parameter and the restart (a line without a reply, so no exchange).
//   (b) The emulator answers at once: the cost of one exchange against the same lines, taken from the
//       emulator's log, sent by a minimal client (plain write, read to CR LF) through the same emulator in
//       the same run; the budget is 1.2 x. The port is opened and closed once per operation, whatever the
//       number of exchanges: that time is measured apart and kept out of the cost of an exchange.
// Each figure is the best of several runs. Beside them, the longest any run went without calling
// keepAlive() while its window was shown (budget 50 ms).

#include "backup/BackupStore.h"
#include "config/TConfig.h"
#include "platform/QtSerialPort.h"
#include "platform/SerialPort.h"
#include "usblink/GuardedWrite.h"
#include "usblink/TUSBLink.h"

#include "KeepAliveClock.h"
#include "OneCore.h"
#include "RecordingPrompter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 21;

// The real port, noting the time its opening and closing take: Qt's serial port takes and drops a lock file
// there (a synced write, an unlink), once per operation whatever its number of exchanges.
class TimedPort : public SerialPort {
public:
    bool open(const QString& name) override {
        return timed([&] { return m_port.open(name); });
    }
    void close() override {
        timed([&] {
            m_port.close();
            return true;
        });
    }
    bool isOpen() const override { return m_port.isOpen(); }
    bool setLineSettings(int baudRate) override { return m_port.setLineSettings(baudRate); }
    bool setDtr(bool on) override { return m_port.setDtr(on); }
    bool setRts(bool on) override { return m_port.setRts(on); }
    qint64 write(const char* data, qint64 count, int timeoutMs) override {
        return m_port.write(data, count, timeoutMs);
    }
    qint64 read(char* data, qint64 count, int totalTimeoutMs, int intervalTimeoutMs) override {
        return m_port.read(data, count, totalTimeoutMs, intervalTimeoutMs);
    }
    void clearInput() override { m_port.clearInput(); }
    void clearError() override { m_port.clearError(); }
    QString errorText() const override { return m_port.errorText(); }

    double openCloseMs = 0;

private:
    bool timed(const std::function<bool()>& call) {
        QElapsedTimer timer;
        timer.start();
        const bool done = call();
        openCloseMs += timer.nsecsElapsed() / 1e6;
        return done;
    }

    QtSerialPort m_port;
};

class MinimalClient {
public:
    explicit MinimalClient(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY)) {
        termios t{};
        ::tcgetattr(m_fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
    ~MinimalClient() { ::close(m_fd); }
    bool ok() const { return m_fd >= 0; }

    bool exchange(const QByteArray& line) {
        const QByteArray out = line + "\r\n";
        if (::write(m_fd, out.constData(), size_t(out.size())) != out.size())
            return false;
        QByteArray reply;
        while (!reply.endsWith("\r\n")) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            reply.append(buffer, n);
        }
        return true;
    }

private:
    int m_fd;
};

class Emulator {
public:
    Emulator(const QTemporaryDir& dir, const QString& name, const QString& latencyMs)
        : link(dir.filePath(name)), log(dir.filePath(name + QStringLiteral(".log"))) {
        m_process.start(QStringLiteral(KAVOR2_EMULATOR_PATH),
                        {"--link", link, "--log", log, "--latency-ms", latencyMs});
        started = m_process.waitForReadyRead(10000);
        if (!started)
            std::fprintf(stderr, "the emulator did not start: %s\n", m_process.readAllStandardError().constData());
    }
    ~Emulator() {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    QList<QByteArray> loggedLines() const {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().split('\n');
    }

    const QString link;
    const QString log;
    bool started = false;

private:
    QProcess m_process;
};

// The best of several runs: what the code costs, with the least of the machine's other work in it.
double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double msSince(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

// Times one run of an operation of the link; `lines` are those the emulator logged meanwhile.
bool runOnce(Emulator& emulator, const std::function<bool()>& operation, double& ms, QList<QByteArray>& lines) {
    const qsizetype before = emulator.loggedLines().size();
    QElapsedTimer timer;
    timer.start();
    if (!operation())
        return false;
    ms = msSince(timer);
    // The log ends with an empty piece after its last line break.
    lines = emulator.loggedLines().mid(before - 1);
    lines.removeAll(QByteArray());
    return true;
}

bool replay(const Emulator& emulator, const QList<QByteArray>& lines, double& ms) {
    MinimalClient client(emulator.link);
    if (!client.ok())
        return false;
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& line : lines) {
        if (!client.exchange(line)) {
            std::fprintf(stderr, "the minimal client got no reply to %s\n", line.constData());
            return false;
        }
    }
    ms = msSince(timer);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    RunOnOneCore();

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    KeepAliveClock view;
    RecordingPrompter prompter;

    TConfig config;
    config.SetDeviceType(1);
    // The write sends what the read before it got.
    const std::vector<std::pair<const char*, std::function<bool(TUSBLink&)>>> operations = {
        {"ReadConfig", [&](TUSBLink& link) { return link.ReadConfig(config); }},
        {"WriteConfig", [&](TUSBLink& link) { return link.WriteConfig(config); }},
    };

    const BackupStore backups(dir.filePath(QStringLiteral("backups")));
    std::vector<std::pair<const char*, std::function<bool(TUSBLink&)>>> slowOperations = operations;
    slowOperations.emplace_back("GuardedWrite", [&](TUSBLink& link) {
        prompter.expectQuestion(true);
        return GuardedWrite(link, prompter, backups, {}).Run(config);
    });
    const double latencyMs = 2.0;
    std::printf("(a) kavor2-emulator answering after %.0f ms: floor = exchanges x latency, budget 1.2 x floor + 20 ms "
                "(the whole operation, opening and closing the port included)\n",
                latencyMs);
    {
        Emulator emulator(dir, QStringLiteral("slow"), QString::number(latencyMs));
        if (!emulator.started)
            return 1;
        TUSBLink link(std::make_unique<QtSerialPort>(), view, prompter, {QStringLiteral("Авто"), emulator.link});
        link.Connect(1);
        for (const auto& [name, operation] : slowOperations) {
            std::vector<double> times(Runs);
            QList<QByteArray> lines;
            view.reset();
            for (double& ms : times) {
                if (!runOnce(
                        emulator, [&] { return operation(link); }, ms, lines))
                    return 1;
            }
            const double elapsed = best(times);
            // The restart command is answered by nothing.
            lines.removeAll(QByteArrayLiteral("#S"));
            const double floor = double(lines.size()) * latencyMs;
            std::printf("%-12s %3lld exchanges  elapsed %7.2f ms  floor %7.2f ms  ratio %.3f  budget %7.2f ms  %s  "
                        "longest keepAlive() interval %5.2f ms  %s\n",
                        name, static_cast<long long>(lines.size()), elapsed, floor, elapsed / floor, 1.2 * floor + 20,
                        elapsed <= 1.2 * floor + 20 ? "within" : "OVER", view.longestMs(),
                        view.longestMs() <= 50 ? "within" : "OVER");
        }
    }

    std::printf(
        "(b) kavor2-emulator answering at once: the cost of an exchange against a minimal client (write, read to "
        "CR LF) sending the same lines through the same emulator, runs interleaved; budget 1.2 x\n");
    {
        Emulator emulator(dir, QStringLiteral("fast"), QStringLiteral("0"));
        if (!emulator.started)
            return 1;
        auto port = std::make_unique<TimedPort>();
        TimedPort& timedPort = *port;
        TUSBLink link(std::move(port), view, prompter, {QStringLiteral("Авто"), emulator.link});
        link.Connect(1);
        for (const auto& [name, operation] : operations) {
            std::vector<double> times(Runs);
            std::vector<double> openings(Runs);
            std::vector<double> floors(Runs);
            QList<QByteArray> lines;
            view.reset();
            for (int run = 0; run < Runs; ++run) {
                timedPort.openCloseMs = 0;
                if (!runOnce(
                        emulator, [&] { return operation(link); }, times[run], lines) ||
                    !replay(emulator, lines, floors[run]))
                    return 1;
                openings[run] = timedPort.openCloseMs;
                times[run] -= timedPort.openCloseMs;
            }
            const double n = double(lines.size());
            const double perExchange = 1000 * best(times) / n;
            const double floorPerExchange = 1000 * best(floors) / n;
            std::printf(
                "%-12s %3lld exchanges  elapsed %7.2f ms + port opened and closed %5.2f ms  floor %7.2f ms  "
                "per exchange %6.1f us against %6.1f us  ratio %.3f  %s  longest keepAlive() interval %5.2f ms  %s\n",
                name, static_cast<long long>(lines.size()), best(times), best(openings), best(floors), perExchange,
                floorPerExchange, perExchange / floorPerExchange,
                perExchange <= 1.2 * floorPerExchange ? "within" : "OVER", view.longestMs(),
                view.longestMs() <= 50 ? "within" : "OVER");
        }
    }
    for (const QString& text : prompter.texts())
        std::fprintf(stderr, "%s\n", qPrintable(text));
    return prompter.messages.isEmpty() ? 0 : 1;
}
