// kavor2-emulator: a second-generation device on a pseudo-terminal, until SIGINT or SIGTERM. Prints the
// port path on the first line of standard output once the port is ready.

#include "Kavor2Emulator.h"
#include "Kavor2Replugger.h"
#include "StandaloneEmulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kavor-II device emulator on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Symbolic link to the port."),
                                  QStringLiteral("path"));
    const QCommandLineOption latency(QStringLiteral("latency-ms"),
                                     QStringLiteral("Delay before each reply, in milliseconds (fractions allowed)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption state(QStringLiteral("state"),
                                   QStringLiteral("Device state file, loaded at start and written on every change."),
                                   QStringLiteral("file"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Write every line received here."),
                                 QStringLiteral("file"));
    const QCommandLineOption fault(
        QStringLiteral("fault"),
        QStringLiteral(
            "silent, noise, nocrlf, err=CODE|B|L|A|V|J|MAC, balance=TEXT, ignore-write=CODE, change-read=CODE, "
            "macreply=TEXT or hangup=N; repeatable."),
        QStringLiteral("fault"));
    const QCommandLineOption replugAfter(
        QStringLiteral("replug-after"),
        QStringLiteral("Unplug after answering N lines; a new device (next serial number, fresh state) appears at "
                       "the link after the pause. Needs --link."),
        QStringLiteral("N"));
    const QCommandLineOption replugEvery(QStringLiteral("replug-every"),
                                         QStringLiteral("Unplug every SECONDS (fractions allowed), as above."),
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption replugPause(QStringLiteral("replug-pause-ms"),
                                         QStringLiteral("Time between unplugging and the next device."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOptions({link, latency, state, log, fault, replugAfter, replugEvery, replugPause});
    parser.process(app);

    // Built after the options are parsed and before any device exists, so every serving thread
    // inherits the blocked stop signals.
    const StandaloneEmulator program("kavor2-emulator");

    Kavor2Options options;
    bool latencyOk = false;
    // Fractions are kept to the microsecond, so 1.5 gives a latencyUs of 1500. The 60000 cap keeps
    // latencyMs * 1000 within an int.
    const double latencyMs = parser.value(latency).toDouble(&latencyOk);
    if (!latencyOk || latencyMs < 0 || latencyMs > 60000) {
        std::fprintf(stderr, "kavor2-emulator: --latency-ms takes a number from 0 to 60000\n");
        return 2;
    }
    options.latencyUs = int(latencyMs * 1000);
    options.faults = parser.values(fault);
    options.logPath = parser.value(log);
    options.statePath = parser.value(state);
    Kavor2Replugger::Schedule schedule;
    bool scheduleOk = true;
    // scheduleOk starts true so that an absent option passes the check below.
    if (parser.isSet(replugAfter))
        schedule.afterLines = parser.value(replugAfter).toLongLong(&scheduleOk);
    bool everyOk = true;
    // An absent --replug-every counts as 0 seconds, which below means no timed unplugging.
    const double everySeconds = parser.isSet(replugEvery) ? parser.value(replugEvery).toDouble(&everyOk) : 0;
    bool pauseOk = false;
    const int pauseMs = parser.value(replugPause).toInt(&pauseOk);
    // At least one line is required when --replug-after is given. The interval may be up to a day
    // and the pause up to ten minutes.
    if (!scheduleOk || !everyOk || !pauseOk || (parser.isSet(replugAfter) && schedule.afterLines < 1) ||
        everySeconds < 0 || everySeconds > 86400 || pauseMs < 0 || pauseMs > 600000) {
        std::fprintf(stderr, "kavor2-emulator: --replug-after takes a positive number, --replug-every seconds "
                             "up to 86400, --replug-pause-ms up to 600000\n");
        // Exit code 2 marks a bad command line, as opposed to 1 for a failure at run time.
        return 2;
    }
    // Fractions of a second are cut to whole milliseconds, so 2.5005 gives 2500 ms.
    schedule.every = std::chrono::milliseconds(qint64(everySeconds * 1000));
    schedule.pause = std::chrono::milliseconds(pauseMs);
    // Replugging is on when either trigger is set; with neither, a single emulator serves until it
    // is stopped.
    const bool replugs = schedule.afterLines > 0 || schedule.every.count() > 0;
    try {
        if (replugs) {
            // Each new device appears at the link, so without one a client would have no fixed
            // path to reopen.
            if (!parser.isSet(link)) {
                std::fprintf(stderr, "kavor2-emulator: replugging needs --link, where each device appears\n");
                return 2;
            }
            // The serving threads start here, after the stop signals were blocked.
            Kavor2Replugger devices(options, parser.value(link), schedule);
            // The link path is printed here, not a slave path, because the slave changes with
            // every replugged device.
            std::printf("%s\n", qPrintable(parser.value(link)));
            std::fflush(stdout);
            program.waitForStop();
            return 0;
        }
        // Without replugging, one emulator serves; announce() makes the link first when --link was
        // given, then prints the slave path.
        Kavor2Emulator emulator(options);
        if (!program.announce(emulator, parser.value(link)))
            return 1;
        program.waitForStop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavor2-emulator: %s\n", e.what());
        return 1;
    }
    return 0;
}
