/*
 * Implements the "avr" command on first-generation devices, with three actions: read, write and
 * series. avr() parses every option that any action knows, then narrows the accepted set for the
 * chosen action and dispatches to it. Each action builds the programmer settings with
 * programmerParam, then a terminal view and a prompter in which --yes answers the questions. It
 * loads or prepares a ConfigDocument and hands the work to DeviceProgramming or AvrSeries. An
 * action returns ExitSuccess or ExitFailed; a wrong command line raises UsageError.
 */
#include "cli/AvrCommands.h"

#include "cli/CommandArgs.h"
#include "cli/ConfigDocument.h"
#include "cli/Console.h"
#include "cli/NextDeviceInput.h"
#include "cli/SeriesInterrupt.h"
#include "cli/SeriesOutput.h"
#include "cli/TerminalOperationView.h"
#include "cli/TerminalPrompter.h"
#include "platform/ProgramSettings.h"
#include "backup/BackupStore.h"
#include "programming/DeviceProgramming.h"
#include "programming/EepromBackup.h"
#include "programming/TProgrParam.h"
#include "programming/ToolFlavour.h"
#include "series/AvrSeries.h"
#include "series/ProductionRecord.h"

#include <QDir>

#include <optional>

namespace {

// Options marked true are those the usage text gives a value (--port NAME); options marked false
// are bare switches such as --yes.
const CommandArgs::Option ProgrammerKind{QStringLiteral("--programmer"), true};
const CommandArgs::Option Port{QStringLiteral("--port"), true};
const CommandArgs::Option Baud{QStringLiteral("--baud"), true};
const CommandArgs::Option Tool{QStringLiteral("--tool"), true};
const CommandArgs::Option Speed{QStringLiteral("--speed"), true};
const CommandArgs::Option ToolArgs{QStringLiteral("--tool-args"), true};
const CommandArgs::Option Output{QStringLiteral("-o"), true};
const CommandArgs::Option Like{QStringLiteral("--like"), true};
const CommandArgs::Option Password{QStringLiteral("--password"), true};
const CommandArgs::Option NewSim{QStringLiteral("--new-sim"), false};
const CommandArgs::Option NoVerify{QStringLiteral("--no-verify"), false};
const CommandArgs::Option NoProtect{QStringLiteral("--no-protect"), false};
const CommandArgs::Option Yes{QStringLiteral("--yes"), false};
const CommandArgs::Option NoBackup{QStringLiteral("--no-backup"), false};
const CommandArgs::Option Record{QStringLiteral("--record"), true};
const CommandArgs::Option Count{QStringLiteral("--count"), true};

// These groups serve twice: to refuse the other programmer's keys and to build the set avr()
// accepts.
const QList<CommandArgs::Option> SerialOptions{Port, Baud};
const QList<CommandArgs::Option> IspOptions{Tool, Speed, ToolArgs};
// Every avr action hands this generation number to the document, whether it loads a file or starts
// a read.
constexpr int FirstGeneration = 1;

// Throws on the first listed option that is present. The message names the programmer the option
// belongs to; for example, --tool with serial gives "... только с --programmer isp".
void refuse(const CommandArgs& args, const QList<CommandArgs::Option>& options, const QString& kind) {
    for (const CommandArgs::Option& option : options) {
        if (args.has(option.name))
            throw UsageError(QStringLiteral("Ключ %1 применяется только с --programmer %2").arg(option.name, kind));
    }
}

// The tool runs in the program's own folder, so a relative path is taken from the current folder here; a bare
// name is left to the search of PATH, as a shell does.
QString toolPath(const QString& given) {
    // Examples: "/usr/bin/avrdude" and "avrdude" are returned unchanged; "tools/avrdude", or
    // "tools\avrdude" once its separators are converted, becomes the current folder plus
    // "/tools/avrdude".
    if (QDir::isAbsolutePath(given) || !QDir::fromNativeSeparators(given).contains(u'/'))
        return given;
    return QDir::current().absoluteFilePath(given);
}

// The programmer settings of the command line, as the setup panel gives them to the window's commands.
TProgrParam programmerParam(const CommandArgs& args) {
    TProgrParam param;
    // Only "serial" and "isp" lead anywhere; any other kind ends in the UsageError at the end of
    // this chain.
    const QString kind = args.required(ProgrammerKind.name);
    if (kind == u"serial") {
        refuse(args, IspOptions, QStringLiteral("isp"));
        param.TypeProgr = 0;
        param.Port = args.required(Port.name);
        if (param.Port.isEmpty())
            throw UsageError(QStringLiteral("Не указан порт"));
        // Without --baud the speed is 115200. Only the two listed speeds pass, and Baud115200
        // false means 19200.
        const QString baud = args.has(Baud.name) ? args.value(Baud.name) : QStringLiteral("115200");
        if (baud != u"19200" && baud != u"115200")
            throw UsageError(QStringLiteral("Скорость программатора: 19200 или 115200"));
        param.Baud115200 = baud == u"115200";
    } else if (kind == u"isp") {
        refuse(args, SerialOptions, QStringLiteral("serial"));
        param.TypeProgr = 1;
        param.STKPath = toolPath(args.required(Tool.name));
        const ToolFlavour flavour = RequiredToolFlavour(param.STKPath);
        // Only atprogram takes the clock and only avrdude the options; an option the tool would never see
        // is refused rather than ignored.
        if (flavour != ToolFlavour::Atprogram && args.has(Speed.name))
            throw UsageError(QStringLiteral("Ключ --speed применяется только с atprogram.exe"));
        if (flavour != ToolFlavour::Avrdude && args.has(ToolArgs.name))
            throw UsageError(QStringLiteral("Ключ --tool-args применяется только с avrdude"));
        // The setup panel's defaults, not the stored settings: a script says what differs, as for --port.
        const ProgramSettings defaults;
        // Each value comes from its key when the key is given, else from a default-constructed
        // ProgramSettings.
        param.Speed = args.has(Speed.name) ? args.value(Speed.name) : defaults.ProgrSpeed;
        param.AvrdudeArgs = args.has(ToolArgs.name) ? args.value(ToolArgs.name) : defaults.AvrdudeArgs;
    } else {
        throw UsageError(QStringLiteral("Программатор: serial или isp"));
    }
    // The write switches are negations, so without them verification and lock bits are on. For
    // read they cannot appear, which leaves Verify and Protect true and NewSIM false.
    param.Verify = !args.has(NoVerify.name);
    param.Protect = !args.has(NoProtect.name);
    param.NewSIM = args.has(NewSim.name);
    return param;
}

int readDevice(const CommandArgs& args, Console& console) {
    // Exactly one positional argument: the action word itself.
    args.expectPositional(1, 1);
    const QString output = args.required(Output.name);
    const TProgrParam param = programmerParam(args);
    TerminalOperationView view(console);
    TerminalPrompter prompter(console, args.has(Yes.name));
    ConfigDocument document;
    // A false return from startDeviceRead ends the command with ExitFailed before anything touches
    // the device.
    if (!document.startDeviceRead(FirstGeneration, args.optionalValue(Like.name), prompter))
        return ExitFailed;
    // Checked before the read, which erases the chip, so an output file that may not be replaced
    // stops the command first.
    document.checkReplaces(output, args.optionalValue(Password.name));

    // ReadConfiguration fills in the version; the done message then reports it.
    quint8 version = 0;
    DeviceProgramming programming(view, prompter);
    // A checksum error leaves the blocks to the person in the window; a script gets no file of doubtful
    // values.
    if (!programming.ReadConfiguration(param, document.config, version) || prompter.errorShown())
        return ExitFailed;
    prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"), DeviceProgramming::ReadDoneText(version));
    // The exit code follows whether the document could be saved to the -o path.
    return document.save(output, prompter) ? ExitSuccess : ExitFailed;
}

int writeDevice(const CommandArgs& args, Console& console) {
    // Two positional arguments: the action and the configuration file.
    args.expectPositional(2, 2);
    TProgrParam param = programmerParam(args);
    TerminalOperationView view(console);
    TerminalPrompter prompter(console, args.has(Yes.name));
    ConfigDocument document;
    const QString configFile = args.positional().at(1);
    if (!document.loadOfGeneration(configFile, FirstGeneration, prompter))
        return ExitFailed;
    // Opened before the device is touched: a record that cannot be kept stops the write.
    std::optional<ProductionRecord> record;
    if (args.has(Record.name))
        record.emplace(args.value(Record.name));
    prompter.askYesNo(QStringLiteral("Предупреждение"),
                      QStringLiteral("Записать текущую конфигурацию в коммуникатор? "));
    // An empty optional means the configuration cannot become an image to write, so the device is
    // left untouched.
    std::optional<DeviceProgramming::ConfigurationImage> image =
        DeviceProgramming::ImageToWrite(document.config, prompter);
    if (!image)
        return ExitFailed;
    // Filled through the keeper only when --record is given, so that the record row can tell what
    // was kept.
    KeptEeprom kept;
    // The keeper stores into the default backup folder unless --no-backup is given. An empty
    // result stops the write before the device is touched.
    const std::optional<DeviceProgramming::EepromKeeper> keeper = EepromBackupKeeper(
        BackupStore(BackupStore::DefaultFolder()), !args.has(NoBackup.name), prompter, record ? &kept : nullptr);
    if (!keeper)
        return ExitFailed;
    DeviceProgramming programming(view, prompter);
    const bool written = programming.WriteImage(param, *image, *keeper);
    // The record gains a row whether or not the write succeeded; Result carries the outcome and
    // the prompter's first failure.
    if (record)
        record->append(AvrSeries::RecordOf(param, DeviceProgramming::DetectedChip(), kept, configFile,
                                           ProductionRecord::Result(written, prompter.firstFailure())));
    if (!written)
        return ExitFailed;
    prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"), QStringLiteral("Запись завершена"));
    // Two messages: the completion notice, then the summary of what was written.
    prompter.showMessage(MessageKind::Information, QStringLiteral("Готово"), DeviceProgramming::WrittenSummary());
    return ExitSuccess;
}

int writeSeries(const CommandArgs& args, Console& console) {
    args.expectPositional(2, 2);
    const TProgrParam param = programmerParam(args);
    const QString recordPath = args.required(Record.name);
    // The options for the whole run: whether to back up each device, and the device limit from
    // --count.
    const AvrSeries::Options options{!args.has(NoBackup.name), SeriesCount(args)};
    TerminalOperationView view(console);
    TerminalPrompter prompter(console, args.has(Yes.name));
    ConfigDocument document;
    const QString configFile = args.positional().at(1);
    if (!document.loadOfGeneration(configFile, FirstGeneration, prompter))
        return ExitFailed;
    // One question confirms the whole series, not one question for each device.
    AskSeriesQuestion(prompter);
    const std::optional<DeviceProgramming::ConfigurationImage> image =
        DeviceProgramming::ImageToWrite(document.config, prompter);
    if (!image)
        return ExitFailed;
    // The record is opened before the run begins; --record is required for a series.
    ProductionRecord record(recordPath);

    const BackupStore backups(BackupStore::DefaultFolder());
    // Each call to input.next() waits for the next line of standard input; AvrSeries uses it to
    // learn when the next device is in place.
    NextDeviceInput input(console, stdin);
    AvrSeries run(param, view, backups, record, options, [&input] { return input.next(); });
    // Prints a line for each device as it is recorded; a missing chip prints its message and the
    // series waits again.
    run.deviceRecorded = SeriesPrinter(console, run);
    run.noChip = [&console](const QString& message) { console.printMessage(message); };
    // Lives until the function returns, so it covers the whole of run.Run and forwards an
    // interrupt to Stop.
    const SeriesInterrupt interrupt(view, [&run] { run.Stop(); });
    run.Run(*image, configFile);
    // A single failed device makes the exit code failure, even if others were written.
    return run.Failed() == 0 ? ExitSuccess : ExitFailed;
}

int avr(const QStringList& arguments, Console& console) {
    const QList<CommandArgs::Option> programmerOptions =
        QList<CommandArgs::Option>{ProgrammerKind} + SerialOptions + IspOptions;
    const QList<CommandArgs::Option> readOptions{Output, Like, Password, Yes};
    const QList<CommandArgs::Option> writeOptions{NewSim, NoVerify, NoProtect, NoBackup, Yes, Record};
    // The parser accepts every option of every action; expectOnly then narrows the set once the
    // action is known. --count belongs to series alone.
    const CommandArgs args(arguments, programmerOptions + readOptions + writeOptions + QList{Count});
    // At least the action word is required; each action then checks its own count.
    args.expectPositional(1, -1);
    const QString action = args.positional().at(0);
    if (action == u"read") {
        args.expectOnly(programmerOptions + readOptions);
        return readDevice(args, console);
    }
    if (action == u"write") {
        args.expectOnly(programmerOptions + writeOptions);
        return writeDevice(args, console);
    }
    if (action == u"series") {
        args.expectOnly(programmerOptions + writeOptions + QList{Count});
        return writeSeries(args, console);
    }
    // Any other action word is a usage error that names it.
    throw UsageError(QStringLiteral("Неизвестная команда avr %1").arg(action));
}

} // namespace

