import QtQuick
import Fenwix.Installer

// The Welcome page: the shortcut options.
PageLayout {
    id: page

    required property QtObject backend

    title: WizardPages.title(pageIndex)
    description: WizardPages.description(pageIndex, page.backend.installSucceeded)

    Card {
        objectName: "optionsCard"
        width: parent.width
        spacing: Theme.optionsRowSpacing

        CheckBoxRow {
            objectName: "desktopShortcutRow"
            label: WizardPages.text.desktopShortcut
            checked: page.backend.createDesktopShortcut
            enabled: !page.backend.desktopShortcutUnavailable
            opacity: enabled ? 1.0 : Theme.disabledRowOpacity
            onToggled: page.backend.createDesktopShortcut = !page.backend.createDesktopShortcut
        }
        CheckBoxRow {
            objectName: "startMenuRow"
            label: WizardPages.text.startMenu
            checked: page.backend.addToStartMenu
            onToggled: page.backend.addToStartMenu = !page.backend.addToStartMenu
        }
    }
}
