#pragma once

#include "Kavor2Emulator.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Second-generation devices plugged one after the other at one link, as a person changes them at a
// workplace: unplugging drops the line and takes the link away; plugging makes a new device, in its
// fresh state with the next serial number (the last MAC bytes 65,0,1, then 65,0,2 …: apart from the addresses
// a series gives, which follow "LastMACAddr" from 64,0,1), and links it.
// By hand (tests call unplug() and plug()) or on a schedule served by a thread of its own.
class Kavor2Replugger {
public:
    struct Schedule {
        // Every device goes once it answered this many lines (-1: never), ...
        qint64 afterLines = -1;
        // ... or once it has been plugged this long (zero: never).
        std::chrono::milliseconds every{0};
        // The time between a device going and the next appearing.
        std::chrono::milliseconds pause{1000};
    };

    // Plugs the first device. `options` are every device's, less its state file (each starts fresh).
    // Throws as Kavor2Emulator does, and std::runtime_error when the link cannot be made.
    Kavor2Replugger(Kavor2Options options, QString linkPath, Schedule schedule);
    ~Kavor2Replugger();
    Kavor2Replugger(const Kavor2Replugger&) = delete;
    Kavor2Replugger& operator=(const Kavor2Replugger&) = delete;

    void unplug();
    // The next device, with `faults` added to the common ones for it alone.
    void plug(const QStringList& faults = {});
    // The device plugged now, null between devices; valid until the next unplug.
    Kavor2Emulator* device() const;
    // How many devices were plugged so far.
    int plugged() const;

private:
    void serveSchedule();

    const Kavor2Options m_options;
    const QString m_linkPath;
    const Schedule m_schedule;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<Kavor2Emulator> m_device;
    int m_plugged = 0;
    bool m_wentAway = false;
    bool m_stop = false;
    std::thread m_thread;
};
