/*
 * Qt Test cases for the main window, TFmMain, built from a RecordingPrompter, a
 * ScriptedFileChooser and the path of an empty temporary folder. Each case builds its own window
 * after init has cleared the stored settings. Anything written with RegWriteInt or RegWriteStr
 * before construction is therefore the state the window starts from. What the window writes as it
 * is destroyed can be read back once its scope ends. Data-driven cases pair a _data function,
 * which declares the columns and rows, with a body that QFETCHes them. Modal boxes are answered
 * from zero-delay single-shot timers queued before the blocking call, because the box runs its own
 * event loop and the timer fires inside it.
 */
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "components/WrappingToolBar.h"
#include "config/ParamTable.h"
#include "editor/ParamListModel.h"
#include "editor/PhoneHistory.h"
#include "mainwindow/ParamTreeView.h"
#include "mainwindow/MessageBoxPrompter.h"
#include "mainwindow/ParamValueDelegate.h"
#include "mainwindow/RadioGroup.h"
#include "mainwindow/TFmMain.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/Registry.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>
#include <QTextEdit>
#include <QTimer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// The main window: start-up, the actions and their enabling, the toolbar, the caption, the file name and
// fixed-state presentation, and what closing writes.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so a setting written by one
    // case is never seen by the next.
    void init() { TempSettings::clear(); }

    void firstStart_data();
    void firstStart();
    void firstGenerationStartsWithDefaults();
    void actionsInOrder();
    void toolBarOrder();
    void everyCommandInSight_data();
    void everyCommandInSight();
    void keysReachTheirCommands();
    void programIconOnTheWindowAndItsDialogs();
    void confNameShowsTheBareFileName_data();
    void confNameShowsTheBareFileName();
    void saveEnabledOnlyWithChangesAndAFile();
    void fixedStatePresentation();
    void statusTextSurvivesHintsAndUpdateTitleClearsIt();
    void closingWritesThePhoneHistory();
    void closingWritesAnEmptyHistoryAsEmptyText();
    void messageKeepsAParameterCaptionOnOneLine_data();
    void messageKeepsAParameterCaptionOnOneLine();
    void questionShowsItsDetailsOpen();

private:
    // Its static clear is what init calls. The member itself lives as long as the test object.
    TempSettings m_settings;
    // No file is chosen and no configuration lies beside the program.
    ScriptedFileChooser m_files;
    // A new temporary directory starts empty, and it is removed when the test object is destroyed.
    // Its path is the third argument of every TFmMain built here.
    QTemporaryDir m_folder;
};

// The expected generation equals the stored TypeDvc, and with nothing stored the window starts in
// generation 1. The journal and MAC-address commands are enabled only in generation 1, and the two
// generations list 58 and 50 lines.
void TestMainWindow::firstStart_data() {
    QTest::addColumn<int>("stored"); // -2: nothing stored
    QTest::addColumn<int>("generation");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("deviceCommands");
    QTest::addColumn<int>("lines");
    QTest::newRow("no settings") << -2 << 1 << QStringLiteral("Конфигуратор Kavor-II (версия 207)") << true << 58;
    QTest::newRow("generation 1") << 1 << 1 << QStringLiteral("Конфигуратор Kavor-II (версия 207)") << true << 58;
    QTest::newRow("generation 0") << 0 << 0 << QStringLiteral("Конфигуратор Kavor (версия 7.0.207)") << false << 50;
}

void TestMainWindow::firstStart() {
    QFETCH(int, stored);
    QFETCH(int, generation);
    QFETCH(QString, caption);
    QFETCH(bool, deviceCommands);
    QFETCH(int, lines);
    // The "no settings" row writes nothing, so it starts from the empty settings init left.
    if (stored != -2)
        RegWriteInt(QStringLiteral("TypeDvc"), stored);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QCOMPARE(fm.Config.DeviceType(), generation);
    // RGTypeDvc's ItemIndex is expected to equal the configuration's DeviceType, so the selector
    // and the store agree from the start.
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), generation);
    QCOMPARE(fm.windowTitle(), caption);
    QCOMPARE(fm.ActJournal->isEnabled(), deviceCommands);
    QCOMPARE(fm.ActMACAddr->isEnabled(), deviceCommands);
    // Save needs both a change and a file name, and a fresh window has neither (see
    // saveEnabledOnlyWithChangesAndAFile).
    QCOMPARE(fm.ActSaveConf->isEnabled(), false);
    // These six commands are enabled in both generations.
    for (QAction* always : {fm.ActLoadConf, fm.ActSaveAsConf, fm.ActFix, fm.ActRead, fm.ActWrite, fm.ActSetup})
        QCOMPARE(always->isEnabled(), true);
    QCOMPARE(fm.ListModel()->rowCount(), lines);
    QCOMPARE(fm.ConfFileName(), QString());
    QCOMPARE(fm.ConfPassword, QString());
    QCOMPARE(fm.Modified(), false);
    QCOMPARE(fm.Fixed(), false);
    QCOMPARE(fm.StatusText(), QString());
    // No recorded prompt text means start-up put no message in front of the person.
    QCOMPARE(prompter.texts(), QStringList());
}

