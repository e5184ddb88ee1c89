#pragma once
// Bridge until the shared enumerations land: MessageType is declared in core/model/Enums.h.
#if __has_include("core/model/Enums.h")
#include "core/model/Enums.h"
#else
enum class MessageType { info, warning, error, success };
#endif
