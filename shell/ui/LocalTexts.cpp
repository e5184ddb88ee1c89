/*
 * Keeps shown texts in step with the current language by hanging a small QObject on the widget
 * that shows them. bindLocalText stores a closure that fetches the text and writes it; the closure
 * runs once at binding and again whenever the widget receives LanguageChange. The setLocal
 * functions differ only in the key and the setter they pass. switchLanguage installs the language
 * first and then sends that event, so the closures read the new language.
 */
#include "shell/ui/LocalTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace {
// Child of the view it serves; watches the view for language changes.
class LanguageFollower : public QObject {
public:
    LanguageFollower(QWidget* owner, const QByteArray& key, std::function<void()> apply, bool applyNow)
        : QObject(owner), m_key(key), m_apply(std::move(apply)) {
        owner->installEventFilter(this);
        if (applyNow) m_apply();
    }
    const QByteArray& key() const { return m_key; }
    void replace(std::function<void()> apply) {
        m_apply = std::move(apply);
        m_apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the event before the owner does and returns false afterwards, so the
        // owner still handles it and Qt passes it on to the child widgets.
        if (watched == parent() && event->type() == QEvent::LanguageChange) m_apply();
        return false;
    }

private:
    QByteArray m_key;
    std::function<void()> m_apply;
};

LanguageFollower* followerOf(QWidget* owner, const QByteArray& key) {
    for (QObject* child : owner->children()) {
        // dynamic_cast because the class has no Q_OBJECT macro, which qobject_cast needs.
        auto* follower = dynamic_cast<LanguageFollower*>(child);
        if (follower && follower->key() == key) return follower;
    }
    return nullptr;
}
}  // namespace

void bindLocalText(QWidget* owner, const char* key, LocalText text, std::function<void(const QString&)> apply) {
    auto write = [text = std::move(text), apply = std::move(apply)] { apply(text.text()); };
    if (LanguageFollower* follower = followerOf(owner, key)) follower->replace(std::move(write));
    else new LanguageFollower(owner, key, std::move(write), true);
}

void whenLanguageChanges(QWidget* owner, std::function<void()> refresh) {
    // Not run now: the owner shows its state already.
    new LanguageFollower(owner, QByteArray(), std::move(refresh), false);
}

void setLocalText(QLabel* label, LocalText text) {
    bindLocalText(label, "text", std::move(text), [label](const QString& t) { label->setText(t); });
}

void setLocalText(QAbstractButton* button, LocalText text) {
    bindLocalText(button, "text", std::move(text), [button](const QString& t) { button->setText(t); });
}

void setLocalPlaceholder(QLineEdit* edit, LocalText text) {
    bindLocalText(edit, "placeholder", std::move(text), [edit](const QString& t) { edit->setPlaceholderText(t); });
}

void setLocalToolTip(QWidget* widget, LocalText text) {
    bindLocalText(widget, "toolTip", std::move(text), [widget](const QString& t) { widget->setToolTip(t); });
}

void setLocalItemText(QComboBox* combo, int index, LocalText text) {
    const QByteArray key = "item" + QByteArray::number(index);
    bindLocalText(combo, key.constData(), std::move(text), [combo, index](const QString& t) {
        // The item may have been removed since the binding, so the index is checked at each run.
        if (index < combo->count()) combo->setItemText(index, t);
    });
}

void switchLanguage(const KVLocalizations& language) {
    setCurrentLanguage(language);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // sendEvent delivers synchronously, so the windows have handled the change when this
        // function returns, and an event on the stack is enough.
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}
