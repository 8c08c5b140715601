#include "programming/ui/TFmProgr.h"

#include <QFont>

TFmProgr::TFmProgr(QWidget* owner)
    : OperationWindow(owner, {QSize(339, 123), QRect(32, 24, 273, 49), QRect(32, 79, 273, 17)}) {
    setObjectName(QStringLiteral("FmProgr"));
    setWindowTitle(QStringLiteral("Выполнение операции..."));
    // The step text keeps the Verdana it was given; the rest of the window is drawn in Tahoma.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
}
