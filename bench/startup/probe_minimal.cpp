// The reference: the least a Qt Quick program does to put an 850 by 580 window
// on screen, with the same application class and engine as the installer.
// With the argument "raster" it uses the raster renderer, as the wizard does;
// without, Qt's default, which is what any Qt Quick program gets.

#include <QQmlApplicationEngine>

#include <string_view>

#include "first_frame.h"
#include "ui/qt/toolkit_dialogs.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "raster") {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    // The application object the installer makes.
    const auto app = fenwix::ui::detail::make_application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window { width: 850; height: 580; color: "#121216" })");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (window == nullptr) {
        return 1;
    }
    report_first_frame(window);
    window->show();
    return QGuiApplication::exec();
}
