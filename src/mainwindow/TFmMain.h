#pragma once

#include "config/TConfig.h"
#include "mainwindow/ToolImages.h"
#include "platform/FileChooser.h"
#include "platform/QtSerialPortInfoSource.h"
#include "programming/TProgrParam.h"
#include "ui_PasswordPanel.h"
#include "ui_SelConfigPanel.h"
#include "ui_SetupPanel.h"
#include "ui_WritePanel.h"

#include <QIcon>
#include <QMainWindow>

class ParamListModel;
class ParamTreeView;
class ParamValueDelegate;
class PasswordValidator;
class PhoneHistory;
class Prompter;
class QAction;
class QLabel;
class QMenu;
class QToolButton;
class TSpeedForm;
class WrappingToolBar;

// The main window: owns the configuration being edited, shows it as the parameter tree and carries every
// command as an action on the toolbar. Its dialogs are panels of this window shown through TSpeedForm;
// their controls are members here, so the program's settings live in the setup panel's controls.
class TFmMain : public QMainWindow,
                public Ui::SetupPanel,
                public Ui::SelConfigPanel,
                public Ui::PasswordPanel,
                public Ui::WritePanel {
    Q_OBJECT

public:
    // Reads the settings and sets the window up (FormCreate); messages go through `prompter`, files are
    // chosen through `files`, and configurations lying in `programFolder` (the folder of the program's own
    // executable) are looked for at start and after a generation switch. `startFile`, when given, is opened
    // at start in place of that search; when it does not load, the search runs as without it. The port
    // lists of the setup panel say what `ports` reports.
    TFmMain(Prompter& prompter, FileChooser& files, const QString& programFolder, const QString& startFile = {},
            const SerialPortInfoSource& ports = QtSerialPortInfoSource::system(), QWidget* parent = nullptr);
    // Writes the phone history back (FormDestroy).
    ~TFmMain() override;

    TConfig Config;
    QString ConfPassword;

    const QString& ConfFileName() const { return m_confFileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);
    bool Fixed() const { return m_fixed; }
    PhoneHistory& PhoneList();
    ParamListModel* ListModel() const { return m_model; }
    ParamValueDelegate* ListDelegate() const { return m_delegate; }
    // The one text of the status bar.
    QString StatusText() const;
    void SetStatusText(const QString& text);

    void SetConfName(const QString& path);
    void SetFixed(bool fixed);
    void UpdateTitle();
    void ActionListUpdate();

    void FillList();
    // Closes the open editor and stores the tree into Config; false after reporting the first value Config
    // refuses.
    bool StoreList(bool OnlyAccess);
    // The focused line of the tree, -1 when none.
    int FocusedLine() const;
    // Every change made in the value editor, while it is still open.
    void ListColValPropertiesEditValueChanged();
    void ListEdited();
    void PopupMenuPopup();
    void MIDisableClick(int tag);

    void ActLoadConfExecute();
    // Opens the load dialog in the backup folder, newest first; a backup loads without a file name.
    void ActBackupsExecute();
    void ActSaveConfExecute();
    void ActSaveAsConfExecute();
    // Fixes the configuration, asking for a password to keep with it, or unfixes it once that password is
    // given.
    void ActFixExecute();
    // Loads the configuration lying beside the program, asking which when there are several, and fills the
    // tree with it; with a generation (0 or 1) only files of that generation are offered. The callers update
    // the caption right after it.
    void SelectConfig(int generation = -1);

    // Device commands. Read and write work on the generation Config has when they start; the journal and the
    // MAC address exist on the second generation only.
    void ActReadExecute();
    void ActWriteExecute();
    void ActJournalExecute();
    void ActMACAddrExecute();
    void ActSeriesExecute();

    void CBTypeProgrCloseUp();
    void ActSetupExecute();
    void BtOKClick();

    // Actions, in the order of the action list. Each carries its image index as the property "imageIndex".
    QAction* ActLoadConf;
    QAction* ActSaveConf;
    QAction* ActSaveAsConf;
    QAction* ActFix;
    QAction* ActRead;
    QAction* ActWrite;
    QAction* ActSetup;
    QAction* ActJournal;
    QAction* ActMACAddr;
    QAction* ActSeries;
    QAction* ActBackups;

    // Wraps onto a second row rather than hiding a command when the window is too narrow for one.
    WrappingToolBar* ToolBar;
    QLabel* StatusBar;
    QLabel* PnConfName;
    QToolButton* SBFix;
    QToolButton* SBRead;
    QToolButton* SBWrite;
    QToolButton* SpeedButton1;
    ParamTreeView* List;
    QMenu* PopupMenu;
    QAction* MIEnable;
    QAction* MIDisable;
    QAction* MIFullDisable;

    // The setup panel; its controls (PGSetup, RGTypeDvc, CBTypeProgr, ...) come from SetupPanel.ui.
    TSpeedForm* SFSetup;
    // The choice among the configurations beside the program; its controls come from SelConfigPanel.ui.
    TSpeedForm* SFSelConfig;
    // The configuration's password; its controls come from PasswordPanel.ui.
    TSpeedForm* SFPassword;
    // The confirmation of a first-generation write; its controls come from WritePanel.ui. "Новая SIM карта"
    // keeps its tick from one write to the next.
    TSpeedForm* SFWrite;

protected:
    // Unsaved changes are not thrown away without a question.
    void closeEvent(QCloseEvent* event) override;

private:
    void loadChosenFile(const FileChooser::Request& request, bool named);
    void createActions();
    void createToolBar();
    void createList();
    void createSetupPanel();
    void createFilePanels();
    void createWritePanel();
    // The file dialogs as designed, opening with the current file.
    FileChooser::Request confFileRequest() const;
    // Takes a successfully loaded file's state.
    void takeLoadedFile(const QString& path, const QString& password, bool fixed);
    // Before the configuration is closed, replaced or switched: asks whether to save unsaved changes and
    // saves them (asking for a file name when there is none). True when the work may go on: nothing was
    // unsaved, it was saved, or the person chose not to keep it.
    bool changesSavedOrDropped();
    // Reports the value of a tree line as refused, with the number of further values not set where there
    // are more, and shows the person the line to put right.
    void showValueToPutRight(int line, int moreUnset);
    // Says below the password why the last character was refused; hidden when `fault` is empty.
    void showPasswordFault(const QString& fault);
    // The halves of the read and write commands, after the tree has been stored: the first generation's in
    // TFmMainFirstGeneration.cpp, the second generation's (with the journal and MAC address) in
    // TFmMainSecondGeneration.cpp.
    void readFirstGeneration();
    void writeFirstGeneration();
    // The settings of a first-generation operation, from the setup panel.
    TProgrParam programmerSettings() const;
    void readSecondGeneration();
    void writeSecondGeneration();
    void FormCreate();
    // Opens the configuration named at start; false (after its message) when it did not load.
    bool openStartFile();
    // Fills the setup panel's port lists with what the system reports now.
    void readPortLists();
    void FormDestroy();
    void loadSettingsIntoControls();
    void saveSettingsFromControls() const;

    Prompter& m_prompter;
    FileChooser& m_files;
    const QString m_programFolder;
    const QString m_startFile;
    const SerialPortInfoSource& m_ports;
    QIcon m_images[ToolImages::Count];
    ParamListModel* m_model;
    ParamValueDelegate* m_delegate;
    // Checks a password being set while it is typed; a password being entered to unfix is only compared.
    PasswordValidator* m_passwordValidator;
    QString m_confFileName;
    bool m_modified = false;
    // What Modified was when the open value edit began, for an edit abandoned with Escape.
    bool m_modifiedAtEditStart = false;
    bool m_fixed = false;
};
