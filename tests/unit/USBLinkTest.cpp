/*
 * Exercises TUSBLink, the serial link to a Kavor-II device, against scripted ports and emulated
 * devices. The framing test feeds one byte stream in reads of every size; the fixture tests open a
 * real serial port on an emulator's path, give the link a recording view and prompter, and then
 * inspect the emulator's command log, the steps the view was given and the messages the prompter
 * showed. A link takes a list of configured ports whose index 0 is the automatic search, plus a
 * function that lists the system's ports. TUSBLink::FoundPort is static and shared by every link,
 * so each test clears it first; every operation is expected to leave its port closed and its
 * window hidden.
 */
#include "config/TConfig.h"
#include "platform/QtSerialPort.h"
#include "platform/Registry.h"
#include "usblink/TUSBLink.h"

#include "Kavor2Emulator.h"
#include "QtPrinters.h"
#include "RecordingOperationView.h"
#include "RecordingPrompter.h"
#include "ScriptedSerialPort.h"
#include "TempSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A path that cannot be opened, used wherever a port has to be missing.
const QString NoPort = QStringLiteral("/nonexistent/ttyACM9");

// The step text the view shows while the search probes one port.
QString probeStep(const QString& port) {
    return QStringLiteral("Проверяю Kavor-II на ") + port + QStringLiteral("...");
}

TConfig secondGeneration() {
    TConfig config;
    config.SetDeviceType(1);
    return config;
}

TEST(ReplyLines, AreFramedWhereverTheReadsCutThem) {
    // Text before a '#' and lines without one are dropped: "xx#RM20 24" yields "#RM20 24" and "zz"
    // yields nothing.
    const QByteArray stream = "xx#RM20 24\r\n#OK\r\nzz\r\n#Kavor-II v2.07\r\n";
    // Piece sizes run from one byte to the whole stream, so every cut through a line, including
    // one between \r and \n, is tried.
    for (qint64 piece = 1; piece <= stream.size(); ++piece) {
        RecordingOperationView view;
        RecordingPrompter prompter;
        // The script hands out at most `piece` bytes per read, whatever size is asked for.
        TUSBLink link(std::make_unique<ScriptedSerialPort>(stream, [piece](qint64) { return piece; }), view, prompter,
                      {QStringLiteral("Авто")}, [] { return QStringList(); });
        ASSERT_EQ(link.OpenPort(QStringLiteral("piecewise")), QString());
        QStringList replies;
        for (int i = 0; i < 3; ++i)
            replies.append(link.ReadReply());
        EXPECT_EQ(replies, (QStringList{"#RM20 24", "#OK", "#Kavor-II v2.07"})) << "reads of " << piece;
    }
}

class LinkOnEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        // FoundPort outlives any link, so a value left by an earlier test would let Connect(0)
        // skip the search.
        TempSettings::clear();
        TUSBLink::FoundPort.clear();
    }

    // The vector holds pointers, so references returned earlier stay valid as more emulators are
    // added.
    Kavor2Emulator& device(const QStringList& faults = {}) {
        Kavor2Options options;
        options.faults = faults;
        m_devices.push_back(std::make_unique<Kavor2Emulator>(options));
        return *m_devices.back();
    }

    // A link whose settings offer "Авто" and `ports`; the automatic search is given `systemPorts`.
    TUSBLink& link(const QStringList& ports = {}, const QStringList& systemPorts = {}) {
        // Assigning m_link destroys the previous link; systemListings counts how often a search
        // asked for the system's ports.
        m_link = std::make_unique<TUSBLink>(std::make_unique<QtSerialPort>(), view, prompter,
                                            QStringList{QStringLiteral("Авто")} + ports, [this, systemPorts] {
                                                ++systemListings;
                                                return systemPorts;
                                            });
        return *m_link;
    }

    TUSBLink& connectedTo(const QString& port) {
        TUSBLink& l = link({port});
        // Index 1 is the first explicit port after "Авто", so no search runs.
        EXPECT_TRUE(l.Connect(1));
        return l;
    }

    // The whole parameter set a device holds, as a read gives it.
    TConfig readFrom(const QString& port) {
        TConfig config = secondGeneration();
        EXPECT_TRUE(connectedTo(port).ReadConfig(config));
        return config;
    }

    // Every operation ends with its port closed (free for the next one) and its window hidden.
    void expectEnded(const QString& port) {
        // Opening the port afresh below proves that the operation released it.
        EXPECT_FALSE(m_link->PortOpen());
        EXPECT_FALSE(view.shown);
        EXPECT_EQ(view.timesShown, view.timesHidden);
        QtSerialPort again;
        EXPECT_TRUE(again.open(port)) << again.errorText().toStdString();
    }

    // The read sequence: one #R command per read code, then #B, #L and #A, which fill the balance,
    // level and address values.
    static QStringList readCommands() {
        QStringList codes;
        secondGeneration().GetReadCodes(codes);
        QStringList commands;
        for (const QString& code : codes)
            commands.append(QStringLiteral("#R") + code);
        return commands + QStringList{"#B", "#L", "#A"};
    }

    TempSettings m_settings;
    // Declared before the link, which still talks to them while closing.
    std::vector<std::unique_ptr<Kavor2Emulator>> m_devices;
    RecordingOperationView view;
    RecordingPrompter prompter;
    int systemListings = 0;
    std::unique_ptr<TUSBLink> m_link;
};

