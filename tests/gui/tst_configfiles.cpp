/*
 * Drives the main window's configuration file commands from outside, through a scripted file
 * chooser and a recording prompter handed to TFmMain, so every file question and message is either
 * answered from a queue or logged. Modal panels the window opens itself, such as the password
 * panel, the choice among configurations beside the program and the Qt file dialogs, are answered
 * by a zero-delay timer scheduled just before the action, which fires inside that dialog's own
 * event loop. init gives each test fresh temporary folders for the program and for data files,
 * cleared settings and fresh doubles, and cleanup destroys the window before checking that no
 * unscripted question was asked. Files are prepared with writeConfig and writeBytes, and results
 * are read back through the parameter model, the flattened store lines and the window's own state.
 */
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "editor/ParamListModel.h"
#include "mainwindow/FileDialogChooser.h"
#include "mainwindow/RadioGroup.h"
#include "mainwindow/TFmMain.h"
#include "mainwindow/TSpeedForm.h"
#include "platform/Registry.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The filters every configuration file dialog is expected to carry; they are compared element by
// element with the chooser's request and with what the Qt dialog shows, and the first one is the
// filter selected when the dialog opens.
const QStringList ConfFilters{QStringLiteral("Файлы конфигурации (*.kcf)"), QStringLiteral("Все файлы (*)")};

// Runs `act` inside the next modal run, given the dialog that runs (null when none came up by then).
void inNextModal(std::function<void(QWidget*)> act) {
    // The timer fires the first time the event loop runs. If the action opens a modal dialog, that
    // happens inside the dialog's exec, so activeModalWidget is that dialog; if no dialog opens,
    // it fires at the next flush and sees no dialog. The function is copied into the lambda, so
    // anything it captured by reference must outlive that run.
    QTimer::singleShot(0, qApp, [act] { act(QApplication::activeModalWidget()); });
}

// Lets a scheduled answer run that found no dialog to answer.
void flush() {
    // Called after an action that may or may not open a dialog, so a pending answer runs before
    // the test checks results and cannot fire later inside an unrelated dialog.
    QCoreApplication::processEvents();
}

// Sends each character as its own key click, with Key_unknown and the character as text, so a line
// edit's per-keystroke filtering sees the text one character at a time, unlike QLineEdit::insert,
// which hands the whole text over in one call.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Writes a configuration file: the first generation's defaults with $01 set to `mark`, or the second
// generation's blank set with the prefix P10 set to `mark`.
void writeConfig(const QString& path, int generation, const QString& mark, bool fixed = false,
                 const QString& password = QString()) {
    // A prompter of its own keeps messages raised while writing out of the test's recorded ones;
    // the last check demands that it stayed silent.
    RecordingPrompter prompter;
    TConfig config;
    config.SetDeviceType(generation);
    // Only the first generation gets its default image, which makes its file valid for saving; a
    // second-generation store stays blank apart from the one value set below.
    if (generation == 0)
        config.LoadDefaultImage();
    // $01 and P10 are the parameters the tests read back to tell which file was loaded. For
    // example, writeConfig(path, 0, "3") gives a file whose $01 reads 3 after loading.
    QVERIFY(config.SetValue(generation == 0 ? QStringLiteral("$01") : QStringLiteral("P10"), mark, alEditable));
    // The fixed flag and the password go into the file and come back through LoadFromFile's out
    // parameters.
    QVERIFY(config.SaveToFile(path, fixed, password, prompter));
    QCOMPARE(prompter.texts(), QStringList());
}

// Writes raw bytes, used for files that must fail to load; a short write fails the test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Item texts in display order, so the expected lists also check the sorting the panel applies.
QStringList listEntries(const QListWidget* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text());
    return entries;
}

// Reads the value column of the model row whose parameter code matches, that is, what the tree
// shows rather than what the store holds; rows for which rowOf gives null are skipped.
QString treeValue(TFmMain& fm, const QString& code) {
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == code)
            return fm.ListModel()->index(i, ParamListModel::ColVal).data().toString();
    // A marker instead of an empty string, because empty is a real value for a blank parameter and
    // must not be confused with a missing row.
    return QStringLiteral("<no line>");
}

// Writes through the model's setData, the same path as an edit in the tree, which the tests rely
// on to make the window modified; a code with no row changes nothing.
void setTreeValue(TFmMain& fm, const QString& code, const QString& value) {
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == code)
            fm.ListModel()->setData(fm.ListModel()->index(i, ParamListModel::ColVal), value);
}

// Flattens the store to one string per line: level, then code, '=' and value. For example, level
// 1, code $01 and value 3 give "1$01=3", so whole stores compare with QCOMPARE and a mismatch
// shows the line that differs.
QStringList storeLines(const TConfig& config) {
    QStringList lines;
    for (const TConfigLine& line : config.Lines())
        lines.append(QString::number(line.level) + line.code + u'=' + line.value);
    return lines;
}

// What the password panel showed when it came up, and after the typing.
struct PasswordPanelSeen {
    // Stays false when the timer found no modal dialog, meaning the action finished without
    // asking.
    bool shown = false;
    QString label;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString text;
    // The edit's text after typing, showing what the panel's filtering kept; for example, 15 of 20
    // typed characters.
    QString typedText;
    // The fault label's text after typing; it is empty when nothing was refused.
    QString fault;
};

} // namespace

// The configuration file commands, the configurations beside the program, and fixing with a password.
class TestConfigFiles : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row.
    void init();
    // Runs after each of them, including failed ones.
    void cleanup();

    void stateTable_data();
    void stateTable();
    void dialogsOpenWithTheCurrentFile();
    void fileDialogsAsDesigned();
    void savedNameEndsInTheExtension_data();
    void savedNameEndsInTheExtension();
    void saveStopsAtAnInvalidValueBeforeAnyDialog();
    void incompleteSecondGenerationIsSavedAndLoadsBack();
    void loadOfTheOtherGenerationSwitches();
    void damagedFileChangesNothing();
    void configurationsBesideTheProgram_data();
    void configurationsBesideTheProgram();
    void onlyRegularVisibleKcfFilesCount();
    void damagedFileBesideTheProgram();
    void otherGenerationBesideTheProgramSwitchesAtStart();
    void generationSwitchLooksBesideTheProgram();
    void generationSwitchWithoutAFileStartsAsTheProgramDoes();
    void generationSwitchOffersOnlyFilesOfTheGeneration();
    void fileNamedAtStart_data();
    void fileNamedAtStart();
    void passwordPanelAsDesigned();
    void passwordIsRefusedAsItIsTyped_data();
    void passwordIsRefusedAsItIsTyped();
    void unsavedChangesAreAskedAbout_data();
    void unsavedChangesAreAskedAbout();
    void selectionPanelOpensWhereTheEyeIs();

private:
    // A main window looking for configurations in m_program.
    TFmMain& openWindow();
    // Triggers ActFix and answers the password panel: `typed` replaces the text unless absent (key by key, or
    // at once as a paste), then OK or "Отмена" is pressed. `shown` tells whether a dialog came up at all; any
    // other dialog is cancelled.
    PasswordPanelSeen fix(const std::optional<QString>& typed, bool ok = true, bool pasted = false);
    // The name is not checked, so a name with a missing sub-folder still gives a path, which the
    // failing-save cases need.
    QString dataFile(const QString& name) const { return QDir(m_data->path()).filePath(name); }
    QString programFile(const QString& name) const { return QDir(m_program->path()).filePath(name); }

    TempSettings m_settings;
    // Questions that no expectQuestion call scripted are counted in unexpectedQuestions, which
    // cleanup requires to be zero.
    RecordingPrompter m_prompter;
    // Hands out queued answer() replies in the order the window asks, and keeps every request in
    // questions for checking.
    ScriptedFileChooser m_files;
    // The program's own folder, and a folder elsewhere for the files the commands open and save.
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_data;
    // Replaced by each openWindow and destroyed in cleanup before the folders it looks into.
    std::unique_ptr<TFmMain> m_fm;
};

