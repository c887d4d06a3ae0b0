#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace fenwix::ui {

// The page table for the QML (WizardPages.nextLabel(page) ...): every rule
// and text the window shows that follows from its properties, as the
// installer's own table has it. Pages are passed as their index, the way the
// QML holds them.
class QmlWizardPages final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    Q_PROPERTY(int windowWidth READ windowWidth CONSTANT)
    Q_PROPERTY(int windowHeight READ windowHeight CONSTANT)
    Q_PROPERTY(QStringList stepNames READ stepNames CONSTANT)
    // The pages' fixed texts by name: text.browse, text.launchNote ...
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

public:
    using QObject::QObject;

    QString windowTitle() const;
    int windowWidth() const;
    int windowHeight() const;
    QStringList stepNames() const;
    QVariantMap text() const;

    Q_INVOKABLE QString title(int page) const;
    Q_INVOKABLE QString description(int page, bool installSucceeded) const;
    Q_INVOKABLE bool stepCurrent(int step, int currentPage) const;
    Q_INVOKABLE bool stepDone(int step, int currentPage, bool installFinished, bool installSucceeded) const;
    Q_INVOKABLE QString backLabel(int page) const;
    Q_INVOKABLE bool backEnabled(int page) const;
    Q_INVOKABLE QString nextLabel(int page) const;
    Q_INVOKABLE bool nextEnabled(int page, bool installFinished) const;
    Q_INVOKABLE double progressFraction(float installProgress) const;
    Q_INVOKABLE int progressPercent(float installProgress) const;
    Q_INVOKABLE QString progressText(float installProgress) const;
    Q_INVOKABLE double statusListOffset(double visibleHeight, int lineCount) const;
    Q_INVOKABLE QString desktopShortcutSummary(bool unavailable, bool createDesktopShortcut) const;
    Q_INVOKABLE QString startMenuSummary(bool addToStartMenu) const;
    Q_INVOKABLE QString spaceText(const QString& requiredSpace, const QString& availableSpace) const;
    Q_INVOKABLE bool failureDetailsShown(bool installSucceeded, const QString& installError) const;
    Q_INVOKABLE bool launchCardShown(bool installSucceeded) const;
    Q_INVOKABLE bool launchNoteShown(bool installSucceeded, bool launchAfterInstall) const;
};

// The design tokens for the QML Theme, by the Theme's own names: colours as
// colours, sizes and durations as numbers, check marks and the fade curve as
// their numbers.
class QmlDesignTokens final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap values READ values CONSTANT)

public:
    using QObject::QObject;

    QVariantMap values() const;

    // The frame's drawing maths (installer/frame_layout.h).
    Q_INVOKABLE double titleShadowCoverage(double depth) const;
    Q_INVOKABLE int titleShadowRows() const;
    Q_INVOKABLE double edgeGradientPosition(double distance, double width, double height) const;
};

}  // namespace fenwix::ui
