#include "mainwindow/FileDialogChooser.h"
#include "mainwindow/MessageBoxPrompter.h"
#include "mainwindow/TApplication.h"
#include "mainwindow/TFmMain.h"
#include "platform/KavorError.h"
#include "platform/StartArguments.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Help and version are answered before the window system is reached, so that they work without a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    const StartArguments early = StartArguments::parse(raw);
    if (early.action == StartArguments::Action::Help || early.action == StartArguments::Action::Version) {
        const QString text =
            early.action == StartArguments::Action::Help ? StartArguments::helpText() : StartArguments::versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    TApplication app(argc, argv);
    // The options Qt itself takes (-platform, -style, ...) are gone from the arguments by now.
    const StartArguments arguments = StartArguments::parse(QCoreApplication::arguments().mid(1));
    if (arguments.action == StartArguments::Action::Wrong) {
        std::fputs((arguments.error + QLatin1Char('\n') + StartArguments::helpText()).toLocal8Bit().constData(),
                   stderr);
        return 2;
    }
    // Every text of the program is Russian, so the buttons and questions of Qt's own dialogs are too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    MessageBoxPrompter prompter;
    app.setReporter(&prompter);
    try {
        FileDialogChooser files;
        TFmMain window(prompter, files, QCoreApplication::applicationDirPath(), arguments.file);
        prompter.setParent(&window);
        files.setParent(&window);
        window.move(window.screen()->availableGeometry().center() - window.rect().center());
        window.show();
        return app.exec();
    } catch (const KavorError& e) {
        prompter.showError(e.text()); // the window could not be set up
    }
    return 1;
}