TEST_F(LinkOnEmulator, ReadsEveryParameterThenBalanceLevelAndAddress) {
    Kavor2Emulator& d = device();
    // M06 and M23 come back as four comma-separated fields each, stored under the codes -1 to -4.
    d.setValue("M06", "1,0,1,1");
    d.setValue("M23", "9");
    d.setValue("M20", "24");
    d.setValue("S01", "192,168,0,1");
    // The identifier's fields are read as one hex digit each: 1,2,3,10 becomes "123A"; S01's
    // commas become dots.
    d.setValue("I01", "1,2,3,10");
    d.setValue("G03", "интернет");
    TConfig config = secondGeneration();
    TUSBLink& l = connectedTo(d.portPath());
    EXPECT_EQ(l.DevicePort(), d.portPath());

    EXPECT_TRUE(l.ReadConfig(config));

    const QStringList commands = readCommands();
    EXPECT_EQ(d.commandLog(), commands);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"M06-1", "1"},  {"M06-2", "0"},      {"M06-3", "1"}, {"M06-4", "1"}, {"M23-1", "1"},
        {"M23-2", "0"},  {"M23-3", "0"},      {"M23-4", "1"}, {"M20", "24"},  {"S01", "192.168.0.1"},
        {"I01", "123A"}, {"G03", "интернет"}, {"#B", "150"},  {"#L", "23"},   {"#A", "10.0.0.15"}};
    for (const auto& [code, value] : expected)
        EXPECT_EQ(config.GetValue(code), QString(value)) << code;
    // One step for the operation as a whole, then one for each command sent.
    QStringList steps{"Чтение данных..."};
    for (const QString& command : commands)
        steps.append("Выполнение команды " + command + "...");
    EXPECT_EQ(view.steps, steps);
    EXPECT_EQ(prompter.texts(), QStringList());
    expectEnded(d.portPath());
}

TEST_F(LinkOnEmulator, WritesTheWriteListAndTheDeviceReadsBackTheSame) {
    Kavor2Emulator& d = device();
    TConfig config = readFrom(d.portPath());
    for (const auto& [code, value] : std::vector<std::pair<const char*, const char*>>{
             {"M06-2", "1"}, {"M23-3", "1"}, {"M20", "12"}, {"S02", "10.1.2.3"}, {"I01", "9F0C"}, {"G03", "интернет"}})
        ASSERT_TRUE(config.SetValue(code, value, 0)) << code;
    QStringList list;
    config.GetWriteList(list);
    // Cleared so that the log and the steps hold only what the write sends.
    d.clearCommandLog();
    view.steps.clear();

    EXPECT_TRUE(m_link->WriteConfig(config));

    QStringList sent;
    QStringList steps{"Запись данных..."};
    for (const QString& line : list) {
        const QString code = line.section(u'=', 0, 0);
        // Each write-list entry "code=value" is expected on the wire as "#Wcode value".
        sent.append("#W" + code + " " + line.section(u'=', 1));
        steps.append("Выполнение команды #W" + code + "...");
    }
    EXPECT_EQ(d.commandLog(), sent);
    EXPECT_EQ(view.steps, steps);
    // The device got the Cyrillic text in its own code page.
    EXPECT_EQ(d.value("G03"), QStringLiteral("интернет"));
    // The reverse of the read: "9F0C" is sent as one decimal number per hex digit, 9,15,0,12.
    EXPECT_EQ(d.value("I01"), QStringLiteral("9,15,0,12"));
    expectEnded(d.portPath());

    // Reading the device back must give every value the configuration holds.
    const TConfig back = readFrom(d.portPath());
    for (const TConfigLine& line : config.Lines())
        EXPECT_EQ(back.GetValue(line.code), config.GetValue(line.code)) << line.code.toStdString();
    EXPECT_EQ(prompter.texts(), QStringList());
}

