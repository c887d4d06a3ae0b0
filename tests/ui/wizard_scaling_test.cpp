// The wizard at the display scales of Windows laptops (125 %, 150 %, 200 %):
// each page drawn at that scale must be the page drawn at 100 % made bigger.
// Text is drawn afresh at each size, so its edges may differ a little; the
// layout, the boxes, the check marks and the pictures may not.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace fenwix::ui::test {
namespace {

// A 4K screen: the window fits on it at every scale here.
std::string offscreen_4k() {
    const QString path = QDir::temp().filePath(QStringLiteral("fenwix-offscreen-4k.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 3840, "height": 2160,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    }
    return "offscreen:configfile=" + path.toStdString();
}

// The pages drawn by the real window at `scale`, in a folder of their own.
struct Shots {
    std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    bool made = false;

    QImage page(const char* name) const { return QImage(folder->filePath(QString::fromLatin1(name) + ".png")); }
};

Shots shoot(double scale) {
    Shots shots;
    const std::string command =
        fmt::format("QT_QPA_PLATFORM='{}' QT_SCALE_FACTOR={} '{}' '{}'", offscreen_4k(), scale, WIZARD_PAGE_SHOTS,
                    shots.folder->path().toStdString());
    shots.made = std::system(command.c_str()) == 0;
    return shots;
}

const Shots& at_one_hundred_percent() {
    static const Shots shots = shoot(1.0);
    return shots;
}

// The small drawings of each page, in window coordinates.
std::multimap<std::string, QRectF> parts_of(const Shots& shots) {
    std::multimap<std::string, QRectF> parts;
    QFile file(shots.folder->filePath("parts.txt"));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
            if (fields.size() == 5) {
                parts.emplace(fields[0].toStdString(), QRectF(fields[1].toDouble(), fields[2].toDouble(),
                                                              fields[3].toDouble(), fields[4].toDouble()));
            }
        }
    }
    return parts;
}

// The pixels in `area` (window coordinates) where `drawn` departs from
// `reference` made as big as `drawn` by more than `tolerance` in a channel.
struct Departure {
    int pixels = 0;
    int total = 0;
};

Departure departure(const QImage& reference, const QImage& drawn, double scale, QRectF area, int tolerance) {
    const QImage enlarged = reference.convertToFormat(QImage::Format_RGB32)
                                .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage actual = drawn.convertToFormat(QImage::Format_RGB32);
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & actual.rect();
    Departure result;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor a = enlarged.pixelColor(x, y);
            const QColor b = actual.pixelColor(x, y);
            const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                             std::abs(a.blue() - b.blue())});
            result.pixels += difference > tolerance ? 1 : 0;
            ++result.total;
        }
    }
    return result;
}

class WizardScaling : public testing::TestWithParam<double> {};

TEST_P(WizardScaling, EveryPageIsThePageAtOneHundredPercentMadeBigger) {
    const double scale = GetParam();
    const Shots& reference = at_one_hundred_percent();
    ASSERT_TRUE(reference.made) << "the pages were not drawn at 100 %";
    const Shots scaled = shoot(scale);
    ASSERT_TRUE(scaled.made) << "the pages were not drawn at " << scale;
    const auto parts = parts_of(reference);

    for (const char* page : {"welcomePage", "locationPage", "previewPage", "installationPage", "finishedPage"}) {
        SCOPED_TRACE(page);
        const QImage before = reference.page(page);
        const QImage after = scaled.page(page);
        ASSERT_EQ(after.size(), before.size() * scale);
        // Measured: text edges drawn afresh depart in at most 0.1 % of the
        // pixels; a page laid out differently moves whole lines of text.
        const Departure whole = departure(before, after, scale, QRectF(0, 0, 850, 580), 96);
        EXPECT_LE(whole.pixels, whole.total / 200) << whole.pixels << " of " << whole.total << " pixels depart";
        // Measured: none depart in the boxes, marks and pictures; a check mark
        // drawn squashed at the top of its box departs in an eighth to a quarter.
        const auto [from, to] = parts.equal_range(page);
        ASSERT_NE(from, to) << "no parts listed for the page";
        for (auto part = from; part != to; ++part) {
            const QRectF area = part->second.adjusted(-1, -1, 1, 1);
            const Departure local = departure(before, after, scale, area, 96);
            EXPECT_LE(local.pixels, local.total / 50)
                << local.pixels << " of " << local.total << " pixels depart in the part at " << area.x() << ", "
                << area.y() << " (" << area.width() << " by " << area.height() << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsLaptopScales, WizardScaling, testing::Values(1.25, 1.5, 2.0),
                         [](const testing::TestParamInfo<double>& scale) {
                             return fmt::format("At{}Percent", static_cast<int>(scale.param * 100));
                         });

}  // namespace
}  // namespace fenwix::ui::test
