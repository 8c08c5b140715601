// The main window's "Серия...": the configuration in the tree, checked as a write checks it, written into one
// device after another in the series window.
#include "mainwindow/TFmMain.h"

#include "editor/ParamListModel.h"
#include "mainwindow/TFmSeries.h"

#include <QCheckBox>

void TFmMain::ActSeriesExecute() {
    if (!StoreList(false))
        return;
    TFmSeries::Job job;
    job.generation = Config.DeviceType();
    job.config = Config;
    if (job.generation == 0) {
        const std::optional<DeviceProgramming::ConfigurationImage> image =
            DeviceProgramming::ImageToWrite(Config, m_prompter);
        if (!image)
            return;
        job.image = *image;
        job.programmer = programmerSettings();
        job.programmer.NewSIM = CBNewSIM->isChecked();
    } else {
        if (const QStringList unset = Config.UnsetForDevice(); !unset.isEmpty()) {
            showValueToPutRight(m_model->lineOf(unset.constFirst()), int(unset.size()) - 1);
            return;
        }
        job.devicePorts = CBUSBPort->linkPorts();
        job.devicePortIndex = CBUSBPort->linkPortIndex();
        job.verify = CBVerifyKavorII->isChecked();
    }
    job.backup = CBBackup->isChecked();
    // The record names the file; edits not saved yet are what the devices get, and the record says so.
    job.configFile = m_confFileName.isEmpty() || !m_modified
                         ? m_confFileName
                         : m_confFileName + QStringLiteral(" (с несохраненными изменениями)");
    TFmSeries series(this, m_prompter, m_files, job);
    series.exec();
}
