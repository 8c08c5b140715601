/*
 * Qt Test cases for the parameter tree of TFmMain: its rows, which cells open editors and of what
 * kind, the access-level menu, StoreList's validation and storing, the phone history, the drawing
 * of restricted rows and the keyboard and mouse paths into editing. init builds and shows a fresh
 * window for every case with the default generation. A few cases replace it after storing
 * generation 0. The helpers find a row by parameter code, open or focus its value cell, type text
 * key by key, and read the tooltip a cell would show.
 */
#include "RecordingPrompter.h"
#include "ScriptedFileChooser.h"
#include "TempSettings.h"

#include "config/ParamTable.h"
#include "editor/ParamListModel.h"
#include "editor/PhoneHistory.h"
#include "mainwindow/ParamTreeView.h"
#include "mainwindow/ParamValueDelegate.h"
#include "mainwindow/TFmMain.h"
#include "platform/Registry.h"

#include <QAction>
#include <QAbstractItemView>
#include <QCompleter>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// A linear scan comparing each row's descriptor code. Separator rows have no descriptor and are
// skipped. Returns -1 when no row matches.
int lineOf(TFmMain& fm, const QString& code) {
    for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
        if (const TParamDesc* row = fm.ListModel()->rowOf(i); row && row->code() == code)
            return i;
    return -1;
}

QModelIndex valueCell(TFmMain& fm, int line) {
    return fm.ListModel()->index(line, ParamListModel::ColVal);
}

// Opens the value editor of a line the way a double click does; null when the tree refuses.
QComboBox* openEditor(TFmMain& fm, int line) {
    fm.List->setCurrentIndex(valueCell(fm, line));
    // Checks the cell's flags itself, so a refused cell gives null rather than relying on edit()
    // failing quietly.
    if (!(valueCell(fm, line).flags() & Qt::ItemIsEditable))
        return nullptr;
    fm.List->edit(valueCell(fm, line));
    // Null also when the open editor is not a QComboBox.
    return qobject_cast<QComboBox*>(fm.ListDelegate()->editor());
}

void typeText(QWidget* target, const QString& text) {
    // keyClicks cannot type Cyrillic, so every character goes as a key event of its own.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Focuses a line's value cell the way a click does.
void focusValue(TFmMain& fm, int line) {
    fm.List->setFocus();
    fm.List->setCurrentIndex(valueCell(fm, line));
}

// Where a tooltip of the tree's cell would come up; the text it shows, empty when none.
QString tooltipOf(TFmMain& fm, const QModelIndex& cell) {
    // Any tip still up from an earlier call is hidden first, so a stale text is not mistaken for
    // this cell's.
    QToolTip::hideText();
    const QPoint at = fm.List->visualRect(cell).center();
    // The help event carries both the viewport position and its global position, as a real hover
    // does.
    QHelpEvent help(QEvent::ToolTip, at, fm.List->viewport()->mapToGlobal(at));
    QApplication::sendEvent(fm.List->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// A key as the keyboard delivers it: to an open popup, else to the widget with the focus.
void pressKey(Qt::Key key, const QString& text = QString()) {
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                         : QApplication::focusWidget();
    // In a void helper a failed QVERIFY only returns from the helper; the caller's later checks
    // then fail.
    QVERIFY(target);
    QTest::sendKeyEvent(QTest::Click, target, key, text, Qt::NoModifier);
}

QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

// The parameter tree: filling from the store, the editing rules and editors, the access-level menu,
// storing back with validation, the phone history and the drawing of restricted lines.
class TestParamTree : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Destroying the window after each case leaves the next case to build its own in init.
    void cleanup() { m_fm.reset(); }

    void linesFollowTheCatalogue_data();
    void linesFollowTheCatalogue();
    void editingRules_data();
    void editingRules();
    void editorPerKind();
    void menuLevelMakesALineEditableAgain();
    void menuShowsTheLevelAndIsDisabledWhileFixed();
    void editedValueSetsModifiedAtOnce();
    void storeListStopsAtTheFirstInvalidValue();
    void storeListOnlyAccessReportsNothing();
    void storeListTakesTheOpenEditor();
    void storeListSkipsReadOnlyLines();
    void phoneHistoryTakesSevenCharacters();
    void fillListFeedsThePhoneHistory();
    void restrictedLinesAreGray();
    void typingReplacesAndEscapeRestores_data();
    void typingReplacesAndEscapeRestores();
    void deleteEmptiesAFreeTextValue_data();
    void deleteEmptiesAFreeTextValue();
    void refusedValueIsShown();
    void nameColumnFitsEveryName();
    void cutTextShowsWholeAsATooltip();
    void phoneHistoryKeepsOnlyNumbersTheStoreAccepts_data();
    void phoneHistoryKeepsOnlyNumbersTheStoreAccepts();
    void clickOnTheSelectedValueEditsAtOnce_data();
    void clickOnTheSelectedValueEditsAtOnce();
    void phoneHistoryIsOfferedNotFilledIn_data();
    void phoneHistoryIsOfferedNotFilledIn();

private:
    TempSettings m_settings;
    // No file is chosen and no configuration lies beside the program.
    ScriptedFileChooser m_files;
    QTemporaryDir m_folder;
    // Reassigned in init, so the texts one case records are not seen by the next.
    RecordingPrompter m_prompter;
    // Rebuilt in init and by the cases that need generation 0 or a restart, which store TypeDvc or
    // Phones first.
    std::unique_ptr<TFmMain> m_fm;
};

// The window is built after the settings are cleared, so it starts in generation 1 with defaults.
// It is shown and exposed because several cases draw, click or wait for focus.
void TestParamTree::init() {
    TempSettings::clear();
    m_prompter = RecordingPrompter();
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    m_fm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fm.get()));
}

