#pragma once

#include <QIcon>

// The program's own icon, for its windows' title bars and the taskbar: a communicator sending out an
// alarm, drawn at run time at the sizes desktops ask for.
class ProgramIcon {
public:
    static QIcon icon();
};
