#include "mainwindow/TFmMain.h"

#include "backup/BackupStore.h"
#include "components/WrappingToolBar.h"
#include "editor/ParamListModel.h"
#include "mainwindow/ParamTreeView.h"
#include "mainwindow/ParamValueDelegate.h"
#include "mainwindow/PasswordValidator.h"
#include "mainwindow/ProgramIcon.h"
#include "mainwindow/TSpeedForm.h"
#include "mainwindow/ToolImages.h"
#include "platform/KavorError.h"
#include "platform/PortChoices.h"
#include "platform/ProgramSettings.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "programming/ToolFlavour.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

QFont verdana(bool bold = false) {
    // Where Verdana is missing the font configuration substitutes its nearest match.
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    font.setBold(bold);
    return font;
}

QAction* makeAction(QObject* owner, const QString& caption, const QString& hint, int imageIndex, const QIcon& icon,
                    const QKeySequence& shortcut = {}) {
    auto* action = new QAction(icon, caption, owner);
    // Buttons show the caption as it stands, "..." included.
    action->setIconText(caption);
    action->setProperty("imageIndex", imageIndex);
    // The hint names the key, which is where people look for it on a toolbar.
    action->setShortcut(shortcut);
    action->setToolTip(shortcut.isEmpty() ? hint
                                          : hint + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) +
                                                QLatin1Char(')'));
    return action;
}

// The least width that shows a tool button's image and caption side by side: the image, the gap the style
// leaves after it, the caption, the frame and a pixel of air on either side. (Its size hint asks for more.)
int besideImageWidth(const QToolButton& button) {
    const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.iconSize().width() + 4 + button.fontMetrics().horizontalAdvance(button.text()) + 2 * frame + 2;
}

} // namespace

TFmMain::TFmMain(Prompter& prompter, FileChooser& files, const QString& programFolder, const QString& startFile,
                 const SerialPortInfoSource& ports, QWidget* parent)
    : QMainWindow(parent), m_prompter(prompter), m_files(files), m_programFolder(programFolder),
      m_startFile(startFile), m_ports(ports),
      m_model(new ParamListModel(this)), m_delegate(new ParamValueDelegate(m_model, this)) {
    for (int i = 0; i < ToolImages::Count; ++i)
        m_images[i] = ToolImages::image(i);
    setFont(verdana());
    setWindowIcon(ProgramIcon::icon());
    // The designed client area is 684 x 442; the smallest window is 700 x 300 with its frame.
    resize(684, 442);
    setMinimumSize(684, 266);

    createActions();
    createToolBar();
    createList();
    createSetupPanel();
    createFilePanels();
    createWritePanel();
    // The status text is a label of its own: hints passing over the status bar would wipe a plain message.
    StatusBar = new QLabel(this);
    statusBar()->addWidget(StatusBar, 1);

    // A failing step (a broken setting, a damaged default) is reported and skips the rest of the set-up;
    // the window still opens.
    try {
        FormCreate();
    } catch (const KavorError& e) {
        m_prompter.showError(e.text());
    } catch (const std::exception& e) {
        m_prompter.showError(QString::fromLocal8Bit(e.what()));
    }
    ActionListUpdate();
    // The designed width was made for Verdana: with a wider font the window opens wide enough for the
    // whole toolbar in one row, as far as the screen allows.
    const int toolBarWidth = ToolBar->sizeHint().width();
    resize(std::max(width(), std::min(toolBarWidth, screen()->availableGeometry().width())), height());
}

TFmMain::~TFmMain() {
    // The tree and its editor go down with the window's children, after this object stopped being a TFmMain.
    m_delegate->disconnect(this);
    m_model->disconnect(this);
    FormDestroy();
}

