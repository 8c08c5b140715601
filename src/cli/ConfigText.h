#pragma once

#include "cli/ConfigDocument.h"

#include <QString>

// The text form of a configuration, for review, diff and editing: the lines "generation 1|2", "fixed 0|1",
// "password TEXT" (only when a password is set), then one "LEVELCODE=VALUE" line per parameter a file keeps,
// exactly as a configuration file's body holds it ("1M06-1=0"). Values that come only from a device are
// left out, as files leave them out. Lines end in LF; the text is stored as UTF-8.

// Raises KavorError for a configuration a file could not keep, with the message a save would give: the
// text form holds exactly what a file holds.
QString ConfigToText(const ConfigDocument& document);

// Reads the text form. The first line names the generation; the parameters the text does not list keep the
// values of a new configuration of that generation. Each value is taken as a configuration file's line is,
// so every value a file accepts is accepted and nothing else. Empty lines are skipped and a CR before a line's
// end is dropped, for texts edited on Windows. Raises KavorError naming the line at fault.
ConfigDocument ConfigFromText(const QString& text);
