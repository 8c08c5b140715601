#pragma once

#include "ui_TFmJournal.h"

#include <QDialog>

// The journal of a second-generation device, one record a line.
class TFmJournal : public QDialog, public Ui::FmJournal {
    Q_OBJECT

public:
    explicit TFmJournal(QWidget* owner);

    // Shows the records of the journal line as the device sent it.
    void SetJournal(const QString& text);
};