void TFmMain::createActions() {
    ActLoadConf =
        makeAction(this, QStringLiteral("Загрузить конфигурацию..."), QStringLiteral("Загрузить конфигурацию"), 4,
                   m_images[4], QKeySequence(Qt::CTRL | Qt::Key_O));
    ActSaveConf = makeAction(this, QStringLiteral("Сохранить конфигурацию"), QStringLiteral("Сохранить конфигурацию"),
                             2, m_images[2], QKeySequence(Qt::CTRL | Qt::Key_S));
    ActSaveAsConf =
        makeAction(this, QStringLiteral("Сохранить конфигурацию как..."), QStringLiteral("Сохранить конфигурацию как"),
                   3, m_images[3], QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    ActFix = makeAction(this, QString(), QStringLiteral("Фиксировать конфигурацию"), 0, m_images[0]);
    ActRead = makeAction(this, QStringLiteral("Считать"), QStringLiteral("Чтение конфигурации из коммуникатора"), 6,
                         m_images[6], QKeySequence(Qt::Key_F5));
    ActWrite = makeAction(this, QStringLiteral("Записать..."), QStringLiteral("Запись конфигурации в коммуникатор"), 5,
                          m_images[5], QKeySequence(Qt::Key_F6));
    ActSetup = makeAction(this, QStringLiteral("Настройки..."), QStringLiteral("Настройки программы"), 7, m_images[7]);
    ActJournal =
        makeAction(this, QStringLiteral("Журнал..."), QStringLiteral("Чтение журнала устройства"), 8, m_images[8]);
    ActMACAddr = makeAction(this, QStringLiteral("Запись/Чтение MAC-адреса"),
                            QStringLiteral("Запись/Чтение MAC-адреса"), 9, m_images[9]);
    ActSeries = makeAction(this, QStringLiteral("Серия..."),
                           QStringLiteral("Запись конфигурации в несколько устройств подряд"), 5, m_images[5]);
    ActBackups =
        makeAction(this, QStringLiteral("Резервные копии..."), QStringLiteral("Загрузить резервную копию конфигурации"),
                   10, m_images[10], QKeySequence(Qt::CTRL | Qt::Key_B));
    // The check mark shows the fixed state, as the pressed look of SBFix does.
    ActFix->setCheckable(true);
    connect(ActLoadConf, &QAction::triggered, this, &TFmMain::ActLoadConfExecute);
    connect(ActSaveConf, &QAction::triggered, this, &TFmMain::ActSaveConfExecute);
    connect(ActSaveAsConf, &QAction::triggered, this, &TFmMain::ActSaveAsConfExecute);
    connect(ActFix, &QAction::triggered, this, &TFmMain::ActFixExecute);
    connect(ActSetup, &QAction::triggered, this, &TFmMain::ActSetupExecute);
    connect(ActRead, &QAction::triggered, this, &TFmMain::ActReadExecute);
    connect(ActWrite, &QAction::triggered, this, &TFmMain::ActWriteExecute);
    connect(ActJournal, &QAction::triggered, this, &TFmMain::ActJournalExecute);
    connect(ActMACAddr, &QAction::triggered, this, &TFmMain::ActMACAddrExecute);
    connect(ActBackups, &QAction::triggered, this, &TFmMain::ActBackupsExecute);
    connect(ActSeries, &QAction::triggered, this, &TFmMain::ActSeriesExecute);
}

void TFmMain::createToolBar() {
    ToolBar = new WrappingToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Above the tree across the whole window; its height follows the rows it needs.
    setMenuWidget(ToolBar);

    // The designed widths were made for Verdana; a wider font gets the width its caption needs. The text-only
    // button had no width of its own.
    const auto button = [this](QAction* action, Qt::ToolButtonStyle style, int designedWidth) {
        QToolButton* b = ToolBar->addButton(action, style);
        b->setIconSize(QSize(16, 16));
        const int width = style == Qt::ToolButtonTextOnly   ? b->sizeHint().width()
                          : style == Qt::ToolButtonIconOnly ? designedWidth
                                                            : std::max(designedWidth, besideImageWidth(*b));
        b->setFixedSize(width, 26);
        return b;
    };

    PnConfName = new QLabel(ToolBar);
    PnConfName->setAlignment(Qt::AlignCenter);
    PnConfName->setFixedWidth(169);
    ToolBar->addWidget(PnConfName);
    SBFix = button(ActFix, Qt::ToolButtonIconOnly, 26);
    ToolBar->addSeparator();
    button(ActLoadConf, Qt::ToolButtonIconOnly, 26);
    button(ActSaveConf, Qt::ToolButtonIconOnly, 26);
    button(ActSaveAsConf, Qt::ToolButtonIconOnly, 26);
    button(ActBackups, Qt::ToolButtonIconOnly, 26);
    ToolBar->addSeparator();
    SBRead = button(ActRead, Qt::ToolButtonTextBesideIcon, 90);
    SBWrite = button(ActWrite, Qt::ToolButtonTextBesideIcon, 110);
    button(ActSeries, Qt::ToolButtonTextOnly, 0);
    SpeedButton1 = button(ActJournal, Qt::ToolButtonTextBesideIcon, 100);
    ToolBar->addSeparator();
    button(ActSetup, Qt::ToolButtonTextOnly, 0);
    button(ActMACAddr, Qt::ToolButtonIconOnly, 26);
}

void TFmMain::createList() {
    List = new ParamTreeView(m_model, m_delegate, this);
    List->setObjectName(QStringLiteral("List"));
    List->setFont(verdana(true));
    List->setRootIsDecorated(false);
    List->setItemsExpandable(false);
    List->setUniformRowHeights(true);
    List->setSortingEnabled(false);
    List->setAllColumnsShowFocus(false);
    List->setSelectionBehavior(QAbstractItemView::SelectItems);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    List->header()->setSectionsClickable(false);
    List->header()->setSectionsMovable(false);
    List->header()->setDefaultAlignment(Qt::AlignCenter);
    List->setColumnHidden(ParamListModel::ColDis, true);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(List);

    PopupMenu = new QMenu(this);
    auto* group = new QActionGroup(PopupMenu);
    group->setExclusive(true);
    const auto menuItem = [this, group](const QString& caption, int tag) {
        QAction* item = PopupMenu->addAction(caption);
        item->setCheckable(true);
        item->setData(tag);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { MIDisableClick(tag); });
        return item;
    };
    MIEnable = menuItem(QStringLiteral("Изменение разрешено"), alEditable);
    MIDisable = menuItem(QStringLiteral("Запрещено изменение"), alNoChange);
    MIFullDisable = menuItem(QStringLiteral("Запрещено чтение и изменение"), alNoRead);
    MIEnable->setChecked(true);

    connect(List, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = List->indexAt(pos);
        if (at.isValid())
            List->setCurrentIndex(at);
        PopupMenuPopup();
        PopupMenu->popup(List->viewport()->mapToGlobal(pos));
    });
    connect(m_model, &ParamListModel::valueEdited, this, &TFmMain::ListColValPropertiesEditValueChanged);
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, &TFmMain::ListEdited);
    connect(m_delegate, &ParamValueDelegate::editStarted, this, [this] { m_modifiedAtEditStart = m_modified; });
    connect(m_delegate, &ParamValueDelegate::editReverted, this, [this] { SetModified(m_modifiedAtEditStart); });
}

