#pragma once
// The Information page: the installation's application title, which an account holding the
// information section changes through the title dialog, and the product name and version.

#include "shell/ui/Dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class AppTextField;
class QLabel;

// Sends the new title to the main service and applies its answer, then tells the window title
// bar. DbErrorCode::notPrivileged without the information section; the request's failure else.
QCoro::Task<void> setAppTitle(QString title);

// A title is 4 to 100 characters, counted as typed (blanks included).
bool isValidAppTitle(const QString& title);

// The title dialog: one text field; Save with a valid title saves it while the dialog stays
// open (closing it on success); Save with an invalid one shows the length message, which then
// follows every change.
class AppTitleDialog : public EditorDialog {
    Q_OBJECT
public:
    AppTitleDialog(QWidget* context, const LocalText& title, const QString& initialTitle,
                   std::function<QCoro::Task<bool>(QString)> onSave, std::function<void()> onCancel);

    AppTextField* field() const { return m_field; }
    bool submitted() const { return m_submitted; }

private:
    void save();
    void showMessage();

    AppTextField* m_field = nullptr;
    QString m_title;
    bool m_submitted = false;
    std::function<QCoro::Task<bool>(QString)> m_onSave;
};

class InformationPage : public QWidget {
    Q_OBJECT
public:
    explicit InformationPage(QWidget* parent = nullptr);

    // Opens the title dialog on the title held now.
    void editAppTitle();
    // Stores the title; shows "Successfully" and the new title, or "Failed". True when stored.
    QCoro::Task<bool> saveAppTitle(QString title);
    QString shownTitle() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    QPointer<QLabel> m_titleLabel;
};

// Registers the information pane of the settings page.
void registerInformationPage();
