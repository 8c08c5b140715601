#pragma once

#include <QString>

#include <optional>

// The command-line programming tools the programmer kind "AVR ISP MkII" runs, told apart by the tool's file
// name. The first two exist for Windows only; avrdude drives the same programmer wherever it runs.
enum class ToolFlavour { Stk500, Atprogram, Avrdude };

// The flavour of the tool at `path` by its file name in any case: "STK500.EXE", "ATPROGRAM.EXE", "AVRDUDE" or
// "AVRDUDE.EXE"; none for any other name. Stored paths may come from Windows, so "\" separates folders on
// every platform.
std::optional<ToolFlavour> ToolFlavourOf(const QString& path);
// The flavour of the tool at `path` for a programmer that is to run it: a KavorError "Неизвестная программа
// для программирования" for a name ToolFlavourOf does not know.
ToolFlavour RequiredToolFlavour(const QString& path);

// The failure a tool's output reports whatever the command was: "Программатор AVR ISP не найден" when the
// programmer is missing or does not answer, "Не могу включить режим программирования, возможно устройство
// отключено" when the target does not enter programming mode; empty when it reports neither. A success
// phrase beside such a report does not outweigh it.
QString ToolFailure(ToolFlavour flavour, const QString& outputText);
