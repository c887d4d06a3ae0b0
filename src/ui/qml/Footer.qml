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
            label: "Back"
            enabled: footer.page === WizardPage.Location || footer.page === WizardPage.Preview
            onClicked: footer.backend.backClicked()
        }
        NavButton {
            id: next
            objectName: "nextButton"
            primary: true
            description: footer.pageSummary
            label: footer.page === WizardPage.Preview ? "Install"
                 : footer.page === WizardPage.Finish ? "Finish" : "Next"
            enabled: footer.page !== WizardPage.Installation || footer.backend.installFinished
            onClicked: footer.backend.nextClicked()
        }
    }
}
