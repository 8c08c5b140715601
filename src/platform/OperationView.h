#pragma once

#include <QString>

// What a device operation shows a person while it runs, besides messages and questions (those go through
// Prompter): the step it is at and how far it got. The progress and link windows implement it with
// widgets, the command-line tool on the terminal; tests record every call.
class OperationView {
public:
    virtual ~OperationView() = default;

    // Shows the text at once: the step that follows may block for seconds.
    virtual void setStepText(const QString& text) = 0;
    virtual void setProgressVisible(bool visible) = 0;
    // A step sets (its maximum, 0) when it begins and (maximum, maximum) when its work is done. A maximum
    // of 0 (as QProgressBar takes it) says the step has no measurable progress: the bar shows it busy.
    virtual void setProgress(int maximum, int position) = 0;
    // The operation's window appears or goes.
    virtual void setShown(bool shown) = 0;
    // Called often while the operation waits for a device or a tool (cheap when called too often). A window
    // lets the window system's other events through here, so it repaints and the desktop never takes the
    // program for hung; user input stays blocked until the operation ends.
    virtual void keepAlive() = 0;
};
