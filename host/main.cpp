#include "host/QtWindowFrame.h"
#include "shell/AppEntry.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setGeometry(10, 10, 1280, 720);
    QtWindowFrame frame(&window);
    registerWindowFrame(&frame);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    app::main(&window, arguments);
    return application.exec();
}
