/*
 * Runs kavorctl's "device" command for second-generation devices. device() parses every option the
 * command knows, takes the action from the first positional argument, narrows the options to that
 * action's own, and only then builds a DeviceSession. The session's serial link, terminal view and
 * prompter serve one action function. Each action connects, talks to the device through TUSBLink
 * or GuardedWrite, prints its result on standard output and returns an exit status. Several of
 * them also count any failure the prompter showed as status 1. "wait" opens no link and polls the
 * system's port list instead.
 */
#include "cli/DeviceCommands.h"

#include "backup/BackupStore.h"
#include "cli/CommandArgs.h"
#include "cli/ConfigDocument.h"
#include "cli/Console.h"
#include "cli/TerminalOperationView.h"
#include "cli/TerminalPrompter.h"
#include "platform/KavorError.h"
#include "platform/ProgramSettings.h"
#include "platform/QtSerialPort.h"
#include "platform/QtSerialPortInfoSource.h"
#include "series/ProductionRecord.h"
#include "series/USBSeries.h"
#include "usblink/GuardedWrite.h"
#include "usblink/JournalText.h"
#include "usblink/MacAddress.h"
#include "usblink/TUSBLink.h"

#include <QDeadlineTimer>

#include <optional>

namespace {

// These are all the options the device command accepts. device() parses them together, and each
// action then refuses the ones outside its own list through expectOnly(). Only --yes, --no-backup,
// --no-verify and --gone take no value.
const CommandArgs::Option Port{QStringLiteral("--port"), true};
const CommandArgs::Option Output{QStringLiteral("-o"), true};
const CommandArgs::Option Like{QStringLiteral("--like"), true};
const CommandArgs::Option Password{QStringLiteral("--password"), true};
const CommandArgs::Option Yes{QStringLiteral("--yes"), false};
const CommandArgs::Option NoBackup{QStringLiteral("--no-backup"), false};
const CommandArgs::Option NoVerify{QStringLiteral("--no-verify"), false};
const CommandArgs::Option Mac{QStringLiteral("--mac"), true};
const CommandArgs::Option Record{QStringLiteral("--record"), true};
const CommandArgs::Option Gone{QStringLiteral("--gone"), false};
const CommandArgs::Option Timeout{QStringLiteral("--timeout"), true};

// The --port value that asks for a search; it is also what an absent --port means.
const QString Automatic = QStringLiteral("auto");
// Every device action works with this generation, so loading a first-generation file raises
// KavorError.
constexpr int SecondGeneration = 2;

// One command's link to the device, on the terminal side of the seams. The link reports its own failures
// through the prompter; the command has failed when any was reported, also where the desktop program goes
// on after one (a write after the version could not be read).
class DeviceSession {
public:
    // The prompter is told whether --yes was given. The link is built last, from portNames(),
    // which also sets m_portIndex.
    DeviceSession(Console& console, const CommandArgs& args)
        : m_view(console), m_prompter(console, args.has(Yes.name)),
          m_link(std::make_unique<QtSerialPort>(), m_view, m_prompter, portNames(args)) {}

    TUSBLink& link() { return m_link; }
    TerminalPrompter& prompter() { return m_prompter; }
    // The port of --port, taken without a probe; "auto" (the default) searches as the desktop program does:
    // the ports remembered in "FindKavors" first, then the system's USB serial ports.
    bool connect() { return m_link.Connect(m_portIndex); }
    // Returns 1 once the prompter has shown any error, even where the link carried on afterwards.
    // Callers check it after calls whose failures reach them only through the prompter.
    int status() const { return m_prompter.errorShown() ? ExitFailed : ExitSuccess; }

private:
    // The device ports as the link takes them, "Авто" first; m_portIndex is set to the one chosen.
    QStringList portNames(const CommandArgs& args) {
        // An explicit empty value, such as "--port=", is a usage error; an absent --port means a
        // search.
        const QString port = args.has(Port.name) ? args.value(Port.name) : Automatic;
        if (port.isEmpty())
            throw UsageError(QStringLiteral("Не указан порт"));
        QStringList names = ProgramSettings::DevicePortNames();
        // With "auto" the link gets the whole remembered list and index 0, its first entry.
        if (port == Automatic) {
            m_portIndex = 0;
            return names;
        }
        // A named port is offered as the second entry, after the list's first. For example, --port
        // ttyACM0 gives {first entry, "ttyACM0"} and index 1, so that port is taken directly.
        m_portIndex = 1;
        return {names.first(), port};
    }