// Fresh state for each test row: the settings are cleared, so no stored generation exists unless a
// test writes one; the doubles are reset with their scripts and records; and new empty temporary
// folders replace the old ones as the unique_ptrs are reassigned.
void TestConfigFiles::init() {
    TempSettings::clear();
    m_prompter = RecordingPrompter();
    m_files = ScriptedFileChooser();
    m_program = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
}

// The window is destroyed first, then the two counters are read; any file or prompter question
// without a scripted answer fails the test.
void TestConfigFiles::cleanup() {
    m_fm.reset();
    QCOMPARE(m_files.unexpected, 0);
    QCOMPARE(m_prompter.unexpectedQuestions, 0);
}

// The constructor already searches the program folder, so files beside the program must be written
// before this call to count at start, and the answer for a selection panel must be scheduled
// before it too. Any previous window is destroyed once the new one exists.
TFmMain& TestConfigFiles::openWindow() {
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_program->path());
    return *m_fm;
}

PasswordPanelSeen TestConfigFiles::fix(const std::optional<QString>& typed, bool ok, bool pasted) {
    PasswordPanelSeen seen;
    TFmMain& fm = *m_fm;
    // seen and fm are captured by reference; they are still alive when the lambda runs because the
    // flush below makes any pending answer run before fix returns.
    inNextModal([&](QWidget* dialog) {
        if (!dialog)
            return;
        seen.shown = true;
        // Any other modal, such as a message box, is rejected so the test cannot hang, while shown
        // still records that something came up.
        if (dialog != fm.SFPassword->dialog()) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        // Read before any typing, so label, echo mode and text describe the panel as it opened.
        seen.label = fm.LbPwd->text();
        seen.echo = fm.EdPwd->echoMode();
        seen.text = fm.EdPwd->text();
        if (typed) {
            // Select-all and Delete empty the edit by key presses; an empty typed value then
            // leaves it empty, which is how an empty password is set.
            fm.EdPwd->selectAll();
            QTest::keyClick(fm.EdPwd, Qt::Key_Delete);
            // A paste arrives in one insert call, so a filter that refuses a whole change behaves
            // differently from per-key typing: 20 characters pasted leave nothing, while 20 typed
            // keep 15.
            if (pasted)
                fm.EdPwd->insert(*typed);
            else
                typeText(fm.EdPwd, *typed);
        }
        seen.typedText = fm.EdPwd->text();
        seen.fault = fm.LbPwdFault->text();
        QTest::mouseClick(ok ? fm.BtPwdOK : fm.BtPwdCancel, Qt::LeftButton);
    });
    fm.ActFix->trigger();
    // When no panel comes up, as when unfixing with no password stored, the answer runs here with
    // no dialog and leaves shown false.
    flush();
    return seen;
}

void TestConfigFiles::stateTable_data() {
    // Each row starts from a window on current.kcf that is marked modified and has the row's fixed
    // state and password. It applies one event and states the file name, password, fixed and
    // modified flags and the number of error messages afterwards.
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("fixedBefore");
    QTest::addColumn<QString>("passwordBefore");
    QTest::addColumn<QString>("typed"); // for the password panel, when it comes up
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<QString>("file"); // the file name afterwards
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("messages");

    const QString old = QStringLiteral("Старый");
    const QString fromFile = QStringLiteral("изФайла");
    // The file other.kcf holds fixed = true and the password "изФайла".
    QTest::newRow("load") << "load" << false << old << QString() << true << "other.kcf" << fromFile << true << false
                          << 0;
    QTest::newRow("load beside the program")
        << "select" << false << old << QString() << true << "beside/other.kcf" << fromFile << true << false << 0;
    // After the question about the edits is answered No, cancelling the chooser leaves everything
    // as it was, including modified.
    QTest::newRow("load cancelled") << "load cancelled" << true << old << QString() << true << "current.kcf" << old
                                    << true << true << 0;
    // A damaged file gives one error and the same outcome as cancelling.
    QTest::newRow("failed load") << "load damaged" << true << old << QString() << true << "current.kcf" << old << true
                                 << true << 1;
    QTest::newRow("save") << "save" << true << old << QString() << true << "current.kcf" << old << true << false << 0;
    QTest::newRow("save as") << "save as" << true << old << QString() << true << "new.kcf" << old << true << false << 0;
    // A path in a missing folder makes the save fail: one error, the file name and fixed state
    // unchanged, still modified.
    QTest::newRow("failed save as") << "save as missing folder" << false << old << QString() << true << "current.kcf"
                                    << old << false << true << 1;
    // Fixing with OK sets the typed password and the fixed flag; it counts as a change, so
    // modified stays true.
    QTest::newRow("fix") << "fix" << false << old << QStringLiteral("Новый") << true << "current.kcf"
                         << QStringLiteral("Новый") << true << true << 0;
    QTest::newRow("fix with an empty password")
        << "fix" << false << old << QString() << true << "current.kcf" << QString() << true << true << 0;
    QTest::newRow("fix cancelled") << "fix" << false << old << QStringLiteral("Новый") << false << "current.kcf" << old
                                   << false << true << 0;
    // Unfixing needs the stored password typed exactly; the rows below show that a letter-case
    // difference and a text one letter short both leave the configuration fixed.
    QTest::newRow("unfix, right password")
        << "fix" << true << old << old << true << "current.kcf" << old << false << true << 0;
    // With no password stored, unfixing goes through without the panel; the event name differs
    // only so that the panel check expects none.
    QTest::newRow("unfix, no password") << "unfix without panel" << true << QString() << QString() << true
                                        << "current.kcf" << QString() << false << true << 0;
    QTest::newRow("unfix, wrong letter case")
        << "fix" << true << old << QStringLiteral("старый") << true << "current.kcf" << old << true << true << 0;
    QTest::newRow("unfix, password cut short")
        << "fix" << true << old << QStringLiteral("Стары") << true << "current.kcf" << old << true << true << 0;
    // Cancelling an unfix keeps the fixed state even when the right password was typed.
    QTest::newRow("unfix cancelled") << "fix" << true << old << old << false << "current.kcf" << old << true << true
                                     << 0;
}