// The read-only codes are listed in row order, joined with commas.
void TestParamTree::linesFollowTheCatalogue_data() {
    QTest::addColumn<int>("generation");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("readOnly");
    QTest::newRow("Kavor") << 0 << 50 << QStringLiteral("$23");
    QTest::newRow("Kavor-II") << 1 << 58 << QStringLiteral("#A,#B,#L");
}

// Switches the store's generation and refills the list. Then it counts the separators, checks each
// named row shows its descriptor's name, and collects the read-only codes.
void TestParamTree::linesFollowTheCatalogue() {
    QFETCH(int, generation);
    QFETCH(int, lines);
    QFETCH(QString, readOnly);
    TFmMain& fm = *m_fm;
    fm.Config.SetDeviceType(generation);
    fm.FillList();
    QCOMPARE(fm.ListModel()->rowCount(), lines);
    int separators = 0;
    QStringList readOnlyCodes;
    for (int i = 0; i < lines; ++i) {
        const TParamDesc* row = fm.ListModel()->rowOf(i);
        if (!row) {
            ++separators;
            // Separator rows carry no name data at all.
            QCOMPARE(fm.ListModel()->index(i, ParamListModel::ColName).data(), QVariant());
            continue;
        }
        QCOMPARE(fm.ListModel()->index(i, ParamListModel::ColName).data().toString(), row->name());
        if (row->has(pfReadOnly))
            readOnlyCodes.append(row->code());
    }
    // Both generations have 7 separators.
    QCOMPARE(separators, 7);
    QCOMPARE(readOnlyCodes.join(QLatin1Char(',')), readOnly);
    // The access-level column exists in the model but is hidden in the tree.
    QCOMPARE(fm.List->isColumnHidden(ParamListModel::ColDis), true);
    QCOMPARE(fm.ListModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Параметр"));
    QCOMPARE(fm.ListModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Значение"));
}

// Only level 0 cells are editable, and fixing the configuration does not change that. Read-only
// parameters and separators are never editable.
void TestParamTree::editingRules_data() {
    QTest::addColumn<QString>("code"); // empty: the first separator line
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("editable");
    QTest::newRow("level 0") << QStringLiteral("P20") << 0 << false << true;
    QTest::newRow("level 0, fixed") << QStringLiteral("P20") << 0 << true << true;
    QTest::newRow("level 1") << QStringLiteral("P20") << 1 << false << false;
    QTest::newRow("level 1, fixed") << QStringLiteral("P20") << 1 << true << false;
    QTest::newRow("level 2") << QStringLiteral("M07") << 2 << false << false;
    QTest::newRow("level 2, fixed") << QStringLiteral("M07") << 2 << true << false;
    QTest::newRow("read-only #A") << QStringLiteral("#A") << 0 << false << false;
    QTest::newRow("read-only #B") << QStringLiteral("#B") << 0 << false << false;
    QTest::newRow("read-only #L") << QStringLiteral("#L") << 0 << false << false;
    QTest::newRow("separator") << QString() << 0 << false << false;
}

void TestParamTree::editingRules() {
    QFETCH(QString, code);
    QFETCH(int, level);
    QFETCH(bool, fixed);
    QFETCH(bool, editable);
    TFmMain& fm = *m_fm;
    int line = lineOf(fm, code);
    // The empty code finds no row, so the search for the first separator starts at row 0 after the
    // pre-increment.
    if (code.isEmpty())
        while (fm.ListModel()->rowOf(++line))
            ;
    QCOMPARE_GE(line, 0);
    fm.ListModel()->setLevel(line, level);
    fm.SetFixed(fixed);
    QCOMPARE(openEditor(fm, line) != nullptr, editable);
    // The model's ListEditing verdict must agree with whether the tree actually opened an editor.
    QCOMPARE(fm.ListModel()->ListEditing(line).allow, editable);
    // The name column is never edited.
    QCOMPARE(fm.ListModel()->index(line, ParamListModel::ColName).flags() & Qt::ItemIsEditable, Qt::NoItemFlags);
}

// The history gets three numbers. "123456" has six characters and is not offered by the phone
// editor, and the two offered numbers come sorted.
void TestParamTree::editorPerKind() {
    TFmMain& fm = *m_fm;
    fm.PhoneList().add(QStringLiteral("123456"));
    fm.PhoneList().add(QStringLiteral("89161234567"));
    fm.PhoneList().add(QStringLiteral("84951234567"));

    // A choice parameter gets a fixed list of its captions, with the current one selected.
    QComboBox* choice = openEditor(fm, lineOf(fm, QStringLiteral("M07")));
    QVERIFY(choice);
    QCOMPARE(choice->isEditable(), false);
    QCOMPARE(comboItems(choice), (QStringList{QStringLiteral("IDContact"), QStringLiteral("IDContact удлиненный"),
                                              QStringLiteral("Kolvet")}));
    QCOMPARE(choice->currentText(), QStringLiteral("IDContact"));
    fm.ListDelegate()->closeOpenEditor();

    // A phone gets an editable combo listing the history, with the empty current value.
    QComboBox* phone = openEditor(fm, lineOf(fm, QStringLiteral("P20")));
    QVERIFY(phone);
    QCOMPARE(phone->isEditable(), true);
    QCOMPARE(comboItems(phone), (QStringList{QStringLiteral("84951234567"), QStringLiteral("89161234567")}));
    QCOMPARE(phone->currentText(), QString());
    fm.ListDelegate()->closeOpenEditor();

    // A plain number gets an editable combo with nothing to pick.
    QComboBox* number = openEditor(fm, lineOf(fm, QStringLiteral("M20")));
    QVERIFY(number);
    QCOMPARE(number->isEditable(), true);
    QCOMPARE(comboItems(number), QStringList());
    fm.ListDelegate()->closeOpenEditor();

    // A number with a list offers the list; the chosen text is the value.
    QComboBox* code = openEditor(fm, lineOf(fm, QStringLiteral("M11")));
    QVERIFY(code);
    QCOMPARE(code->isEditable(), false);
    // The list runs from "100" at index 0 to "163" at index 37.
    QCOMPARE(code->count(), 38);
    QCOMPARE(code->itemText(0), QStringLiteral("100"));
    QCOMPARE(code->itemText(37), QStringLiteral("163"));
    fm.ListDelegate()->closeOpenEditor();
    // Opening and closing editors without typing leaves the configuration unchanged.
    QCOMPARE(fm.Modified(), false);
}

// Raises M20 to level 2 through the menu. The model, the hidden level column and the Modified flag
// follow at once, and the cell refuses editing. MIEnable later brings the level back to 0.
void TestParamTree::menuLevelMakesALineEditableAgain() {
    TFmMain& fm = *m_fm;
    const int line = lineOf(fm, QStringLiteral("M20"));
    fm.List->setCurrentIndex(valueCell(fm, line));
    fm.MIFullDisable->trigger();
    QCOMPARE(fm.ListModel()->levelOf(line), 2);
    QCOMPARE(fm.ListModel()->index(line, ParamListModel::ColDis).data().toInt(), 2);
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(openEditor(fm, line), nullptr);
    // The store learns of the level only at the next StoreList.
    int stored = -1;
    fm.Config.GetValue(QStringLiteral("M20"), &stored);
    QCOMPARE(stored, 0);

    fm.List->setCurrentIndex(valueCell(fm, line));
    fm.MIEnable->trigger();
    QCOMPARE(fm.ListModel()->levelOf(line), 0);
    QVERIFY(openEditor(fm, line) != nullptr);
}

// Checks the menu's three items and their texts. PopupMenuPopup updates the check marks from the
// current row's level and enables the items only while the configuration is not fixed.
void TestParamTree::menuShowsTheLevelAndIsDisabledWhileFixed() {
    TFmMain& fm = *m_fm;
    QCOMPARE(fm.PopupMenu->actions(), (QList<QAction*>{fm.MIEnable, fm.MIDisable, fm.MIFullDisable}));
    QCOMPARE(fm.MIEnable->text(), QStringLiteral("Изменение разрешено"));
    QCOMPARE(fm.MIDisable->text(), QStringLiteral("Запрещено изменение"));
    QCOMPARE(fm.MIFullDisable->text(), QStringLiteral("Запрещено чтение и изменение"));
    QCOMPARE(fm.MIEnable->isChecked(), true);

    const int line = lineOf(fm, QStringLiteral("P21"));
    fm.ListModel()->setLevel(line, 1);
    fm.List->setCurrentIndex(valueCell(fm, line));
    fm.PopupMenuPopup();
    QCOMPARE(fm.MIDisable->isChecked(), true);
    QCOMPARE(fm.MIEnable->isChecked(), false);
    QCOMPARE(fm.MIEnable->isEnabled(), true);

    // A separator line leaves the check marks as they were.
    int separator = line;
    while (fm.ListModel()->rowOf(separator))
        ++separator;
    fm.List->setCurrentIndex(fm.ListModel()->index(separator, ParamListModel::ColName));
    fm.PopupMenuPopup();
    QCOMPARE(fm.MIDisable->isChecked(), true);

    fm.SetFixed(true);
    fm.List->setCurrentIndex(valueCell(fm, line));
    fm.PopupMenuPopup();
    for (QAction* item : fm.PopupMenu->actions())
        QCOMPARE(item->isEnabled(), false);
    fm.SetFixed(false);
    fm.PopupMenuPopup();
    for (QAction* item : fm.PopupMenu->actions())
        QCOMPARE(item->isEnabled(), true);
}

// Edits reach the model while the editor is still open. Picking index 2 shows "Kolvet" at once,
// and typing in G01 after selecting everything replaces the whole text.
void TestParamTree::editedValueSetsModifiedAtOnce() {
    TFmMain& fm = *m_fm;
    const int line = lineOf(fm, QStringLiteral("M07"));
    QComboBox* combo = openEditor(fm, line);
    QVERIFY(combo);
    QCOMPARE(fm.Modified(), false);
    combo->setCurrentIndex(2);
    // The editor is still open: the cell and the flag already know.
    QCOMPARE(fm.ListDelegate()->editor(), combo);
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(valueCell(fm, line).data().toString(), QStringLiteral("Kolvet"));

    fm.SetModified(false);
    QComboBox* text = openEditor(fm, lineOf(fm, QStringLiteral("G01")));
    QVERIFY(text);
    text->lineEdit()->selectAll();
    typeText(text->lineEdit(), QStringLiteral("вход"));
    QCOMPARE(fm.Modified(), true);
    QCOMPARE(valueCell(fm, lineOf(fm, QStringLiteral("G01"))).data().toString(), QStringLiteral("вход"));
}

// StoreList walks the rows in order and stops at M20, whose "100" is refused. It shows a single
// error message captioned "Ошибка" naming the parameter.
void TestParamTree::storeListStopsAtTheFirstInvalidValue() {
    TFmMain& fm = *m_fm;
    // The rows checked below are those of generation 1, the default init leaves.
    QCOMPARE(fm.Config.DeviceType(), 1);
    // A blank value is one not set yet, stored as such; a number out of range is not.
    fm.ListModel()->setData(valueCell(fm, lineOf(fm, QStringLiteral("M20"))), QStringLiteral("100"));
    const int later = lineOf(fm, QStringLiteral("M21"));
    fm.ListModel()->setData(valueCell(fm, later), QStringLiteral("Не посылать никогда"));
    fm.ListModel()->setLevel(lineOf(fm, QStringLiteral("M04")), 1);

    QCOMPARE(fm.StoreList(false), false);
    QCOMPARE(m_prompter.texts(),
             QStringList{QStringLiteral("Недопустимое значение параметра 'Период тестовых сообщений (ч)'")});
    QCOMPARE(m_prompter.messages.constFirst().caption, QStringLiteral("Ошибка"));
    QCOMPARE(m_prompter.messages.constFirst().kind, MessageKind::Error);
    // The choice lines before it are stored as their first choice with their levels; the lines after are
    // not touched.
    int level = -1;
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M06-1")), QStringLiteral("0"));
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M04"), &level), QStringLiteral("0"));
    QCOMPARE(level, 1);
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M21")), QString());
}

// With true, StoreList reports nothing for invalid values: the bad P01 text draws no message and
// stored values stay empty, while the levels 2 and 1 are stored.
void TestParamTree::storeListOnlyAccessReportsNothing() {
    TFmMain& fm = *m_fm;
    fm.ListModel()->setLevel(lineOf(fm, QStringLiteral("M20")), 2);
    fm.ListModel()->setLevel(lineOf(fm, QStringLiteral("P01")), 1);
    fm.ListModel()->setData(valueCell(fm, lineOf(fm, QStringLiteral("P01"))), QStringLiteral("not a phone"));
    QCOMPARE(fm.StoreList(true), true);
    QCOMPARE(m_prompter.texts(), QStringList());
    int level = -1;
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M20"), &level), QString());
    QCOMPARE(level, 2);
    QCOMPARE(fm.Config.GetValue(QStringLiteral("P01"), &level), QString());
    QCOMPARE(level, 1);
}

// StoreList closes the open editor and stores what was typed in it.
void TestParamTree::storeListTakesTheOpenEditor() {
    TFmMain& fm = *m_fm;
    QComboBox* combo = openEditor(fm, lineOf(fm, QStringLiteral("M20")));
    QVERIFY(combo);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("15"));
    fm.StoreList(false);
    QCOMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M20")), QStringLiteral("15"));
}

// Uses generation 0 for its read-only row $23. The model accepts 100 characters for it, but
// StoreList ignores both that value and its level 2. The later checks show the pass went on
// storing other rows.
void TestParamTree::storeListSkipsReadOnlyLines() {
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    TFmMain& fm = *m_fm;
    const int imsi = lineOf(fm, QStringLiteral("$23"));
    fm.ListModel()->setLevel(imsi, 2);
    // Not a value any line could hold, and never stored.
    QCOMPARE(fm.ListModel()->setData(valueCell(fm, imsi), QStringLiteral("x").repeated(100)), true);
    QCOMPARE(fm.StoreList(false), true);
    QCOMPARE(m_prompter.texts(), QStringList());
    int level = -1;
    QCOMPARE(fm.Config.GetValue(QStringLiteral("$23"), &level), QString());
    QCOMPARE(level, 0);
    QCOMPARE(fm.Config.GetValue(QStringLiteral("M01-1")), QStringLiteral("1"));
    QCOMPARE(fm.Config.GetValue(QStringLiteral("$01")), QStringLiteral("6"));
}

// A seven-character number typed in a phone row enters the history. A six-character one in P21
// does not, and neither does text typed in the non-phone row B04.
void TestParamTree::phoneHistoryTakesSevenCharacters() {
    TFmMain& fm = *m_fm;
    QComboBox* first = openEditor(fm, lineOf(fm, QStringLiteral("P20")));
    QVERIFY(first);
    QTest::keyClicks(first->lineEdit(), QStringLiteral("8495123"));
    // Return ends the edit through a queued call of the view.
    QTest::keyClick(first->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(fm.PhoneList().entries(), QStringList{QStringLiteral("8495123")});

    QComboBox* second = openEditor(fm, lineOf(fm, QStringLiteral("P21")));
    QVERIFY(second);
    QCOMPARE(comboItems(second), QStringList{QStringLiteral("8495123")});
    QTest::keyClicks(second->lineEdit(), QStringLiteral("123456"));
    QTest::keyClick(second->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(fm.PhoneList().entries(), QStringList{QStringLiteral("8495123")});

    // Only phone parameters feed the history.
    QComboBox* text = openEditor(fm, lineOf(fm, QStringLiteral("B04")));
    QVERIFY(text);
    QTest::keyClicks(text->lineEdit(), QStringLiteral("*100*1#"));
    QTest::keyClick(text->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(fm.PhoneList().entries(), QStringList{QStringLiteral("8495123")});
}

// FillList adds stored phone values to the history. P02's "912345" is six characters, so it is
// shown in its cell but not kept, and B04 is not a phone row.
void TestParamTree::fillListFeedsThePhoneHistory() {
    TFmMain& fm = *m_fm;
    QVERIFY(fm.Config.SetValue(QStringLiteral("P01"), QStringLiteral("89161234567"), 0));
    QVERIFY(fm.Config.SetValue(QStringLiteral("P02"), QStringLiteral("912345"), 0));
    QVERIFY(fm.Config.SetValue(QStringLiteral("B04"), QStringLiteral("*100*12#"), 0));
    fm.FillList();
    QCOMPARE(fm.PhoneList().entries(), QStringList{QStringLiteral("89161234567")});
    QCOMPARE(valueCell(fm, lineOf(fm, QStringLiteral("P02"))).data().toString(), QStringLiteral("912345"));
}

// M07 at level 2 and M08 at level 1, with M08 current, are compared with the unrestricted M05 in a
// grab of the viewport. The grab is taken after processing events so the selection has been
// painted.
void TestParamTree::restrictedLinesAreGray() {
    TFmMain& fm = *m_fm;
    const int restricted = lineOf(fm, QStringLiteral("M07"));
    const int selectedRestricted = lineOf(fm, QStringLiteral("M08"));
    const int normal = lineOf(fm, QStringLiteral("M05"));
    fm.ListModel()->setLevel(restricted, 2);
    fm.ListModel()->setLevel(selectedRestricted, 1);
    fm.List->setFocus();
    fm.List->setCurrentIndex(valueCell(fm, selectedRestricted));
    QApplication::processEvents();
    const QImage image = fm.List->viewport()->grab().toImage();

    // The darkest text pixel of a cell: gray text never gets darker than 128.
    const auto darkest = [&](int line, int column) {
        const QRect rect = fm.List->visualRect(fm.ListModel()->index(line, column));
        int result = 255;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                result = std::min(result, qGray(image.pixel(x, y)));
        return result;
    };
    for (int column : {int(ParamListModel::ColName), int(ParamListModel::ColVal)}) {
        // Restricted text sits between 120 and 136 in gray in both columns, while normal text goes
        // below 60.
        QCOMPARE_GE(darkest(restricted, column), 120);
        QCOMPARE_LE(darkest(restricted, column), 136);
        QCOMPARE_LT(darkest(normal, column), 60);
    }
    // Only the name column is checked here because the value cell of this row is the selected one.
    QCOMPARE_GE(darkest(selectedRestricted, ParamListModel::ColName), 120);
    // On the selection an editable line's text turns white, a restricted line's stays gray.
    const auto whitePixels = [&fm](int line) {
        fm.List->setCurrentIndex(valueCell(fm, line));
        QApplication::processEvents();
        const QImage shot = fm.List->viewport()->grab().toImage();
        const QRect rect = fm.List->visualRect(valueCell(fm, line));
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += std::min({qRed(shot.pixel(x, y)), qGreen(shot.pixel(x, y)), qBlue(shot.pixel(x, y))}) >= 200;
        return count;
    };
    QCOMPARE(whitePixels(selectedRestricted), 0);
    QCOMPARE_GT(whitePixels(normal), 0);
}

// Each row sets a value, opens the editor by typing or by F2, types, and then leaves with Escape
// or Return. Escape brings back the value from before the editor, and Return keeps what was typed.
void TestParamTree::typingReplacesAndEscapeRestores_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("modifiedBefore");
    QTest::addColumn<bool>("byTyping"); // else F2 opens the editor on the value as it is
    QTest::addColumn<int>("at");        // where F2's typing goes in; -1: at the end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the cell while the editor is open
    QTest::addColumn<bool>("escape");   // else Return
    QTest::addColumn<QString>("after");

    QTest::newRow("number, Escape") << "M20"
                                    << "0" << false << true << -1 << "77"
                                    << "77" << true << "0";
    QTest::newRow("number, Return") << "M20"
                                    << "0" << false << true << -1 << "77"
                                    << "77" << false << "77";
    QTest::newRow("phone, Escape") << "P20"
                                   << "84951234567" << false << true << -1 << "8916"
                                   << "8916" << true << "84951234567";
    QTest::newRow("Cyrillic text") << "G01"
                                   << "user" << false << true << -1 << "вход"
                                   << "вход" << false << "вход";
    // Typing K in the choice row selects "Kolvet".
    QTest::newRow("choice picked by its first letter") << "M07"
                                                       << "IDContact" << false << true << -1 << "K"
                                                       << "Kolvet" << true << "IDContact";
    QTest::newRow("F2 keeps the value to add to") << "G01"
                                                  << "us" << false << false << -1 << "er"
                                                  << "user" << true << "us";
    // Every key reaches the cell at once; the cursor stays where the person put it.
    QTest::newRow("F2, typed in the middle") << "G01"
                                             << "user" << false << false << 2 << "XY"
                                             << "usXYer" << false << "usXYer";
    // An earlier change stays counted even after Escape restores the value.
    QTest::newRow("Escape keeps an earlier change") << "M20"
                                                    << "0" << true << true << -1 << "5"
                                                    << "5" << true << "0";
}

void TestParamTree::typingReplacesAndEscapeRestores() {
    QFETCH(QString, code);
    QFETCH(QString, before);
    QFETCH(bool, modifiedBefore);
    QFETCH(bool, byTyping);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, escape);
    QFETCH(QString, after);
    TFmMain& fm = *m_fm;
    const int line = lineOf(fm, code);
    fm.ListModel()->setData(valueCell(fm, line), before);
    fm.SetModified(modifiedBefore);
    focusValue(fm, line);

    // The first key goes to the tree, which opens the editor; the editor takes the rest.
    QString keys = typed;
    // A typed key goes to the tree, which opens the editor and passes that key on. F2 opens the
    // editor with the value unchanged.
    if (byTyping)
        QTest::sendKeyEvent(QTest::Click, fm.List, Qt::Key_unknown, QString(keys.front()), Qt::NoModifier);
    else
        QTest::keyClick(fm.List, Qt::Key_F2);
    QWidget* editor = fm.ListDelegate()->editor();
    QVERIFY(editor);
    // Home then Right moves the cursor: with at = 2 on "user", typing "XY" gives "usXYer".
    if (at >= 0) {
        QTest::keyClick(editor, Qt::Key_Home);
        for (int i = 0; i < at; ++i)
            QTest::keyClick(editor, Qt::Key_Right);
    }
    typeText(editor, byTyping ? keys.mid(1) : keys);
    QCOMPARE(valueCell(fm, line).data().toString(), shown);
    // Typing sets Modified before the editor closes.
    QCOMPARE(fm.Modified(), true);

    QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(valueCell(fm, line).data().toString(), after);
    // Escape leaves Modified as it was before; Return sets it. For example, modifiedBefore false
    // with Escape expects false.
    QCOMPARE(fm.Modified(), modifiedBefore || !escape);
    QCOMPARE(m_prompter.texts(), QStringList());
}

// Delete empties the value of text, phone and number rows. Choice rows, rows closed by level 1,
// read-only rows and a press on the name column are left unchanged.
void TestParamTree::deleteEmptiesAFreeTextValue_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const int value = ParamListModel::ColVal;
    QTest::newRow("text") << "G01" << value << 0 << "user"
                          << "";
    QTest::newRow("phone") << "P20" << value << 0 << "84951234567"
                           << "";
    QTest::newRow("number") << "M20" << value << 0 << "24"
                            << "";
    QTest::newRow("choice has no empty value") << "M07" << value << 0 << "Kolvet"
                                               << "Kolvet";
    QTest::newRow("closed for changes") << "G01" << value << 1 << "user"
                                        << "user";
    QTest::newRow("read-only") << "#B" << value << 0 << "150"
                               << "150";
    QTest::newRow("on the name") << "G01" << int(ParamListModel::ColName) << 0 << "user"
                                 << "user";
}

void TestParamTree::deleteEmptiesAFreeTextValue() {
    QFETCH(QString, code);
    QFETCH(int, column);
    QFETCH(int, level);
    QFETCH(QString, before);
    QFETCH(QString, after);
    TFmMain& fm = *m_fm;
    const int line = lineOf(fm, code);
    fm.ListModel()->setData(valueCell(fm, line), before);
    fm.ListModel()->setLevel(line, level);
    fm.SetModified(false);
    fm.List->setFocus();
    fm.List->setCurrentIndex(fm.ListModel()->index(line, column));
    // Delete opens no editor; the cell is emptied directly.
    QTest::keyClick(fm.List, Qt::Key_Delete);
    QCOMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(valueCell(fm, line).data().toString(), after);
    // Modified is set only when the value actually changed.
    QCOMPARE(fm.Modified(), after != before);
}

// $29, far down in generation 0, gets a refused value and is scrolled out of view first. StoreList
// must then report it, select it alone, make it current, bring it into view and give the tree
// focus.
void TestParamTree::refusedValueIsShown() {
    RegWriteInt(QStringLiteral("TypeDvc"), 0);
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    TFmMain& fm = *m_fm;
    fm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fm));
    // The first generation's defaults are all valid; one line far down is not.
    const QModelIndex refused = valueCell(fm, lineOf(fm, QStringLiteral("$29")));
    fm.ListModel()->setData(refused, QStringLiteral("8-916-123"));
    focusValue(fm, 0);
    fm.List->scrollToTop();
    QVERIFY(!fm.List->viewport()->rect().contains(fm.List->visualRect(refused)));

    QCOMPARE(fm.StoreList(false), false);
    QCOMPARE(m_prompter.texts(), QStringList{QStringLiteral("Недопустимое значение параметра 'Телефон для SMS'")});
    QCOMPARE(fm.List->currentIndex(), refused);
    QCOMPARE(fm.List->selectionModel()->selectedIndexes(), QModelIndexList{refused});
    QVERIFY(fm.List->viewport()->rect().contains(fm.List->visualRect(refused)));
    // QTRY_VERIFY, because focus is checked by polling rather than at once.
    QTRY_VERIFY(fm.List->hasFocus());
}

