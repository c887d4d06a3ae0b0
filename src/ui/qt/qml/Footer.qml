import QtQuick
import Fenwix.Installer

// Back and Next. Their labels and enabled states follow the page; the window
// never changes the page itself, it only reports the clicks.
Item {
    id: footer

    required property QtObject backend
    readonly property int page: backend.currentPage
    readonly property alias backButton: back
    readonly property alias nextButton: next
    // The page's title and description, which a screen reader says with Next.
    property string pageSummary: ""

    height: Theme.footerHeight

    Rectangle {
        width: parent.width
        height: Theme.lineWidth
        color: Theme.hairline
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.navButtonMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.navButtonSpacing

        NavButton {
            id: back
            objectName: "backButton"
            label: WizardPages.backLabel(footer.page)
            enabled: WizardPages.backEnabled(footer.page)
            onClicked: footer.backend.backClicked()
        }
        NavButton {
            id: next
            objectName: "nextButton"
            primary: true
            description: footer.pageSummary
            label: WizardPages.nextLabel(footer.page)
            enabled: WizardPages.nextEnabled(footer.page, footer.backend.installFinished)
            onClicked: footer.backend.nextClicked()
        }
    }
}