void TestConfigFiles::stateTable() {
    QFETCH(QString, event);
    QFETCH(bool, fixedBefore);
    QFETCH(QString, passwordBefore);
    QFETCH(QString, typed);
    QFETCH(bool, pressOk);
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(bool, fixed);
    QFETCH(bool, modified);
    QFETCH(int, messages);

    // The first generation's defaults are valid values, so the save commands get past StoreList.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    // other.kcf carries $01 = 3, the fixed flag and its own password, which the load rows expect
    // to take over; damaged.kcf is one byte repeated 300 times.
    writeConfig(dataFile(QStringLiteral("other.kcf")), 0, QStringLiteral("3"), true, QStringLiteral("изФайла"));
    writeBytes(dataFile(QStringLiteral("damaged.kcf")), QByteArray(300, '\x5A'));
    TFmMain& fm = openWindow();
    // The starting state is set directly rather than loaded, so every row begins modified and with
    // the row's own fixed state and password.
    fm.SetConfName(dataFile(QStringLiteral("current.kcf")));
    fm.ConfPassword = passwordBefore;
    fm.SetFixed(fixedBefore);
    fm.SetModified(true);

    std::optional<PasswordPanelSeen> panel;
    // The edits are not kept when another configuration is loaded.
    if (event.startsWith(QStringLiteral("load")))
        m_prompter.expectQuestion(Prompter::Answer::No);
    if (event == "load") {
        m_files.answer(dataFile(QStringLiteral("other.kcf")));
        fm.ActLoadConf->trigger();
    } else if (event == "load cancelled") {
        m_files.answer(QString());
        fm.ActLoadConf->trigger();
    } else if (event == "load damaged") {
        m_files.answer(dataFile(QStringLiteral("damaged.kcf")));
        fm.ActLoadConf->trigger();
    } else if (event == "select") {
        QVERIFY(QFile::copy(dataFile(QStringLiteral("other.kcf")), programFile(QStringLiteral("other.kcf"))));
        fm.SelectConfig();
    } else if (event == "save") {
        // Checked before triggering, because triggering a disabled QAction does nothing.
        QCOMPARE(fm.ActSaveConf->isEnabled(), true);
        fm.ActSaveConf->trigger();
    } else if (event == "save as") {
        m_files.answer(dataFile(QStringLiteral("new.kcf")));
        fm.ActSaveAsConf->trigger();
    } else if (event == "save as missing folder") {
        m_files.answer(dataFile(QStringLiteral("missing/new.kcf")));
        fm.ActSaveAsConf->trigger();
    } else {
        // Every fix row comes here, and so does "unfix without panel". typed always holds a value,
        // possibly empty, so the edit is cleared before OK or cancel is pressed.
        panel = fix(typed, pressOk);
    }

    // A "beside/" prefix of seven characters names a file in the program folder; for example,
    // "beside/other.kcf" becomes programFile("other.kcf").
    const QString expectedFile = file.startsWith(QStringLiteral("beside/")) ? programFile(file.mid(7)) : dataFile(file);
    QCOMPARE(fm.ConfFileName(), expectedFile);
    // The panel shows the name without its folder or last extension; for example, current.kcf
    // shows current.
    QCOMPARE(fm.PnConfName->text(), QFileInfo(expectedFile).completeBaseName());
    QCOMPARE(fm.ConfPassword, password);
    QCOMPARE(fm.Fixed(), fixed);
    QCOMPARE(fm.ActFix->isChecked(), fixed);
    // The generation choice is locked while the configuration is fixed.
    QCOMPARE(fm.RGTypeDvc->isEnabled(), !fixed);
    QCOMPARE(fm.Modified(), modified);
    // Save is enabled exactly when there are unsaved changes, so a successful save or load
    // disables it.
    QCOMPARE(fm.ActSaveConf->isEnabled(), modified);
    QCOMPARE(m_prompter.messages.size(), messages);
    for (const RecordingPrompter::Message& message : m_prompter.messages) {
        QCOMPARE(message.caption, QStringLiteral("Ошибка"));
        QCOMPARE(message.kind, MessageKind::Error);
    }
    // Only the event named fix expects the panel; "unfix without panel" also passes through fix
    // and must see none.
    if (panel)
        QCOMPARE(panel->shown, event == "fix");
    if (event.startsWith(QStringLiteral("save")) && messages == 0) {
        // What was saved comes back with the fixed state and the password it was saved with.
        // Loaded into a store of the other generation, so the file's own generation fills it.
        TConfig saved;
        saved.SetDeviceType(1);
        QString savedPassword;
        bool savedFixed = false;
        QVERIFY(saved.LoadFromFile(expectedFile, savedPassword, savedFixed, m_prompter));
        QCOMPARE(savedPassword, password);
        QCOMPARE(savedFixed, fixed);
        // The saved lines equal the window's store line for line, so nothing was dropped or
        // changed on the way.
        QCOMPARE(storeLines(saved), storeLines(fm.Config));
    }
    // $01 = 3 comes from other.kcf; checking both the store and the tree shows the tree was
    // refilled after the load.
    if (event == "load" || event == "select") {
        QCOMPARE(fm.Config.GetValue(QStringLiteral("$01")), QStringLiteral("3"));
        QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("3"));
    }
}

void TestConfigFiles::dialogsOpenWithTheCurrentFile() {
    // With a file name set, both dialogs propose that name; without one, they propose an empty
    // name. Every request carries the kcf suffix and the same filters.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    TFmMain& first = openWindow();
    first.SetModified(true);
    // A configuration without a file: the dialogs open with no name, and cancelling changes nothing.
    m_files.answer(QString());
    // Save as asks no question about the edits; only load, which would throw them away, does, and
    // it is answered No each time.
    first.ActSaveAsConf->trigger();
    m_prompter.expectQuestion(Prompter::Answer::No);
    m_files.answer(QString());
    first.ActLoadConf->trigger();
    // The name is set with no file on disk, so the proposals below come from the window's name
    // alone.
    first.SetConfName(dataFile(QStringLiteral("Объект.kcf")));
    m_files.answer(QString());
    first.ActSaveAsConf->trigger();
    m_prompter.expectQuestion(Prompter::Answer::No);
    m_files.answer(QString());
    first.ActLoadConf->trigger();

    // Four questions in order: save as and load with no name, then the same two with the name.
    QCOMPARE(m_files.questions.size(), 4);
    const QList<std::pair<bool, QString>> expected{{true, QString()},
                                                   {false, QString()},
                                                   {true, dataFile(QStringLiteral("Объект.kcf"))},
                                                   {false, dataFile(QStringLiteral("Объект.kcf"))}};
    for (int i = 0; i < expected.size(); ++i) {
        const ScriptedFileChooser::Question& q = m_files.questions.at(i);
        QCOMPARE(q.save, expected.at(i).first);
        QCOMPARE(q.request.fileName, expected.at(i).second);
        QCOMPARE(q.request.defaultSuffix, QStringLiteral("kcf"));
        QCOMPARE(q.request.filters, ConfFilters);
    }
    QCOMPARE(first.Modified(), true);
    QCOMPARE(first.Fixed(), false);
    QCOMPARE(first.ConfFileName(), dataFile(QStringLiteral("Объект.kcf")));
    // Every dialog was cancelled, so nothing was written.
    QCOMPARE(QDir(m_data->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::fileDialogsAsDesigned() {
    writeConfig(dataFile(QStringLiteral("a.kcf")), 1, QStringLiteral("8"));
    FileDialogChooser chooser;
    // The request fields are, in order, the proposed name, the default suffix and the filters.
    const FileChooser::Request request{dataFile(QStringLiteral("a.kcf")), QStringLiteral("kcf"), ConfFilters};

    struct Seen {
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QString defaultSuffix;
        QStringList filters;
        QString filter;
        bool confirmOverwrite = false;
        QStringList selected;
    };
    // Schedules reading the next dialog's settings and accepting a chosen path; seen is captured
    // by reference and is filled before the chooser call returns.
    const auto answer = [](Seen& seen, const QString& path) {
        inNextModal([&seen, path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog);
            // confirmOverwrite is the negation of DontConfirmOverwrite, so true means the dialog
            // asks before replacing a file.
            seen = {dialog->acceptMode(),         dialog->fileMode(),
                    dialog->defaultSuffix(),      dialog->nameFilters(),
                    dialog->selectedNameFilter(), !dialog->testOption(QFileDialog::DontConfirmOverwrite),
                    dialog->selectedFiles()};
            // selectFile followed by accept takes the place of picking the file and pressing Open
            // or Save.
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    };

    Seen open;
    answer(open, dataFile(QStringLiteral("a.kcf")));
    QCOMPARE(chooser.openFileName(request), dataFile(QStringLiteral("a.kcf")));
    QCOMPARE(open.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(open.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(open.defaultSuffix, QStringLiteral("kcf"));
    QCOMPARE(open.filters, ConfFilters);
    QCOMPARE(open.filter, ConfFilters.constFirst());
    // The dialog opens with the requested name already selected.
    QCOMPARE(open.selected, QStringList{dataFile(QStringLiteral("a.kcf"))});

    // A typed name without extension gets the default one.
    Seen save;
    answer(save, dataFile(QStringLiteral("Объект")));
    QCOMPARE(chooser.saveFileName(request), dataFile(QStringLiteral("Объект.kcf")));
    QCOMPARE(save.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(save.fileMode, QFileDialog::AnyFile);
    QCOMPARE(save.defaultSuffix, QStringLiteral("kcf"));
    QCOMPARE(save.filters, ConfFilters);
    QCOMPARE(save.confirmOverwrite, true);
    // Save also opens with a.kcf selected, the request's name rather than the one chosen
    // afterwards.
    QCOMPARE(save.selected, QStringList{dataFile(QStringLiteral("a.kcf"))});

    // A file in a missing folder is refused with a message, and the dialog stays open.
    QString refusal;
    bool stillOpen = false;
    // The outer answer runs in the save dialog's loop. The inner one is scheduled before accept,
    // so it fires inside the loop of the refusal box that accept opens.
    inNextModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog);
        inNextModal([&refusal](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                refusal = message->text();
                message->accept();
            }
        });
        dialog->selectFile(dataFile(QStringLiteral("нет/Объект.kcf")));
        static_cast<QDialog*>(dialog)->accept();
        // Read after accept has returned, once the box has been dismissed; the refusal keeps the
        // save dialog up.
        stillOpen = dialog->isVisible();
        // Rejecting then makes the chooser return an empty name.
        dialog->reject();
    });
    QCOMPARE(chooser.saveFileName(request), QString());
    // The message names the missing folder with native separators.
    QCOMPARE(refusal,
             QStringLiteral("Папка не существует:\n") + QDir::toNativeSeparators(dataFile(QStringLiteral("нет"))));
    QCOMPARE(stillOpen, true);
}

void TestConfigFiles::savedNameEndsInTheExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // Only a final extension equal to kcf, in any letter case, is kept; anything else gets .kcf
    // appended. For example, "notes.txt" becomes "notes.txt.kcf", and the last dot in "д.15
    // корп.2" does not count as the extension.
    QTest::newRow("dots in the name") << "Объект д.15 корп.2"
                                      << "Объект д.15 корп.2.kcf";
    QTest::newRow("another extension") << "notes.txt"
                                       << "notes.txt.kcf";
    // Capital KCF already counts as the extension, so nothing is appended.
    QTest::newRow("extension in capitals") << "Склад.KCF"
                                           << "Склад.KCF";
    // The question about replacing an existing file is about the file really written.
    QTest::newRow("the file with the extension exists") << "a"
                                                        << "";
}

void TestConfigFiles::savedNameEndsInTheExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    // a.kcf exists in the data folder, for the row that triggers the replace question.
    writeConfig(dataFile(QStringLiteral("a.kcf")), 1, QStringLiteral("8"));
    FileDialogChooser chooser;
    QString replaceQuestion;
    inNextModal([&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog);
        // fileNameEdit is the object name of the name field in Qt's widget-based file dialog; the
        // test types into it.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Typed into the dialog's own edit and confirmed with Return, the edit keeping the focus.
        dialog->activateWindow();
        // The dialog must be the active window for setFocus to give the edit real focus.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        edit->setFocus();
        edit->clear();
        typeText(edit, typed);
        // Scheduled before Return, because Return can open the replace question, whose loop runs
        // this answer. Answering No leaves the file dialog open.
        inNextModal([&replaceQuestion](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box)) {
                replaceQuestion = message->text();
                message->button(QMessageBox::No)->click();
            }
        });
        QTest::keyClick(edit, Qt::Key_Return);
        // Runs any pending answer that no box claimed; a dialog still up, as after answering No,
        // is then rejected.
        flush();
        if (dialog->isVisible())
            dialog->reject();
    });
    // Opened on a configuration not saved yet, as after a generation switch.
    const FileChooser::Request request{dataFile(QStringLiteral("Новая.kcf")), QStringLiteral("kcf"), ConfFilters};
    // An empty saved value means no name came back. For example, typing a finds a.kcf, the replace
    // question is answered No, and the dialog is rejected.
    QCOMPARE(chooser.saveFileName(request), saved.isEmpty() ? QString() : dataFile(saved));
    // Only that row's question mentions a.kcf, which shows the question concerns the name with the
    // extension added.
    QCOMPARE(replaceQuestion.contains(QStringLiteral("a.kcf")), saved.isEmpty());
}

