/*
 * Sets up the window's fixed size, text area and object name.
 */
#include "usblink/ui/TFmUSBLink.h"

TFmUSBLink::TFmUSBLink(QWidget* owner) : OperationWindow(owner, {QSize(344, 86), QRect(24, 16, 297, 49), QRect()}) {
    setObjectName(QStringLiteral("FmUSBLink"));
}
