import QtQuick
import Fenwix.Installer

// The Welcome page: the shortcut options.
PageLayout {
    id: page

    required property QtObject backend

    title: "Welcome"
    description: "Please select additional options to include while installing Fenwix:"

    Card {
        objectName: "optionsCard"
        width: parent.width
        spacing: Theme.optionsRowSpacing

        CheckBoxRow {
            objectName: "desktopShortcutRow"
            label: "Create a Desktop Shortcut"
            checked: page.backend.createDesktopShortcut
            enabled: !page.backend.desktopShortcutUnavailable
            opacity: enabled ? 1.0 : Theme.disabledRowOpacity
            onToggled: page.backend.createDesktopShortcut = !page.backend.createDesktopShortcut
        }
        CheckBoxRow {
            objectName: "startMenuRow"
            label: "Add Fenwix to Start Menu"
            checked: page.backend.addToStartMenu
            onToggled: page.backend.addToStartMenu = !page.backend.addToStartMenu
        }
    }
}