void TFmMain::createSetupPanel() {
    SFSetup = new TSpeedForm(this);
    SFSetup->setObjectName(QStringLiteral("SFSetup"));
    SFSetup->setCaption(QStringLiteral("Параметры"));
    Ui::SetupPanel::setupUi(SFSetup->contents());
    readPortLists();
    FNSTK->setFilter({QStringLiteral("Исполняемые файлы (*.exe)=*.exe"), QStringLiteral("Все файлы (*.*)=*.*")});
    connect(CBTypeProgr, &QComboBox::activated, this, &TFmMain::CBTypeProgrCloseUp);
    // The tool's name decides whether avrdude's options are asked for.
    connect(FNSTK->Edit(), &QLineEdit::textChanged, this, &TFmMain::CBTypeProgrCloseUp);
    connect(BtOK, &QPushButton::clicked, this, &TFmMain::BtOKClick);
}

void TFmMain::createFilePanels() {
    SFSelConfig = new TSpeedForm(this);
    SFSelConfig->setObjectName(QStringLiteral("SFSelConfig"));
    SFSelConfig->setCaption(QStringLiteral("Конфигурация"));
    Ui::SelConfigPanel::setupUi(SFSelConfig->contents());
    connect(BtConfOK, &QPushButton::clicked, this, [this] { SFSelConfig->SetModalResult(TSpeedForm::mrOk); });

    SFPassword = new TSpeedForm(this);
    SFPassword->setObjectName(QStringLiteral("SFPassword"));
    SFPassword->setCaption(QStringLiteral("Пароль конфигурации"));
    Ui::PasswordPanel::setupUi(SFPassword->contents());
    EdPwd->setFont(verdana(true));
    m_passwordValidator = new PasswordValidator(this);
    // The reason for a refused character shows below the edit until the next accepted one.
    connect(EdPwd, &QLineEdit::inputRejected, this, [this] { showPasswordFault(m_passwordValidator->fault()); });
    connect(EdPwd, &QLineEdit::textEdited, this, [this] { showPasswordFault(QString()); });
    connect(BtPwdOK, &QPushButton::clicked, this, [this] { SFPassword->SetModalResult(TSpeedForm::mrOk); });
    connect(BtPwdCancel, &QPushButton::clicked, this, [this] { SFPassword->SetModalResult(TSpeedForm::mrCancel); });
}

