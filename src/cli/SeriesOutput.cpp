/*
 * Reads the series options and prints each recorded device: one tab-separated line per device on
 * standard output for a script, with the running counters on standard error.
 */
#include "cli/SeriesOutput.h"

#include "cli/CommandArgs.h"
#include "cli/Console.h"
#include "platform/Prompter.h"
#include "series/ProductionRecord.h"

int SeriesCount(const CommandArgs& args) {
    const QString option = QStringLiteral("--count");
    if (!args.has(option))
        return 0;
    bool ok = false;
    // "--count 0", "--count -3" and "--count ten" all raise UsageError; only a missing option
    // gives 0.
    const int count = args.value(option).toInt(&ok);
    if (!ok || count < 1)
        throw UsageError(QStringLiteral("--count: число устройств больше 0"));
    return count;
}

void AskSeriesQuestion(Prompter& prompter) {
    // The returned answer is not looked at, so only a prompter that raises on no can stop the
    // series here.
    prompter.askYesNo(QStringLiteral("Предупреждение"),
                      QStringLiteral("Записать в каждое подключаемое устройство текущий набор параметров?"));
}

void PrintSeriesDevice(Console& console, int number, const ProductionEntry& entry, int done, int failed) {
    console.printResult(QStringList{QString::number(number), entry.macWritten, entry.result}.join(u'\t') + u'\n');
    console.printMessage(QStringLiteral("Готово: %1, ошибок: %2").arg(done).arg(failed));
}
