/*
 * Checks how the console operation view and prompter render their output, by building a Console
 * whose message stream is either the slave side of a pseudo-terminal or a plain file. On a
 * terminal the tests read the master side back and compare the exact bytes, carriage returns and
 * erase-to-end-of-line sequences included, so any change to how lines are redrawn shows up as a
 * mismatch. When messages go to a file, only printed messages reach it and nothing of the progress
 * display does. The prompter test checks that its answer follows the flag given at construction,
 * and that a declined question and a warning leave errorShown false while showError sets it.
 */
#include "cli/Console.h"
#include "cli/TerminalOperationView.h"
#include "cli/TerminalPrompter.h"
#include "platform/KavorError.h"

#include "PseudoTerminal.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

// A stream opened on a path and closed with the test.
struct Stream {
    // Opens for writing; `file` stays null if fopen fails, which the terminal tests assert before
    // building a Console on it.
    explicit Stream(const QString& path) : file(std::fopen(QFile::encodeName(path).constData(), "w")) {}
    // fclose flushes buffered output, so tests that compare file contents let their streams close
    // first by leaving an inner scope.
    ~Stream() {
        if (file)
            std::fclose(file);
    }
    FILE* file;
};

// What arrived on the terminal's master side up to and including `last`, or all there was by the deadline.
QByteArray readUntil(int master, const QByteArray& last) {
    // Polls in 50 ms slices so a silent writer cannot block the test; the 5 second deadline bounds
    // the whole wait, and a mismatch then reports whatever partial output arrived.
    QByteArray bytes;
    QDeadlineTimer deadline(5000);
    // Only the end of the bytes is checked, so if one read brings `last` followed by more bytes,
    // the loop runs on until the deadline; `last` must be the final thing written before the
    // check.
    while (!bytes.endsWith(last) && !deadline.hasExpired()) {
        pollfd fd{master, POLLIN, 0};
        // A timeout or a poll error just retries; only the deadline ends the wait.
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        char buffer[512];
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count > 0)
            bytes.append(buffer, count);
    }
    return bytes;
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    // Gives a marker on open failure rather than empty bytes, so a missing file cannot pass a
    // check that expects empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// One device operation's calls: two steps with a transfer, a message in the middle of one, and the end.
void runOperation(Console& console) {
    TerminalOperationView view(console);
    view.setShown(true);
    view.setStepText("Запись Flash...");
    view.setProgressVisible(true);
    // A total of 200 with 0 done draws 0%, and 100 of 200 later draws 50%, as traced in the
    // expected output.
    view.setProgress(200, 0);
    view.setProgress(200, 1); // still 0 %: the line is not drawn again
    // On a measured step keepAlive adds nothing to the output, as the expected bytes show.
    view.keepAlive();
    view.setProgress(200, 100);
    // The message arrives in mid-step: the expected output ends the progress line with a newline,
    // prints the message, and then redraws the step with its next percentage.
    console.printMessage("Внимание");
    view.setProgress(200, 200);
    view.setProgressVisible(false);
    view.setStepText("Запись Fuse...");
    view.setShown(false);
    console.printMessage("конец");
}

// Output goes to the pseudo-terminal slave, so the Console has to report messagesOnTerminal before
// any drawing can be expected.
TEST(TerminalOperationView, DrawsStepsAndPercentagesOnATerminal) {
    QTemporaryDir dir;
    PseudoTerminal terminal;
    Stream messages(terminal.slavePath());
    Stream results(dir.filePath("results"));
    ASSERT_TRUE(messages.file && results.file);
    Console console(results.file, messages.file);
    ASSERT_TRUE(console.messagesOnTerminal());

    runOperation(console);

    // Each redraw starts with \r and ends with ESC[K so that a shorter line erases what a longer
    // one left behind; newlines appear only before a message and where a step gives way, so
    // finished steps stay on screen.
    EXPECT_EQ(QString::fromUtf8(readUntil(terminal.masterFd(), "конец\n")), QString("\rЗапись Flash...\x1b[K"
                                                                                    "\rЗапись Flash... 0%\x1b[K"
                                                                                    "\rЗапись Flash... 50%\x1b[K\n"
                                                                                    "Внимание\n"
                                                                                    "\rЗапись Flash... 100%\x1b[K"
                                                                                    "\rЗапись Flash...\x1b[K\n"
                                                                                    "\rЗапись Fuse...\x1b[K\n"
                                                                                    "конец\n"));
}