// Stores generation 0 before construction, so the list is filled with that generation's defaults
// rather than from a file.
void TestMainWindow::firstGenerationStartsWithDefaults() {
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    // Keyed by the shown name, so each check reads the cell exactly as the tree displays it.
    // Choice values appear as their captions, for example "Да" or "Импульс", not as stored
    // numbers.
    QMap<QString, QString> shown;
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        shown.insert(fm.ListModel()->index(i, ParamListModel::ColName).data().toString(),
                     fm.ListModel()->index(i, ParamListModel::ColVal).data().toString());
    QCOMPARE(shown.value(QStringLiteral("Попыток связи по ГТС")), QStringLiteral("6"));
    QCOMPARE(shown.value(QStringLiteral("Попыток связи по GSM")), QStringLiteral("12"));
    QCOMPARE(shown.value(QStringLiteral("Ждать вызывной тон")), QStringLiteral("Да"));
    QCOMPARE(shown.value(QStringLiteral("Набор номера")), QStringLiteral("Импульс"));
    QCOMPARE(shown.value(QStringLiteral("Уровень приема GSM")), QStringLiteral("2"));
    QCOMPARE(shown.value(QStringLiteral("Передавать отказы связи")), QStringLiteral("Не передавать"));
    QCOMPARE(shown.value(QStringLiteral("Собственный идентификатор")), QStringLiteral("1234"));
    QCOMPARE(shown.value(QStringLiteral("Сообщение входа тревоги")), QStringLiteral("130"));
    QCOMPARE(shown.value(QStringLiteral("USSD запрос баланса")), QStringLiteral("*100#"));
    QCOMPARE(shown.value(QStringLiteral("Период запроса баланса (ч)")), QStringLiteral("2"));
    // Filling the list with defaults does not count as a change.
    QCOMPARE(fm.Modified(), false);
}

// For each command, checks its caption, tooltip, shortcut, the imageIndex property and the picture
// its icon renders. It then checks that no two commands share a picture.
void TestMainWindow::actionsInOrder() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    struct Expected {
        QAction* action;
        QString caption;
        QString hint; // as shown, with the key when there is one
        // Compared with the action's "imageIndex" dynamic property; fixedStatePresentation shows
        // that ActFix switches between 0 and 1.
        int image;
        QKeySequence key;
    };
    const QList<Expected> expected{
        {fm.ActLoadConf, QStringLiteral("Загрузить конфигурацию..."), QStringLiteral("Загрузить конфигурацию (Ctrl+O)"),
         4, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {fm.ActSaveConf, QStringLiteral("Сохранить конфигурацию"), QStringLiteral("Сохранить конфигурацию (Ctrl+S)"), 2,
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {fm.ActSaveAsConf, QStringLiteral("Сохранить конфигурацию как..."),
         QStringLiteral("Сохранить конфигурацию как (Ctrl+Shift+S)"), 3,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {fm.ActFix, QString(), QStringLiteral("Фиксировать конфигурацию"), 0, {}},
        {fm.ActRead, QStringLiteral("Считать"), QStringLiteral("Чтение конфигурации из коммуникатора (F5)"), 6,
         QKeySequence(Qt::Key_F5)},
        {fm.ActWrite, QStringLiteral("Записать..."), QStringLiteral("Запись конфигурации в коммуникатор (F6)"), 5,
         QKeySequence(Qt::Key_F6)},
        {fm.ActSetup, QStringLiteral("Настройки..."), QStringLiteral("Настройки программы"), 7, {}},
        {fm.ActJournal, QStringLiteral("Журнал..."), QStringLiteral("Чтение журнала устройства"), 8, {}},
        {fm.ActMACAddr, QStringLiteral("Запись/Чтение MAC-адреса"), QStringLiteral("Запись/Чтение MAC-адреса"), 9, {}},
        {fm.ActBackups, QStringLiteral("Резервные копии..."),
         QStringLiteral("Загрузить резервную копию конфигурации (Ctrl+B)"), 10, QKeySequence(Qt::CTRL | Qt::Key_B)},
    };
    // Holds hashes of the raw 16×16 pixel bytes. Identical pictures give identical hashes, so a
    // shared icon leaves fewer than 10 entries and fails the final count.
    QSet<size_t> images;
    for (const Expected& e : expected) {
        QCOMPARE(e.action->text(), e.caption);
        QCOMPARE(e.action->toolTip(), e.hint);
        QCOMPARE(e.action->shortcut(), e.key);
        QCOMPARE(e.action->property("imageIndex").toInt(), e.image);
        const QImage image = e.action->icon().pixmap(16, 16).toImage();
        // QIcon::pixmap may return a smaller pixmap than requested, so this proves the icon really
        // supplies 16×16 and that all hashes cover the same number of bytes.
        QCOMPARE(image.size(), QSize(16, 16));
        images.insert(qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())));
    }
    // Every command has a picture of its own.
    QCOMPARE(images.size(), expected.size());
}

