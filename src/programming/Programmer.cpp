/*
 * TypeProgr 0 gives the serial programmer. Any other value gives the external-tool programmer,
 * whose tools run through a QtProcessRunner bound to the same view.
 */
#include "programming/Programmer.h"

#include "platform/QtProcessRunner.h"
#include "programming/ExternalToolProgrammer.h"
#include "programming/SerialProgrammer.h"
#include "programming/TProgrParam.h"

std::unique_ptr<Programmer> CreateProgrammer(const TProgrParam& param, OperationView& view) {
    if (param.TypeProgr == 0)
        return std::make_unique<SerialProgrammer>(param, view);
    return std::make_unique<ExternalToolProgrammer>(param, view, std::make_unique<QtProcessRunner>(view));
}
