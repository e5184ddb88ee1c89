#pragma once
// Failures of configuration changes and how log lines show them.

#include "core/app/Localization.h"

#include <QString>

#include <exception>
#include <stdexcept>

// A change refused because the store does not hold the service's list: the last snapshot
// brought a list for it that failed validation, and the store kept its previous one. Sending a
// list built on it could overwrite the service's records, so changes wait for a valid snapshot.
// what() is the user's text in the language current when it was raised; logText() the fixed
// English line for the log.
class StoreOutOfSyncError : public std::runtime_error {
public:
    StoreOutOfSyncError(const QString& recordType, const QString& reason);
    const QString& recordType() const { return m_recordType; }
    const QString& reason() const { return m_reason; }
    QString text(const KVLocalizations& language) const;
    QString logText() const;

private:
    QString m_recordType;
    QString m_reason;
};

// The text of a failure in log lines: "DbErrorCode.<name>" for a DbErrorCode, the log text of
// a StoreOutOfSyncError, the message of any other exception, "unknown error" for anything else.
QString failureText(std::exception_ptr failure);
