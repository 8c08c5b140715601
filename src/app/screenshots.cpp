// Renders the main window and its panels into PNG files for the documentation, offscreen, with settings
// and configuration files kept in temporary folders so that the user's own are neither read nor changed.
#include "editor/ParamListModel.h"
#include "mainwindow/FileDialogChooser.h"
#include "mainwindow/MessageBoxPrompter.h"
#include "mainwindow/ParamTreeView.h"
#include "mainwindow/ProgramIcon.h"
#include "mainwindow/RadioGroup.h"
#include "mainwindow/TFmJournal.h"
#include "mainwindow/TFmMACAddr.h"
#include "mainwindow/TFmMain.h"
#include "mainwindow/TFmSeries.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/ProgramSettings.h"
#include "platform/Registry.h"
#include "platform/SerialPortInfoSource.h"
#include "programming/ui/TFmProgr.h"
#include "series/ProductionRecord.h"
#include "usblink/ui/TFmUSBLink.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

// This is where save() puts its PNG files. It is set once in main before any picture is taken.
QString outputFolder;
// The folder the windows look for configurations in; empty unless a picture needs some.
QString programFolder;
// One chooser is shared by every window built below, because each TFmMain constructor takes it by
// reference.
FileDialogChooser files;

// Saves the widget's grab as <name>.png in the output folder and prints the path, or prints an
// error if the file cannot be written.
void save(QWidget* widget, const QString& name) {
    // Pending events are handled first, so that layout and painting queued by the caller are done
    // before the widget is grabbed.
    QApplication::processEvents();
    const QString path = QDir(outputFolder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Scans the list model's rows in order for the first row whose parameter has the given code. If no
// row matches it returns 0, the first row.
int lineOf(const TFmMain& window, const QString& code) {
    for (int i = 0; i < window.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = window.ListModel()->rowOf(i); row && row->code() == code)
            return i;
    return 0;
}

// Writes the generation to the settings before the window is built, shows the window, lets arrange
// change it, then saves it. The window and its prompter go away when the function returns.
void mainWindow(int generation, const QString& name, const std::function<void(TFmMain&)>& arrange = {}) {
    RegWriteInt(QStringLiteral("TypeDvc"), generation);
    MessageBoxPrompter prompter;
    TFmMain window(prompter, files, programFolder);
    prompter.setParent(&window);
    window.SetConfName(QStringLiteral("/home/installer/Объект 12.kcf"));
    window.show();
    if (arrange)
        arrange(window);
    save(&window, name);
}

// The first start: no settings yet and no configuration beside the program, the window at its default size.
void firstStart() {
    // No RegWrite has run yet when main calls this, so the temporary settings folder is still
    // empty.
    MessageBoxPrompter prompter;
    TFmMain window(prompter, files, programFolder);
    prompter.setParent(&window);
    window.show();
    save(&window, QStringLiteral("first-start"));
}

// A configuration lying beside the program, loaded at start.
void fileLoaded() {
    // The folder and the configuration saved in it are deleted when the function returns, after
    // the picture is taken.
    QTemporaryDir folder;
    MessageBoxPrompter prompter;
    TConfig config;
    config.SetDeviceType(1);
    const QList<std::pair<const char*, const char*>> values{{"M06-1", "1"},
                                                            {"M06-2", "1"},
                                                            {"M01-1", "1"},
                                                            {"M20", "24"},
                                                            {"I01", "1234"},
                                                            {"P20", "84951234567"},
                                                            {"P21", "84957654321"},
                                                            {"S03", "195.19.32.11"},
                                                            {"G03", "internet.mts.ru"},
                                                            {"P01", "89161234567"},
                                                            {"B03", "*100#"},
                                                            {"M11", "130"},
                                                            {"M12", "4"}};
    for (const auto& [code, value] : values)
        config.SetValue(QString::fromLatin1(code), QString::fromLatin1(value), 0);
    // The file is saved under the folder that is then given to the window as its program folder,
    // so the window finds exactly this one configuration beside the program.
    config.SaveToFile(QDir(folder.path()).filePath(QStringLiteral("Объект 12.kcf")), false, QString(), prompter);
    TFmMain window(prompter, files, folder.path());
    prompter.setParent(&window);
    window.show();
    save(&window, QStringLiteral("file-loaded"));
}

void programIcon() {
    const QString path = QDir(outputFolder).filePath(QStringLiteral("program-icon.png"));
    // The strip is wide enough for the four sizes plus four 8-pixel gaps: 16+32+64+128+32 = 272 by
    // 128.
    QPixmap sizes(16 + 32 + 64 + 128 + 4 * 8, 128);
    sizes.fill(Qt::white);
    QPainter p(&sizes);
    int x = 0;
    for (const int size : {16, 32, 64, 128}) {
        // Each icon is bottom-aligned on the 128-pixel strip at y = 128 - size. x then advances by
        // size + 8, giving positions 0, 24, 64 and 136.
        p.drawPixmap(x, 128 - size, ProgramIcon::icon().pixmap(size, size));
        x += size + 8;
    }
    p.end();
    if (sizes.save(path))
        std::printf("%s\n", qPrintable(path));
    // The sizes the hicolor theme takes, one file each, as resources/desktop/icons/ holds them.
    const QString icons = QDir(outputFolder).filePath(QStringLiteral("icons"));
    QDir().mkpath(icons);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QDir(icons).filePath(QStringLiteral("%1.png").arg(size));
        if (ProgramIcon::icon().pixmap(size, size).save(file))
            std::printf("%s\n", qPrintable(file));
    }
}

// The ports of the setup pictures, as the system reports a USB-serial adapter (the serial programmer) and a
// second-generation device plugged in.
class PicturedPorts : public SerialPortInfoSource {
public:
    // A fixed list, so the setup pictures show the same two ports whatever is plugged into the
    // machine that renders them.
    QList<SerialPortDescription> availablePorts() const override {
        return {{QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                 QStringLiteral("A50285BI")},
                {QStringLiteral("ttyACM0"), QStringLiteral("Kavor-II"), QStringLiteral("Norvask"), QString()}};
    }
};

void setupPanel() {
    MessageBoxPrompter prompter;
    const PicturedPorts ports;
    TFmMain window(prompter, files, programFolder, QString(), ports);
    prompter.setParent(&window);
    window.show();
    // ShowModal at the end blocks in the dialog's own event loop. This zero timer therefore fires
    // inside that loop, with the dialog up, and window stays alive for the whole lambda.
    QTimer::singleShot(0, &window, [&window] {
        QDialog* dialog = window.SFSetup->dialog();
        window.PGSetup->setCurrentWidget(window.TSKavor);
        save(dialog, QStringLiteral("setup-kavor-loader"));
        // The port list is opened only so its popup can be grabbed as the active popup widget, and
        // it is closed again before the next step.
        window.CBPort->showPopup();
        if (QWidget* list = QApplication::activePopupWidget())
            save(list, QStringLiteral("setup-port-list"));
        window.CBPort->hidePopup();
        window.CBTypeProgr->setCurrentIndex(1);
        // The close-up handler is called by hand after the index is set from code, so the panel is
        // arranged for the chosen programmer before the grab.
        window.CBTypeProgrCloseUp();
        // The tool's name decides what the panel asks for besides it.
        window.FNSTK->setFileName(ProgramSettings().STKPath);
        save(dialog, QStringLiteral("setup-kavor-tool"));
        window.FNSTK->setFileName(QStringLiteral("C:\\Tools\\atprogram.exe"));
        save(dialog, QStringLiteral("setup-kavor-atprogram"));
        window.CBTypeProgr->setCurrentIndex(0);
        window.CBTypeProgrCloseUp();
        window.PGSetup->setCurrentWidget(window.TSMain);
        save(dialog, QStringLiteral("setup-general"));
        window.PGSetup->setCurrentWidget(window.TSKavorII);
        save(dialog, QStringLiteral("setup-kavor2"));
        // An emulator's port, typed as a path.
        window.CBUSBPort->setTypedPath(QStringLiteral("/tmp/kavor2"));
        save(dialog, QStringLiteral("setup-kavor2-path"));
        // The typed path is cleared again before the dialog is closed.
        window.CBUSBPort->setTypedPath(QString());
        // Setting the modal result ends ShowModal, so setupPanel can return.
        window.SFSetup->SetModalResult(TSpeedForm::mrOk);
    });
    window.SFSetup->ShowModal();
}

// Several configurations beside the program: the choice comes up while the window is being created.
void selConfigPanel() {
    QTemporaryDir folder;
    MessageBoxPrompter prompter;
    TConfig config;
    config.SetDeviceType(1);
    for (const QString& name : {QStringLiteral("Склад"), QStringLiteral("Объект 12"), QStringLiteral("Офис на Садовой"),
                                QStringLiteral("Магазин 3")})
        config.SaveToFile(QDir(folder.path()).filePath(name + QStringLiteral(".kcf")), false, QString(), prompter);
    // The timer is set before the window exists because the choice dialog comes up inside the
    // TFmMain constructor and blocks it. It is therefore bound to qApp rather than the window. If
    // no modal widget is active when it fires, nothing is saved.
    QTimer::singleShot(0, qApp, [] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            save(dialog, QStringLiteral("select-config"));
            // Confirming the choice closes the dialog and lets the constructor finish.
            dialog->findChild<QPushButton*>(QStringLiteral("BtConfOK"))->click();
        }
    });
    TFmMain window(prompter, files, folder.path());
}

