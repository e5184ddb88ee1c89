#pragma once
// The pictures the screen tests draw for a look: a widget's grab written as
// <build>/screenshots/<name>.png, where the name may hold folders of its own
// ("long-names/vi/tree").
//
//     QVERIFY(testsupport::saveScreenshot(dialog->card(), QStringLiteral("model-editor-") + tag));

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QWidget>

namespace testsupport {
// <build>/screenshots/<name>.png.
inline QString screenshotPath(const QString& name) {
    return QStringLiteral(KORVANA_BINARY_DIR "/screenshots/") + name + QStringLiteral(".png");
}

// Grabs the widget as it is drawn now and writes it to screenshotPath(name), making the folders
// it needs; whether the picture was written.
[[nodiscard]] inline bool saveScreenshot(QWidget* widget, const QString& name) {
    const QString path = screenshotPath(name);
    return widget && QDir().mkpath(QFileInfo(path).path()) && widget->grab().save(path);
}
}  // namespace testsupport
