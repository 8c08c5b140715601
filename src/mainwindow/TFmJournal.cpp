#include "mainwindow/TFmJournal.h"

#include "usblink/JournalText.h"

TFmJournal::TFmJournal(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setupUi(this);
    setFixedSize(size());
    // Records are columns of dates, times and texts: they line up in a fixed-width font.
    QFont font(QStringLiteral("Lucida Console"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(14);
    MmJournal->setFont(font);
    connect(BtOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TFmJournal::SetJournal(const QString& text) {
    MmJournal->setPlainText(JournalRecords(text).join(u'\n'));
}