void TestConfigFiles::saveStopsAtAnInvalidValueBeforeAnyDialog() {
    // With no stored generation, an M20 value of 100 is refused by the check that both save
    // commands run first, so neither opens a chooser and each gives the same single message.
    TFmMain& fm = openWindow();
    fm.SetConfName(dataFile(QStringLiteral("current.kcf")));
    setTreeValue(fm, QStringLiteral("M20"), QStringLiteral("100"));
    fm.ActSaveAsConf->trigger();
    fm.ActSaveConf->trigger();
    QCOMPARE(m_files.questions.size(), 0);
    QCOMPARE(m_prompter.texts(),
             QStringList(2, QStringLiteral("Недопустимое значение параметра 'Период тестовых сообщений (ч)'")));
    // The refusal leaves the edit unsaved and writes no file.
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(QFile::exists(dataFile(QStringLiteral("current.kcf"))), false);
}

void TestConfigFiles::incompleteSecondGenerationIsSavedAndLoadsBack() {
    // A new second-generation configuration is blank: values not set yet, kept as such.
    TFmMain& fm = openWindow();
    // Only P20 is set; M20 and N01 stay blank, and the save is still accepted without messages.
    setTreeValue(fm, QStringLiteral("P20"), QStringLiteral("84951234567"));
    m_files.answer(dataFile(QStringLiteral("new.kcf")));
    fm.ActSaveAsConf->trigger();
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(fm.ConfFileName(), dataFile(QStringLiteral("new.kcf")));
    QCOMPARE(fm.Modified(), false);
    const QStringList saved = storeLines(fm.Config);

    // The answer is queued before the second window starts; that start asks no file question
    // because the program folder is empty, so the load takes the answer.
    m_files.answer(dataFile(QStringLiteral("new.kcf")));
    // Replaces the first window, whose store lines are kept in saved.
    TFmMain& loaded = openWindow();
    loaded.ActLoadConf->trigger();
    QCOMPARE(m_prompter.texts(), QStringList());
    QCOMPARE(loaded.ConfFileName(), dataFile(QStringLiteral("new.kcf")));
    QCOMPARE(treeValue(loaded, QStringLiteral("P20")), QStringLiteral("84951234567"));
    // Blank values come back blank rather than filled with defaults.
    QCOMPARE(treeValue(loaded, QStringLiteral("M20")), QString());
    QCOMPARE(treeValue(loaded, QStringLiteral("N01")), QString());
    QCOMPARE(storeLines(loaded.Config), saved);
}

void TestConfigFiles::loadOfTheOtherGenerationSwitches() {
    writeConfig(dataFile(QStringLiteral("first.kcf")), 0, QStringLiteral("4"));
    TFmMain& fm = openWindow();
    // With nothing stored, the window starts with DeviceType 1.
    QCOMPARE(fm.Config.DeviceType(), 1);
    // A status text set beforehand lets the test see the switch clear it.
    fm.SetStatusText(QStringLiteral("Kavor-II:  версия v1.0"));
    m_files.answer(dataFile(QStringLiteral("first.kcf")));
    // The window is unmodified, so no question comes before the load.
    fm.ActLoadConf->trigger();
    QCOMPARE(fm.Config.DeviceType(), 0);
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), 0);
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
    QCOMPARE(fm.ActJournal->isEnabled(), false);
    // The first generation's list has 50 rows in the model.
    QCOMPARE(fm.ListModel()->rowCount(), 50);
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("4"));
    QCOMPARE(fm.StatusText(), QString());
    // The stored generation changes only when the setup panel closes.
    QCOMPARE(RegReadInt(QStringLiteral("TypeDvc"), -1), -1);
}

