import QtQuick
import Fenwix.Installer

// A page of the wizard: its title, a description and then its own items in a
// stack. Only the current page is shown; the others fade out, and a page
// that has faded out neither draws nor takes input.
Item {
    id: page

    required property int pageIndex
    required property int currentPage
    required property string title
    property alias description: descriptionText.text
    default property alias content: stack.data
    // The control that takes the keyboard focus when the page opens; none
    // means the window's default button.
    property Item startItem: null
    // Where the focus waits while Next is disabled and the page has no start.
    property Item waitItem: null

    readonly property bool active: pageIndex === currentPage
    // Whether the page has been made. Its first opacity is worked out while
    // its properties are still being set, and may pass through the wrong
    // value on the way: that is not a fade.
    property bool made: false

    // A screen reader meets each page as a group named by its title (on
    // Windows, UI Automation has no role of its own for a property page).
    Accessible.role: Accessible.Grouping
    Accessible.name: title
    Accessible.description: description

    opacity: active ? 1 : 0
    visible: opacity > 0.01
    Component.onCompleted: made = true

    Behavior on opacity {
        id: fade
        enabled: page.made
        SequentialAnimation {
            PauseAnimation { duration: fade.targetValue > 0.5 ? Theme.fadeInDelay : 0 }
            NumberAnimation {
                duration: fade.targetValue > 0.5 ? Theme.fadeInDuration : Theme.fadeOutDuration
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Theme.fadeCurve
            }
        }
    }

    Column {
        id: stack
        width: page.width
        spacing: Theme.pageSpacing

        UiText {
            objectName: "pageTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: page.title
            font.pixelSize: Theme.pageTitleSize
            font.weight: Theme.pageTitleWeight
            color: Theme.textPrimary
        }
        UiText {
            id: descriptionText
            objectName: "pageDescription"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            wrapMode: Text.WordWrap
        }
        Item { width: 1; height: Theme.headerSpacer }
    }
}
