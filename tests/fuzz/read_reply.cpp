// A second-generation device as careless as it gets: every byte the link reads comes from the fuzzer, in
// pieces whose sizes the input decides, and the line drops when the input ends. Whatever arrives, the link
// ends each operation with its port closed, reports a failure through the prompter, never loses or adds a
// line of the store, never changes a value kept at level 2, and leaves a store that saves into a file that
// loads back the same (or says which parameter to fix).
#include "FuzzCheck.h"

#include "platform/Prompter.h"
#include "usblink/TUSBLink.h"

#include "ScriptedSerialPort.h"
#include "SilentOperationView.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class CountingPrompter : public Prompter {
public:
    void showMessage(MessageKind, const QString&, const QString&) override { ++messages; }
    bool askYesNo(const QString&, const QString&, const QString&) override {
        FuzzFailure(QStringLiteral("the link asked a question"));
    }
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
    // The first byte of the input chooses how the rest is cut into reads, so that lines split anywhere.
    const quint8 cut = data[0];
    auto owned =
        std::make_unique<ScriptedSerialPort>(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)),
                                             [cut](qint64 readIndex) { return 1 + (cut + 7 * readIndex) % 37; });
    ScriptedSerialPort* port = owned.get();
    SilentOperationView view;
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
