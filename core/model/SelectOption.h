#pragma once
// A value offered in a field, with its label in the current language. Two options are equal
// when their values are equal. Each option kind is a function that builds the option of a
// value (see Options.h); fields work on lists of options.

#include "core/app/Localization.h"

#include <QList>
#include <QString>

#include <functional>

template <typename T>
struct SelectOption {
    T value;
    std::function<QString(const KVLocalizations&)> labelOf;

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