TEST_F(LinkOnEmulator, BalanceIsTakenAsTheDeviceReportsIt) {
    Kavor2Emulator& d = device();
    for (const auto& [reply, stored] : std::vector<std::pair<const char*, const char*>>{
             {"Not ready", "0"}, {"SIM Not ready", "0"}, {"12.50", "12.50"}, {"-3.20", "-3.20"}, {"7,5", "7,5"}}) {
        d.setValue("#B", reply);
        EXPECT_EQ(readFrom(d.portPath()).GetValue("#B"), QString(stored)) << reply;
    }
    EXPECT_EQ(prompter.texts(), QStringList());
}

TEST_F(LinkOnEmulator, RebootJournalAndMacAddress) {
    Kavor2Emulator& d = device();
    TUSBLink& l = connectedTo(d.portPath());

    l.Reboot();
    EXPECT_EQ(l.ReadJournal(), d.value("#J"));
    std::array<quint8, 3> mac{};
    EXPECT_TRUE(l.ReadMAC(mac));
    EXPECT_EQ(mac, (std::array<quint8, 3>{0x40, 0x00, 0x01}));
    EXPECT_TRUE(l.WriteMAC({0x40, 0x00, 0x02}));
    EXPECT_TRUE(l.ReadMAC(mac));
    EXPECT_EQ(mac, (std::array<quint8, 3>{0x40, 0x00, 0x02}));
    d.setValue("#J", "");
    EXPECT_EQ(l.ReadJournal(), QString()); // an empty journal is no failure

    // WriteMAC sends the three bytes in decimal, so 0x40,0x00,0x02 goes out as "64,0,2".
    EXPECT_EQ(d.commandLog(), QStringList({"#S", "#J", "#RI03", "#WI03 64,0,2", "#RI03", "#J"}));
    EXPECT_EQ(view.steps, QStringList({"Перезагрузка устройства...", "Чтение журнала...", "Чтение MAC-адреса...",
                                       "Запись MAC-адреса...", "Чтение MAC-адреса...", "Чтение журнала..."}));
    EXPECT_EQ(prompter.texts(), QStringList());
    expectEnded(d.portPath());
}

