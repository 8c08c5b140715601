/*
 * Turns the operation view calls into one status line through Console. Each setter stores its part
 * and calls update(), which joins the step text with progressText() and redraws only when the line
 * changed. keepAlive() gives whileWaiting its turn and advances the busy bar.
 */
#include "cli/TerminalOperationView.h"

#include "cli/Console.h"

#include <algorithm>

namespace {

// The busy bar's frames, and how long each is shown: slow enough to read as a turning bar.
constexpr char BusyFrames[] = {'|', '/', '-', '\\'};
constexpr qint64 BusyTurnMs = 250;

} // namespace

TerminalOperationView::~TerminalOperationView() {
    m_console.endStatus();
}

void TerminalOperationView::setStepText(const QString& text) {
    // A step already on screen is ended first, so it keeps its line and the new step starts below
    // it.
    if (!m_shown.isEmpty())
        m_console.endStatus();
    m_step = text;
    m_shown.clear();
    update();
}

void TerminalOperationView::setProgressVisible(bool visible) {
    m_progressVisible = visible;
    update();
}

void TerminalOperationView::setProgress(int maximum, int position) {
    m_maximum = maximum;
    m_position = position;
    update();
}

void TerminalOperationView::keepAlive() {
    if (whileWaiting)
        whileWaiting();
    // whileWaiting runs on every call, busy or not. The bar only turns once 250 ms have passed,
    // and the first call only starts the clock, so frame '|' is shown first.
    if (!busy() || (m_sinceTurn.isValid() && m_sinceTurn.elapsed() < BusyTurnMs))
        return;
    if (m_sinceTurn.isValid())
        m_busyTurn = (m_busyTurn + 1) % int(std::size(BusyFrames));
    m_sinceTurn.start();
    update();
}

void TerminalOperationView::setShown(bool shown) {
    // Showing needs nothing here: the next update() draws the line.
    if (!shown) {
        m_console.endStatus();
        m_shown.clear();
    }
}

QString TerminalOperationView::progressText() const {
    if (busy())
        return QStringLiteral(" ") + QLatin1Char(BusyFrames[m_busyTurn]);
    if (!m_progressVisible || m_maximum <= 0)
        return QString();
    // With maximum 200 and position 50 this gives 50*100/200 = 25, shown as " 25%". A position
    // past the maximum shows 100%, and qint64 keeps the product from overflowing int.
    return QStringLiteral(" %1%").arg(qint64(std::clamp(m_position, 0, m_maximum)) * 100 / m_maximum);
}

void TerminalOperationView::update() {
    const QString line = m_step + progressText();
    if (line.isEmpty() || line == m_shown)
        return;
    m_console.showStatus(line);
    m_shown = line;
}