    TerminalOperationView m_view;
    TerminalPrompter m_prompter;
    // Must stay declared before m_link. Its default of 0 is applied before m_link's initializer
    // calls portNames(), so the index portNames() sets survives; declared after m_link, the
    // default would overwrite it.
    int m_portIndex = 0;
    TUSBLink m_link;
};

// Reads the device's configuration into the file named by -o. Everything that can fail without the
// device comes first: the starting document (fresh, or from --like) and the check that the output
// may be replaced. A refused replacement therefore raises before the port is touched.
int readConfig(const CommandArgs& args, DeviceSession& session) {
    // Only the action word is positional; the file comes with -o.
    args.expectPositional(1, 1);
    const QString output = args.required(Output.name);
    ConfigDocument document;
    // startDeviceRead reports its own failures through the prompter, so false only needs status 1
    // here.
    if (!document.startDeviceRead(SecondGeneration, args.optionalValue(Like.name), session.prompter()))
        return ExitFailed;
    document.checkReplaces(output, args.optionalValue(Password.name));
    if (!session.connect())
        return ExitFailed;
    const QString version = session.link().ReadVersion();
    // LinkFailed() is checked before the configuration read, so a dead link stops there. status()
    // then catches any failure the reads only showed.
    if (session.link().LinkFailed() || !session.link().ReadConfig(document.config) || session.status() != ExitSuccess)
        return ExitFailed;
    session.prompter().showMessage(MessageKind::Information, QStringLiteral("Готово"), TUSBLink::VersionText(version));
    // The file is written last, so the output is created only after the whole read succeeded.
    return document.save(output, session.prompter()) ? ExitSuccess : ExitFailed;
}

// Loads the second-generation file the command names; false after its failure was reported.
bool loadFile(const CommandArgs& args, DeviceSession& session, ConfigDocument& document) {
    // Exactly two positional arguments are allowed: the action word and the file.
    args.expectPositional(2, 2);
    return document.loadOfGeneration(args.positional().at(1), SecondGeneration, session.prompter());
}

// Writes a second-generation file to the device through GuardedWrite, which reads the device,
// keeps a backup, asks, writes and verifies according to its options. Unset values, the --mac
// value and the record file are all handled before the port is opened. The status is 1 when the
// write did not happen, or when any failure was shown along the way.
int writeConfig(const CommandArgs& args, DeviceSession& session) {
    ConfigDocument document;
    if (!loadFile(args, session, document))
        return ExitFailed;
    // As in the window: a file keeps values not set, a device takes none for a number, a choice or the
    // identifier.
    if (const QStringList unset = document.config.UnsetForDevice(); !unset.isEmpty())
        throw KavorError(
            UnsetValuesText(document.config.FindParam(unset.constFirst(), 0)->name(), int(unset.size()) - 1));
    // ChosenMac() is called here, before connect(), so a --mac value it refuses stops the command
    // with the device untouched.
    const std::optional<MacChoice> mac =
        args.has(Mac.name) ? std::optional(ChosenMac(args.value(Mac.name))) : std::nullopt;
    // Opened before the device is touched: a record that cannot be kept stops the write.
    std::optional<ProductionRecord> record;
    if (args.has(Record.name))
        record.emplace(args.value(Record.name));
    if (!session.connect())
        return ExitFailed;
    // The question, with the list of changes before it, comes once the device was read.
    const BackupStore backups(BackupStore::DefaultFolder());
    GuardedWrite write(session.link(), session.prompter(), backups,
                       {!args.has(NoBackup.name), !args.has(NoVerify.name)});
    // The address is handed over before Run(); the help text below says it is written after the
    // verification.
    if (mac)
        write.AssignMAC(MacDeviceBytes(mac->address));
    const bool written = write.Run(document.config);
    // The address is remembered only after a successful write, so a failed write leaves the
    // remembered address as it was.
    if (written && mac)
        RememberWrittenMAC(mac->address, mac->nextSerial);
    // One record line is appended per run, successful or not. The outcome text is "ok", or the
    // first failure the prompter showed, or a generic text when none was shown. The MAC is filled
    // in only when the write succeeded with --mac.
    if (record) {
        const QString failure = session.prompter().firstFailure();
        record->append(USBSeries::RecordOf(write, session.link().DevicePort(),
                                           written && mac ? FormatMAC(mac->address) : QString(),
                                           args.positional().at(1),
                                           written             ? QStringLiteral("ok")
                                           : failure.isEmpty() ? QStringLiteral("Запись не выполнена")
                                                               : failure));
    }
    // The backup path and the version are reported whether or not the write succeeded, as long as
    // GuardedWrite got far enough to have them.
    if (!write.BackupPath().isEmpty())
        session.prompter().showMessage(MessageKind::Information, QStringLiteral("Готово"),
                                       QStringLiteral("Резервная копия: ") + write.BackupPath());
    if (!write.Version().isEmpty())
        session.prompter().showMessage(MessageKind::Information, QStringLiteral("Готово"),
                                       TUSBLink::VersionText(write.Version()));
    // Even a successful write returns 1 if any failure was shown along the way.
    return written ? session.status() : ExitFailed;
}

// The change list a write of the file would show, on standard output; nothing is written. Differences are
// no failure: only a device that could not be read is.
int diffConfig(const CommandArgs& args, DeviceSession& session, Console& console) {
    ConfigDocument document;
    if (!loadFile(args, session, document) || !session.connect())
        return ExitFailed;
    const BackupStore backups(BackupStore::DefaultFolder());
    // Both flags are false: a comparison needs no backup and no verification.
    GuardedWrite write(session.link(), session.prompter(), backups, {false, false});
    QString changes;
    // False means the device could not be read, and that failure has already been shown.
    if (!write.ReadChanges(document.config, changes))
        return ExitFailed;
    // An empty change list prints just a newline, still with status 0.
    console.printResult(changes + u'\n');
    return ExitSuccess;
}

int showVersion(const CommandArgs& args, DeviceSession& session, Console& console) {
    args.expectPositional(1, 1);
    if (!session.connect())
        return ExitFailed;
    const QString version = session.link().ReadVersion();
    // The version goes out only when the prompter showed no failure during the read.
    if (session.status() != ExitSuccess)
        return ExitFailed;
    console.printResult(version + u'\n');
    return ExitSuccess;
}

int showJournal(const CommandArgs& args, DeviceSession& session, Console& console) {
    args.expectPositional(1, 1);
    if (!session.connect())
        return ExitFailed;
    const QString journal = session.link().ReadJournal();
    if (session.status() != ExitSuccess)
        return ExitFailed;
    QString text;
    // JournalRecords() splits the raw journal, and each record becomes one output line.
    for (const QString& record : JournalRecords(journal))
        text += record + u'\n';
    console.printResult(text);
    return ExitSuccess;
}

int readMac(const CommandArgs& args, DeviceSession& session, Console& console) {
    args.expectPositional(1, 1);
    std::array<quint8, 3> bytes{};
    // The array is printed only after both the connection and the read succeeded.
    if (!session.connect() || !session.link().ReadMAC(bytes))
        return ExitFailed;
    // ReadMAC() fills three bytes; DeviceMAC() builds the full address from them for FormatMAC().
    console.printResult(FormatMAC(DeviceMAC(bytes)) + u'\n');
    return ExitSuccess;
}

// Writes the address given, or with "next" the one the MAC address window proposes, and records it in
// "LastMACAddr" as that window does. The address written is the result, for a label or a log.
int writeMac(const CommandArgs& args, DeviceSession& session, Console& console) {
    args.expectPositional(2, 2);
    const MacChoice mac = ChosenMac(args.positional().at(1));
    if (!session.connect() || !session.link().WriteMAC(MacDeviceBytes(mac.address)))
        return ExitFailed;
    // The address is remembered only once the device has accepted it, so a failed write leaves
    // "next" where it was.
    RememberWrittenMAC(mac.address, mac.nextSerial);
    // The printed address is the one written, whether it was given directly or chosen by "next".
    console.printResult(FormatMAC(mac.address) + u'\n');
    return ExitSuccess;
}

// Waits for the port of --port to appear (or with --gone to go), looking at the system's port list twice a
// second; status 1 when --timeout expires first.
int waitForDevice(const CommandArgs& args, Console& console) {
    args.expectPositional(1, 1);
    const QString port = args.value(Port.name);
    // Waiting needs an explicit port, because there is nothing to search for while polling. A
    // missing --port yields an empty value here and is refused, like "auto".
    if (port.isEmpty() || port == Automatic)
        throw UsageError(QStringLiteral("Для ожидания нужен порт (--port)"));
    // Without --timeout the deadline never expires. Seconds may have fractions and are turned into
    // milliseconds: "1.5" gives 1500. 86400 seconds is one day.
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    if (args.has(Timeout.name)) {
        bool ok = false;
        const double seconds = args.value(Timeout.name).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 86400)
            throw UsageError(QStringLiteral("--timeout: число секунд от 0 до 86400"));
        deadline.setRemainingTime(qint64(seconds * 1000));
    }
    TerminalOperationView view(console);
    const bool gone = args.has(Gone.name);
    view.setStepText(gone ? USBSeries::UnplugText() : USBSeries::WaitingText());
    view.setProgress(0, 0);
    const QtSerialPortInfoSource ports;
    // Nothing here ever sets the stop flag, so only the port's change or the deadline ends the
    // wait.
    const bool stopped = false;
    // !gone asks for the port to appear and gone asks for it to vanish; the port list is looked at
    // every 500 ms.
    if (USBSeries::WaitForPort(ports, port, !gone, view, std::chrono::milliseconds(500), deadline, stopped))
        return ExitSuccess;
    // Here only the deadline ends the wait without success, so the message names the timeout.
    console.printMessage(QStringLiteral("Время ожидания истекло"));
    return ExitFailed;
}

