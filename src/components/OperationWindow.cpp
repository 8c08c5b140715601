/*
 * Shows a device operation's progress in a fixed-size frameless dialog whose widgets sit where the
 * Layout puts them. The constructor installs an application-wide event filter, which the
 * destructor removes. Setters update the widgets and call pumpEvents(), either directly or through
 * keepAlive()'s 15 ms throttle. While pumpEvents() runs, the filter swallows the listed input and
 * close events sent to any object.
 */
#include "components/OperationWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {

// Often enough for smooth repaints and a desktop that sees the program answering; rare enough to cost
// nothing next to a serial exchange.
constexpr qint64 PumpIntervalMs = 15;

bool isUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

OperationWindow::OperationWindow(QWidget* owner, const Layout& layout)
    : QWidget(owner, Qt::Dialog | Qt::FramelessWindowHint), m_owner(owner) {
    setFixedSize(layout.client);
    PnMain = new QFrame(this);
    PnMain->setObjectName(QStringLiteral("PnMain"));
    PnMain->setFrameShape(QFrame::Panel);
    PnMain->setFrameShadow(QFrame::Raised);
    PnMain->setGeometry(QRect(QPoint(0, 0), layout.client));

    LbMain = new QLabel(PnMain);
    LbMain->setObjectName(QStringLiteral("LbMain"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    LbMain->setFont(font);
    LbMain->setAlignment(Qt::AlignCenter);
    LbMain->setWordWrap(true);
    LbMain->setGeometry(layout.label);

    if (!layout.progressBar.isEmpty()) {
        ProgressBar = new QProgressBar(PnMain);
        ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
        ProgressBar->setGeometry(layout.progressBar);
        ProgressBar->setTextVisible(false);
        ProgressBar->hide();
    }
    // Installed on the application, so input to every window, not only this one, passes the
    // filter.
    qApp->installEventFilter(this);
}

OperationWindow::~OperationWindow() {
    qApp->removeEventFilter(this);
}

void OperationWindow::setStepText(const QString& text) {
    LbMain->setText(text);
    // repaint() draws at once, rather than waiting for the event loop the caller is blocking.
    if (isVisible())
        repaint();
    pumpEvents();
}

void OperationWindow::setProgressVisible(bool visible) {
    if (ProgressBar)
        ProgressBar->setVisible(visible);
}

void OperationWindow::setProgress(int maximum, int position) {
    if (!ProgressBar)
        return;
    ProgressBar->setMaximum(maximum);
    ProgressBar->setValue(position);
    // Transfers call this often; keepAlive() limits the event pump to once per 15 ms.
    keepAlive();
}

void OperationWindow::setShown(bool shown) {
    if (shown == isVisible())
        return;
    if (shown) {
        // Centred on the owner's frame, or on the screen's free area when there is no owner.
        const QRect area = m_owner ? m_owner->frameGeometry() : screen()->availableGeometry();
        move(area.center() - rect().center());
        show();
        raise();
        repaint();
        pumpEvents();
    } else {
        hide();
    }
}

void OperationWindow::keepAlive() {
    if (m_sincePump.isValid() && m_sincePump.elapsed() < PumpIntervalMs)
        return;
    pumpEvents();
}

void OperationWindow::pumpEvents() {
    // A call made while events are being processed returns at once, so processEvents() never nests
    // through this window.
    if (m_pumping)
        return;
    m_pumping = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_pumping = false;
    // The interval is timed from the end of the pump, so even a slow pump leaves 15 ms before the
    // next one.
    m_sincePump.start();
}

bool OperationWindow::eventFilter(QObject* watched, QEvent* event) {
    // Outside a pump, input passes as usual; only input arriving during one is dropped.
    if (m_pumping && isUserInput(event)) {
        // A close event that is only swallowed still counts as accepted: the widget it was sent to would close.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OperationWindow::closeEvent(QCloseEvent* event) {
    // The operation that owns the window ends it; a person cannot.
    event->ignore();
}
