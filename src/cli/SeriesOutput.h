#pragma once

#include <functional>

class CommandArgs;
class Console;
class Prompter;
struct ProductionEntry;

// What both series commands share on the command line.

// The number of devices of --count, 0 when it is not given; raises UsageError for anything but a number
// above 0.
int SeriesCount(const CommandArgs& args);

// The question asked once for the whole series (--yes answers it); every device is then written without it.
void AskSeriesQuestion(Prompter& prompter);

// The device numbered `number` as the series recorded it: the number, the MAC address written and the result
// on a line of standard output, then the counters on standard error.
void PrintSeriesDevice(Console& console, int number, const ProductionEntry& entry, int done, int failed);

// What a series (USBSeries, AvrSeries) is given to print each device as it records it.
template <typename Series>
std::function<void(const ProductionEntry&)> SeriesPrinter(Console& console, const Series& series) {
    return [&console, &series, number = 0](const ProductionEntry& entry) mutable {
        PrintSeriesDevice(console, ++number, entry, series.Done(), series.Failed());
    };
}
