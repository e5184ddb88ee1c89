#pragma once
// "Welcome to" and the logo, in one centred row: the start-up view and the welcome page.

#include <QWidget>

class QLabel;

class WelcomeBanner : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeBanner(QWidget* parent = nullptr);

private:
    QLabel* m_text = nullptr;
};
