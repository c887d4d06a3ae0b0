#include "ui/qt/qml_types.h"

#include <QQmlEngine>

#include <mutex>

#include "ui/qt/wizard_tables.h"

namespace fenwix::ui {

void register_qml_types() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        qmlRegisterUncreatableMetaObject(qml::staticMetaObject, "Fenwix.Installer", 1, 0, "WizardPage",
                                         QStringLiteral("WizardPage only names the pages"));
        // The window reads what it shows from the installer's tables; made
        // once for the engine, owned by it.
        qmlRegisterSingletonType<QmlWizardPages>("Fenwix.Installer", 1, 0, "WizardPages",
                                                 [](QQmlEngine*, QJSEngine*) { return new QmlWizardPages; });
        qmlRegisterSingletonType<QmlDesignTokens>("Fenwix.Installer", 1, 0, "DesignTokens",
                                                  [](QQmlEngine*, QJSEngine*) { return new QmlDesignTokens; });
    });
}

}  // namespace fenwix::ui
