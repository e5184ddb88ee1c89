#pragma once
// A value offered in a field, with its label in the current language. Two options are equal
// when their values are equal. Each option kind is a function that builds the option of a
// value (see Options.h); fields work on lists of options.

#include "core/app/Localization.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A text style an option kind may supply for showing its label: size in logical pixels, weight
// (100–900), italic, and colour (invalid: the field's own).
struct OptionTextStyle {
    double size = 14;
    int weight = 400;
    bool italic = false;
    QColor color{};

    bool operator==(const OptionTextStyle&) const = default;
};

template <typename T>
struct SelectOption {
    T value;
    std::function<QString(const KVLocalizations&)> labelOf;
    // The style the label is shown in, when the option kind supplies one.
    std::optional<OptionTextStyle> textStyle{};
    // The base style the option's editor previews (text style options).
    std::optional<OptionTextStyle> baseTextStyle{};

    QString label(const KVLocalizations& language) const { return labelOf ? labelOf(language) : QString(); }
    bool operator==(const SelectOption& other) const { return value == other.value; }
};

// Several options chosen together; the label joins the option labels with " | ".
template <typename T>
struct MultiSelectOption {
    QList<SelectOption<T>> options;

    QString label(const KVLocalizations& language) const {
        QStringList labels;
        for (const auto& o : options) labels << o.label(language);
        return labels.join(QStringLiteral(" | "));
    }
    bool operator==(const MultiSelectOption& other) const { return options == other.options; }
};