void TFmMain::FormCreate() {
    PhoneList().setText(RegReadStr(QStringLiteral("Phones"), QString()));
    loadSettingsIntoControls();
    CBTypeProgrCloseUp();
    Config.LoadDefaults(RGTypeDvc->ItemIndex());
    if (m_startFile.isEmpty() || !openStartFile())
        SelectConfig();
    FillList();
    UpdateTitle();
}

bool TFmMain::openStartFile() {
    const QString path = QFileInfo(m_startFile).absoluteFilePath();
    QString password;
    bool fixed = false;
    if (!Config.LoadFromFile(path, password, fixed, m_prompter))
        return false;
    takeLoadedFile(path, password, fixed);
    return true;
}

void TFmMain::readPortLists() {
    // The system's list is read once for both: it enumerates the devices and reads /dev each time.
    const QList<SerialPortDescription> present = m_ports.availablePorts();
    CBPort->setPorts(PortChoices::programmerPorts(present));
    CBUSBPort->setPorts(PortChoices::devicePorts(present));
}

void TFmMain::FormDestroy() {
    RegWriteStr(QStringLiteral("Phones"), PhoneList().text());
}

void TFmMain::loadSettingsIntoControls() {
    const ProgramSettings s = ProgramSettings::read();
    CBTypeProgr->setCurrentIndex(s.TypeProgr);
    CBPort->setPortIndex(s.Port);
    CBPort->setTypedPath(s.PortPath);
    CBBaudrate->setCurrentIndex(s.Baudrate);
    EdSpeed->setText(s.ProgrSpeed);
    CBVerify->setChecked(s.Verify);
    CBProtect->setChecked(s.Protect);
    FNSTK->setFileName(s.STKPath);
    RGTypeDvc->SetItemIndex(s.TypeDvc);
    CBUSBPort->setPortIndex(s.USBPort);
    CBUSBPort->setTypedPath(s.USBPortPath);
    EdAvrdudeArgs->setText(s.AvrdudeArgs);
    CBBackup->setChecked(s.BackupBeforeWrite);
    CBVerifyKavorII->setChecked(s.VerifyKavorII);
}

void TFmMain::saveSettingsFromControls() const {
    ProgramSettings s;
    s.TypeProgr = CBTypeProgr->currentIndex();
    s.Port = CBPort->portIndex();
    s.PortPath = CBPort->typedPath();
    s.Baudrate = CBBaudrate->currentIndex();
    s.Verify = CBVerify->isChecked();
    s.Protect = CBProtect->isChecked();
    s.STKPath = FNSTK->FileName();
    s.ProgrSpeed = EdSpeed->text();
    s.TypeDvc = RGTypeDvc->ItemIndex();
    s.USBPort = CBUSBPort->portIndex();
    s.USBPortPath = CBUSBPort->typedPath();
    s.AvrdudeArgs = EdAvrdudeArgs->text();
    s.BackupBeforeWrite = CBBackup->isChecked();
    s.VerifyKavorII = CBVerifyKavorII->isChecked();
    s.write();
}

PhoneHistory& TFmMain::PhoneList() {
    return m_model->phones();
}

QString TFmMain::StatusText() const {
    return StatusBar->text();
}

void TFmMain::SetStatusText(const QString& text) {
    StatusBar->setText(text);
}

void TFmMain::SetModified(bool modified) {
    m_modified = modified;
    ActionListUpdate();
}