// Fills both generations and checks each time that the tree's own size hint for the name column
// fits the width. The width stays unchanged by refilling. It then checks that the two generations
// together showed every parameter in ParamTable.
void TestParamTree::nameColumnFitsEveryName() {
    TFmMain& fm = *m_fm;
    const int width = fm.List->columnWidth(ParamListModel::ColName);
    QCOMPARE_GE(width, 273);
    // Each generation shows its own names; together they are the whole catalogue.
    QSet<const TParamDesc*> shown;
    for (const int generation : {0, 1}) {
        fm.Config.SetDeviceType(generation);
        fm.FillList();
        for (int i = 0; i < fm.ListModel()->rowCount(); ++i)
            if (const TParamDesc* row = fm.ListModel()->rowOf(i))
                shown.insert(row);
        // What the tree's items need to show the text whole, as the tree measures them.
        const QAbstractItemView* view = fm.List;
        QCOMPARE_LE(view->sizeHintForColumn(ParamListModel::ColName), width);
        QCOMPARE(fm.List->columnWidth(ParamListModel::ColName), width);
    }
    int rows = 0;
    // ParamTable ends at the first entry with a null Name; separators are not counted.
    for (const TParamDesc* row = ParamTable; row->Name; ++row)
        rows += !row->isSeparator();
    QCOMPARE(shown.size(), rows);
}

