#include "programming/Programmer.h"

#include "platform/KavorError.h"
#include "platform/ProgramSettings.h"
#include "programming/SerialProgrammer.h"
#include "programming/TProgrParam.h"

std::unique_ptr<Programmer> CreateProgrammer(const TProgrParam& param, OperationView& view) {
    if (param.TypeProgr == 0)
        return std::make_unique<SerialProgrammer>(param, view);
    if (!ProgramSettings::IsKnownProgrammingTool(param.STKPath))
        throw KavorError(QStringLiteral("Неизвестная программа для программирования"));
    throw KavorError(QStringLiteral("Программирование через AVR ISP MkII не поддерживается этой версией программы"));
}
