#include "cli/TerminalOperationView.h"

#include "cli/Console.h"

#include <algorithm>

TerminalOperationView::~TerminalOperationView() {
    m_console.endStatus();
}

void TerminalOperationView::setStepText(const QString& text) {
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

void TerminalOperationView::setShown(bool shown) {
    if (!shown) {
        m_console.endStatus();
        m_shown.clear();
    }
}

int TerminalOperationView::percent() const {
    if (!m_progressVisible || m_maximum <= 0)
        return -1;
    return int(qint64(std::clamp(m_position, 0, m_maximum)) * 100 / m_maximum);
}

void TerminalOperationView::update() {
    const int shownPercent = percent();
    const QString line = shownPercent < 0 ? m_step : m_step + QStringLiteral(" %1%").arg(shownPercent);
    if (line.isEmpty() || line == m_shown)
        return;
    m_console.showStatus(line);
    m_shown = line;
}