// The password panel fixing (the password in clear, a refused character) and unfixing (typed, masked).
void passwordPanel() {
    MessageBoxPrompter prompter;
    TFmMain window(prompter, files, programFolder);
    prompter.setParent(&window);
    window.show();
    window.ConfPassword = QStringLiteral("Сторож-7");
    // Each timer is set just before the ActFixExecute it serves. Each one fires inside the panel's
    // modal loop, grabs the panel and then closes it with a button.
    QTimer::singleShot(0, &window, [&window] {
        save(window.SFPassword->dialog(), QStringLiteral("password-set"));
        // A sixteenth character is refused as it is typed, and the panel says why.
        window.EdPwd->setText(QStringLiteral("ПарольДлиной15!"));
        // end(false) moves the cursor to the end without selecting, so the insert adds to the text
        // instead of replacing a selection.
        window.EdPwd->end(false);
        window.EdPwd->insert(QStringLiteral("7"));
        save(window.SFPassword->dialog(), QStringLiteral("password-refused"));
        // OK ends the first run of the panel. The second run below is closed with Cancel.
        window.BtPwdOK->click();
    });
    window.ActFixExecute();
    QTimer::singleShot(0, &window, [&window] {
        window.EdPwd->setText(QStringLiteral("Сторож"));
        save(window.SFPassword->dialog(), QStringLiteral("password-enter"));
        window.BtPwdCancel->click();
    });
    window.ActFixExecute();
}