TEST_F(LinkOnEmulator, BadRepliesEndTheOperationWithTheirMessage) {
    using Operation = std::function<bool(TUSBLink&)>;
    const Operation readConfig = [](TUSBLink& l) {
        TConfig config = secondGeneration();
        return l.ReadConfig(config);
    };
    const Operation readVersion = [](TUSBLink& l) { return !l.ReadVersion().isEmpty(); };
    const Operation readMac = [](TUSBLink& l) {
        std::array<quint8, 3> mac{1, 2, 3};
        const bool ok = l.ReadMAC(mac);
        EXPECT_EQ(mac, (std::array<quint8, 3>{1, 2, 3})); // untouched by a failed read
        return ok;
    };
    const Operation writeMac = [](TUSBLink& l) { return l.WriteMAC({0x40, 0x00, 0x02}); };
    struct Case {
        QStringList faults;
        QMap<QString, QString> state;
        Operation operation;
        QString message;
        bool forgetsFoundPort;
    };
    // Each case pairs emulator faults or preset values with the one error message expected; only
    // the version failures keep FoundPort.
    const std::vector<Case> cases = {
        {{"err=M20"}, {}, readConfig, "Ошибка #ERR выполнения команды #RM20", true},
        {{}, {{"M20", "x"}}, readConfig, "Неверный ответ на команду #RM20", true},
        {{"err=B"}, {}, readConfig, "Ошибка чтения баланса", true},
        {{"balance=12.505"}, {}, readConfig, "Ошибка чтения баланса", true},
        {{"err=L"}, {}, readConfig, "Ошибка чтения GSM уровня", true},
        {{"err=A"}, {}, readConfig, "Ошибка чтения IP", true},
        {{"err=V"}, {}, readVersion, "Ошибка #ERR чтения версии", false},
        {{}, {{"#V", "Kavor-II 2.07"}}, readVersion, "Ошибка чтения версии", false},
        {{"err=MAC"}, {}, readMac, "Ошибка #ERR чтения MAC-адреса", true},
        {{"macreply=64,0"}, {}, readMac, "Ошибка в результате чтения MAC-адреса", true},
        {{"macreply=64,0,300"}, {}, readMac, "Ошибка в результате чтения MAC-адреса", true},
        {{"err=MAC"}, {}, writeMac, "Ошибка #ERR записи MAC-адреса", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.faults.join(' ').toStdString());
        Kavor2Emulator& d = device(c.faults);
        for (auto it = c.state.begin(); it != c.state.end(); ++it)
            d.setValue(it.key(), it.value());
        prompter.messages.clear();
        // Set before each case so the check below can see whether the failure cleared it.
        TUSBLink::FoundPort = d.portPath();
        TUSBLink& l = connectedTo(d.portPath());

        EXPECT_FALSE(c.operation(l));

        // Exactly one message, an error under the caption "Ошибка", whichever operation failed.
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
        EXPECT_EQ(prompter.messages[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(prompter.messages[0].text, c.message);
        EXPECT_EQ(TUSBLink::FoundPort, c.forgetsFoundPort ? QString() : d.portPath());
        expectEnded(d.portPath());
    }
}

TEST_F(LinkOnEmulator, ARefusedWriteStopsAtThatCommand) {
    // Read from a fresh device so the configuration holds a full parameter set for the refusing
    // device.
    TConfig config = readFrom(device().portPath());
    ASSERT_TRUE(config.SetValue("M20", "12", 0));
    Kavor2Emulator& d = device({"err=M20"});
    TUSBLink& l = connectedTo(d.portPath());
    EXPECT_FALSE(l.WriteConfig(config));
    EXPECT_EQ(prompter.texts(), QStringList({"Ошибка #ERR выполнения команды #WM20"}));
    // The write stops at the refused command: the last logged command is the write of M20.
    EXPECT_EQ(d.commandLog().last(), QStringLiteral("#WM20 12"));
    expectEnded(d.portPath());

    // An identifier the device cannot take stops the write before its first command.
    d.clearCommandLog();
    prompter.messages.clear();
    // An empty identifier is refused before any command is sent, so the log stays empty.
    ASSERT_TRUE(config.SetValue("I01", "", 0));
    EXPECT_FALSE(l.WriteConfig(config));
    EXPECT_EQ(prompter.texts(), QStringList({"Не указан идентификатор"}));
    EXPECT_EQ(d.commandLog(), QStringList());
    expectEnded(d.portPath());
}

TEST_F(LinkOnEmulator, NoiseIsSkippedAndALineWithoutItsEndIsTakenAfterAPause) {
    Kavor2Emulator& noisy = device({"noise"});
    noisy.setValue("M20", "24");
    EXPECT_EQ(readFrom(noisy.portPath()).GetValue("M20"), QStringLiteral("24"));

    Kavor2Emulator& unended = device({"nocrlf"});
    view.keepAliveCalls = 0;
    // The version reply has no CRLF, yet it is taken after a pause, and the view is kept alive
    // meanwhile.
    EXPECT_EQ(connectedTo(unended.portPath()).ReadVersion(), QStringLiteral("2.07"));
    // The window was kept alive while the line waited for its end.
    EXPECT_GT(view.keepAliveCalls, 10);
    EXPECT_EQ(prompter.texts(), QStringList());
    expectEnded(unended.portPath());
}

// A device found before goes silent: reading its version fails for want of a link and forgets it, as a
// failed read of its parameters does, so the next automatic connection searches (and finds nothing).
TEST_F(LinkOnEmulator, SilentDevice) {
    Kavor2Emulator& d = device({"silent"});
    TUSBLink::FoundPort = d.portPath();
    TUSBLink& l = link({}, {d.portPath()});
    // With FoundPort set, Connect(0) takes that port without probing: the emulator's log stays
    // empty.
    ASSERT_TRUE(l.Connect(0));
    EXPECT_EQ(d.commandLog(), QStringList());

    EXPECT_EQ(l.ReadVersion(), QString());
    EXPECT_EQ(TUSBLink::FoundPort, QString());
    TUSBLink::FoundPort = d.portPath();
    TConfig config = secondGeneration();
    EXPECT_FALSE(l.ReadConfig(config));
    EXPECT_EQ(TUSBLink::FoundPort, QString());
    // FoundPort is now empty, so Connect searches the one system port; the silent device gets #V
    // and never answers.
    EXPECT_FALSE(l.Connect(0));

    EXPECT_EQ(prompter.texts(),
              QStringList({"Ошибка  чтения версии", "Ошибка выполнения команды #RM06", "Kavor-II не найден"}));
    EXPECT_EQ(d.commandLog(), QStringList({"#V", "#RM06", "#V"}));
    EXPECT_EQ(view.steps.last(), probeStep(d.portPath()));
    expectEnded(d.portPath());
}

// The version step tells a link that failed (the command then stops at its one message) from a device
// that answered something unexpected (it is still there, and the command goes on).
TEST_F(LinkOnEmulator, TheVersionStepTellsAFailedLinkFromAWrongAnswer) {
    const struct {
        QStringList faults;
        bool portMissing;
        QString message;
        bool linkFailed;
    } cases[] = {
        {{}, true, NoPort + ": ", true},
        {{"silent"}, false, "Ошибка  чтения версии", true},
        {{"hangup=1"}, false, "Устройство отключено", true},
        {{"err=V"}, false, "Ошибка #ERR чтения версии", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults.join(' ').toStdString());
        Kavor2Emulator& d = device(c.faults);
        prompter.messages.clear();
        // A missing port fails at open, so the message starts with the path and nothing reaches
        // the emulator.
        TUSBLink& l = connectedTo(c.portMissing ? NoPort : d.portPath());

        EXPECT_EQ(l.ReadVersion(), QString());
        // Only a failed link sets LinkFailed; a device that answered #ERR is still reachable.
        EXPECT_EQ(l.LinkFailed(), c.linkFailed);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(c.message)) << prompter.messages[0].text.toStdString();
        EXPECT_EQ(d.commandLog(), c.portMissing ? QStringList() : QStringList({"#V"}));
        EXPECT_FALSE(l.PortOpen());
        EXPECT_FALSE(view.shown);

        // The next operation judges its own link.
        if (!c.linkFailed) {
            TConfig config = secondGeneration();
            // The next operation resets LinkFailed, judging its own link afresh.
            EXPECT_TRUE(l.ReadConfig(config));
            EXPECT_FALSE(l.LinkFailed());
        }
    }
}

TEST_F(LinkOnEmulator, AHangUpInTheMiddleOfAReadEndsIt) {
    // With this fault the emulator goes away during the read; its log holds exactly five commands.
    Kavor2Emulator& d = device({"hangup=5"});
    TUSBLink::FoundPort = d.portPath();
    TConfig config = secondGeneration();
    TUSBLink& l = connectedTo(d.portPath());
    EXPECT_FALSE(l.ReadConfig(config));
    EXPECT_EQ(prompter.texts(), QStringList({"Устройство отключено"}));
    EXPECT_EQ(d.commandLog().size(), 5);
    EXPECT_EQ(TUSBLink::FoundPort, QString());
    EXPECT_FALSE(l.PortOpen());
    EXPECT_FALSE(view.shown);
}

TEST_F(LinkOnEmulator, ExplicitPortsAreTakenWithoutAProbe) {
    Kavor2Emulator& d = device();
    TUSBLink& l = link({d.portPath(), NoPort});
    // Connect with an explicit index takes that port unopened, even NoPort, and sends nothing.
    EXPECT_TRUE(l.Connect(1));
    EXPECT_EQ(l.DevicePort(), d.portPath());
    EXPECT_TRUE(l.Connect(2));
    EXPECT_EQ(l.DevicePort(), NoPort);
    EXPECT_EQ(d.commandLog(), QStringList());
    EXPECT_EQ(view.steps, QStringList());

    // The port is opened by the operation, which reports why it could not.
    EXPECT_EQ(l.ReadVersion(), QString());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(NoPort + ": ")) << prompter.messages[0].text.toStdString();
    EXPECT_GT(prompter.messages[0].text.size(), NoPort.size() + 2);
    EXPECT_FALSE(l.PortOpen());

    // A stored port index outside the list offers no port.
    prompter.messages.clear();
    // Index 3 is past the end of the three-entry list and -1 is before its start; neither runs a
    // search.
    EXPECT_FALSE(l.Connect(3));
    EXPECT_FALSE(l.Connect(-1));
    EXPECT_EQ(prompter.texts(), QStringList({"Не выбран порт Kavor-II", "Не выбран порт Kavor-II"}));
    EXPECT_EQ(systemListings, 0);
}

