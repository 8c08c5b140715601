/*
 * Qt Test cases for OperationWindow, a window built from an owner, a size, a label rectangle and a
 * progress-bar rectangle, and centred on its owner. An empty progress rectangle gives it no
 * progress bar. While it is shown, setStepText processes pending events, so timers run, but key
 * input and close requests are dropped for good.
 */
#include "components/OperationWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

// The window of a running operation: input made while it waits never reaches the program, neither then nor
// later; the owner's window cannot be closed meanwhile; other events (timers, repaints) go on.
class TestOperationWindow : public QObject {
    Q_OBJECT

private slots:
    void takesItsLayoutAndCentresOnItsOwner() {
        QMainWindow owner;
        owner.setGeometry(100, 100, 700, 500);
        owner.show();
        // The three entries are the window size, LbMain's geometry and the progress bar's
        // geometry.
        OperationWindow window(&owner, {QSize(339, 123), QRect(32, 24, 273, 49), QRect(32, 79, 273, 17)});
        window.setStepText(QStringLiteral("Запись Flash..."));
        window.setShown(true);
        QCOMPARE(window.size(), QSize(339, 123));
        QCOMPARE(window.LbMain->geometry(), QRect(32, 24, 273, 49));
        QCOMPARE(window.LbMain->text(), QStringLiteral("Запись Flash..."));
        QCOMPARE(window.frameGeometry().center(), owner.frameGeometry().center());
        QVERIFY(window.ProgressBar);
        // The bar exists but stays hidden until setProgressVisible.
        QVERIFY(!window.ProgressBar->isVisible());
        window.setProgressVisible(true);
        // The first argument becomes the maximum and the second the value.
        window.setProgress(200, 50);
        QVERIFY(window.ProgressBar->isVisible());
        QCOMPARE(window.ProgressBar->maximum(), 200);
        QCOMPARE(window.ProgressBar->value(), 50);
        window.setShown(false);
        QVERIFY(!window.isVisible());

        // A null progress rectangle leaves ProgressBar null.
        OperationWindow link(&owner, {QSize(344, 86), QRect(24, 16, 297, 49), QRect()});
        QVERIFY(!link.ProgressBar);
    }

    void dropsInputAndCloseRequestsWhileWaitingButRunsTimers() {
        QMainWindow owner;
        auto* edit = new QLineEdit(&owner);
        owner.setCentralWidget(edit);
        owner.show();
        edit->setFocus();
        OperationWindow window(&owner, {QSize(344, 86), QRect(24, 16, 297, 49), QRect()});
        window.setShown(true);

        bool timerRan = false;
        // Starts true so the check can only pass if close really returned false.
        bool closedByProgram = true;
        QTimer::singleShot(0, [&] {
            timerRan = true;
            closedByProgram = owner.close();
        });
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        // Posted to the QWindow rather than the widget, so it follows the path of a close
        // requested by the window system.
        QCoreApplication::postEvent(owner.windowHandle(), new QCloseEvent); // as the window system asks
        window.setStepText(QStringLiteral("Чтение данных..."));             // lets events through at once
        QVERIFY(timerRan);
        QVERIFY(!closedByProgram);
        QVERIFY(owner.isVisible());
        QCOMPARE(edit->text(), QString());

        window.setShown(false);
        QCoreApplication::processEvents();
        // Even after the window hides and events are processed, the key never arrives.
        QCOMPARE(edit->text(), QString()); // dropped, not deferred
        QVERIFY(owner.isVisible());
    }

    void cannotBeClosedByAPerson() {
        OperationWindow window(nullptr, {QSize(344, 86), QRect(24, 16, 297, 49), QRect()});
        window.setShown(true);
        // close returns false and the window stays up.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestOperationWindow)
#include "tst_operationwindow.moc"