// The confirmation of a first-generation write, with "Новая SIM карта" ticked.
void writePanel() {
    // Generation 0 is written before the window is built, so the window shown is the first
    // generation's.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    MessageBoxPrompter prompter;
    TFmMain window(prompter, files, programFolder);
    prompter.setParent(&window);
    window.show();
    QTimer::singleShot(0, &window, [&window] {
        window.CBNewSIM->setChecked(true);
        save(window.SFWrite->dialog(), QStringLiteral("write-confirm"));
        window.BtWriteCancel->click();
    });
    window.ActWriteExecute();
}

// The progress window in the middle of a flash write.
void progressWindow() {
    TFmProgr window(nullptr);
    window.setStepText(QStringLiteral("Запись Flash..."));
    window.setProgressVisible(true);
    window.setProgress(32768, 12800);
    window.setShown(true);
    save(&window, QStringLiteral("progress"));
}

// The second generation's windows: the link's step over the main window, the journal and the MAC address.
void secondGenerationWindows() {
    RegWriteInt(QStringLiteral("TypeDvc"), 1);
    MessageBoxPrompter prompter;
    TFmMain window(prompter, files, programFolder);
    prompter.setParent(&window);
    window.show();

    // Each of the three windows is a child of the main window. The link window is shown only for
    // its grab and then hidden again.
    TFmUSBLink link(&window);
    link.setStepText(QStringLiteral("Выполнение команды #RM20..."));
    link.setShown(true);
    save(&link, QStringLiteral("usblink"));
    link.setShown(false);

    TFmJournal journal(&window);
    journal.SetJournal(QStringLiteral("12.03.24 08:15 Включение питания|12.03.24 08:16 Взятие под охрану|"
                                      "12.03.24 19:42 Тревога: вход 1|12.03.24 19:43 Передано на ПЦО по GPRS|"
                                      "12.03.24 19:50 Снятие с охраны|13.03.24 02:00 Тест ПЦО|"));
    journal.show();
    save(&journal, QStringLiteral("journal"));

    // This window is built with the same prompter as the main window.
    TFmMACAddr mac(&window, prompter, {QStringLiteral("Авто")}, 0);
    mac.show();
    save(&mac, QStringLiteral("mac-address"));
}

