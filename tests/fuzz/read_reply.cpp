// A second-generation device as careless as it gets: every byte the link reads comes from the fuzzer, in
// pieces whose sizes the input decides, and the line drops when the input ends. Whatever arrives, the link
// ends each operation with its port closed, reports a failure through the prompter, never loses or adds a
// line of the store, never changes a value kept at level 2, and leaves a store that saves into a file that
// loads back the same (or says which parameter to fix).
#include "FuzzCheck.h"

#include "platform/OperationView.h"
#include "platform/Prompter.h"
#include "platform/SerialPort.h"
#include "usblink/TUSBLink.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Hands out the input as the replies of a device; once it is used up, the line has dropped.
class ScriptedPort : public SerialPort {
public:
    ScriptedPort(const std::uint8_t* data, std::size_t size)
        : m_input(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    bool open(const QString&) override {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool setLineSettings(int) override { return true; }
    bool setDtr(bool) override { return true; }
    bool setRts(bool) override { return true; }
    qint64 write(const char*, qint64 count, int) override { return count; }
    qint64 read(char* data, qint64 count, int, int) override {
        if (m_at >= m_input.size())
            return -1;
        // The first byte of the input chooses how the rest is cut into reads, so that lines split anywhere.
        const qint64 piece = 1 + (quint8(m_input.at(0)) + 7 * m_reads++) % 37;
        const qint64 n = qMin(qMin(count, piece), m_input.size() - m_at);
        std::memcpy(data, m_input.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    void clearInput() override {}
    void clearError() override {}
    QString errorText() const override { return QStringLiteral("Устройство отключено"); }

private:
    QByteArray m_input;
    qsizetype m_at = 1;
    qint64 m_reads = 0;
    bool m_open = false;
};

class NoView : public OperationView {
public:
    void setStepText(const QString&) override {}
    void setProgressVisible(bool) override {}
    void setProgress(int, int) override {}
    void setShown(bool) override {}
    void keepAlive() override {}
};

class CountingPrompter : public Prompter {
public:
    void showMessage(MessageKind, const QString&, const QString&) override { ++messages; }
    bool askYesNo(const QString&, const QString&) override { FuzzFailure(QStringLiteral("the link asked a question")); }
    Answer askYesNoCancel(const QString&, const QString&) override {
        FuzzFailure(QStringLiteral("the link asked a question"));
    }
    int messages = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const TConfig filled = FilledSecondGenerationStore();
    TConfig config = filled;
    auto owned = std::make_unique<ScriptedPort>(data, size);
    ScriptedPort* port = owned.get();
    NoView view;
    CountingPrompter prompter;
    TUSBLink link(std::move(owned), view, prompter, {QStringLiteral("Авто"), QStringLiteral("fuzz")},
                  [] { return QStringList(); });
    FuzzRequire(link.Connect(1), QStringLiteral("an explicit port was not taken"));

    const auto failures = [&prompter] { return prompter.messages; };
    int before = failures();
    const bool read = link.ReadConfig(config);
    FuzzRequire(!port->isOpen(), QStringLiteral("ReadConfig left the port open"));
    FuzzRequire(read == (failures() == before), QStringLiteral("ReadConfig's result and its message disagree"));

    RequireLinesAndKeptValues(filled, config);
    RequireSavesOrNamesAParameter(config, false, QString());

    // The other operations read from what is left of the input.
    before = failures();
    const QString version = link.ReadVersion();
    FuzzRequire(!port->isOpen(), QStringLiteral("ReadVersion left the port open"));
    FuzzRequire(version.isEmpty() || failures() == before, QStringLiteral("ReadVersion failed with a result"));
    link.ReadJournal();
    FuzzRequire(!port->isOpen(), QStringLiteral("ReadJournal left the port open"));
    std::array<quint8, 3> mac = {1, 2, 3};
    before = failures();
    if (!link.ReadMAC(mac))
        FuzzRequire(mac == std::array<quint8, 3>{1, 2, 3} && failures() == before + 1,
                    QStringLiteral("a failed ReadMAC changed the address or said nothing"));
    FuzzRequire(!port->isOpen(), QStringLiteral("ReadMAC left the port open"));
    return 0;
}
