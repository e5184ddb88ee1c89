/*
 * Builds the welcome text and the logo side by side, with the text given in three languages.
 */
#include "shell/WelcomeBanner.h"

#include "shell/ui/LocalTexts.h"
#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/SmallViews.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QtMath>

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
    QWidget* logo = logoImage(90, this);
    // The width follows from the height of 90 and the ratio of about 3.747: 337.19, rounded up to
    // 338 so that it never falls below the computed width.
    logo->setFixedWidth(qCeil(90 * 1981.61 / 528.92));
    logo->setObjectName(QStringLiteral("welcomeLogo"));
    row->addWidget(logo, 0, Qt::AlignVCenter);
    setLocalText(m_text, tr3(QStringLiteral("歡迎使用"), QStringLiteral("Chào mừng đến với"), QStringLiteral("Welcome to")));
}
