#include "cli/NextDeviceInput.h"

#include "cli/Console.h"

#include <QString>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

NextDeviceInput::NextDeviceInput(Console& console, FILE* input)
    : m_console(console), m_input(input), m_terminal(isatty(fileno(input)) != 0) {}

bool NextDeviceInput::next() {
    if (m_terminal)
        m_console.printMessage(QString::fromUtf8(PromptText()));
    // A line of any length: what it says does not matter, only that it came.
    bool gotAny = false;
    for (int c = std::fgetc(m_input); c != EOF; c = std::fgetc(m_input)) {
        if (c == '\n')
            return true;
        gotAny = true;
    }
    // A terminal's Ctrl+D ends this read alone; the next read of a terminal would wait again.
    std::clearerr(m_input);
    return gotAny;
}
