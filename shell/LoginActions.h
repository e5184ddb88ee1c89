#pragma once
// Logging in and creating the installation's root account, over the accounts the main service
// handed out.

#include <QString>

#include <qcoro/qcorotask.h>

class ConfigRepository;

// True when an account has exactly this user name and this password.
bool checkLogin(const ConfigRepository& repository, const QString& username, const QString& password);

// False, changing nothing, when an account with the user name exists. Otherwise adds a root
// account (a fresh id, no setting permissions) through the account store, which sends the whole
// list to the main service and applies its answer, and gives true. A failure of the add is
// thrown.
QCoro::Task<bool> createRootAccount(ConfigRepository& repository, QString username, QString password);
