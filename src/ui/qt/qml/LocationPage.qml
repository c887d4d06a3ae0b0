import QtQuick
import Fenwix.Installer

// The Location page: the installation folder and the space it needs.
PageLayout {
    id: page

    required property QtObject backend

    title: WizardPages.title(pageIndex)
    description: WizardPages.description(pageIndex, page.backend.installSucceeded)
    // Where the keyboard starts on this page: the folder is what it is for.
    startItem: folderField.input

    Card {
        objectName: "locationCard"
        width: parent.width
        spacing: Theme.locationRowSpacing

        UiText {
            id: folderHeading
            objectName: "folderHeading"
            text: WizardPages.text.folderHeading
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: Theme.headingSize
            font.weight: Theme.headingWeight
            color: Theme.textPrimary
        }
        UiText {
            id: folderExplanation
            objectName: "folderExplanation"
            width: parent.width
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: WizardPages.text.folderExplanation
            font.pixelSize: Theme.smallSize
            wrapMode: Text.WordWrap
        }
        Item {
            width: parent.width
            height: Theme.fieldHeight

            FolderField {
                id: folderField
                objectName: "folderField"
                anchors.left: parent.left
                anchors.right: browse.left
                anchors.rightMargin: Theme.fieldGap
                path: page.backend.installPath
                label: folderHeading.text
                explanation: folderExplanation.text
                onPathEdited: (text) => {
                    page.backend.installPath = text;
                    page.backend.installPathEdited(text);
                }
            }
            SecondaryButton {
                id: browse
                objectName: "browseButton"
                anchors.right: parent.right
                width: Theme.browseWidth
                label: WizardPages.text.browse
                onClicked: page.backend.browseClicked()
            }
        }
        Item {
            objectName: "spaceRow"
            width: parent.width
            height: Theme.secondaryButtonHeight

            UiText {
                objectName: "spaceText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                anchors.verticalCenter: parent.verticalCenter
                text: WizardPages.spaceText(page.backend.requiredSpace, page.backend.availableSpace)
                font.pixelSize: Theme.smallSize
            }
            SecondaryButton {
                objectName: "resetButton"
                anchors.right: parent.right
                width: Theme.resetWidth
                label: WizardPages.text.resetToDefault
                onClicked: page.backend.resetPathClicked()
            }
        }
    }
}