int reboot(const CommandArgs& args, DeviceSession& session) {
    args.expectPositional(1, 1);
    if (!session.connect())
        return ExitFailed;
    session.link().Reboot();
    // The status is taken after Reboot(), so a failure the link reported during the reboot gives
    // 1.
    return session.status();
}

// All options are parsed together, so an option unknown to the whole command is a usage error
// whatever the action. expectOnly() then narrows the options to the action's own. A session is
// built only after that, so a wrong option never opens a port.
int device(const QStringList& arguments, Console& console) {
    const CommandArgs args(arguments,
                           {Port, Output, Like, Password, Yes, NoBackup, NoVerify, Mac, Record, Gone, Timeout});
    // At least the action word must be present; each action checks its own count.
    args.expectPositional(1, -1);
    const QString action = args.positional().at(0);
    const auto run = [&](const QList<CommandArgs::Option>& options, const auto& body) {
        // --port is allowed for every action, and each call adds that action's own options to it.
        args.expectOnly(QList<CommandArgs::Option>{Port} + options);
        // The session and its link exist only for the length of the body's call.
        DeviceSession session(console, args);
        return body(session);
    };
    if (action == u"read")
        return run({Output, Like, Password}, [&](DeviceSession& s) { return readConfig(args, s); });
    if (action == u"write")
        return run({Yes, NoBackup, NoVerify, Mac, Record}, [&](DeviceSession& s) { return writeConfig(args, s); });
    if (action == u"diff")
        return run({}, [&](DeviceSession& s) { return diffConfig(args, s, console); });
    if (action == u"version")
        return run({}, [&](DeviceSession& s) { return showVersion(args, s, console); });
    if (action == u"journal")
        return run({}, [&](DeviceSession& s) { return showJournal(args, s, console); });
    if (action == u"mac-read")
        return run({}, [&](DeviceSession& s) { return readMac(args, s, console); });
    if (action == u"mac-write")
        return run({}, [&](DeviceSession& s) { return writeMac(args, s, console); });
    if (action == u"wait") {
        // "wait" builds no session: it watches the port list and never opens the port.
        args.expectOnly({Port, Gone, Timeout});
        return waitForDevice(args, console);
    }
    if (action == u"reboot")
        return run({}, [&](DeviceSession& s) { return reboot(args, s); });
    // An action word outside the table is a usage error, so the dispatcher shows the usage lines.
    throw UsageError(QStringLiteral("Неизвестная команда device %1").arg(action));
}

} // namespace

