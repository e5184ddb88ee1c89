#pragma once
// Editing the two style records of boards and items: the text style field and its editor, the
// box style field and its editor, and the option lists they offer from the configuration file.

#include "core/model/BoardRecords.h"
#include "core/model/SelectOption.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/PickerFields.h"

#include <QColor>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;

// ---- Option lists of the configuration file (the user's file, else the default one) ----
// A list the configuration cannot give is empty (and logged).

QList<double> fontSizeOptions();
QList<QColor> colorOptions();            // "color"
QList<QColor> backgroundColorOptions();  // "bgColor"
QList<double> borderWidthOptions();
QList<double> borderRadiusOptions();
// "fractionDigit", each within 0..15, without repeats.
QList<qint64> fractionDigitOptions();
// "readInterval": the read intervals in seconds.
QList<SelectOption<qint64>> readIntervalOptions();
QList<SelectOption<FontStyle>> fontStyleOptions();
QList<SelectOption<FontWeightEnum>> fontWeightOptions();

// ---- Forms ----

struct TextStyleForm {
    std::optional<qint64> color;
    std::optional<double> fontSize;
    std::optional<FontStyle> fontStyle;
    std::optional<FontWeightEnum> fontWeight;

    static TextStyleForm of(const std::optional<TextStyleSetting>& style);
    // The four values, also when all are absent.
    TextStyleSetting toStyle() const;
};

struct BoxStyleForm {
    std::optional<qint64> backgroundColor;
    std::optional<qint64> borderColor;
    std::optional<double> borderWidth;
    std::optional<double> borderRadius;

    static BoxStyleForm of(const std::optional<BoxStyle>& style);
    // None when all four values are absent.
    std::optional<BoxStyle> toBoxStyle() const;
};

// ---- Editors ----

// The frame options of the style and item editors: the title, and "Done" without a glyph.
EditorDialog::Options doneEditorOptions(const LocalText& title);

// "Font size", "Font style", "Font weight", "Color"; "Done" gives the style, "Cancel" none.
QCoro::Task<std::optional<TextStyleSetting>> showTextStyleEditor(QWidget* context,
                                                                 std::optional<TextStyleSetting> current,
                                                                 LocalText title);
// "Background color", "Border color", "Border width", "Border radius"; "Done" gives the box
// style (itself none when every field is empty), "Cancel" gives nothing.
QCoro::Task<std::optional<std::optional<BoxStyle>>> showBoxStyleEditor(QWidget* context,
                                                                       std::optional<BoxStyle> current,
                                                                       LocalText title);

// A picker field of a text style: its box shows the style's summary drawn in the style over the
// base style; a tap opens the text style editor titled with the label.
using TextStyleField = PickerFormField<SelectOption<TextStyleSetting>>;
TextStyleField* textStyleField(const AppTextStyle& base, std::optional<TextStyleSetting> current,
                               const LocalText& label, std::function<void(const TextStyleSetting&)> onChanged,
                               QWidget* parent = nullptr);
// The option of a style over a base: the summary, drawn in the style applied to the base.
SelectOption<TextStyleSetting> textStyleOptionOver(const TextStyleSetting& style, const AppTextStyle& base);

// The label above a box: "Empty" when the style gives no frame, else a 32 px high box painted
// with the frame. A tap opens the box style editor titled with the label.
class BoxStyleField : public FormField {
    Q_OBJECT
public:
    BoxStyleField(const LocalText& label, std::optional<BoxStyle> value,
                  std::function<void(const std::optional<BoxStyle>&)> onChanged, QWidget* parent = nullptr);
    const std::optional<BoxStyle>& value() const { return m_value; }
    QAbstractButton* box() const { return m_box; }
    // Whether the box shows "Empty".
    bool showsEmpty() const;
    QCoro::Task<> openBoxStyleDialog();

private:
    void refresh();

    LocalText m_label;
    std::optional<BoxStyle> m_value;
    std::function<void(const std::optional<BoxStyle>&)> m_onChanged;
    QAbstractButton* m_box;
};