// At the default width M03's name and value fit, so neither cell offers a tooltip. Narrowing the
// name column to 60 pixels cuts the name, and an overlong value is cut too. Each cell then offers
// its whole text.
void TestParamTree::cutTextShowsWholeAsATooltip() {
    TFmMain& fm = *m_fm;
    const int line = lineOf(fm, QStringLiteral("M03"));
    const QModelIndex name = fm.ListModel()->index(line, ParamListModel::ColName);
    const QModelIndex value = valueCell(fm, line);
    fm.List->scrollTo(name);
    QCOMPARE(tooltipOf(fm, name), QString());
    QCOMPARE(tooltipOf(fm, value), QString());

    fm.List->setColumnWidth(ParamListModel::ColName, 60);
    QCOMPARE(tooltipOf(fm, name), QStringLiteral("Идентиф. транслируемых сообщений"));
    const QString longValue =
        QStringLiteral("Очень длинное значение, которое не уместится в ячейке никогда").repeated(3);
    fm.ListModel()->setData(value, longValue);
    QCOMPARE(tooltipOf(fm, value), longValue);
    QToolTip::hideText();
}

// The stored column says whether P20 accepts the number. The kept column says whether the history
// keeps it, which the rows show requires acceptance and at least seven characters: "123456" is
// accepted but not kept.
void TestParamTree::phoneHistoryKeepsOnlyNumbersTheStoreAccepts_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("stored"); // a phone parameter takes it
    QTest::addColumn<bool>("kept");
    QTest::newRow("digits") << "84951234567" << true << true;
    QTest::newRow("seven characters") << "1234567" << true << true;
    QTest::newRow("star, hash and pause") << "*100#W12" << true << true;
    QTest::newRow("thirteen digits, the most a number holds") << "1234567890123" << true << true;
    QTest::newRow("six digits, a prefix") << "123456" << true << false;
    QTest::newRow("fourteen digits") << "12345678901234" << false << false;
    QTest::newRow("dashes") << "8-495-123-45-67" << false << false;
    QTest::newRow("plus") << "+74951234567" << false << false;
    QTest::newRow("letters") << "телефон ПЦО" << false << false;
}

