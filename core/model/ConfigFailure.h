#pragma once
// Failures of configuration changes and how log lines show them.

#include <QString>

#include <exception>
#include <stdexcept>

// A change refused because the store does not hold the service's list: the last snapshot
// brought a list for it that failed validation, and the store kept its previous one. Sending a
// list built on it could overwrite the service's records, so changes wait for a valid snapshot.
class StoreOutOfSyncError : public std::runtime_error {
public:
    explicit StoreOutOfSyncError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The text of a failure in log lines: "DbErrorCode.<name>" for a DbErrorCode, the message of
// any other exception, "unknown error" for anything else.
QString failureText(std::exception_ptr failure);
