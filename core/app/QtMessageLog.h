#pragma once
// Qt's own messages in the application log.

#include <QString>
#include <QtGlobal>

// The log line of one of Qt's own messages: "Qt <level> [<category>] <message>" (level "debug",
// "info", "warning", "critical" or "fatal").
QString qtMessageLogText(QtMsgType type, const char* category, const QString& message);

// Sends Qt's own messages (its network, multimedia and platform warnings among them) through
// writeLog, echoed to the console as before, instead of straight to the error stream: they pass
// the same filtering as every other line and reach the log file. Returns the handler it
// replaced (for qInstallMessageHandler, to put it back). A message that Qt gives while a line
// is being written (a file warning of the log itself) goes to the error stream alone.
QtMessageHandler installQtMessageLog();