void TestConfigFiles::damagedFileChangesNothing() {
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    // A valid first-generation file, fixed, with a password and $01 = 5.
    writeConfig(dataFile(QStringLiteral("good.kcf")), 0, QStringLiteral("5"), true, QStringLiteral("пароль"));
    QByteArray damaged;
    {
        QFile good(dataFile(QStringLiteral("good.kcf")));
        QVERIFY(good.open(QIODevice::ReadOnly));
        damaged = good.readAll();
    }
    // A scrambled record whose body was cut short.
    damaged.chop(damaged.size() / 2);
    writeBytes(dataFile(QStringLiteral("damaged.kcf")), damaged);

    TFmMain& fm = openWindow();
    m_files.answer(dataFile(QStringLiteral("good.kcf")));
    fm.ActLoadConf->trigger();
    QCOMPARE(fm.ConfFileName(), dataFile(QStringLiteral("good.kcf")));
    // An edit in the tree, not stored yet.
    setTreeValue(fm, QStringLiteral("$02"), QStringLiteral("7"));
    QCOMPARE(fm.Modified(), true);
    const QStringList before = storeLines(fm.Config);

    // Loading again asks about the unsaved edit; answering No lets the load try the damaged file.
    m_prompter.expectQuestion(Prompter::Answer::No);
    m_files.answer(dataFile(QStringLiteral("damaged.kcf")));
    fm.ActLoadConf->trigger();
    QCOMPARE(m_prompter.messages.size(), 1);
    QCOMPARE(m_prompter.messages.constFirst().caption, QStringLiteral("Ошибка"));
    // Everything survives the failed load: the name, password, fixed state, modified flag and the
    // unsaved $02 edit.
    QCOMPARE(fm.ConfFileName(), dataFile(QStringLiteral("good.kcf")));
    QCOMPARE(fm.ConfPassword, QStringLiteral("пароль"));
    QCOMPARE(fm.Fixed(), true);
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(storeLines(fm.Config), before);
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("5"));
    QCOMPARE(treeValue(fm, QStringLiteral("$02")), QStringLiteral("7"));
}

void TestConfigFiles::configurationsBesideTheProgram_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("answer"); // what is done in the selection panel
    QTest::addColumn<QString>("loaded"); // empty: nothing loaded

    // Written in this order but expected in alphabetical order regardless of letter case: альфа,
    // Бета, Гамма.
    const QStringList three{QStringLiteral("Гамма"), QStringLiteral("Бета"), QStringLiteral("альфа")};
    // An empty answer means no panel is expected.
    QTest::newRow("none") << QStringList() << QString() << QString();
    // A single file loads directly.
    QTest::newRow("one, no question") << QStringList{QStringLiteral("Склад")} << QString() << QStringLiteral("Склад");
    QTest::newRow("OK on the first") << three << QStringLiteral("ok") << QStringLiteral("альфа");
    QTest::newRow("second chosen") << three << QStringLiteral("second") << QStringLiteral("Бета");
    // Closing the panel without OK still loads the row that was current, here the third.
    QTest::newRow("third chosen, closed by the frame")
        << three << QStringLiteral("third, frame") << QStringLiteral("Гамма");
    // With the selection cleared, OK loads the first entry, which was current when the panel
    // opened.
    QTest::newRow("nothing selected") << three << QStringLiteral("none selected") << QStringLiteral("альфа");
}

void TestConfigFiles::configurationsBesideTheProgram() {
    QFETCH(QStringList, files);
    QFETCH(QString, answer);
    QFETCH(QString, loaded);
    // The first generation is stored, so the files written below match the starting generation.
    // Each file is fixed with its own base name as its password; for example, Бета.kcf holds $01 =
    // 2 and the password Бета.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    // Each file's $01 tells which one was loaded; the built-in default is 6.
    for (int i = 0; i < files.size(); ++i)
        writeConfig(programFile(files.at(i) + QStringLiteral(".kcf")), 0, QString::number(i + 1), true, files.at(i));

    // Filled by the answer from inside the panel's loop, which runs during the window's
    // construction.
    bool shown = false;
    QString caption;
    QString label;
    QStringList entries;
    QString selectedAtShow;
    inNextModal([&](QWidget* dialog) {
        if (!dialog)
            return;
        shown = true;
        caption = dialog->windowTitle();
        // The panel's widgets are found by object name.
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListConfig"));
        QVERIFY(list);
        label = dialog->findChild<QLabel*>(QStringLiteral("LbConfig"))->text();
        entries = listEntries(list);
        const QList<QListWidgetItem*> selected = list->selectedItems();
        // Records the single selected text, or a count marker when zero or several rows are
        // selected, so a wrong selection shows in the failure output.
        selectedAtShow =
            selected.size() == 1 ? selected.constFirst()->text() : QStringLiteral("<%1 selected>").arg(selected.size());
        if (answer == QStringLiteral("second"))
            list->setCurrentRow(1);
        if (answer == QStringLiteral("none selected"))
            list->clearSelection();
        if (answer == QStringLiteral("third, frame")) {
            list->setCurrentRow(2);
            // close rather than a button press, as when the frame's close box is used.
            dialog->close();
            return;
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtConfOK")), Qt::LeftButton);
    });
    // The constructor searches the program folder and opens the panel when several files match, so
    // the answer was scheduled before it.
    TFmMain& fm = openWindow();
    // When no panel came up, the pending answer runs here and sees no dialog.
    flush();

    QCOMPARE(shown, !answer.isEmpty());
    if (shown) {
        QCOMPARE(caption, QStringLiteral("Конфигурация"));
        QCOMPARE(label, QStringLiteral("Обнаружено несколько конфигураций, выберите необходимую"));
        QCOMPARE(entries, (QStringList{QStringLiteral("альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма")}));
        QCOMPARE(selectedAtShow, QStringLiteral("альфа"));
    }
    const QString path = loaded.isEmpty() ? QString() : programFile(loaded + QStringLiteral(".kcf"));
    QCOMPARE(fm.ConfFileName(), path);
    QCOMPARE(fm.PnConfName->text(), loaded);
    // Each file's password is its own name, so the password also shows which file was loaded.
    QCOMPARE(fm.ConfPassword, loaded);
    QCOMPARE(fm.Fixed(), !loaded.isEmpty());
    QCOMPARE(fm.Modified(), false);
    // The mark is the file's index plus one; for example, Бета at index 1 gives 2. With no file,
    // the built-in 6 remains.
    const QString mark = loaded.isEmpty() ? QStringLiteral("6") : QString::number(files.indexOf(loaded) + 1);
    QCOMPARE(fm.Config.GetValue(QStringLiteral("$01")), mark);
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), mark);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::onlyRegularVisibleKcfFilesCount() {
    // Second-generation files, matching the generation the window starts with when nothing is
    // stored.
    writeConfig(programFile(QStringLiteral("Объект.kcf")), 1, QStringLiteral("81"));
    // Each of the following must be ignored: a hidden name, other extensions, a folder and a link
    // to a folder named .kcf, and a link pointing nowhere.
    writeConfig(programFile(QStringLiteral(".скрытый.kcf")), 1, QStringLiteral("82"));
    writeConfig(programFile(QStringLiteral("заметки.txt")), 1, QStringLiteral("83"));
    writeConfig(programFile(QStringLiteral("Объект.kcf.bak")), 1, QStringLiteral("84"));
    QVERIFY(QDir(m_program->path()).mkdir(QStringLiteral("папка.kcf")));
    QVERIFY(QFile::link(m_data->path(), programFile(QStringLiteral("ссылка на папку.kcf"))));
    QVERIFY(QFile::link(dataFile(QStringLiteral("нет.kcf")), programFile(QStringLiteral("битая ссылка.kcf"))));

    // Exactly one file counts, so any panel fails the test.
    inNextModal([](QWidget* dialog) {
        if (dialog) {
            static_cast<QDialog*>(dialog)->reject();
            QFAIL("the selection panel came up for one configuration");
        }
    });
    TFmMain& fm = openWindow();
    flush();
    QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("Объект.kcf")));
    QCOMPARE(fm.Config.GetValue(QStringLiteral("P10")), QStringLiteral("81"));
    QCOMPARE(m_prompter.texts(), QStringList());

    // A link to a configuration is a configuration; an extension in capitals is one too, opened by its name.
    QVERIFY(QFile::link(programFile(QStringLiteral("Объект.kcf")), programFile(QStringLiteral("Ссылка.kcf"))));
    // A second real file with a capital extension, alongside a link added to Объект.kcf.
    writeConfig(programFile(QStringLiteral("ЗАГЛАВНЫЕ.KCF")), 1, QStringLiteral("85"));
    QStringList entries;
    // setCurrentRow followed by reject: closing without OK loads the current row, the first in the
    // sorted list.
    inNextModal([&](QWidget* dialog) {
        if (!dialog)
            return;
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListConfig"));
        entries = listEntries(list);
        list->setCurrentRow(0);
        static_cast<QDialog*>(dialog)->reject();
    });
    // SelectConfig runs the same search as the start and now finds three files.
    fm.SelectConfig();
    flush();
    // The link appears under its own name, and the capital extension is dropped from the name
    // shown.
    QCOMPARE(entries, (QStringList{QStringLiteral("ЗАГЛАВНЫЕ"), QStringLiteral("Объект"), QStringLiteral("Ссылка")}));
    QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("ЗАГЛАВНЫЕ.KCF")));
    QCOMPARE(fm.Config.GetValue(QStringLiteral("P10")), QStringLiteral("85"));
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::damagedFileBesideTheProgram() {
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    // The only file beside the program cannot be read as a configuration.
    writeBytes(programFile(QStringLiteral("Объект.kcf")), QByteArray("not a configuration at all"));
    // The error comes during construction, before the window is shown.
    TFmMain& fm = openWindow();
    QCOMPARE(m_prompter.messages.size(), 1);
    QCOMPARE(m_prompter.messages.constFirst().caption, QStringLiteral("Ошибка"));
    QCOMPARE(m_prompter.messages.constFirst().kind, MessageKind::Error);
    // The start goes on with the built-in defaults and no file.
    QCOMPARE(fm.ConfFileName(), QString());
    QCOMPARE(fm.Config.GetValue(QStringLiteral("$01")), QStringLiteral("6"));
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("6"));
    // The first-generation title follows from the stored generation, since no file was taken.
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
}

