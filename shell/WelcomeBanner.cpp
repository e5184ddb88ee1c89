#include "shell/WelcomeBanner.h"

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

WelcomeBanner::WelcomeBanner(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("welcomeText"));
    m_text->setTextFormat(Qt::PlainText);
    AppTextStyle style{45, 56, 700, appThemeOf(this).palette().accent()};
    applyTextStyle(m_text, style);
    row->addWidget(m_text);
    auto* logo = new QLabel(QStringLiteral("Korvana"), this);
    logo->setObjectName(QStringLiteral("welcomeLogo"));
    logo->setFixedHeight(90);
    applyTextStyle(logo, AppTextStyle{60, 90, 700, appThemeOf(this).palette().darkText()});
    row->addWidget(logo);
    retranslate();
}

void WelcomeBanner::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void WelcomeBanner::retranslate() {
    m_text->setText(localText(languageOf(this), QStringLiteral("歡迎使用"), QStringLiteral("Chào mừng đến với"),
                              QStringLiteral("Welcome to")));
}
