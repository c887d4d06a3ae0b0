import QtQuick
import Fenwix.Installer

// The Preview page: what will be installed, and where. Every value is a
// binding, so going back, changing an option and returning shows the change
// at once.
PageLayout {
    id: page

    required property QtObject backend

    title: "Preview"
    description: "Fenwix is now ready to install. Here are the options you selected:"

    Card {
        objectName: "optionsCard"
        width: parent.width
        spacing: Theme.summaryRowSpacing

        SummaryRow {
            objectName: "folderSummary"
            label: "Installation Folder"
            value: page.backend.installPath
        }
        SummaryRow {
            objectName: "desktopSummary"
            label: "Create a Desktop Shortcut"
            value: page.backend.desktopShortcutUnavailable ? "Not available"
                 : page.backend.createDesktopShortcut ? "Yes" : "No"
        }
        SummaryRow {
            objectName: "startMenuSummary"
            label: "Add Fenwix to Start Menu"
            value: page.backend.addToStartMenu ? "Yes" : "No"
        }
    }

    Item { width: 1; height: Theme.summaryCardGap }

    Card {
        objectName: "componentsCard"
        width: parent.width
        spacing: Theme.summaryRowSpacing

        UiText {
            objectName: "componentsHeading"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: "Components to install"
            font.pixelSize: Theme.headingSize
            font.weight: Theme.headingWeight
            color: Theme.textPrimary
        }
        Repeater {
            objectName: "componentRows"
            model: page.backend.componentRows
            delegate: Item {
                objectName: "componentRow"
                required property string name
                required property string size
                Accessible.role: Accessible.StaticText
                Accessible.name: name + ": " + size
                width: parent.width
                height: Theme.componentRowHeight
                UiText {
                    objectName: "componentName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.name
                }
                UiText {
                    objectName: "componentSize"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.size
                }
            }
        }
        Rectangle {
            objectName: "totalSeparator"
            width: parent.width
            height: Theme.lineWidth
            color: Theme.hairline
        }
        Item {
            objectName: "totalRow"
            width: parent.width
            height: totalValue.implicitHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: "Total: " + totalValue.text
            UiText {
                text: "Total"
                font.weight: Theme.totalWeight
                color: Theme.textPrimary
            }
            UiText {
                id: totalValue
                objectName: "totalValue"
                anchors.right: parent.right
                text: page.backend.totalSize
                font.weight: Theme.totalWeight
                color: Theme.textPrimary
            }
        }
    }
}