// The history is checked along two paths: an edit of P21 ended by Return, and a window started
// with the number already stored under "Phones".
void TestParamTree::phoneHistoryKeepsOnlyNumbersTheStoreAccepts() {
    QFETCH(QString, number);
    QFETCH(bool, stored);
    QFETCH(bool, kept);
    const QStringList expected = kept ? QStringList{number} : QStringList();
    QCOMPARE(m_fm->Config.SetValue(QStringLiteral("P20"), number, 0), stored);

    // Kept from an edit of a phone parameter...
    TFmMain& fm = *m_fm;
    QComboBox* editor = openEditor(fm, lineOf(fm, QStringLiteral("P21")));
    QVERIFY(editor);
    typeText(editor->lineEdit(), number);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(fm.PhoneList().entries(), expected);

    // ...and from the stored history at the next start.
    m_fm.reset();
    RegWriteStr(QStringLiteral("Phones"), number + QStringLiteral("\n"));
    m_fm = std::make_unique<TFmMain>(m_prompter, m_files, m_folder.path());
    QCOMPARE(m_fm->PhoneList().entries(), expected);
}

void TestParamTree::clickOnTheSelectedValueEditsAtOnce_data() {
    QTest::addColumn<int>("typedAfter"); // ms between the second click and the key
    QTest::newRow("typed at once") << 0;
    // Qt's own delayed editor would open now, over the key typed.
    QTest::newRow("typed as a double click would end") << QApplication::doubleClickInterval();
}

