#pragma once
// The page the gate shows while the main service is not ready: it asks the user to start the
// service and, once a second, tries to make the application ready by itself.

#include "core/app/LocalFileProblem.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QLabel;
class ServiceReadyRetry;

// The local files that keep the client from its services: the configuration file and the two
// session files, each with what is wrong with it; none when every file reads (or is missing).
QList<LocalFileProblem> localFileProblems();

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);
    ServiceReadyRetry* retry() const { return m_retry; }
    // Shows the local files' problems as they stand now (after each attempt): each file and what
    // is wrong with it, and that the log has the details. While the configuration file or the
    // main service's session file cannot be used, the request to start the service is not shown:
    // the service may be running.
    void showFileProblems();

private:
    QLabel* m_instruction = nullptr;
    QLabel* m_problems = nullptr;
    QList<LocalFileProblem> m_shownProblems;
    bool m_problemsShown = false;
    ServiceReadyRetry* m_retry = nullptr;
};

// The "Services" element of the navigation bar: a dot summing up both services, and a toast
// with the details when the dot is pressed.
class ServiceStatusIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ServiceStatusIndicator(QWidget* parent = nullptr);
    ~ServiceStatusIndicator() override;
    QColor dotColor() const;
    void showStatus();

private:
    void refresh();
    QAbstractButton* m_dot = nullptr;
    QLabel* m_label = nullptr;
};
