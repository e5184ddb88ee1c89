#pragma once
// The application's two text boxes.

#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/InputFormatters.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <functional>
#include <optional>

class FormatterValidator;

enum class KeyboardKind { text, number, phone, email };

// A labelled text box. Every edit passes the input formatters; then onChanged receives the
// kept text trimmed at both ends (the box keeps it as typed). The message rule checks the text
// as typed. The owner changes the text through setText, which reports nothing.
class AppTextField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString initialText{};
        LocalText label{};
        KeyboardKind keyboard = KeyboardKind::text;
        QWidget* trailing = nullptr;  // after the label
        QWidget* suffix = nullptr;    // inside the box at its end
        std::function<bool(const QString&)> check{};
        LocalText message{};
        QList<InputFormatter> formatters{};
        bool enabled = true;
        bool required = false;
        LocalText placeholder{};
    };
    AppTextField(std::function<void(const QString&)> onChanged, Options options, QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }

private:
    QLineEdit* m_edit;
    FormatterValidator* m_validator = nullptr;
    std::function<void(const QString&)> m_onChanged;
};

// A password box: the text hidden behind "•", a reveal button that shows it while pressed;
// always marked required; onChanged receives the text exactly as typed.
class PasswordField : public FormField {
    Q_OBJECT
public:
    struct Options {
        QString initialText{};
        LocalText label{};
        std::function<bool(const QString&)> check{};
        LocalText message{};
        bool revealable = true;
    };
    PasswordField(std::function<void(const QString&)> onChanged, Options options, QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    QLineEdit* lineEdit() const { return m_edit; }
    QAbstractButton* revealButton() const { return m_reveal; }

private:
    QLineEdit* m_edit;
    QAbstractButton* m_reveal = nullptr;
};
