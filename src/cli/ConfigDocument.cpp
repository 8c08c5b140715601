/*
 * Holds a configuration with its fixed flag and password, and moves it between files, the start of
 * a device read and the check made before a file is replaced. load() and save() hand straight over
 * to the store's file operations. loadOfGeneration() and startDeviceRead() build on load().
 * checkReplaces() loads the file about to be overwritten into a second document, through a
 * prompter that says nothing.
 */
#include "cli/ConfigDocument.h"

#include "platform/KavorError.h"
#include "platform/Prompter.h"
#include "platform/RegularFile.h"

#include <QFileInfo>

namespace {

// Drops every message: whether a file about to be replaced holds a configuration is a question, not a failure.
class SilentPrompter : public Prompter {
public:
    // Every question is answered no or cancel, so loading the existing file never stops to ask the
    // person anything.
    void showMessage(MessageKind, const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
};

} // namespace

// Generation 2 gets device type 1, which generation() reports as 2. Generation 1 takes the
// built-in defaults image instead.
ConfigDocument ConfigDocument::Fresh(int generation) {
    ConfigDocument document;
    if (generation == 1)
        document.config.LoadDefaultImage();
    else
        document.config.SetDeviceType(1);
    return document;
}

bool ConfigDocument::load(const QString& path, Prompter& prompter) {
    return config.LoadFromFile(path, password, fixed, prompter);
}

bool ConfigDocument::save(const QString& path, Prompter& prompter) const {
    return config.SaveToFile(path, fixed, password, prompter);
}

bool ConfigDocument::loadOfGeneration(const QString& path, int generation, Prompter& prompter) {
    if (!load(path, prompter))
        return false;
    // A file that loaded but holds the other generation is raised as KavorError rather than shown
    // through the prompter.
    if (this->generation() != generation)
        throw KavorError(
            FileMessage(path, QStringLiteral("Конфигурация в файле не для устройства \"%1\"")
                                  .arg(generation == 1 ? QStringLiteral("Kavor") : QStringLiteral("Kavor-II"))));
    return true;
}

// Without `like` the whole document is replaced, so the fixed flag and the password are reset too.
bool ConfigDocument::startDeviceRead(int generation, const std::optional<QString>& like, Prompter& prompter) {
    if (like)
        return loadOfGeneration(*like, generation, prompter);
    *this = Fresh(generation);
    return true;
}

bool ConfigDocument::unlockedBy(const std::optional<QString>& given) const {
    // An empty password unlocks everything, even when nothing is given. Otherwise `given` must be
    // present and equal, and nullopt never matches.
    return password.isEmpty() || given == password;
}

void ConfigDocument::checkReplaces(const QString& path, const std::optional<QString>& given) const {
    if (!QFileInfo(path).isFile())
        return;
    ConfigDocument existing;
    SilentPrompter silent;
    // A missing path or a directory, a file that does not load, a configuration that is not fixed,
    // or a matching given password leaves nothing to guard.
    if (!existing.load(path, silent) || !existing.fixed || existing.unlockedBy(given))
        return;
    // Example: the file is fixed with "abc". A given "abc" passes. With nothing given, the save is
    // refused unless this document is also fixed with "abc".
    if (fixed && password == existing.password)
        return;
    throw KavorError(FileMessage(
        path,
        QStringLiteral("Конфигурация в файле зафиксирована паролем; заменить ее можно только с ключом --password")));
}