// Walks the toolbar's items in layout order. It records "|" for a separator, the panel's name for
// PnConfName, and "tooltip/text/width" for each button, then compares the list as a whole.
void TestMainWindow::toolBarOrder() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    QStringList order;
    // The settings and series buttons show only text, so their widths depend on the font. The
    // expected list takes their measured widths, and -1 when the button was not found forces a
    // mismatch.
    QToolButton* setup = nullptr;
    QToolButton* series = nullptr;

    for (QWidget* widget : fm.ToolBar->items()) {
        if (WrappingToolBar::isSeparator(widget)) {
            order.append(QStringLiteral("|"));
            continue;
        }
        if (widget == fm.PnConfName) {
            order.append(QStringLiteral("PnConfName"));
            continue;
        }
        auto* button = qobject_cast<QToolButton*>(widget);
        // Anything on the toolbar that is neither a separator nor the name panel must be a
        // QToolButton.
        QVERIFY(button);
        if (button->defaultAction() == fm.ActSetup)
            setup = button;
        if (button->defaultAction() == fm.ActSeries)
            series = button;

        // A button with a default action takes its text from that action. ActFix has no caption,
        // so its entry has an empty middle field: "tooltip//26".
        order.append(button->defaultAction()->toolTip() + QLatin1Char('/') + button->text() + QLatin1Char('/') +
                     QString::number(button->width()));
    }
    const QStringList expected{
        QStringLiteral("PnConfName"),
        QStringLiteral("Фиксировать конфигурацию//26"),
        QStringLiteral("|"),
        QStringLiteral("Загрузить конфигурацию (Ctrl+O)/Загрузить конфигурацию.../26"),
        QStringLiteral("Сохранить конфигурацию (Ctrl+S)/Сохранить конфигурацию/26"),
        QStringLiteral("Сохранить конфигурацию как (Ctrl+Shift+S)/Сохранить конфигурацию как.../26"),
        QStringLiteral("Загрузить резервную копию конфигурации (Ctrl+B)/Резервные копии.../26"),
        QStringLiteral("|"),
        QStringLiteral("Чтение конфигурации из коммуникатора (F5)/Считать/90"),
        QStringLiteral("Запись конфигурации в коммуникатор (F6)/Записать.../110"),
        QStringLiteral("Запись конфигурации в несколько устройств подряд/Серия.../") +
            QString::number(series ? series->width() : -1),
        QStringLiteral("Чтение журнала устройства/Журнал.../100"),
        QStringLiteral("|"),
        QStringLiteral("Настройки программы/Настройки.../") + QString::number(setup ? setup->width() : -1),
        QStringLiteral("Запись/Чтение MAC-адреса/Запись/Чтение MAC-адреса/26"),
    };
    QCOMPARE(order, expected);
    QCOMPARE(fm.SBFix->defaultAction(), fm.ActFix);
    // Only SBRead puts its text beside the icon; the settings and series buttons are checked just
    // below as text-only.
    QCOMPARE(fm.SBRead->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(setup->toolButtonStyle(), Qt::ToolButtonTextOnly);
    QCOMPARE(series->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // With no file loaded, the name panel keeps an initial width of 169.
    QCOMPARE(fm.PnConfName->width(), 169);
}

void TestMainWindow::everyCommandInSight_data() {
    QTest::addColumn<bool>("narrowest"); // the window at its smallest width instead of the width it opens with
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("oneRow");
    // At the first start the file-name panel keeps its initial width, and the window opens wide enough for it.
    QTest::newRow("first start") << false << QString() << true;
    // At the minimum width the commands cannot share one row, so the toolbar wraps.
    QTest::newRow("first start, narrowest") << true << QString() << false;
    // A long name widens the name panel enough that the toolbar wraps even at the opening width.
    QTest::newRow("long file name") << false
                                    << QStringLiteral(
                                           "/home/installer/Торговый центр на Садовой, второй корпус, подвал.kcf")
                                    << false;
}

// Shows the window and optionally sets a file name or shrinks the window to its minimum width. It
// waits for the toolbar to settle, then checks that every item is visible, lies inside the window
// and overlaps no other item. It also counts the rows of buttons.
void TestMainWindow::everyCommandInSight() {
    QFETCH(bool, narrowest);
    QFETCH(QString, file);
    QFETCH(bool, oneRow);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    // An empty file column skips SetConfName, so the panel keeps its initial width.
    if (!file.isEmpty())
        fm.SetConfName(file);
    if (narrowest)
        fm.resize(fm.minimumWidth(), fm.height());
    // The layouts follow through posted requests.
    QApplication::processEvents();
    // QTRY_COMPARE polls until the toolbar's height equals what its heightForWidth asks for at the
    // window's width, that is, until the wrapped layout has been applied.
    QTRY_COMPARE(fm.ToolBar->height(), fm.ToolBar->heightForWidth(fm.width()));

    QList<QAction*> shown;
    QList<QRect> taken;
    // Distinct top edges of the buttons. A single entry means all the buttons sit in one row.
    QSet<int> rowTops;
    for (QWidget* item : fm.ToolBar->items()) {
        QVERIFY(item->isVisible());
        const QRect rect(item->mapTo(&fm, QPoint()), item->size());
        // On failure the message names the item and its right edge, which is the edge that usually
        // leaves the window.
        QVERIFY2(fm.rect().contains(rect), qPrintable(item->objectName() + u' ' + QString::number(rect.right())));
        for (const QRect& other : taken)
            QVERIFY(!rect.intersects(other));
        taken.append(rect);
        // Items are centred in their row; the buttons are all of one height.
        if (auto* button = qobject_cast<QToolButton*>(item)) {
            shown.append(button->defaultAction());
            rowTops.insert(rect.top());
        }
    }
    // Buttons appear in this order whether or not the toolbar wraps.
    QCOMPARE(shown, (QList<QAction*>{fm.ActFix, fm.ActLoadConf, fm.ActSaveConf, fm.ActSaveAsConf, fm.ActBackups,
                                     fm.ActRead, fm.ActWrite, fm.ActSeries, fm.ActJournal, fm.ActSetup,
                                     fm.ActMACAddr}));
    // The window opens as wide as the toolbar asks only as far as the screen allows (the offscreen one is
    // 800 pixels wide).
    const bool fits = fm.ToolBar->sizeHint().width() <= fm.screen()->availableGeometry().width();
    // One row is expected only when the row says so and the toolbar's preferred width fits the
    // screen's available width.
    QCOMPARE(rowTops.size() == 1, oneRow && fits);
    // A second row pushes the tree down instead of covering its headers.
    QCOMPARE_LE(fm.ToolBar->mapTo(&fm, QPoint(0, fm.ToolBar->height())).y(), fm.List->mapTo(&fm, QPoint()).y());
    // The panel shows the name without its .kcf ending; an empty file gives an empty text.
    QCOMPARE(fm.PnConfName->text(), QFileInfo(file).completeBaseName());
    // With a file, the panel is its text's advance plus 20 pixels: a name measuring 300 pixels
    // gives a 320-pixel panel.
    QCOMPARE(fm.PnConfName->width(),
             file.isEmpty() ? 169 : fm.PnConfName->fontMetrics().horizontalAdvance(fm.PnConfName->text()) + 20);
}

// A file name and a change are set first because Save is enabled only with both, and a disabled
// action does not fire its shortcut.
void TestMainWindow::keysReachTheirCommands() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetConfName(QStringLiteral("/data/a.kcf"));
    fm.SetModified(true);
    fm.show();
    // Window shortcuts fire only in the active window, so waiting for exposure alone is not
    // enough.
    QVERIFY(QTest::qWaitForWindowActive(&fm));
    const QList<std::pair<QAction*, QKeyCombination>> keys{{fm.ActLoadConf, Qt::CTRL | Qt::Key_O},
                                                           {fm.ActSaveConf, Qt::CTRL | Qt::Key_S},
                                                           {fm.ActSaveAsConf, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
                                                           {fm.ActRead, QKeyCombination(Qt::Key_F5)},
                                                           {fm.ActWrite, QKeyCombination(Qt::Key_F6)}};
    // Only whether a key reaches its command is asked here, from the tree and from its open value editor.
    for (const auto& [action, key] : keys)
        action->disconnect(&fm);
    // The free-text editor of the APN login, whose line edit takes keys of its own.
    QModelIndex value;
    // If no row has the code G01, value stays invalid and the editing pass finds no editor,
    // failing the QVERIFY on target.
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == QLatin1String("G01"))
            value = fm.ListModel()->index(i, ParamListModel::ColVal);
    // The first pass sends the keys to the tree itself; the second sends them to the line edit of
    // G01's open editor.
    for (const bool editing : {false, true}) {
        fm.List->setFocus();
        fm.List->setCurrentIndex(value);
        if (editing)
            fm.List->edit(value);
        QWidget* target = editing ? fm.ListDelegate()->editor() : static_cast<QWidget*>(fm.List);
        QVERIFY(target);
        for (const auto& [action, key] : keys) {
            QSignalSpy triggered(action, &QAction::triggered);
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            // Exactly one trigger per key. On failure the action is named by its tooltip.
            QVERIFY2(triggered.size() == 1, qPrintable(action->toolTip()));
        }
        // Ends each pass with no editor open, so the second pass starts from the plain tree.
        fm.ListDelegate()->closeOpenEditor();
    }
}

