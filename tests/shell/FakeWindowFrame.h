/*
 * Lets a test see which window operations were asked for, in what order and with which arguments,
 * by adding a line of text for each call and moving no real window.
 */
#pragma once
// A window-frame plugin that records the calls made to it.

#include "core/app/PlatformPlugins.h"

#include <QStringList>

class FakeWindowFrame : public WindowFrame {
public:
    QStringList calls;
    void setMinimumSize(QSize size) override {
        // A size of 800 by 600 is recorded as "minimumSize 800x600".
        calls << QStringLiteral("minimumSize %1x%2").arg(size.width()).arg(size.height());
    }
    void center() override { calls << QStringLiteral("center"); }
    void setTitle(const QString& title) override { calls << QStringLiteral("title ") + title; }
    void show() override { calls << QStringLiteral("show"); }
    void maximize() override { calls << QStringLiteral("maximize"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void toggleMaximized() override { calls << QStringLiteral("toggleMaximized"); }
    void close() override { calls << QStringLiteral("close"); }
    void startDragging() override { calls << QStringLiteral("drag"); }
};

// Registers a fake frame for the life of the scope.
struct ScopedFakeWindowFrame {
    // Registered by address, so the scope object has to outlive any use of the registered frame.
    FakeWindowFrame frame;
    ScopedFakeWindowFrame() { registerWindowFrame(&frame); }
    // Runs before the member is destroyed. It clears the registration and does not bring back an
    // earlier frame, so scopes should not be nested.
    ~ScopedFakeWindowFrame() { registerWindowFrame(nullptr); }
};
