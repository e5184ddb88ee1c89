#pragma once
// Failures of configuration changes and how log lines show them.

#include "core/model/Enums.h"

#include <QString>

#include <exception>

// The text of a failure in log lines: "DbErrorCode.<name>" for a DbErrorCode (and the same for
// BackupErrorCode, RestoreDataErrorCode and RestfulCode), the message of any other exception,
// "unknown error" for anything else.
QString failureText(std::exception_ptr failure);

// Whether the failure is that DbErrorCode.
bool isDbError(std::exception_ptr failure, DbErrorCode code);
