/*
 * Accepts input that TConfig::PasswordFault finds no fault with; otherwise stores the fault and
 * refuses it.
 */
#include "mainwindow/PasswordValidator.h"

#include "config/TConfig.h"

QValidator::State PasswordValidator::validate(QString& input, int&) const {
    const QString fault = TConfig::PasswordFault(input);
    if (fault.isEmpty())
        return Acceptable;
    m_fault = fault;
    return Invalid;
}
