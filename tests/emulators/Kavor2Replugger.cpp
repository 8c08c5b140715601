/*
 * Owns the device plugged now and replaces it. unplug() takes the device out under m_mutex and
 * destroys it outside, while plug() builds a fresh one whose last MAC bytes carry its serial
 * number and links it at the path. When a schedule is set, a thread waits until the device reports
 * it went away or the period passes, then unplugs, pauses and plugs again. m_mutex guards the
 * device, the count and the two flags, and m_changed wakes the thread.
 */
#include "Kavor2Replugger.h"

#include <cstdio>
#include <stdexcept>

Kavor2Replugger::Kavor2Replugger(Kavor2Options options, QString linkPath, Schedule schedule)
    : m_options(std::move(options)), m_linkPath(std::move(linkPath)), m_schedule(schedule) {
    // The first device exists before the schedule thread starts, and the thread starts only when
    // some schedule is set.
    plug();
    if (m_schedule.afterLines > 0 || m_schedule.every.count() > 0)
        m_thread = std::thread([this] { serveSchedule(); });
}

Kavor2Replugger::~Kavor2Replugger() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // The stop flag ends both waits of the schedule thread; it is joined before the last unplug,
    // so it cannot plug a new device after it.
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    unplug();
}

void Kavor2Replugger::unplug() {
    std::unique_ptr<Kavor2Emulator> gone;
    {
        std::lock_guard lock(m_mutex);
        gone = std::move(m_device);
    }
    // Destroyed outside the lock: its serving thread may be waiting for it to report that it went away.
    gone.reset();
}

void Kavor2Replugger::plug(const QStringList& faults) {
    std::lock_guard lock(m_mutex);
    Kavor2Options options = m_options;
    // Each device starts fresh and none of them writes the common state file.
    options.statePath.clear();
    options.faults += faults;
    options.unplugAfterLines = m_schedule.afterLines;
    // Called on the device's serving thread once it has answered afterLines lines.
    options.unplugged = [this] {
        {
            std::lock_guard wentLock(m_mutex);
            m_wentAway = true;
        }
        m_changed.notify_all();
    };
    m_device = std::make_unique<Kavor2Emulator>(options);
    const int serial = ++m_plugged;
    // Serial 1 gives "65,0,1" and serial 300 gives "65,1,44".
    m_device->setValue(QStringLiteral("I03"), QStringLiteral("65,%1,%2").arg(serial / 256 % 256).arg(serial % 256));
    // Cleared after the new device is made, so a report left from the old one does not unplug the
    // new one.
    m_wentAway = false;
    if (!m_linkPath.isEmpty() && !m_device->makeLink(m_linkPath))
        throw std::runtime_error("cannot make the link " + m_linkPath.toStdString());
}

Kavor2Emulator* Kavor2Replugger::device() const {
    std::lock_guard lock(m_mutex);
    // Ownership stays here; the pointer dangles after the next unplug.
    return m_device.get();
}

int Kavor2Replugger::plugged() const {
    std::lock_guard lock(m_mutex);
    return m_plugged;
}

void Kavor2Replugger::serveSchedule() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            const auto goes = [this] { return m_stop || m_wentAway; };
            if (m_schedule.every.count() > 0)
                m_changed.wait_for(lock, m_schedule.every, goes);
            else
                m_changed.wait(lock, goes);
            if (m_stop)
                return;
        }
        unplug();
        {
            std::unique_lock lock(m_mutex);
            // True only when asked to stop during the pause.
            if (m_changed.wait_for(lock, m_schedule.pause, [this] { return m_stop; }))
                return;
        }
        try {
            plug();
        } catch (const std::exception& e) {
            // A failed plug ends the schedule, leaving no device plugged.
            std::fprintf(stderr, "kavor2-emulator: %s\n", e.what());
            return;
        }
    }
}
