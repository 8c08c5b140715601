#pragma once

#include "components/OperationWindow.h"

// The window a second-generation device operation shows while it runs: the step text in Verdana on a
// borderless panel, centred on its owner. The link engine (TUSBLink) drives it through OperationView.
class TFmUSBLink : public OperationWindow {
    Q_OBJECT

public:
    explicit TFmUSBLink(QWidget* owner);
};
