import QtQuick
import Fenwix.Installer

// The title bar's drop shadow on the body below it. The bar spans the whole
// window, so its blurred shadow changes only downwards: every pixel row below
// the bar gets the Gaussian-blurred coverage of the bar moved down by the
// offset. That is what a blur effect would draw there, without its offscreen
// passes at start-up, and it draws on every renderer.
Item {
    id: shadow

    property real offset: Theme.titleShadowOffset
    property real blur: Theme.titleShadowBlur
    property color colour: Theme.titleShadow
    property real barHeight: Theme.titleBarHeight
    // A blur radius in the CSS sense is twice the Gaussian's deviation.
    readonly property real deviation: blur / 2

    height: Math.ceil(offset + 3 * deviation)

    Repeater {
        model: shadow.height
        delegate: Rectangle {
            required property int index
            y: index
            width: shadow.width
            height: 1
            color: Qt.rgba(shadow.colour.r, shadow.colour.g, shadow.colour.b,
                           shadow.colour.a * shadow.coverage(index + 0.5))
        }
    }

    // Share of the shifted bar that blurs onto a point `depth` pixels below the bar.
    function coverage(depth) {
        return normalCdf((offset - depth) / deviation) - normalCdf((offset - barHeight - depth) / deviation);
    }

    function normalCdf(z) {
        // Abramowitz and Stegun 7.1.26: erf within 1.5e-7.
        const x = Math.abs(z) / Math.SQRT2;
        const t = 1 / (1 + 0.3275911 * x);
        const poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
        const erf = 1 - poly * Math.exp(-x * x);
        return z >= 0 ? (1 + erf) / 2 : (1 - erf) / 2;
    }
}
