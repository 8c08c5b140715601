#pragma once

#include <functional>

class TerminalOperationView;

// Ctrl+C during a series, as "Стоп" in the window: the first one ends the series once the device being
// written is done and recorded (a device stopped half-way would hold part of the configuration); a second
// one ends the program at once. In force for the object's life: `stop` is called from the view's keepAlive()
// once Ctrl+C was pressed, and a blocking read of standard input it interrupted returns with nothing read.
class SeriesInterrupt {
public:
    SeriesInterrupt(TerminalOperationView& view, std::function<void()> stop);
    ~SeriesInterrupt();
    SeriesInterrupt(const SeriesInterrupt&) = delete;
    SeriesInterrupt& operator=(const SeriesInterrupt&) = delete;

private:
    TerminalOperationView& m_view;
};