void TestConfigFiles::otherGenerationBesideTheProgramSwitchesAtStart() {
    RegWriteInt(QStringLiteral("TypeDvc"), 1);
    // A fixed first-generation file, while the stored generation is the second.
    writeConfig(programFile(QStringLiteral("Объект.kcf")), 0, QStringLiteral("2"), true);
    TFmMain& fm = openWindow();
    QCOMPARE(fm.Config.DeviceType(), 0);
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), 0);
    // Disabled because the loaded configuration is fixed.
    QCOMPARE(fm.RGTypeDvc->isEnabled(), false);
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
    QCOMPARE(fm.ActJournal->isEnabled(), false);
    // Both actions that belong to the second generation are off.
    QCOMPARE(fm.ActMACAddr->isEnabled(), false);
    QCOMPARE(fm.ListModel()->rowCount(), 50);
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("2"));
    QCOMPARE(fm.Fixed(), true);
    // The stored generation is written only when the setup panel closes.
    QCOMPARE(RegReadInt(QStringLiteral("TypeDvc"), -1), 1);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::generationSwitchLooksBesideTheProgram() {
    TFmMain& fm = openWindow();
    QCOMPARE(fm.ConfFileName(), QString());
    // Written after the start, so only the switch can find it.
    writeConfig(programFile(QStringLiteral("Объект.kcf")), 0, QStringLiteral("9"), false, QStringLiteral("ключ"));
    // Being modified makes the switch ask first; answering No discards the edit.
    fm.SetModified(true);
    fm.RGTypeDvc->SetItemIndex(0);
    m_prompter.expectQuestion(Prompter::Answer::No);
    // BtOKClick confirms the setup panel with the radio group's new index.
    fm.BtOKClick();
    QCOMPARE(fm.Config.DeviceType(), 0);
    QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("Объект.kcf")));
    QCOMPARE(fm.ConfPassword, QStringLiteral("ключ"));
    // The file just loaded is unmodified.
    QCOMPARE(fm.Modified(), false);
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("9"));
    QCOMPARE(fm.windowTitle(), QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
}

void TestConfigFiles::generationSwitchWithoutAFileStartsAsTheProgramDoes() {
    TFmMain& fm = openWindow();
    // With no first-generation file beside the program, the switch falls back to defaults.
    fm.RGTypeDvc->SetItemIndex(0);
    fm.BtOKClick();
    QCOMPARE(fm.Config.DeviceType(), 0);
    // Storing the generation and then building a second window gives what a fresh start with that
    // generation produces.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    RecordingPrompter prompter;
    // A local prompter keeps that window's output out of m_prompter's checks; it shares the file
    // chooser but finds no file to ask about.
    TFmMain started(prompter, m_files, m_program->path());
    QCOMPARE(storeLines(fm.Config), storeLines(started.Config));
    // 6 is the built-in default of $01.
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("6"));
    // A write goes ahead with them.
    QCOMPARE(fm.StoreList(false), true);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::generationSwitchOffersOnlyFilesOfTheGeneration() {
    // Opened on an empty program folder, so nothing is loaded at start; the files below only count
    // at the switches.
    TFmMain& fm = openWindow();
    writeConfig(programFile(QStringLiteral("Склад.kcf")), 1, QStringLiteral("81"));
    writeConfig(programFile(QStringLiteral("Офис.kcf")), 1, QStringLiteral("82"));
    writeConfig(programFile(QStringLiteral("Объект.kcf")), 0, QStringLiteral("9"));
    // A damaged file matches neither generation and is never offered.
    writeBytes(programFile(QStringLiteral("Битый.kcf")), QByteArrayLiteral("damaged"));
    QStringList offered;
    // Clears what was offered and schedules reading the panel's list and accepting it; a switch
    // that loads without a panel leaves offered empty.
    const auto answer = [&] {
        offered.clear();
        inNextModal([&](QWidget* dialog) {
            if (!dialog)
                return;
            // The list is read through the window's own ListConfig member.
            offered = listEntries(fm.ListConfig);
            static_cast<QDialog*>(dialog)->accept();
        });
    };

    // The one file of the first generation is taken without a question.
    answer();
    fm.RGTypeDvc->SetItemIndex(0);
    fm.BtOKClick();
    flush();
    QCOMPARE(offered, QStringList());
    QCOMPARE(fm.Config.DeviceType(), 0);
    QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("Объект.kcf")));
    QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("9"));

    // Of the second generation's two, the choice lists only them.
    answer();
    fm.RGTypeDvc->SetItemIndex(1);
    fm.BtOKClick();
    flush();
    QCOMPARE(offered, (QStringList{QStringLiteral("Офис"), QStringLiteral("Склад")}));
    QCOMPARE(fm.Config.DeviceType(), 1);
    // Accepted as it opened, the panel loads its first entry, Офис, with P10 = 82.
    QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("Офис.kcf")));
    QCOMPARE(treeValue(fm, QStringLiteral("P10")), QStringLiteral("82"));
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::fileNamedAtStart_data() {
    QTest::addColumn<int>("storedGeneration");
    // "kavor", "kavor2" (fixed with a password), "damaged" or "missing": what lies at the named path.
    QTest::addColumn<QString>("content");
    // Named as the file manager does (absolute) or relative to the working folder, as typed in a terminal.
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("generation");

    // The stored generation is the first but the named file is second-generation and fixed; the
    // file decides, and the window switches to 1.
    QTest::newRow("the other generation switches") << 0 << "kavor2" << false << true << 1;
    QTest::newRow("named relative to the working folder") << 1 << "kavor" << true << true << 0;
    // The fallback search finds the first-generation file Рядом.kcf, so the generation ends as 0
    // although 1 is stored.
    QTest::newRow("damaged: its message, then the search") << 1 << "damaged" << false << false << 0;
    // The file is missing and named relatively, yet the message still gives the absolute path.
    QTest::newRow("missing: its message, then the search") << 1 << "missing" << true << false << 0;
}

