/*
 * Sets the program icon for every window, and turns a KavorError or standard exception that
 * escapes an event's handling into an error message.
 */
#include "mainwindow/TApplication.h"

#include "mainwindow/ProgramIcon.h"
#include "platform/KavorError.h"
#include "platform/Prompter.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Also for a message shown before the main window exists.
    setWindowIcon(ProgramIcon::icon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const KavorError& e) {
        report(e.text());
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    }
    // After its handler threw, the event counts as unhandled.
    return false;
}

void TApplication::report(const QString& text) {
    // With no reporter set, the error is not shown.
    if (m_reporter)
        m_reporter->showError(text);
}