TEST_F(LinkOnEmulator, SearchProbesTheSystemPortsAndRemembersEveryOneThatAnswers) {
    Kavor2Emulator& first = device();
    Kavor2Emulator& modem = device();
    modem.setValue("#V", "Modem v1.0");
    Kavor2Emulator& second = device();
    const QStringList system{NoPort, first.portPath(), modem.portPath(), second.portPath()};

    // NoPort fails to open and the modem's version reply is not taken as a Kavor-II, yet the
    // search goes on past both.
    EXPECT_TRUE(link({}, system).Connect(0));

    EXPECT_EQ(m_link->DevicePort(), second.portPath()); // the last that answers
    EXPECT_EQ(TUSBLink::FoundPort, second.portPath());
    // Every port that answered as a Kavor-II is stored in FindKavors, each followed by CRLF; the
    // modem is left out.
    EXPECT_EQ(RegReadStr("FindKavors", QString()), first.portPath() + "\r\n" + second.portPath() + "\r\n");
    QStringList steps;
    for (const QString& port : system)
        steps.append(probeStep(port));
    EXPECT_EQ(view.steps, steps);
    for (Kavor2Emulator* d : {&first, &modem, &second})
        EXPECT_EQ(d->commandLog(), QStringList({"#V"}));
    expectEnded(second.portPath());

    // Found once for the life of the process: the next automatic connection probes nothing.
    view.steps.clear();
    // A fresh link still finds FoundPort set, so no step is shown and the system list is asked for
    // only once.
    EXPECT_TRUE(link({}, system).Connect(0));
    EXPECT_EQ(m_link->DevicePort(), second.portPath());
    EXPECT_EQ(view.steps, QStringList());
    EXPECT_EQ(systemListings, 1);
    EXPECT_EQ(prompter.texts(), QStringList());
}