// The first click selects M20's value cell. A second click on the selected cell opens the editor
// at once with "12" selected, so typing 7 replaces it.
void TestParamTree::clickOnTheSelectedValueEditsAtOnce() {
    QFETCH(int, typedAfter);
    TFmMain& fm = *m_fm;
    fm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fm));
    const int line = lineOf(fm, QStringLiteral("M20"));
    fm.ListModel()->setData(valueCell(fm, line), QStringLiteral("12"));
    const QPoint at = fm.List->visualRect(valueCell(fm, line)).center();

    // The first click selects the cell; the second, on the selected cell, opens the editor with the value
    // selected. QTest keeps the two clicks further apart than a double click.
    QTest::mouseClick(fm.List->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(fm.ListDelegate()->editor(), nullptr);
    QTest::mouseClick(fm.List->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto* combo = qobject_cast<QComboBox*>(fm.ListDelegate()->editor());
    QVERIFY(combo);
    QCOMPARE(combo->lineEdit()->selectedText(), QStringLiteral("12"));

    // The person's pace, not a state to wait for.
    if (typedAfter > 0)
        QTest::qWait(typedAfter);
    // The key goes to the focus widget, or to a popup if one is open, as the keyboard would
    // deliver it.
    pressKey(Qt::Key_7, QStringLiteral("7"));
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(valueCell(fm, line).data().toString(), QStringLiteral("7"));
    QCOMPARE(fm.Modified(), true);
}

// In P11, typing "8" and pressing Return keeps "8". In P20, Down picks the first number offered,
// "84951234567".
void TestParamTree::phoneHistoryIsOfferedNotFilledIn_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("pick"); // Down to the first number offered before Return
    QTest::addColumn<QString>("value");
    QTest::newRow("prefix typed") << "P11" << false << "8";
    QTest::newRow("number picked") << "P20" << true << "84951234567";
}

