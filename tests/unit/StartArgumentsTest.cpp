// The desktop program's command line.
#include "QtPrinters.h"

#include "platform/StartArguments.h"

#include <gtest/gtest.h>

namespace {

using Action = StartArguments::Action;

// Each case pairs an argument list with the action, file and error text that parse must give. A
// lone file or an empty list runs. "--" makes the next word a file even when it looks like an
// option. A bare "-" is taken as a file name.
TEST(StartArguments, FileHelpVersionAndWrongUse) {
    const struct {
        QStringList arguments;
        Action action;
        QString file;
        QString error;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"/home/installer/Объект 12.kcf"}, Action::Run, "/home/installer/Объект 12.kcf", ""},
        {{"--", "-odd name.kcf"}, Action::Run, "-odd name.kcf", ""},
        {{"-"}, Action::Run, "-", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"a.kcf", "-h"}, Action::Help, "", ""},
        // Answered wherever they stand, also after a mistake, and before the window system is reached.
        {{"--bad", "--version"}, Action::Version, "", ""},
        {{"--", "--help"}, Action::Run, "--help", ""},
        {{"--bad"}, Action::Wrong, "", "Неизвестный ключ: --bad"},
        {{"a.kcf", "b.kcf"}, Action::Wrong, "", "Можно открыть только один файл: b.kcf"},
    };
    // Each case is parsed on its own. The trace adds the joined arguments to any failure message,
    // and the action enum is compared through int.
    for (const auto& c : cases) {
        const StartArguments parsed = StartArguments::parse(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(int(parsed.action), int(c.action));
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.error, c.error);
    }
}

} // namespace
