#pragma once
// The page the gate shows while the main service is not ready: it asks the user to start the
// service and, once a second, tries to make the application ready by itself.

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class ServiceReadyRetry;

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);
    ServiceReadyRetry* retry() const { return m_retry; }

private:
    QLabel* m_instruction = nullptr;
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