// The history has two numbers, and only one of them begins with 8. Typing 8 opens the editor with
// that text, and the completer offers that one number in a popup without filling it in.
void TestParamTree::phoneHistoryIsOfferedNotFilledIn() {
    QFETCH(QString, code);
    QFETCH(bool, pick);
    QFETCH(QString, value);
    TFmMain& fm = *m_fm;
    fm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fm));
    fm.PhoneList().add(QStringLiteral("84951234567"));
    fm.PhoneList().add(QStringLiteral("74951234567"));
    const int line = lineOf(fm, code);
    focusValue(fm, line);

    pressKey(Qt::Key_8, QStringLiteral("8"));
    auto* combo = qobject_cast<QComboBox*>(fm.ListDelegate()->editor());
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("8"));
    // The numbers beginning with the key are listed below the editor.
    QCOMPARE(combo->completer()->completionCount(), 1);
    QTRY_COMPARE(combo->completer()->popup()->isVisible(), true);
    QCOMPARE(combo->completer()->popup()->model()->index(0, 0).data().toString(), QStringLiteral("84951234567"));

    if (pick)
        pressKey(Qt::Key_Down);
    // Without Down, Return keeps the typed prefix and ignores the offered number.
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(fm.ListDelegate()->editor(), nullptr);
    QCOMPARE(valueCell(fm, line).data().toString(), value);
    // The store takes it, so a write does too.
    QCOMPARE(fm.Config.SetValue(code, value, alEditable), true);
}

QTEST_MAIN(TestParamTree)
#include "tst_paramtree.moc"