// Checks that the window icon offers 16, 32 and 48 pixel sizes and that each is really drawn. It
// then checks that the settings dialog uses the same icon.
void TestMainWindow::programIconOnTheWindowAndItsDialogs() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    const QIcon icon = fm.windowIcon();
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48)}) {
        QVERIFY(icon.availableSizes().contains(size));
        const QImage image = icon.pixmap(size).toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        // More than a quarter of the pixels must have nonzero alpha: at 16×16 that is more than 64
        // of 256.
        QCOMPARE_GT(drawn, size.width() * size.height() / 4);
    }
    QIcon inDialog;
    // Queued before ActSetupExecute, which blocks in the settings dialog. The lambda runs inside
    // that dialog's loop, reads its icon and closes it with mrOk so the call returns.
    QTimer::singleShot(0, &fm, [&] {
        inDialog = fm.SFSetup->dialog()->windowIcon();
        fm.SFSetup->SetModalResult(TSpeedForm::mrOk);
    });
    fm.ActSetupExecute();
    // Equal cache keys mean the dialog holds the very same QIcon, not merely a similar picture.
    QCOMPARE(inDialog.cacheKey(), icon.cacheKey());
}

// The rows show that only a .kcf ending is dropped, and other dotted parts stay: "корп.2" keeps
// its ".2", and "Объект 1.v2.kcf" keeps ".v2".
void TestMainWindow::confNameShowsTheBareFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("kcf in a folder") << QStringLiteral("/home/user/objects/setup.kcf") << QStringLiteral("setup");
    QTest::newRow("no extension") << QStringLiteral("/home/user/objects/setup") << QStringLiteral("setup");
    QTest::newRow("two dots") << QStringLiteral("/tmp/Объект 1.v2.kcf") << QStringLiteral("Объект 1.v2");
    QTest::newRow("dots, no kcf") << QStringLiteral("/tmp/Объект д.15 корп.2") << QStringLiteral("Объект д.15 корп.2");
    QTest::newRow("bare name") << QStringLiteral("Склад.kcf") << QStringLiteral("Склад");
    // An empty path leaves the panel empty as well.
    QTest::newRow("empty") << QString() << QString();
}