// Every usage form starts with the shared --port prefix, so the help shows the option in each
// form.
QList<CliCommand> DeviceCommands() {
    const QString port = QStringLiteral("device [--port NAME|PATH|auto] ");
    return {
        {QStringLiteral("device"),
         {port + QStringLiteral("read -o FILE.kcf [--like FILE.kcf] [--password PASSWORD]"),
          port +
              QStringLiteral("write FILE.kcf [--no-backup] [--no-verify] [--yes] [--mac next|MAC] [--record FILE.csv]"),
          port + QStringLiteral("wait [--gone] [--timeout SECONDS]"), port + QStringLiteral("diff FILE.kcf"),
          port + QStringLiteral("version"), port + QStringLiteral("journal"), port + QStringLiteral("mac-read"),
          port + QStringLiteral("mac-write MAC|next"), port + QStringLiteral("reboot")},
         QStringLiteral(
             "Работа с устройством второго поколения (\"Kavor-II\") через его последовательный порт.\n"
             "--port: имя порта (ttyACM0), путь к нему или auto (по умолчанию) - поиск устройства, как в\n"
             "программе: сначала порты, где оно уже находилось (настройка \"FindKavors\"), затем порты USB.\n"
             "\n"
             "read      считывает конфигурацию в новый файл: все параметры с устройства, уровни доступа 0.\n"
             "          С --like уровни доступа, фиксация и пароль берутся из файла, а параметры с уровнем 2\n"
             "          не считываются и сохраняют значения файла. Файл с конфигурацией, зафиксированной\n"
             "          паролем, заменяется только с ключом --password, указывающим ее пароль.\n"
             "write     записывает конфигурацию файла в устройство и после успешной записи перезагружает его.\n"
             "          Сначала считывает конфигурацию устройства и сохраняет ее в папку резервных копий\n"
             "          (--no-backup - без копии), затем выводит изменяемые параметры и задает вопрос\n"
             "          подтверждения (--yes). Записанные параметры считываются снова и сравниваются\n"
             "          (--no-verify - без проверки); при расхождении устройство не перезагружается.\n"
             "          --mac записывает после проверки MAC-адрес (next - следующий, как mac-write next);\n"
             "          --record дописывает строку о записи в журнал производства (CSV).\n"
             "wait      ждет появления порта (--gone - исчезновения); код 1 по истечении --timeout секунд.\n"
             "diff      выводит параметры, которые изменит запись файла, и ничего не записывает.\n"
             "version   выводит версию устройства.\n"
             "journal   выводит журнал устройства, запись на строку.\n"
             "mac-read  выводит MAC-адрес устройства.\n"
             "mac-write записывает MAC-адрес (00:73:11:XX:XX:XX) и выводит его; next - следующий за последним\n"
             "          записанным (настройка \"LastMACAddr\"), который запоминается, как в окне MAC-адреса.\n"
             "reboot    перезагружает устройство.\n"
             "Если устройство не ответило или отказало, выводится сообщение и код завершения 1.\n"),
         device},
    };
}
