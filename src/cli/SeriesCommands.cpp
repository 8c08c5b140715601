/*
 * Runs the series command, which writes one configuration file into one second-generation device
 * after another. It validates the options, loads the file as second generation and refuses a
 * configuration that still leaves parameters unset for a device. It then asks the series question,
 * opens the production record and settles the port. USBSeries does the device loop, printing each
 * recorded device through SeriesPrinter, while SeriesInterrupt routes an interrupt to Stop. The
 * exit status is ExitSuccess only when no device failed.
 */
#include "cli/SeriesCommands.h"

#include "backup/BackupStore.h"
#include "cli/CommandArgs.h"
#include "cli/ConfigDocument.h"
#include "cli/Console.h"
#include "cli/SeriesInterrupt.h"
#include "cli/SeriesOutput.h"
#include "cli/TerminalOperationView.h"
#include "cli/TerminalPrompter.h"
#include "config/ParamTable.h"
#include "platform/KavorError.h"
#include "platform/ProgramSettings.h"
#include "platform/QtSerialPortInfoSource.h"
#include "series/ProductionRecord.h"
#include "series/USBSeries.h"

namespace {

const CommandArgs::Option Port{QStringLiteral("--port"), true};
const CommandArgs::Option Yes{QStringLiteral("--yes"), false};
const CommandArgs::Option Mac{QStringLiteral("--mac"), true};
const CommandArgs::Option Record{QStringLiteral("--record"), true};
const CommandArgs::Option Count{QStringLiteral("--count"), true};
const CommandArgs::Option NoBackup{QStringLiteral("--no-backup"), false};
const CommandArgs::Option NoVerify{QStringLiteral("--no-verify"), false};

constexpr int SecondGeneration = 2;

// The port of --port, or with "auto" the one where the automatic search finds the first device.
QString seriesPort(const CommandArgs& args, TerminalOperationView& view, TerminalPrompter& prompter) {
    const QString port = args.has(Port.name) ? args.value(Port.name) : QStringLiteral("auto");
    if (port.isEmpty())
        throw UsageError(QStringLiteral("Не указан порт"));
    if (port != u"auto")
        return port;
    return USBSeries::SeriesPort(ProgramSettings::DevicePortNames(), 0, view, prompter);
}

int series(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments, {Port, Yes, Mac, Record, Count, NoBackup, NoVerify});
    args.expectOnly({Port, Yes, Mac, Record, Count, NoBackup, NoVerify});
    args.expectPositional(1, 1);
    const QString recordPath = args.required(Record.name);
    // The only value --mac accepts here is "next".
    if (args.has(Mac.name) && args.value(Mac.name) != u"next")
        throw UsageError(QStringLiteral("--mac: в серии только next"));
    USBSeries::Options options;
    // The two "no" flags invert into the write options, so both backup and verification are on by
    // default.
    options.write = {!args.has(NoBackup.name), !args.has(NoVerify.name)};
    options.assignMac = args.has(Mac.name);
    options.count = SeriesCount(args);

    TerminalOperationView view(console);
    TerminalPrompter prompter(console, args.has(Yes.name));
    ConfigDocument document;
    const QString configFile = args.positional().at(0);
    if (!document.loadOfGeneration(configFile, SecondGeneration, prompter))
        return ExitFailed;
    // The message names the first unset parameter and counts the rest: with three unset it names
    // the first and passes 2.
    if (const QStringList unset = document.config.UnsetForDevice(); !unset.isEmpty())
        throw KavorError(
            UnsetValuesText(document.config.FindParam(unset.constFirst(), 0)->name(), int(unset.size()) - 1));
    // The confirmation and the record come before the port search, so no device is looked for
    // until both are settled.
    AskSeriesQuestion(prompter);
    ProductionRecord record(recordPath);
    const QString port = seriesPort(args, view, prompter);
    if (port.isEmpty())
        return ExitFailed;

    const QtSerialPortInfoSource ports;
    const BackupStore backups(BackupStore::DefaultFolder());
    USBSeries run(ports, port, view, backups, record, options);
    // The callback is set before Run starts, so every recorded device gets its output line.
    run.deviceRecorded = SeriesPrinter(console, run);
    // The interrupt handler lives until the function returns and so covers the whole of Run; its
    // callback only asks the run to stop.
    const SeriesInterrupt interrupt(view, [&run] { run.Stop(); });
    run.Run(document.config, configFile);
    // A single failed device makes the whole series exit with ExitFailed.
    return run.Failed() == 0 ? ExitSuccess : ExitFailed;
}

} // namespace

QList<CliCommand> SeriesCommands() {
    return {
        {QStringLiteral("series"),
         {QStringLiteral("series FILE.kcf --record FILE.csv [--port NAME|PATH|auto] [--mac next] [--count N] "
                         "[--no-backup] [--no-verify] [--yes]")},
         QStringLiteral(
             "Записывает конфигурацию файла в одно устройство второго поколения за другим. Ждет устройство на\n"
             "порту, записывает его, как device write (резервная копия, проверка), без вопроса для каждого\n"
             "устройства (--yes подтверждает всю серию), и ждет, пока его отключат и подключат следующее.\n"
             "--mac next   каждому устройству - следующий MAC-адрес (настройка \"LastMACAddr\"); при ошибке\n"
             "             адрес достается следующему устройству.\n"
             "--record     журнал производства (CSV, строка на устройство, только дописывается).\n"
             "--count N    закончить после N устройств; без него - до Ctrl+C (устройство, которое\n"
             "             записывается, дописывается и попадает в журнал; второй Ctrl+C - сразу).\n"
             "На стандартный вывод - строка на устройство (номер, записанный MAC-адрес, результат), счетчики -\n"
             "на стандартный поток ошибок. Код 1, если хоть одно устройство не записано.\n"
             "Серия устройств первого поколения (\"Kavor\") через программатор - avr ... series.\n"),
         series},
    };
}