// Besides the shown text, checks that ConfFileName keeps the full path and that the panel is sized
// to its text plus 20 pixels.
void TestMainWindow::confNameShowsTheBareFileName() {
    QFETCH(QString, path);
    QFETCH(QString, shown);
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetConfName(path);
    QCOMPARE(fm.ConfFileName(), path);
    QCOMPARE(fm.PnConfName->text(), shown);
    QCOMPARE(fm.PnConfName->width(), fm.PnConfName->fontMetrics().horizontalAdvance(shown) + 20);
}

// Steps through the combinations. Modified without a file keeps Save off; adding a file turns it
// on; clearing the change turns it off; a change with the name cleared again leaves it off.
void TestMainWindow::saveEnabledOnlyWithChangesAndAFile() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetModified(true);
    QCOMPARE(fm.ActSaveConf->isEnabled(), false);
    fm.SetConfName(QStringLiteral("/data/a.kcf"));
    QCOMPARE(fm.ActSaveConf->isEnabled(), true);
    fm.SetModified(false);
    QCOMPARE(fm.ActSaveConf->isEnabled(), false);
    fm.SetModified(true);
    fm.SetConfName(QString());
    QCOMPARE(fm.ActSaveConf->isEnabled(), false);
}

// Fixing switches ActFix's hint and picture index from 0 to 1 and disables RGTypeDvc; unfixing
// restores all three.
void TestMainWindow::fixedStatePresentation() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.SetFixed(true);
    QCOMPARE(fm.Fixed(), true);
    QCOMPARE(fm.ActFix->toolTip(), QStringLiteral("Расфиксировать конфигурацию"));
    QCOMPARE(fm.ActFix->property("imageIndex").toInt(), 1);
    QCOMPARE(fm.RGTypeDvc->isEnabled(), false);
    // Fixing changes no other action's state and is not a change of the configuration by itself.
    QCOMPARE(fm.Modified(), false);
    fm.SetFixed(false);
    QCOMPARE(fm.Fixed(), false);
    QCOMPARE(fm.ActFix->toolTip(), QStringLiteral("Фиксировать конфигурацию"));
    QCOMPARE(fm.ActFix->property("imageIndex").toInt(), 0);
    QCOMPARE(fm.RGTypeDvc->isEnabled(), true);
}

