#pragma once

#include <QString>
#include <QStringList>

// Asks a person for a file to open or to save into. Windows implement it with file dialogs; tests answer
// from a script.
class FileChooser {
public:
    struct Request {
        // The name the dialog opens with; empty for none.
        QString fileName;
        // Added to a chosen name that does not end with it (in any case), dots in the name or not.
        QString defaultSuffix;
        // In Qt's form, e.g. "Файлы конфигурации (*.kcf)"; the first one is chosen.
        QStringList filters;
        // Lists the folder's files by name, last first (names that begin with their time: newest first).
        bool newestFirst = false;
        // The chosen file is appended to, never replaced: an existing one is taken without asking.
        bool appendsTo = false;
    };

    virtual ~FileChooser() = default;

    // An existing file, or empty when the person cancels.
    virtual QString openFileName(const Request& request) = 0;
    // A file in an existing folder, confirmed by the person if it exists already; empty when they cancel.
    virtual QString saveFileName(const Request& request) = 0;
};