// The series window of either generation, part-way through a series.
void seriesWindows() {
    MessageBoxPrompter prompter;
    QWidget owner;
    // Generation 1 is drawn first, then generation 0. A new series window is built for each, and
    // it goes away at the end of the loop pass.
    for (const int generation : {1, 0}) {
        TFmSeries::Job job;
        job.generation = generation;
        job.configFile = QStringLiteral("/home/installer/Объект 12.kcf");
        TFmSeries series(&owner, prompter, files, job);
        // There is one "before" value for each of the three entries, and one of them is left
        // empty.
        const QStringList before = generation == 0 ? QStringList{QStringLiteral("Объект 11"), QString(),
                                                                 QStringLiteral("Объект 12")}
                                                   : QStringList{QStringLiteral("00:73:11:40:00:01"),
                                                                 QStringLiteral("00:73:11:40:00:02"),
                                                                 QStringLiteral("00:73:11:40:00:02")};
        for (int i = 0; i < 3; ++i) {
            ProductionEntry entry;
            entry.time = QDateTime(QDate(2026, 12, 13), QTime(10, 15 + i, 7));
            entry.chipOrVersion = generation == 0 ? QStringLiteral("Mega328P") : QStringLiteral("2.07");
            entry.deviceBefore = before.at(i);
            // A MAC is shown only for the second generation and only for entries that did not
            // fail. Entry 0 gets 21 + 0 and reads 00:73:11:40:00:21, and entry 2 reads
            // 00:73:11:40:00:23.
            entry.macWritten = generation == 0 || i == 1 ? QString() : QStringLiteral("00:73:11:40:00:%1").arg(21 + i);
            // Only the middle entry, i == 1, carries an error text, and its text depends on the
            // generation.
            entry.result = i == 1 ? (generation == 0 ? QStringLiteral("Ошибка по адресу 00100, считано FF, должно быть 0C")
                                                     : QStringLiteral("Устройство отключено"))
                                  : QStringLiteral("ok");
            series.showDevice(entry, i == 2 ? 2 : 1, i == 0 ? 0 : 1);
        }
        series.CBAssignMAC->setChecked(true);
        series.setStepText(generation == 0 ? QStringLiteral("Запись Flash...") : QStringLiteral("Подключите устройство"));
        series.setProgress(generation == 0 ? 100 : 0, generation == 0 ? 40 : 0);
        series.show();
        save(&series, generation == 0 ? QStringLiteral("series-kavor") : QStringLiteral("series-kavor2"));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The first argument, if there is one, names the output folder. Otherwise the pictures go to
    // "screenshots" under the working directory.
    outputFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(outputFolder);
    QTemporaryDir settings;
    // User-scope QSettings of both native and INI format are redirected to a temporary folder,
    // which is deleted when main returns.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QTemporaryDir noConfigurations;
    // An empty folder stands in as the program folder, so the windows find no configuration beside
    // the program unless a picture gives them its own folder.
    programFolder = noConfigurations.path();
    firstStart();
    programIcon();
    // The phone list is written only after the first-start picture, so that picture keeps its
    // empty settings while every later window sees the list.
    RegWriteStr(QStringLiteral("Phones"), QStringLiteral("84951234567\n89161234567\n"));

    mainWindow(1, QStringLiteral("main-kavor2"));
    mainWindow(0, QStringLiteral("main-kavor"));
    mainWindow(1, QStringLiteral("main-restricted"), [](TFmMain& window) {
        const int line = lineOf(window, QStringLiteral("P20"));
        // The P20 value is set before its level is raised, so the restricted row shows a number.
        window.ListModel()->setData(window.ListModel()->index(line, ParamListModel::ColVal),
                                    QStringLiteral("84951234567"));
        window.ListModel()->setLevel(line, 2);
        window.ListModel()->setLevel(lineOf(window, QStringLiteral("M07")), 1);
        window.List->setFocus();
        // The current cell is the row above P20, and the view is centred on P20 itself.
        window.List->setCurrentIndex(window.ListModel()->index(line - 1, ParamListModel::ColVal));
        window.List->scrollTo(window.ListModel()->index(line, ParamListModel::ColVal),
                              QAbstractItemView::PositionAtCenter);
    });
    mainWindow(1, QStringLiteral("main-editor"), [](TFmMain& window) {
        const QModelIndex at = window.ListModel()->index(lineOf(window, QStringLiteral("M07")), ParamListModel::ColVal);
        window.List->setFocus();
        window.List->setCurrentIndex(at);
        // This opens the value editor on M07, so the picture shows the row being edited.
        window.List->edit(at);
    });
    // At its narrowest, with a long file name, the toolbar takes a second row.
    mainWindow(1, QStringLiteral("main-wrapped"), [](TFmMain& window) {
        window.SetConfName(QStringLiteral("/home/installer/Торговый центр на Садовой, второй корпус.kcf"));
        // The window is shrunk to its minimum width and keeps its height.
        window.resize(window.minimumWidth(), window.height());
    });
    fileLoaded();
    setupPanel();
    selConfigPanel();
    passwordPanel();
    writePanel();
    progressWindow();
    secondGenerationWindows();
    seriesWindows();
    return 0;
}
