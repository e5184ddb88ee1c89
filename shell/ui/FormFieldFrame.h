#pragma once
// The frame around every form field (label, required mark, trailing view, the field, the
// message below it) and the message rule that all form fields share.

#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"

#include <QLabel>
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

// The label, "*" 4 px after it when required, the trailing view 4 px after that; 4 px below,
// the field at full width; below it, the note in the danger style. Without label and without
// note it shows the field alone.
class FormFieldFrame : public QWidget {
    Q_OBJECT
public:
    FormFieldFrame(const LocalText& label, QWidget* field, bool required = false, QWidget* trailing = nullptr,
                   std::optional<AppTextStyle> labelStyle = std::nullopt, QWidget* parent = nullptr);

    void setNote(const LocalText& note);  // empty: no note
    QString note() const { return m_note.text(); }
    bool noteShown() const { return !m_note.isEmpty(); }
    QString labelText() const;  // the label row's texts: label, then "*" when required
    QWidget* field() const { return m_field; }

private:
    QWidget* m_labelRow = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_requiredMark = nullptr;
    QLabel* m_noteLabel = nullptr;
    QWidget* m_field;
    LocalText m_note;
};

// The heading over a part of a form that must not stay empty (its registers, its items): the
// text and " *" after it, in every language.
LocalText requiredHeading(const LocalText& heading);

// The editors' switch that turns on the fields' messages: off while a form is fresh, on for
// good after the first failed save.
class ShowErrors : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isOn() const { return m_on; }
    void turnOn() {
        if (m_on) return;
        m_on = true;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_on = false;
};

// Base of the form fields. The message shows below the field when one is given, unless a check
// is given and accepts the field's current value; it is worked out again after every change.
// A field attached to a ShowErrors switch reports itself valid while the switch is off.
class FormField : public QWidget {
    Q_OBJECT
public:
    explicit FormField(QWidget* parent = nullptr) : QWidget(parent) {}

    void setMessage(const LocalText& message);
    QString message() const { return m_message.text(); }
    void attachShowErrors(ShowErrors* showErrors);
    // Whether the message shows now.
    bool messageShown() const;
    FormFieldFrame* frame() const { return m_frame; }
    // Works out again whether the message shows (the check reads what changed elsewhere).
    void refreshMessage();

protected:
    // Puts the field inside its frame; call once from the constructor.
    void setUpFrame(const LocalText& label, QWidget* field, bool required, QWidget* trailing = nullptr,
                    std::optional<AppTextStyle> labelStyle = std::nullopt);
    // The check over the current value; none: no check.
    void setCurrentCheck(std::function<bool()> accepts);
    // A note shown in place of the message, whatever the switch, until cleared with an empty one
    // (the field's refusal of what was typed).
    void setOverridingNote(const LocalText& note);

private:
    FormFieldFrame* m_frame = nullptr;
    LocalText m_message;
    LocalText m_overridingNote;
    std::function<bool()> m_accepts;
    ShowErrors* m_showErrors = nullptr;
};
