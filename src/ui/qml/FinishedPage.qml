import QtQuick
import Fenwix.Installer

// The Finished page: the outcome; after a success, the choice to start
// Fenwix now.
PageLayout {
    id: page

    required property QtObject backend

    title: "Finished"
    description: page.backend.installSucceeded ? "Fenwix was installed successfully on your system."
                                               : "Fenwix could not be installed."

    UiText {
        objectName: "failureDetails"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        width: parent.width
        visible: !page.backend.installSucceeded && page.backend.installError !== ""
        text: page.backend.installError
        wrapMode: Text.Wrap
        font.pixelSize: Theme.smallSize
        color: Theme.error
    }

    Card {
        objectName: "launchCard"
        width: parent.width
        visible: page.backend.installSucceeded
        spacing: Theme.launchRowSpacing

        CheckBoxRow {
            objectName: "launchRow"
            label: "Launch Fenwix"
            checked: page.backend.launchAfterInstall
            onToggled: page.backend.launchAfterInstall = !page.backend.launchAfterInstall
        }
        UiText {
            objectName: "launchNote"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: page.backend.launchAfterInstall
            text: "Fenwix will start with the required permissions."
            font.pixelSize: Theme.smallSize
            color: Theme.note
        }
    }
}
