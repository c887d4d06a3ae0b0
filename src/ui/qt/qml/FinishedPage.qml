import QtQuick
import Fenwix.Installer

// The Finished page: the outcome; after a success, the choice to start
// Fenwix now.
PageLayout {
    id: page

    required property QtObject backend

    title: WizardPages.title(pageIndex)
    description: WizardPages.description(pageIndex, page.backend.installSucceeded)

    UiText {
        objectName: "failureDetails"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        width: parent.width
        visible: WizardPages.failureDetailsShown(page.backend.installSucceeded, page.backend.installError)
        text: page.backend.installError
        wrapMode: Text.Wrap
        font.pixelSize: Theme.smallSize
        color: Theme.error
    }

    Card {
        objectName: "launchCard"
        width: parent.width
        visible: WizardPages.launchCardShown(page.backend.installSucceeded)
        spacing: Theme.launchRowSpacing

        CheckBoxRow {
            objectName: "launchRow"
            label: WizardPages.text.launch
            checked: page.backend.launchAfterInstall
            onToggled: page.backend.launchAfterInstall = !page.backend.launchAfterInstall
        }
        UiText {
            objectName: "launchNote"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: WizardPages.launchNoteShown(page.backend.installSucceeded, page.backend.launchAfterInstall)
            text: WizardPages.text.launchNote
            font.pixelSize: Theme.smallSize
            color: Theme.note
        }
    }
}
