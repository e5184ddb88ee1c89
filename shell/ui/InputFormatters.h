#pragma once
// Input formatters: each turns (old text, proposed text) into the text the box keeps. They
// either keep the proposed text or reject it by keeping the old one, except the two input
// filters, which cut the proposed text to its leading part of the right shape.

#include <QList>
#include <QString>
#include <QValidator>

#include <functional>

using InputFormatter = std::function<QString(const QString& oldText, const QString& newText)>;

// Keeps the leading part matching "^-?\d*\.?\d*" (1.2.3 → 1.2, 12a → 12).
QString signedDecimalInputFilter(const QString& oldText, const QString& newText);
// Keeps the leading part matching "^\d*\.?\d*" (1.2.3 → 1.2); a text with any other character
// than digits and points (a sign) is refused: the box keeps its old text.
QString unsignedDecimalInputFilter(const QString& oldText, const QString& newText);
// Keeps the leading part matching "^\+?\d*".
QString phoneInputFilter(const QString& oldText, const QString& newText);

// Texts that are, or can still become by typing more digits, an integer within [minimum,
// maximum]; the empty text and 0 always. A leading "-" is allowed when the minimum is negative.
// Texts too long to read as a 64-bit integer are rejected.
struct IntRangeInputFormatter {
    qint64 minimum;
    qint64 maximum;
    QString operator()(const QString& oldText, const QString& newText) const;
    bool accepts(const QString& text) const;
};

// "0x" and up to four hexadecimal digits, or decimal digits, with a value within 0..65535.
struct RegisterAddressInputFormatter {
    QString operator()(const QString& oldText, const QString& newText) const;
};

// Digits with a value within 0..65535, or the empty text.
struct PortInputFormatter {
    QString operator()(const QString& oldText, const QString& newText) const;
};

// Up to four dot-separated groups of up to three digits, none above 255.
struct Ipv4InputFormatter {
    QString operator()(const QString& oldText, const QString& newText) const;
};

// The formatters applied in order.
QString applyInputFormatters(const QList<InputFormatter>& formatters, const QString& oldText, const QString& newText);

// Runs formatters on every edit of a line edit: the proposed text is replaced by what the
// formatters keep; a rejected edit leaves the old text.
class FormatterValidator : public QValidator {
    Q_OBJECT
public:
    FormatterValidator(QList<InputFormatter> formatters, QObject* parent);
    State validate(QString& input, int& pos) const override;
    // The text the box holds now (the "old text" of the next edit).
    void setAcceptedText(const QString& text) { m_accepted = text; }

private:
    QList<InputFormatter> m_formatters;
    QString m_accepted;
};
