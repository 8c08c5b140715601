#pragma once

#include <cstdio>

class Console;

// How kavorctl learns that the person put the next device into the programmer: on a terminal it asks and
// waits for Enter, otherwise it takes the next line of its input, so that a script or a foot switch feeding
// lines drives the series. The end of the input (Ctrl+D on a terminal) ends the series.
class NextDeviceInput {
public:
    static const char* PromptText() { return "Установите устройство и нажмите Enter (Ctrl+D - конец серии)"; }

    NextDeviceInput(Console& console, FILE* input);

    // True once a line came, false at the end of the input.
    bool next();

private:
    Console& m_console;
    FILE* m_input;
    bool m_terminal;
};
