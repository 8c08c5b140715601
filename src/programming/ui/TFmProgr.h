#pragma once

#include "components/OperationWindow.h"

// The progress window of a first-generation read or write: the step text and the serial programmer's
// progress, above its owner and centred on it, never closed by a person while the operation runs.
class TFmProgr : public OperationWindow {
    Q_OBJECT

public:
    explicit TFmProgr(QWidget* owner);
};