void TFmMain::SetConfName(const QString& path) {
    m_confFileName = path;
    // Without the configuration extension only: a name with dots in it is shown whole.
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QStringLiteral(".kcf"), Qt::CaseInsensitive))
        name.chop(4);
    PnConfName->setText(name);
    PnConfName->setFixedWidth(PnConfName->fontMetrics().horizontalAdvance(name) + 20);
    ActionListUpdate();
}

void TFmMain::SetFixed(bool fixed) {
    m_fixed = fixed;
    const int image = fixed ? 1 : 0;
    ActFix->setToolTip(fixed ? QStringLiteral("Расфиксировать конфигурацию")
                             : QStringLiteral("Фиксировать конфигурацию"));
    ActFix->setIcon(m_images[image]);
    ActFix->setProperty("imageIndex", image);
    ActFix->setChecked(fixed);
    RGTypeDvc->setEnabled(!fixed);
}

void TFmMain::UpdateTitle() {
    RGTypeDvc->SetItemIndex(Config.DeviceType());
    RGTypeDvc->setEnabled(!m_fixed);
    setWindowTitle(Config.DeviceType() != 0 ? QStringLiteral("Конфигуратор Kavor-II (версия 207)")
                                            : QStringLiteral("Конфигуратор Kavor (версия 7.0.207)"));
    SetStatusText(QString());
    ActionListUpdate();
}

void TFmMain::ActionListUpdate() {
    ActSaveConf->setEnabled(m_modified && !m_confFileName.isEmpty());
    ActJournal->setEnabled(Config.DeviceType() == 1);
    ActMACAddr->setEnabled(Config.DeviceType() == 1);
}

void TFmMain::FillList() {
    m_model->FillList(Config);
}

bool TFmMain::StoreList(bool OnlyAccess) {
    m_delegate->closeOpenEditor();
    const int refused = m_model->StoreList(Config, OnlyAccess);
    if (refused < 0)
        return true;
    showValueToPutRight(refused, 0);
    return false;
}

void TFmMain::showValueToPutRight(int line, int moreUnset) {
    const QString name = m_model->index(line, ParamListModel::ColName).data().toString();
    m_prompter.showError(UnsetValuesText(name, moreUnset));
    const QModelIndex cell = m_model->index(line, ParamListModel::ColVal);
    List->setCurrentIndex(cell);
    List->scrollTo(cell);
    List->setFocus();
}

