#pragma once

#include "config/TConfig.h"

#include <QString>

#include <optional>

class Prompter;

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
    // Loads the file as load() does; raises KavorError naming it when it holds the other generation.
    bool loadOfGeneration(const QString& path, int generation, Prompter& prompter);
    // The configuration a device read of `generation` fills: a new one, every level 0, so that every value
    // comes from the device; or, with `like`, the configuration of that file with its levels, fixed flag
    // and password, as a read in the desktop program honours the levels the tree shows (a parameter at
    // level 2 is not read and keeps the file's value). Failures as loadOfGeneration().
    bool startDeviceRead(int generation, const std::optional<QString>& like, Prompter& prompter);
    // Whether `given` may unfix this configuration: it has no password, or `given` is it.
    bool unlockedBy(const std::optional<QString>& given) const;
    // Saving this configuration at `path` must not unfix a configuration fixed there with a password: only
    // one fixed with the same password replaces it, or `given` must be that password. Raises KavorError
    // otherwise. A file that holds no configuration guards nothing.
    void checkReplaces(const QString& path, const std::optional<QString>& given) const;
};
