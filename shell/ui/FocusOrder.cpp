#include "shell/ui/FocusOrder.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>

namespace {
const char* const kRegionProperty = "kvFocusRegion";

bool isTextBox(const QWidget* widget) {
    return qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// A scroll panel's frame (not a list or a text box, which are stops of their own).
bool isScrollFrame(const QWidget* widget) {
    return qobject_cast<const QAbstractScrollArea*>(widget) && !qobject_cast<const QAbstractItemView*>(widget) &&
           !isTextBox(widget);
}

bool isRegion(const QWidget* widget) { return widget->property(kRegionProperty).toBool() || isScrollFrame(widget); }

// One stop, or one region with its stops already in order.
struct Placed {
    QRect rect;
    QList<QWidget*> stops;
};

// Reading order: rows top to bottom, left to right within a row. A row is what starts above
// the middle of its first (highest) member.
void sortReadingOrder(QList<Placed>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });
    auto rowStart = items.begin();
    while (rowStart != items.end()) {
        const int rowLimit = rowStart->rect.top() + std::max(1, rowStart->rect.height() / 2);
        auto rowEnd = std::find_if(rowStart, items.end(), [rowLimit](const Placed& p) { return p.rect.top() >= rowLimit; });
        std::stable_sort(rowStart, rowEnd, [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        rowStart = rowEnd;
    }
}

void collect(QWidget* container, QWidget* scope, const TabStopTest& isStop, QList<Placed>& items);

QList<QWidget*> ordered(QWidget* container, QWidget* scope, const TabStopTest& isStop) {
    QList<Placed> items;
    collect(container, scope, isStop, items);
    sortReadingOrder(items);
    QList<QWidget*> out;
    for (const Placed& p : std::as_const(items)) out << p.stops;
    return out;
}

void collect(QWidget* container, QWidget* scope, const TabStopTest& isStop, QList<Placed>& items) {
    const QObjectList& children = container->children();
    for (QObject* child : children) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden()) continue;
        const QRect rect(w->mapTo(scope, QPoint(0, 0)), w->size());
        if (isStop(w)) items << Placed{rect, {w}};
        if (isRegion(w)) {
            const QList<QWidget*> inside = ordered(w, scope, isStop);
            if (!inside.isEmpty()) items << Placed{rect, inside};
        } else {
            collect(w, scope, isStop, items);
        }
    }
}

QWidget* stopHolding(const QList<QWidget*>& stops, QWidget* focus) {
    if (!focus) return nullptr;
    if (stops.contains(focus)) return focus;
    for (QWidget* stop : stops)
        if (stop->isAncestorOf(focus)) return stop;
    return nullptr;
}

// Whether the widget keeps Tab (forward or back) for itself.
bool keepsTab(const QWidget* widget, bool next) {
    // A date box goes from part to part first, and leaves from its last (or first) part.
    if (const auto* date = qobject_cast<const QDateTimeEdit*>(widget))
        return next ? date->currentSectionIndex() < date->sectionCount() - 1 : date->currentSectionIndex() > 0;
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->tabChangesFocus() && !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) return view->tabKeyNavigation();
    return false;
}

// Whether a widget lies in a dialog other than the scope (a dialog laid over the window is a
// child of it, and its own scope).
bool inOtherDialog(const QWidget* scope, const QWidget* widget) {
    for (const QWidget* w = widget; w && w != scope; w = w->parentWidget())
        if (qobject_cast<const QDialog*>(w)) return true;
    return false;
}

class ScreenOrderTabbing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        auto* focus = qobject_cast<QWidget*>(watched);
        if (!focus || focus != QApplication::focusWidget()) return false;
        const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (focus->window()->windowType() == Qt::Popup || keepsTab(focus, next)) return false;
        QWidget* scope = focus->window();
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (qobject_cast<QDialog*>(w)) {
                scope = w;
                break;
            }
        return focusNextInScreenOrder(scope, next, [scope](const QWidget* w) {
            return isScreenTabStop(scope, w) && !inOtherDialog(scope, w);
        });
    }
};
}  // namespace

bool isScreenTabStop(const QWidget* scope, const QWidget* widget) {
    if (!widget || widget == scope || !scope->isAncestorOf(widget)) return false;
    if (!widget->isVisibleTo(scope) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) return false;
    if (widget->focusProxy()) return false;
    return !isScrollFrame(widget);
}

void markFocusRegion(QWidget* widget) { widget->setProperty(kRegionProperty, true); }

QList<QWidget*> screenOrderStops(QWidget* scope, const TabStopTest& isStop) {
    // Fields put in place a moment ago have their place on screen only once their layouts ran.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return ordered(scope, scope, isStop);
}

bool focusNextInScreenOrder(QWidget* scope, bool next, const TabStopTest& isStop) {
    const QList<QWidget*> stops = screenOrderStops(scope, isStop);
    if (stops.isEmpty()) return false;
    const qsizetype at = stops.indexOf(stopHolding(stops, QApplication::focusWidget()));
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* target = stops[to];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    for (QWidget* w = target->parentWidget(); w && w != scope; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(target);
    return true;
}

void installScreenOrderTabbing(QApplication& application) {
    static QPointer<ScreenOrderTabbing> installed;
    if (installed && installed->parent() == &application) return;
    installed = new ScreenOrderTabbing(&application);
    application.installEventFilter(installed);
}

void FieldFocusKeeper::begin(QWidget* container) {
    m_container = container;
    m_focusedKey = focusedKey();
    m_fields.clear();
}

void FieldFocusKeeper::add(int key, QWidget* field) { m_fields[key] = field; }

void FieldFocusKeeper::add(QWidget* field) { add(int(qHash(field->objectName())), field); }

int FieldFocusKeeper::focusedKey() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus && m_container) focus = m_container->window()->focusWidget();
    if (!focus) return -1;
    for (const auto& [key, field] : m_fields)
        if (field && (field == focus || field->isAncestorOf(focus))) return key;
    return -1;
}

QWidget* FieldFocusKeeper::end() {
    const auto found = m_fields.find(m_focusedKey);
    m_focusedKey = -1;
    if (found == m_fields.end() || !found->second) return nullptr;
    QWidget* field = found->second;
    // A field just put in a layout shows only once the event loop runs; it shows now, so the
    // focus can go to it before any key typed ahead.
    if (field->isHidden() && !field->testAttribute(Qt::WA_WState_ExplicitShowHide)) field->show();
    QList<QWidget*> candidates{field};
    candidates << field->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(candidates))
        if ((w == field || w->isVisibleTo(field)) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            w->setFocus(Qt::OtherFocusReason);
            return field;
        }
    return field;
}
