#pragma once

// The logging category of the game server's logic (logins, requests, persistence, features).
// Tokens and identity hashes never reach it.
//
// Log lines carry values from outside (request paths, login forms, tracking reports, operation codes).
// The server process writes its lines through installServerLog, which escapes every control, format
// and line-separating character of a message, so no value can start a line of its own or hide part of
// one: one message is always exactly one line.

#include <QLoggingCategory>
#include <QString>

namespace pavonex::server {

Q_DECLARE_LOGGING_CATEGORY(lcServer) // "pavonex.server"

// The message with a backslash written as "\\", line feed, carriage return and tab as "\n", "\r" and
// "\t", and any other control, format or separator character other than the space as "\xHH" or
// "\uHHHH" (or "\U00HHHHHH").
QString escapeLogText(const QString &message);

// The line written for one message: Qt's message pattern applied to the escaped message.
QString serverLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message);

// Makes serverLogLine the writer of every log message of the process, on standard error.
void installServerLog();

} // namespace pavonex::server