void TestConfigFiles::fileNamedAtStart() {
    QFETCH(int, storedGeneration);
    QFETCH(QString, content);
    QFETCH(bool, relative);
    QFETCH(bool, opened);
    QFETCH(int, generation);
    RegWriteInt(QStringLiteral("TypeDvc"), storedGeneration);
    // What the search beside the program finds when the named file does not load.
    writeConfig(programFile(QStringLiteral("Рядом.kcf")), 0, QStringLiteral("5"));
    const QString named = dataFile(QStringLiteral("Объект.kcf"));
    if (content == QLatin1String("kavor"))
        writeConfig(named, 0, QStringLiteral("3"));
    else if (content == QLatin1String("kavor2"))
        writeConfig(named, 1, QStringLiteral("77"), true, QStringLiteral("ключ"));
    else if (content == QLatin1String("damaged"))
        writeBytes(named, QByteArray("not a configuration at all"));
    // The working folder is moved to the data folder so that a bare name resolves to named; the
    // scope guard restores it even when a check fails and returns early.
    const QString working = QDir::currentPath();
    const auto restore = qScopeGuard([&working] { QDir::setCurrent(working); });
    QVERIFY(QDir::setCurrent(m_data->path()));

    // The fourth argument names a file to open at start, before any search beside the program.
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_program->path(),
                                     relative ? QStringLiteral("Объект.kcf") : named);
    TFmMain& fm = *m_fm;
    QCOMPARE(fm.Config.DeviceType(), generation);
    QCOMPARE(fm.RGTypeDvc->ItemIndex(), generation);
    // The title follows the generation in use.
    QCOMPARE(fm.windowTitle(), generation == 0 ? QStringLiteral("Конфигуратор Kavor (версия 7.0.207)")
                                               : QStringLiteral("Конфигуратор Kavor-II (версия 207)"));
    QCOMPARE(fm.Modified(), false);
    if (opened) {
        QCOMPARE(fm.ConfFileName(), named);
        QCOMPARE(m_prompter.texts(), QStringList());
        QCOMPARE(treeValue(fm, generation == 0 ? QStringLiteral("$01") : QStringLiteral("P10")),
                 generation == 0 ? QStringLiteral("3") : QStringLiteral("77"));
        QCOMPARE(fm.Fixed(), content == QLatin1String("kavor2"));
        QCOMPARE(fm.ConfPassword, content == QLatin1String("kavor2") ? QStringLiteral("ключ") : QString());
    } else {
        QCOMPARE(m_prompter.messages.size(), 1);
        QCOMPARE(m_prompter.messages.constFirst().kind, MessageKind::Error);
        // The message text includes the absolute path; on failure, all recorded texts are printed.
        QVERIFY2(m_prompter.messages.constFirst().text.contains(named), qPrintable(m_prompter.texts().join('\n')));
        // After the message, the start goes on with the search beside the program.
        QCOMPARE(fm.ConfFileName(), programFile(QStringLiteral("Рядом.kcf")));
        QCOMPARE(treeValue(fm, QStringLiteral("$01")), QStringLiteral("5"));
    }
}

void TestConfigFiles::passwordPanelAsDesigned() {
    TFmMain& fm = openWindow();
    // The password is set directly so that fixing can be seen to offer it.
    fm.ConfPassword = QStringLiteral("прежний");
    QString caption;
    // Scheduled before fix schedules its own answer, so it runs first in the panel's loop and
    // reads the caption; both timers fire inside the same dialog.
    inNextModal([&caption](QWidget* dialog) {
        if (dialog)
            caption = dialog->windowTitle();
    });
    // nullopt leaves the offered text untouched and presses OK, confirming the current password.
    PasswordPanelSeen seen = fix(std::nullopt);
    QCOMPARE(caption, QStringLiteral("Пароль конфигурации"));
    // Fixing offers the current password in clear, ready to confirm.
    QCOMPARE(seen.label, QStringLiteral("Задайте пароль для сохранения"));
    QCOMPARE(seen.echo, QLineEdit::Normal);
    QCOMPARE(seen.text, QStringLiteral("прежний"));
    QCOMPARE(fm.Fixed(), true);
    // SBFix follows ActFix's check state.
    QCOMPARE(fm.SBFix->isChecked(), true);
    QCOMPARE(fm.ActFix->toolTip(), QStringLiteral("Расфиксировать конфигурацию"));

    // Unfixing asks for it masked with "*", starting empty.
    seen = fix(QStringLiteral("прежний"));
    QCOMPARE(seen.label, QStringLiteral("Введите пароль"));
    QCOMPARE(seen.echo, QLineEdit::Password);
    QCOMPARE(seen.text, QString());
    // The mask character comes from the style hint for this edit and is compared with '*'.
    QCOMPARE(fm.EdPwd->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, fm.EdPwd), int('*'));
    QCOMPARE(fm.Fixed(), false);
    QCOMPARE(fm.SBFix->isChecked(), false);

    // Cancelling a fix leaves the check mark as it was, though triggering flips it.
    seen = fix(QStringLiteral("новый"), false);
    // Fixing again shows the text in clear.
    QCOMPARE(seen.echo, QLineEdit::Normal);
    QCOMPARE(fm.ActFix->isChecked(), false);
    // After the cancel, the password keeps its old value although a new one was typed.
    QCOMPARE(fm.ConfPassword, QStringLiteral("прежний"));

    // The edit's font is part of the panel's look.
    const QFont font = fm.EdPwd->font();
    QCOMPARE(font.family(), QStringLiteral("Verdana"));
    QCOMPARE(font.pixelSize(), 14);
    QCOMPARE(font.bold(), true);
    QCOMPARE(m_prompter.texts(), QStringList());
}

void TestConfigFiles::passwordIsRefusedAsItIsTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("fault");

    const QString tooLong = QStringLiteral("Пароль не может быть длиннее 15 символов");
    // Fifteen characters is the limit and passes unchanged: six and six letters, two digits and
    // the mark.
    QTest::newRow("fifteen characters") << QStringLiteral("ПарольДлиной15!") << false
                                        << QStringLiteral("ПарольДлиной15!") << QString();
    // Typed one key at a time, the sixteenth and later keys are refused; the first 15,
    // ПарольДлиной20З, are kept and the fault is shown.
    QTest::newRow("twenty characters typed")
        << QStringLiteral("ПарольДлиной20Знаков") << false << QStringLiteral("ПарольДлиной20З") << tooLong;
    // Pasted at once, the over-long text is refused whole, leaving the edit empty.
    QTest::newRow("twenty characters pasted") << QStringLiteral("ПарольДлиной20Знаков") << true << QString() << tooLong;
    // The character outside the code page is dropped as it is typed; the letters before it stay.
    QTest::newRow("outside the code page") << QStringLiteral("Ключ日") << false << QStringLiteral("Ключ")
                                           << QStringLiteral("Пароль не может содержать символ '日'");
    // A pasted tab rejects the whole paste.
    QTest::newRow("control character pasted") << QStringLiteral("ab\tc") << true << QString()
                                              << QStringLiteral("Пароль не может содержать управляющие символы");
}

// A password is refused the moment it is typed when a file could not keep it as typed; what was kept travels
// through the file and unfixes the configuration.
void TestConfigFiles::passwordIsRefusedAsItIsTyped() {
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    QFETCH(QString, fault);

    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    TFmMain& fm = openWindow();
    // kept is what the panel accepted, and that becomes the password.
    PasswordPanelSeen seen = fix(typed, true, pasted);
    QCOMPARE(seen.typedText, kept);
    QCOMPARE(seen.fault, fault);
    QCOMPARE(fm.ConfPassword, kept);
    QCOMPARE(fm.Fixed(), true);

    // Saved and loaded back without a message, the kept password still fixes the configuration.
    m_files.answer(dataFile(QStringLiteral("password.kcf")));
    fm.ActSaveAsConf->trigger();
    m_files.answer(dataFile(QStringLiteral("password.kcf")));
    fm.ActLoadConf->trigger();
    QCOMPARE(fm.ConfPassword, kept);
    QCOMPARE(fm.Fixed(), true);
    QCOMPARE(m_prompter.texts(), QStringList());

    // Unfixing only compares what is typed: a longer text is no refusal, just the wrong password.
    if (!kept.isEmpty()) {
        // The kept text plus three letters is typed in full while unfixing, and it simply does not
        // match.
        seen = fix(kept + QStringLiteral("ещё"));
        QCOMPARE(seen.fault, QString());
        QCOMPARE(seen.typedText, kept + QStringLiteral("ещё"));
        QCOMPARE(fm.Fixed(), true);
    }
    // The kept text unfixes the configuration, including an empty kept password, where unfixing
    // needs no panel.
    fix(kept);
    QCOMPARE(fm.Fixed(), false);
}