TEST_F(LinkOnEmulator, RememberedPortsAreProbedFirstAndTheSystemOnesOnlyWhenNoneAnswers) {
    Kavor2Emulator& first = device();
    Kavor2Emulator& second = device();
    Kavor2Emulator& other = device();

    RegWriteStr("FindKavors", first.portPath() + "\r\n" + second.portPath() + "\r\n");
    // Both remembered ports are probed and the system's ports are never listed.
    EXPECT_TRUE(link({}, {other.portPath()}).Connect(0));
    EXPECT_EQ(m_link->DevicePort(), second.portPath());
    EXPECT_EQ(first.commandLog(), QStringList({"#V"}));
    EXPECT_EQ(second.commandLog(), QStringList({"#V"}));
    EXPECT_EQ(systemListings, 0);

    // No remembered port answers: the system's ports are probed, the remembered ones skipped.
    TUSBLink::FoundPort.clear();
    RegWriteStr("FindKavors", NoPort + "\r\n");
    view.steps.clear();
    // The remembered NoPort is not probed a second time while the system list is walked, and
    // FindKavors is rewritten from what this search found.
    EXPECT_TRUE(link({}, {NoPort, other.portPath()}).Connect(0));
    EXPECT_EQ(m_link->DevicePort(), other.portPath());
    EXPECT_EQ(view.steps, QStringList({probeStep(NoPort), probeStep(other.portPath())}));
    EXPECT_EQ(RegReadStr("FindKavors", QString()), NoPort + "\r\n" + other.portPath() + "\r\n");
    EXPECT_EQ(prompter.texts(), QStringList());
}

TEST_F(LinkOnEmulator, NoDeviceAnywhere) {
    EXPECT_FALSE(link({}, {NoPort}).Connect(0));
    EXPECT_EQ(prompter.texts(), QStringList({"Kavor-II не найден"}));
    // A search that finds nothing stores nothing in FindKavors.
    EXPECT_FALSE(TempSettings::contains("FindKavors"));
    EXPECT_FALSE(view.shown);
}

TEST_F(LinkOnEmulator, AnExchangeFailingDuringTheSearchEndsIt) {
    Kavor2Emulator& hangsUp = device({"hangup=1"});
    Kavor2Emulator& never = device();
    // The first probe's hang-up ends the whole search, so the second device is never asked.
    EXPECT_FALSE(link({}, {hangsUp.portPath(), never.portPath()}).Connect(0));
    EXPECT_EQ(prompter.texts(), QStringList({"Устройство отключено"}));
    EXPECT_EQ(never.commandLog(), QStringList());
    EXPECT_EQ(TUSBLink::FoundPort, QString());
    EXPECT_FALSE(m_link->PortOpen());
    EXPECT_FALSE(view.shown);
}

} // namespace
