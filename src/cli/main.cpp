// kavorctl: the configurator's operations on the command line, for scripts, production and review.
#include "cli/Console.h"
#include "cli/Kavorctl.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Serial ports and processes need the event dispatcher of an application object.
    QCoreApplication app(argc, argv);
    Console console(stdout, stderr);
    return Kavorctl().run(QCoreApplication::arguments().mid(1), console);
}