void TestConfigFiles::unsavedChangesAreAskedAbout_data() {
    QTest::addColumn<QString>("event"); // what would throw the configuration away: close, load, switch
    QTest::addColumn<QString>("edit");  // the value typed into $01; empty: nothing edited
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<int>("answer");     // a Prompter::Answer
    QTest::addColumn<QString>("saveAs"); // the name given when one is asked for; empty cancels the choice
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("saved"); // the file the edit went into; empty: none

    // Answers are stored as ints in the table and cast back; -1 means no question is expected.
    const int yes = int(Prompter::Answer::Yes);
    const int no = int(Prompter::Answer::No);
    const int cancel = int(Prompter::Answer::Cancel);
    // Each of the seven rows runs for close, load and switch, named for example "load, cancel".
    for (const char* event : {"close", "load", "switch"}) {
        const auto row = [event](const char* name) -> QTestData& { return QTest::addRow("%s, %s", event, name); };
        row("nothing changed") << event << "" << true << -1 << "" << true << "";
        row("yes, saved into its file") << event << "4" << true << yes << "" << true << "current.kcf";
        row("yes, saved under the name given") << event << "4" << false << yes << "new.kcf" << true << "new.kcf";
        // Yes without a file asks for a name; an empty name stops the action.
        row("yes, no name given") << event << "4" << false << yes << "" << false << "";
        // abc is refused for $01, so Yes fails to save and the action stops.
        row("yes, a refused value") << event << "abc" << true << yes << "" << false << "";
        row("no") << event << "4" << true << no << "" << true << "";
        row("cancel") << event << "4" << true << cancel << "" << false << "";
    }
}

void TestConfigFiles::unsavedChangesAreAskedAbout() {
    QFETCH(QString, event);
    QFETCH(QString, edit);
    QFETCH(bool, hasFile);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, goesOn);
    QFETCH(QString, saved);

    // The first generation's defaults are valid values, so only the edit decides whether a save gets through.
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    // other.kcf is the file the load turns to, with $01 = 9.
    writeConfig(dataFile(QStringLiteral("other.kcf")), 0, QStringLiteral("9"));
    TFmMain& fm = openWindow();
    if (hasFile)
        fm.SetConfName(dataFile(QStringLiteral("current.kcf")));
    if (!edit.isEmpty())
        setTreeValue(fm, QStringLiteral("$01"), edit);
    // Only an edit makes the window modified; with no edit, nothing is asked.
    QCOMPARE(fm.Modified(), !edit.isEmpty());
    if (answer >= 0)
        m_prompter.expectQuestion(Prompter::Answer(answer));
    // The save-as answer is queued before the load's own file answer, so the chooser's queue hands
    // them out in the order they are asked for.
    if (answer == int(Prompter::Answer::Yes) && !hasFile)
        m_files.answer(saveAs.isEmpty() ? QString() : dataFile(saveAs));

    bool wentOn = false;
    if (event == "close") {
        // QWidget::close returns whether the window agreed to close.
        wentOn = fm.close();
    } else if (event == "load") {
        // The load's file is queued only when the load is expected to get that far.
        if (goesOn)
            m_files.answer(dataFile(QStringLiteral("other.kcf")));
        fm.ActLoadConf->trigger();
        wentOn = fm.ConfFileName() == dataFile(QStringLiteral("other.kcf"));
        // The tree shows 9 after a completed load; otherwise it shows the edit, or the default 6
        // when nothing was edited.
        QCOMPARE(treeValue(fm, QStringLiteral("$01")), wentOn           ? QStringLiteral("9")
                                                       : edit.isEmpty() ? QStringLiteral("6")
                                                                        : edit);
    } else {
        fm.RGTypeDvc->SetItemIndex(1);
        fm.BtOKClick();
        // Going on means the store switched to the second generation.
        wentOn = fm.Config.DeviceType() == 1;
        // Declined, the setup panel stays open with the generation chosen.
        QCOMPARE(fm.SFSetup->ModalResult(), wentOn ? int(TSpeedForm::mrOk) : int(TSpeedForm::mrNone));
    }
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(m_prompter.questions,
             answer < 0 ? QStringList()
                        : QStringList{QStringLiteral("Предупреждение: Сохранить изменения в конфигурации?")});

    // Apart from other.kcf, the data folder holds only the saved file, if there is one.
    QStringList files = QDir(m_data->path()).entryList(QDir::Files);
    files.removeOne(QStringLiteral("other.kcf"));
    QCOMPARE(files, saved.isEmpty() ? QStringList() : QStringList{saved});
    if (!saved.isEmpty()) {
        TConfig config;
        QString password;
        bool fixed = false;
        QVERIFY(config.LoadFromFile(dataFile(saved), password, fixed, m_prompter));
        // The saved file carries the edited $01.
        QCOMPARE(config.GetValue(QStringLiteral("$01")), edit);
    }
    // Only the refused value has something to say.
    QCOMPARE(m_prompter.texts(),
             edit == "abc" ? QStringList{QStringLiteral("Недопустимое значение параметра 'Попыток связи по ГТС'")}
                           : QStringList());
    if (!goesOn)
        QCOMPARE(fm.Modified(), true);
}

void TestConfigFiles::selectionPanelOpensWhereTheEyeIs() {
    // Second-generation files, the generation the window starts with, so the start brings up the
    // panel.
    for (const QString& name : {QStringLiteral("Склад"), QStringLiteral("Офис")})
        writeConfig(programFile(name + QStringLiteral(".kcf")), 1, QStringLiteral("81"));
    // Two of the first generation for the switch, after the others in the list, so the start keeps the second.
    for (const QString& name : {QStringLiteral("Цех"), QStringLiteral("Ясли")})
        writeConfig(programFile(name + QStringLiteral(".kcf")), 0, QStringLiteral("9"));
    // During the set-up the window is not shown yet: the choice opens in the middle of the screen, where the
    // window will appear.
    QPoint centre;
    // Schedules recording the next panel's centre and accepting the panel.
    const auto answer = [&centre] {
        inNextModal([&centre](QWidget* dialog) {
            if (!dialog)
                return;
            centre = dialog->geometry().center();
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    answer();
    TFmMain& fm = openWindow();
    flush();
    // The panel's centre must lie within 2 pixels, by Manhattan distance, of the centre of the
    // screen's available area.
    const QPoint screenCentre = fm.screen()->availableGeometry().center();
    QCOMPARE_LE((centre - screenCentre).manhattanLength(), 2);

    // Shown, the window is the place: a switch of the generation looks beside the program again.
    fm.move(20, 30);
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    // Switching to the first generation finds two files, Цех and Ясли, so the panel comes up
    // again.
    fm.RGTypeDvc->SetItemIndex(0);
    answer();
    fm.BtOKClick();
    flush();
    // This time the panel is centred within 2 pixels of the window's centre.
    QCOMPARE_LE((centre - fm.geometry().center()).manhattanLength(), 2);
    QVERIFY(fm.geometry().center() != screenCentre);
}

// Creates the QApplication the dialogs need and runs every private slot as a test.
QTEST_MAIN(TestConfigFiles)
#include "tst_configfiles.moc"
