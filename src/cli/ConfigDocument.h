#pragma once

#include "config/TConfig.h"

#include <QString>

#include <optional>

class Prompter;

// Every message about a file names it on a line of its own, above what went wrong, as the desktop
// program's messages do.
QString FileMessage(const QString& path, const QString& text);

// A configuration as a file keeps it: the store, the fixed flag and the password that guards unfixing.
struct ConfigDocument {
    TConfig config;
    bool fixed = false;
    QString password;

    // A new configuration of generation 1 or 2: the first generation's built-in defaults, as the desktop
    // program starts with them, or the second generation's blank values.
    static ConfigDocument Fresh(int generation);

    // 1 or 2, as people number the generations.
    int generation() const { return config.DeviceType() == 0 ? 1 : 2; }
    // Failures are shown through the prompter and give false; the file is read or written whole, through
    // the store's own file operations.
    bool load(const QString& path, Prompter& prompter);
    bool save(const QString& path, Prompter& prompter) const;
    // Whether `given` may unfix this configuration: it has no password, or `given` is it.
    bool unlockedBy(const std::optional<QString>& given) const;
    // Saving this configuration at `path` must not unfix a configuration fixed there with a password: only
    // one fixed with the same password replaces it, or `given` must be that password. Raises KavorError
    // otherwise. A file that holds no configuration guards nothing.
    void checkReplaces(const QString& path, const std::optional<QString>& given) const;
};
