#pragma once

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

// What one run of the built kavorctl left.
struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Runs the built kavorctl the way a script runs it, in a folder of the test's own with settings of its own
// (XDG_CONFIG_HOME) and a data folder of its own for the backups (XDG_DATA_HOME), so that the user's settings
// and backups are never read or touched.
class KavorctlFixture : public ::testing::Test {
protected:
    Outcome kavorctl(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        QProcessEnvironment environment = m_environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(environment);
        if (m_childModifier)
            process.setChildProcessModifier(m_childModifier);
        process.start(KAVORCTL_PATH, arguments);
        process.write(input);
        process.closeWriteChannel();
        Outcome run;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "kavorctl did not end normally: " << arguments.join(' ').toStdString();
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.status = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // A command that must succeed silently but for its result, which it returns.
    QString ok(const QStringList& arguments, const QByteArray& input = {}) {
        const Outcome run = kavorctl(arguments, input);
        EXPECT_EQ(run.status, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, QString()) << arguments.join(' ').toStdString();
        return run.out;
    }

    // A variable of the environment of every later run.
    void setEnvironment(const QString& name, const QString& value) { m_environment.insert(name, value); }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QByteArray bytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void write(const QString& name, const QByteArray& content) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The settings file kavorctl reads and writes under XDG_CONFIG_HOME.
    QString settingsPath() const { return path(QStringLiteral("config/Norvask/KavorSetup.conf")); }

    // Run in the started kavorctl before it begins, e.g. to give up privileges.
    std::function<void()> m_childModifier;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};
