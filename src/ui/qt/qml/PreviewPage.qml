import QtQuick
import Fenwix.Installer

// The Preview page: what will be installed, and where. Every value is a
// binding, so going back, changing an option and returning shows the change
// at once.
PageLayout {
    id: page

    required property QtObject backend

    title: WizardPages.title(pageIndex)
    description: WizardPages.description(pageIndex, page.backend.installSucceeded)

    Card {
        objectName: "optionsCard"
        width: parent.width
        spacing: Theme.summaryRowSpacing

        SummaryRow {
            objectName: "folderSummary"
            label: WizardPages.text.folderHeading
            value: page.backend.installPath
        }
        SummaryRow {
            objectName: "desktopSummary"
            label: WizardPages.text.desktopShortcut
            value: WizardPages.desktopShortcutSummary(page.backend.desktopShortcutUnavailable,
                                                      page.backend.createDesktopShortcut)
        }
        SummaryRow {
            objectName: "startMenuSummary"
            label: WizardPages.text.startMenu
            value: WizardPages.startMenuSummary(page.backend.addToStartMenu)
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
            text: WizardPages.text.componentsHeading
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
            Accessible.name: WizardPages.text.total + ": " + totalValue.text
            UiText {
                text: WizardPages.text.total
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
