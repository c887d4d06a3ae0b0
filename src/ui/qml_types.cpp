#include "ui/qml_types.h"

#include <QQmlEngine>

#include <mutex>

namespace fenwix::ui {

void register_qml_types() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        qmlRegisterUncreatableMetaObject(qml::staticMetaObject, "Fenwix.Installer", 1, 0, "WizardPage",
                                         QStringLiteral("WizardPage only names the pages"));
    });
}

}  // namespace fenwix::ui
