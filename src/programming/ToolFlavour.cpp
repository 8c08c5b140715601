#include "programming/ToolFlavour.h"

#include "platform/KavorError.h"

#include <algorithm>

namespace {

struct FailurePhrase {
    const char* phrase;
    bool programmerMissing; // otherwise the target is not answering
};

// What the designed tools print, searched as written and in this order.
constexpr FailurePhrase DesignedToolPhrases[] = {
    {"Could not connect to", true},
    {"[ERROR] Could not find tool", true},
    {"Could not enter programming mode", false},
};

// What avrdude prints for the same situations. Its wording and case vary between versions, so the search
// ignores case; the programmer's phrases come first, since a silent programmer also yields an invalid
// signature.
constexpr FailurePhrase AvrdudePhrases[] = {
    {"unable to open programmer", true},
    {"cannot open port", true},
    {"can't open device", true},
    {"cannot open USB device", true},
    {"did not find any", true},
    {"programmer is not responding", true},
    {"timeout communicating with programmer", true},
    {"initialization failed", false},
    {"Target not detected", false},
    {"not responding to program enable", false},
    {"AVR device not responding", false},
    {"Invalid device signature", false},
};

} // namespace

std::optional<ToolFlavour> ToolFlavourOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1).toUpper();
    if (name == QLatin1String("STK500.EXE"))
        return ToolFlavour::Stk500;
    if (name == QLatin1String("ATPROGRAM.EXE"))
        return ToolFlavour::Atprogram;
    if (name == QLatin1String("AVRDUDE") || name == QLatin1String("AVRDUDE.EXE"))
        return ToolFlavour::Avrdude;
    return std::nullopt;
}

ToolFlavour RequiredToolFlavour(const QString& path) {
    const std::optional<ToolFlavour> flavour = ToolFlavourOf(path);
    if (!flavour)
        throw KavorError(QStringLiteral("Неизвестная программа для программирования"));
    return *flavour;
}

QString ToolFailure(ToolFlavour flavour, const QString& outputText) {
    const bool avrdude = flavour == ToolFlavour::Avrdude;
    const auto begin = avrdude ? std::begin(AvrdudePhrases) : std::begin(DesignedToolPhrases);
    const auto end = avrdude ? std::end(AvrdudePhrases) : std::end(DesignedToolPhrases);
    const Qt::CaseSensitivity cs = avrdude ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (auto it = begin; it != end; ++it) {
        if (outputText.contains(QLatin1String(it->phrase), cs))
            return it->programmerMissing
                       ? QStringLiteral("Программатор AVR ISP не найден")
                       : QStringLiteral("Не могу включить режим программирования, возможно устройство отключено");
    }
    return QString();
}
