#pragma once
// The keyboard's way through a window: Tab follows the screen (rows top to bottom, left to right
// within a row) whatever order the widgets were made in, and forms that lay their fields out
// again keep the keyboard on the same field.

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QApplication;

// Whether a widget is a stop of the keyboard's way (visible, enabled, takes Tab).
using TabStopTest = std::function<bool(const QWidget*)>;

// The common test: shown under the scope, enabled, takes the focus by Tab, no focus proxy, and
// not the frame of a scroll panel (text boxes and lists are stops).
bool isScreenTabStop(const QWidget* scope, const QWidget* widget);

// The stops under the scope in screen order. A region groups its stops: a scroll panel's
// contents, and a widget marked with markFocusRegion (a side panel, a page, a card), take their
// region's place and keep their own order inside it, so a panel beside a page is gone through
// whole before the page, and the contents of a scroll panel stay between what lies above and
// below the panel.
QList<QWidget*> screenOrderStops(QWidget* scope, const TabStopTest& isStop);
void markFocusRegion(QWidget* widget);

// Moves the focus to the next (previous) stop after the focused one, in screen order, round
// the end; false when the scope has no stop.
bool focusNextInScreenOrder(QWidget* scope, bool next, const TabStopTest& isStop);

// Makes Tab and Shift+Tab follow the screen in every window of the application: within the
// dialog the focus is in, else within the window. Widgets that keep Tab for themselves (text
// boxes that take a tab character, tables moving their current cell, date boxes going from part
// to part, popup lists) keep it.
// Installing twice does nothing.
void installScreenOrderTabbing(QApplication& application);

// Keeps the keyboard on the same field while a form lays its fields out again. The form adds
// each field under the key of what it edits; begin() remembers the key of the field holding
// the focus and forgets the fields (the old ones may stay about, hidden, until deleted), end()
// gives the focus to the field added under that key since, at its first stop, and answers that
// field (none when the focus was on no field of the form, or its key was not built again).
class FieldFocusKeeper {
public:
    void begin(QWidget* container);
    void add(int key, QWidget* field);
    // The field under its object name.
    void add(QWidget* field);
    QWidget* end();
    // The key of the field holding the focus now; -1 when none does.
    int focusedKey() const;

private:
    QPointer<QWidget> m_container;
    std::map<int, QPointer<QWidget>> m_fields;
    int m_focusedKey = -1;
};
