#pragma once

// Ctrl+C during a series, as "Стоп" in the window: the first one ends the series once the device being
// written is done and recorded (a device stopped half-way would hold part of the configuration); a second
// one ends the program at once. In force for the object's life.
class SeriesInterrupt {
public:
    SeriesInterrupt();
    ~SeriesInterrupt();
    SeriesInterrupt(const SeriesInterrupt&) = delete;
    SeriesInterrupt& operator=(const SeriesInterrupt&) = delete;

    // Whether Ctrl+C was pressed since the object was made. A blocking read of standard input it interrupted
    // returns with nothing read.
    static bool requested();
};