// Sets a status text, then sends the status-tip events a pointer passing over commands produces.
// It checks the text is unchanged, and that UpdateTitle empties it.
void TestMainWindow::statusTextSurvivesHintsAndUpdateTitleClearsIt() {
    RecordingPrompter prompter;
    TFmMain fm(prompter, m_files, m_folder.path());
    fm.show();
    fm.SetStatusText(QStringLiteral("Kavor-II:  версия v1.0"));
    // Hints shown while the pointer passes over the commands leave the text as it was.
    for (const QString& tip : {QStringLiteral("Настройки программы"), QString()}) {
        // The empty tip is what arrives when the pointer leaves a command. Both tips are sent
        // straight to the window, as QMainWindow would receive them.
        QStatusTipEvent hint(tip);
        QApplication::sendEvent(&fm, &hint);
    }
    QCOMPARE(fm.StatusText(), QStringLiteral("Kavor-II:  версия v1.0"));
    // The status bar stays visible while it holds the text.
    QCOMPARE(fm.StatusBar->isVisible(), true);
    fm.UpdateTitle();
    QCOMPARE(fm.StatusText(), QString());
}

// The stored history mixes CRLF and LF endings. Loading gives two numbers in sorted order.
void TestMainWindow::closingWritesThePhoneHistory() {
    RegWriteStr(QStringLiteral("Phones"), QStringLiteral("89161234567\r\n84950000000\n"));
    {
        RecordingPrompter prompter;
        TFmMain fm(prompter, m_files, m_folder.path());
        QCOMPARE(fm.PhoneList().entries(), (QStringList{QStringLiteral("84950000000"), QStringLiteral("89161234567")}));
        fm.PhoneList().add(QStringLiteral("84951111111"));
        // Adding a number already present does not duplicate it: the written text holds three
        // numbers, sorted, each followed by "\n".
        fm.PhoneList().add(QStringLiteral("84950000000"));
    }
    QCOMPARE(RegReadStr(QStringLiteral("Phones"), QString()),
             QStringLiteral("84950000000\n84951111111\n89161234567\n"));
}

