// kavor2-emulator: a second-generation device on a pseudo-terminal, until SIGINT or SIGTERM. Prints the
// port path on the first line of standard output once the port is ready.

#include "Kavor2Emulator.h"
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
    parser.addOptions({link, latency, state, log, fault});
    parser.process(app);

    const StandaloneEmulator program("kavor2-emulator");

    Kavor2Options options;
    bool latencyOk = false;
    const double latencyMs = parser.value(latency).toDouble(&latencyOk);
    if (!latencyOk || latencyMs < 0 || latencyMs > 60000) {
        std::fprintf(stderr, "kavor2-emulator: --latency-ms takes a number from 0 to 60000\n");
        return 2;
    }
    options.latencyUs = int(latencyMs * 1000);
    options.faults = parser.values(fault);
    options.logPath = parser.value(log);
    options.statePath = parser.value(state);
    try {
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
