#include "platform/PortAccess.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QString PortAccessProblem([[maybe_unused]] const QString& name) {
#ifdef Q_OS_UNIX
    // The serial port's own rule: a path as it is, any other name under /dev.
    const bool isPath = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
                        name.startsWith(QLatin1String("../"));
    const QString path = isPath ? name : QStringLiteral("/dev/") + name;
    const QByteArray node = QFile::encodeName(path);
    // Asked with the effective user and groups, as the open was made; a port that is missing or busy is
    // refused for another reason, which the port's own error text tells.
    if (::faccessat(AT_FDCWD, node.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return QString();
    struct stat status {};
    if (::stat(node.constData(), &status) != 0)
        return QString();
    const group* owner = ::getgrgid(status.st_gid);
    const QString group = owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(status.st_gid);
    return QStringLiteral("Нет доступа к порту. Добавьте пользователя в группу ") + group +
           QStringLiteral(" (sudo usermod -aG ") + group + QStringLiteral(" $USER) и войдите в систему заново.");
#else
    return QString();
#endif
}