// A window that loaded no history still writes the "Phones" key on destruction, as empty text.
void TestMainWindow::closingWritesAnEmptyHistoryAsEmptyText() {
    {
        RecordingPrompter prompter;
        TFmMain fm(prompter, m_files, m_folder.path());
    }
    QVERIFY(TempSettings::contains(QStringLiteral("Phones")));
    // The "missing" default proves the key is present with an empty value rather than absent.
    QCOMPARE(RegReadStr(QStringLiteral("Phones"), QStringLiteral("missing")), QString());
    // Closing writes nothing but the history.
    QCOMPARE(TempSettings::contains(QStringLiteral("TypeDvc")), false);
}

// Rows vary the caption and how many other values are reported unset, including the longest
// caption the table has.
void TestMainWindow::messageKeepsAParameterCaptionOnOneLine_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("more"); // values not set besides
    QTest::newRow("refused value") << QStringLiteral("Период тестовых сообщений (ч)") << 0;
    QTest::newRow("the longest caption") << QStringLiteral("Подавление дребезга (не более 3 сообщ в X ч)") << 0;
    QTest::newRow("values not set") << QStringLiteral("Период тестовых сообщений (ч)") << 11;
}

// Builds the message with UnsetValuesText and shows it through a real MessageBoxPrompter. A queued
// timer redoes the label's line breaking with QTextLayout at the label's content width to recover
// the lines as shown. The case passes if some line holds the quoted caption whole.
void TestMainWindow::messageKeepsAParameterCaptionOnOneLine() {
    QFETCH(QString, caption);
    QFETCH(int, more);
    // The caption is quoted in single quotes, as the error texts elsewhere show it, for example
    // "...параметра 'Телефон для SMS'".
    const QString quoted = u'\'' + caption + u'\'';
    RecordingPrompter recorded;
    TFmMain fm(recorded, m_files, m_folder.path());
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    // The lines the message box's text is laid out in, as it shows them.
    QStringList lines;
    QTimer::singleShot(0, &fm, [&lines] {
        // With no modal message box the lambda does nothing. The QVERIFY on lines then fails.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // "qt_msgbox_label" is the object name QMessageBox gives its text label.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            QTextLayout layout(label->text(), label->font());
            layout.beginLayout();
            // Each line is given the label's content width until the layout runs out of text and
            // returns an invalid line.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(label->contentsRect().width());
            layout.endLayout();
            for (int i = 0; i < layout.lineCount(); ++i)
                lines.append(label->text().mid(layout.lineAt(i).textStart(), layout.lineAt(i).textLength()));
        }
        // Accepting the box lets showError return to the test.
        box->accept();
    });
    MessageBoxPrompter prompter(&fm);
    prompter.showError(UnsetValuesText(caption, more));

    QVERIFY(!lines.isEmpty());
    const auto holdsTheCaption = [&quoted](const QString& line) { return line.contains(quoted); };
    // On failure the message lists the laid-out lines joined by "|".
    QVERIFY2(std::any_of(lines.begin(), lines.end(), holdsTheCaption), qPrintable(lines.join(u'|')));
}

// The list of what a write changes is read before the answer, so it is shown without a further click.
void TestMainWindow::questionShowsItsDetailsOpen() {
    RecordingPrompter recorded;
    TFmMain fm(recorded, m_files, m_folder.path());
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    QString shownDetails;
    // QMessageBox puts its detailed text in a QTextEdit that stays hidden until the details are
    // opened. Reading only visible ones proves they are open at once.
    QTimer::singleShot(0, &fm, [&shownDetails] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (const QTextEdit* details : box->findChildren<QTextEdit*>()) {
            if (details->isVisible())
                shownDetails = details->toPlainText();
        }
        // Pressing No makes askYesNo return false.
        box->button(QMessageBox::No)->click();
    });
    MessageBoxPrompter prompter(&fm);
    const QString changes = QStringLiteral("Период тестовых сообщений (ч): 24 → 12");

    QCOMPARE(prompter.askYesNo(QStringLiteral("Предупреждение"), QStringLiteral("Записать?"), changes), false);
    QCOMPARE(shownDetails, changes);
}

// Creates the application object the widgets need and runs every slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
