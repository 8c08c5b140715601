#pragma once

#include <QString>

// Why a serial port may not be opened by this user, and how to put it right: "Нет доступа к порту. Добавьте
// пользователя в группу dialout (sudo usermod -aG dialout $USER) и войдите в систему заново.", the group being
// the owner group of the device node. Empty when the port is not refused for want of permission (it is
// missing, busy, or may be used). `name` is a port name under /dev ("ttyUSB0") or a path.
QString PortAccessProblem(const QString& name);