int TFmMain::FocusedLine() const {
    const QModelIndex current = List->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TFmMain::ListColValPropertiesEditValueChanged() {
    SetModified(true);
}

void TFmMain::ListEdited() {
    m_model->ListEdited(FocusedLine());
}

void TFmMain::PopupMenuPopup() {
    const int line = FocusedLine();
    if (m_model->rowOf(line)) {
        const QList<QAction*> items{MIEnable, MIDisable, MIFullDisable};
        const int level = m_model->levelOf(line);
        if (level >= 0 && level < items.size())
            items.at(level)->setChecked(true);
    }
    for (QAction* item : {MIEnable, MIDisable, MIFullDisable})
        item->setEnabled(!m_fixed);
}

void TFmMain::MIDisableClick(int tag) {
    const int line = FocusedLine();
    if (line < 0)
        return;
    m_model->setLevel(line, tag);
    SetModified(true);
}

void TFmMain::ActReadExecute() {
    // The device's values replace the tree's: unsaved edits are not given up unasked.
    m_delegate->closeOpenEditor();
    if (!changesSavedOrDropped())
        return;
    // Only the access levels are taken from the tree, so that a parameter closed for reading keeps its value.
    if (!StoreList(true))
        return;
    if (Config.DeviceType() == 0)
        readFirstGeneration();
    else
        readSecondGeneration();
}

void TFmMain::ActWriteExecute() {
    if (!StoreList(false))
        return;
    if (Config.DeviceType() == 0)
        writeFirstGeneration();
    else
        writeSecondGeneration();
}

void TFmMain::CBTypeProgrCloseUp() {
    const bool loader = CBTypeProgr->currentIndex() == 0;
    const bool avrdude = !loader && ToolFlavourOf(FNSTK->FileName()) == ToolFlavour::Avrdude;
    CBPort->setVisible(loader);
    CBBaudrate->setVisible(loader);
    FNSTK->setVisible(!loader);
    // avrdude takes its bit clock among its options; the clock edit is the designed tools'.
    EdSpeed->setVisible(!loader && !avrdude);
    Label13->setVisible(!avrdude);
    LbAvrdudeArgs->setVisible(avrdude);
    EdAvrdudeArgs->setVisible(avrdude);
    LbPort->setText(loader ? QStringLiteral("Порт:") : QStringLiteral("Программа:"));
}

void TFmMain::ActSetupExecute() {
    // A device plugged in since the last time shows up.
    readPortLists();
    SFSetup->ShowModal();
    // However the panel was left, its controls are the settings from now on.
    saveSettingsFromControls();
}

void TFmMain::BtOKClick() {
    if (CBTypeProgr->currentIndex() != 0 && !ToolFlavourOf(FNSTK->FileName())) {
        // The field to put right is in sight behind the message and takes the keys after it.
        PGSetup->setCurrentWidget(TSKavor);
        m_prompter.showError(QStringLiteral("Неизвестная программа для программирования"));
        FNSTK->Edit()->setFocus();
        return;
    }
    const int generation = RGTypeDvc->ItemIndex();
    if (generation != Config.DeviceType()) {
        // A switch throws the configuration away; declining the question keeps the panel open.
        if (!changesSavedOrDropped())
            return;
        // Where no file of the generation is chosen below, it starts as the program starts with it.
        Config.LoadDefaults(generation);
        SetConfName(QString());
        ConfPassword.clear();
        SetModified(false);
        SelectConfig(generation);
        FillList();
        UpdateTitle();
    }
    SFSetup->SetModalResult(TSpeedForm::mrOk);
}

FileChooser::Request TFmMain::confFileRequest() const {
    return {m_confFileName,
            QStringLiteral("kcf"),
            {QStringLiteral("Файлы конфигурации (*.kcf)"), QStringLiteral("Все файлы (*)")}};
}

void TFmMain::takeLoadedFile(const QString& path, const QString& password, bool fixed) {
    SetFixed(fixed);
    SetConfName(path);
    ConfPassword = password;
    SetModified(false);
}

void TFmMain::ActLoadConfExecute() {
    loadChosenFile(confFileRequest(), true);
}

void TFmMain::ActBackupsExecute() {
    const BackupStore backups(BackupStore::DefaultFolder());
    const QList<BackupEntry> entries = backups.list();
    // The dialog opens in the folder with the newest backup chosen; a folder with none yet is made so that the
    // dialog can open there.
    QDir().mkpath(backups.folder());
    const FileChooser::Request request{entries.isEmpty() ? backups.folder() + u'/' : entries.first().path,
                                       QStringLiteral("kcf"),
                                       {QStringLiteral("Резервные копии (*.kcf)"), QStringLiteral("Все файлы (*)")},
                                       true};
    loadChosenFile(request, false);
}

void TFmMain::loadChosenFile(const FileChooser::Request& request, bool named) {
    m_delegate->closeOpenEditor();
    if (!changesSavedOrDropped())
        return;
    const QString path = m_files.openFileName(request);
    if (path.isEmpty())
        return;
    QString password;
    bool fixed = false;
    // A failed load leaves Config as it was; refreshing the tree then would only throw away the edits
    // not stored yet.
    if (!Config.LoadFromFile(path, password, fixed, m_prompter))
        return;
    FillList();
    // A backup is the device's, not a file of the person's: a save asks for a name rather than
    // overwriting it.
    takeLoadedFile(named ? path : QString(), password, fixed);
    UpdateTitle();
    // After the title, which clears the status line: the backup's name says what the tree shows.
    if (!named)
        SetStatusText(QStringLiteral("Резервная копия: ") + QFileInfo(path).fileName());
}

bool TFmMain::changesSavedOrDropped() {
    if (!m_modified)
        return true;
    switch (m_prompter.askYesNoCancel(QStringLiteral("Предупреждение"),
                                      QStringLiteral("Сохранить изменения в конфигурации?"))) {
    case Prompter::Answer::Yes:
        // A refused value, a failed write or a cancelled file choice leaves the changes unsaved: stay.
        if (m_confFileName.isEmpty())
            ActSaveAsConfExecute();
        else
            ActSaveConfExecute();
        return !m_modified;
    case Prompter::Answer::No:
        return true;
    case Prompter::Answer::Cancel:
        break;
    }
    return false;
}

void TFmMain::closeEvent(QCloseEvent* event) {
    if (changesSavedOrDropped())
        event->accept();
    else
        event->ignore();
}

void TFmMain::ActSaveConfExecute() {
    if (!StoreList(false))
        return;
    if (Config.SaveToFile(m_confFileName, m_fixed, ConfPassword, m_prompter))
        SetModified(false);
}

void TFmMain::ActSaveAsConfExecute() {
    if (!StoreList(false))
        return;
    const QString path = m_files.saveFileName(confFileRequest());
    if (path.isEmpty() || !Config.SaveToFile(path, m_fixed, ConfPassword, m_prompter))
        return;
    SetConfName(path);
    SetModified(false);
}

void TFmMain::ActFixExecute() {
    // Triggering flips the check mark by itself; only the outcome below may change it.
    ActFix->setChecked(m_fixed);
    m_delegate->closeOpenEditor();
    showPasswordFault(QString());
    if (m_fixed) {
        if (!ConfPassword.isEmpty()) {
            LbPwd->setText(QStringLiteral("Введите пароль"));
            EdPwd->setValidator(nullptr);
            EdPwd->clear();
            EdPwd->setEchoMode(QLineEdit::Password);
            // A wrong password says nothing; the configuration just stays fixed.
            if (SFPassword->ShowModal() != TSpeedForm::mrOk || EdPwd->text() != ConfPassword)
                return;
        }
        SetFixed(false);
    } else {
        LbPwd->setText(QStringLiteral("Задайте пароль для сохранения"));
        // A password a file cannot keep as typed (too long, or holding a character it cannot hold) would make
        // every later save fail: it is refused as it is typed.
        EdPwd->setValidator(m_passwordValidator);
        EdPwd->setEchoMode(QLineEdit::Normal);
        EdPwd->setText(ConfPassword);
        if (SFPassword->ShowModal() != TSpeedForm::mrOk)
            return;
        ConfPassword = EdPwd->text();
        SetFixed(true);
    }
    SetModified(true);
}

void TFmMain::showPasswordFault(const QString& fault) {
    LbPwdFault->setText(fault);
    LbPwdFault->setVisible(!fault.isEmpty());
}

void TFmMain::SelectConfig(int generation) {
    try {
        ListConfig->clear();
        // Regular files only: folders, hidden and system files and links to anything else are skipped.
        QFileInfoList found = QDir(m_programFolder).entryInfoList({QStringLiteral("*.kcf")}, QDir::Files);
        if (generation >= 0)
            found.removeIf(
                [generation](const QFileInfo& file) { return TConfig::FileGeneration(file.filePath()) != generation; });
        if (found.isEmpty())
            return;
        std::sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
            const int order = QString::compare(a.completeBaseName(), b.completeBaseName(), Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a.fileName() < b.fileName();
        });
        for (const QFileInfo& file : found) {
            // The file is opened by its own name: its extension may be written in any case.
            auto* item = new QListWidgetItem(file.completeBaseName(), ListConfig);
            item->setData(Qt::UserRole, file.filePath());
        }
        QListWidgetItem* chosen = ListConfig->item(0);
        if (found.size() > 1) {
            ListConfig->setCurrentItem(chosen);
            // However the panel is left, the entry selected then is taken.
            SFSelConfig->ShowModal();
            if (const QList<QListWidgetItem*> selected = ListConfig->selectedItems(); !selected.isEmpty())
                chosen = selected.constFirst();
        }
        const QString path = chosen->data(Qt::UserRole).toString();
        QString password;
        bool fixed = false;
        if (Config.LoadFromFile(path, password, fixed, m_prompter)) {
            FillList();
            takeLoadedFile(path, password, fixed);
        }
    } catch (const KavorError& e) {
        m_prompter.showError(e.text());
    } catch (const std::exception& e) {
        m_prompter.showError(QString::fromLocal8Bit(e.what()));
    }
}