// The usage list pairs each programmer form with each action, six lines in all.
QList<CliCommand> AvrCommands() {
    const QString serial = QStringLiteral("avr --programmer serial --port NAME|PATH [--baud 19200|115200] ");
    const QString isp = QStringLiteral("avr --programmer isp --tool PATH [--speed TEXT] [--tool-args TEXT] ");
    const QString read = QStringLiteral("read -o FILE.kcf [--like FILE.kcf] [--password PASSWORD] [--yes]");
    const QString write = QStringLiteral(
        "write FILE.kcf [--new-sim] [--no-verify] [--no-protect] [--no-backup] [--record FILE.csv] [--yes]");
    const QString series = QStringLiteral("series FILE.kcf --record FILE.csv [--count N] [--new-sim] [--no-verify] "
                                          "[--no-protect] [--no-backup] [--yes]");
    // Gives the help text the same ISP clock and avrdude keys that programmerParam falls back to.
    const ProgramSettings defaults;
    return {
        {QStringLiteral("avr"),
         {serial + read, serial + write, serial + series, isp + read, isp + write, isp + series},
         QStringLiteral(
             "Чтение и запись устройства первого поколения (\"Kavor\") через программатор.\n"
             "serial - последовательный программатор (\"AVR Loader\") на порту NAME (ttyUSB0) или PATH,\n"
             "скорость по умолчанию 115200.\n"
             "isp - AVR ISP MkII через программу PATH: STK500.exe, atprogram.exe или avrdude (имя без папки\n"
             "ищется в PATH). --speed - частота ISP для atprogram.exe (по умолчанию %1), --tool-args - ключи\n"
             "программатора и порта для avrdude (по умолчанию \"%2\", частота среди них: -B 4).\n"
             "\n"
             "read   считывает конфигурацию в новый файл: все параметры с устройства, уровни доступа 0.\n"
             "       Перед чтением микросхема стирается (через serial - кроме ATmega8), EEPROM с конфигурацией\n"
             "       сохраняется; после этого устройство нужно записать заново. Вопрос об этом подтверждает --yes.\n"
             "       С --like уровни доступа, фиксация и пароль берутся из файла, а параметры с уровнем 2\n"
             "       не считываются и сохраняют значения файла. Файл с конфигурацией, зафиксированной\n"
             "       паролем, заменяется только с ключом --password, указывающим ее пароль.\n"
             "write  записывает конфигурацию файла вместе с прошивкой и fuse-битами (вопрос подтверждения:\n"
             "       --yes). --new-sim - установлена новая SIM карта, --no-verify - без проверки записанного,\n"
             "       --no-protect - без защиты памяти (lock-битов). Конфигурация, которую держало устройство,\n"
             "       сохраняется в папку резервных копий до записи (--no-backup - без копии). --record\n"
             "       дописывает строку о записи в журнал производства (CSV).\n"
             "series записывает конфигурацию в одно устройство за другим, как write, без вопроса для каждого\n"
             "       устройства (--yes подтверждает всю серию). Перед каждым устройством ждет: на терминале -\n"
             "       Enter (Ctrl+D - конец серии), иначе - следующую строку стандартного ввода; конец ввода\n"
             "       заканчивает серию. Если программатор не видит микросхему, ждет снова. --record - журнал\n"
             "       производства (CSV, строка на устройство), --count N - закончить после N устройств.\n"
             "       Ctrl+C заканчивает серию после устройства, которое записывается (второй Ctrl+C - сразу).\n"
             "       На стандартный вывод - строка на устройство (номер, пустое поле MAC-адреса, результат),\n"
             "       счетчики - на стандартный поток ошибок; код 1, если хоть одно устройство не записано.\n"
             "Если программатор или устройство отказали, выводится сообщение и код завершения 1.\n")
             .arg(defaults.ProgrSpeed, defaults.AvrdudeArgs),
         avr},
    };
}