// A step nothing measures shows a bar that turns while the operation waits, in place of a percentage.
TEST(TerminalOperationView, DrawsABusyStepAsATurningBar) {
    QTemporaryDir dir;
    PseudoTerminal terminal;
    Stream messages(terminal.slavePath());
    Stream results(dir.filePath("results"));
    ASSERT_TRUE(messages.file && results.file);
    Console console(results.file, messages.file);
    TerminalOperationView view(console);
    view.setStepText("Стираю...");
    view.setProgressVisible(true);
    // A total of 0 means nothing is measured, so the step is drawn with the first bar character in
    // place of a percentage.
    view.setProgress(0, 0);
    EXPECT_EQ(QString::fromUtf8(readUntil(terminal.masterFd(), "|\x1b[K")),
              QString("\rСтираю...\x1b[K\rСтираю... |\x1b[K"));

    // Reads one byte at a time so the loop stops exactly at the first backslash; keepAlive is
    // called on every pass because the bar only turns while the view is kept alive.
    QByteArray turned;
    const QDeadlineTimer deadline(5000);
    while (!turned.contains("\\") && !deadline.hasExpired()) {
        view.keepAlive();
        pollfd fd{terminal.masterFd(), POLLIN, 0};
        char buffer[256];
        if (::poll(&fd, 1, 10) > 0 && ::read(terminal.masterFd(), buffer, 1) == 1)
            turned.append(buffer[0]);
    }
    // The bar turns through |, /, - and \; the string ends at the backslash because the loop
    // stopped there.
    EXPECT_EQ(QString::fromUtf8(turned), QString("\rСтираю... /\x1b[K\rСтираю... -\x1b[K\rСтираю... \\"));

    // A measured total ends the busy bar: the output first erases the rest of the line, then 100
    // of 200 draws 50%.
    view.setProgress(200, 100);
    EXPECT_EQ(QString::fromUtf8(readUntil(terminal.masterFd(), "%\x1b[K")), QString("\x1b[K\rСтираю... 50%\x1b[K"));
}

TEST(TerminalOperationView, ShowsNothingButMessagesWhenNotATerminal) {
    QTemporaryDir dir;
    {
        Stream messages(dir.filePath("messages"));
        Stream results(dir.filePath("results"));
        Console console(results.file, messages.file);
        // Messages go to a regular file here, so the view must draw nothing at all.
        EXPECT_FALSE(console.messagesOnTerminal());
        runOperation(console);
    }
    // Read after the inner scope has closed both streams, so every buffered write has been
    // flushed.
    EXPECT_EQ(fileContent(dir.filePath("messages")), QByteArray("Внимание\nконец\n"));
    EXPECT_EQ(fileContent(dir.filePath("results")), QByteArray());
}

TEST(TerminalPrompter, AnswersYesOnlyWhenToldAndOtherwiseStopsTheCommandAndKeepsTrackOfErrors) {
    QTemporaryDir dir;
    const QString question = "Микросхема будет стерта, продолжить?";
    {
        Stream messages(dir.filePath("messages"));
        Stream results(dir.filePath("results"));
        Console console(results.file, messages.file);

        // Constructed with true: each question is answered yes without waiting, and the question
        // is echoed with the answer to messages.
        TerminalPrompter yes(console, true);
        EXPECT_TRUE(yes.askYesNo("Внимание", question));
        EXPECT_EQ(yes.askYesNoCancel("Предупреждение", "Записать? "), Prompter::Answer::Yes);

        TerminalPrompter no(console, false);
        // Each declining question must throw KavorError; reaching ADD_FAILURE means that the call
        // returned instead.
        for (int i = 0; i < 2; ++i) {
            try {
                if (i == 0)
                    no.askYesNo("Внимание", question);
                else
                    no.askYesNoCancel("Предупреждение", "Записать? ");
                ADD_FAILURE() << "a question without --yes went on";
            } catch (const KavorError& e) {
                EXPECT_EQ(e.text(), QString("Операция прервана"));
            }
        }
        // A declined question is the command's end, not an error the operation showed; nor is a warning.
        no.showMessage(MessageKind::Warning, "Предупреждение", "Контрольная сумма не совпадает ");
        EXPECT_FALSE(no.errorShown());
        no.showError("/tmp/a.kcf\nФайл конфигурации поврежден");
        EXPECT_TRUE(no.errorShown());
        EXPECT_FALSE(yes.errorShown());
    }
    // Answers are echoed after their question, and showMessage and showError append their text
    // plus a newline; nothing is written to results.
    EXPECT_EQ(QString::fromUtf8(fileContent(dir.filePath("messages"))),
              question +
                  " Да (--yes)\n"
                  "Записать? Да (--yes)\n" +
                  question +
                  " Нет: ответ «да» дает ключ --yes\n"
                  "Записать? Нет: ответ «да» дает ключ --yes\n"
                  "Контрольная сумма не совпадает \n"
                  "/tmp/a.kcf\nФайл конфигурации поврежден\n");
    EXPECT_EQ(fileContent(dir.filePath("results")), QByteArray());
}

} // namespace
