#pragma once
// Plain-text labels of the settings panes. A text that follows the language is bound: a language
// change rewrites it in place.

#include "core/app/Localization.h"

class QLabel;
class QWidget;
struct AppTextStyle;

enum class LabelWrap { none, words };

QLabel* plainTextLabel(LocalText text, const AppTextStyle& style, QWidget* parent = nullptr,
                       LabelWrap wrap = LabelWrap::none);

// "<label>: <value>" in each language (the separator as given).
LocalText labelledText(LocalText label, LocalText value, const QString& separator = QStringLiteral(": "));
