#pragma once

#include "uikit/QVTheme.h"

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

class QWidget;

// Renders views to PNG files without putting a window on screen (the screenshot mode's machinery).
// Every render is synchronous, on the main thread, and logs one line.
namespace UIShots {

// The view, in the scheme, in a fixed frame of width × height points with the view centred, drawn at
// the screen's device pixel ratio. Takes ownership of the view.
[[nodiscard]] QImage renderToImage(QWidget* view, ColorScheme scheme, double width, double height);
// Renders and writes <directory>/<name>.png, replacing a file of that name. Logs "ui-shots: <name>.png",
// or "ui-shots: FALLITO (...) <name>" when nothing could be written.
bool renderHostedView(
    QWidget* view, ColorScheme scheme, const QString& directory, const QString& name, double width, double height);
// The view at its own size on a dark-grey backdrop ("overlay-shot: " lines).
bool renderOnBackdrop(QWidget* view, const QString& name, const QString& directory);
// Runs the event loop until nothing pending would change the shown window's picture within `longest`
// (posted work, background jobs, animations, due timers), or until `longest` has passed: the picture is
// the one the window would show at that moment, taken as soon as it can no longer change before it.
void settle(QWidget* window, std::chrono::milliseconds longest);

// One file of the screenshot mode: its whole name (scheme word included), its size in points, its
// scheme, a builder, and what to put back on shared objects once it is written. A value: what it says is
// fixed when it is made.
class FileShot {
public:
    FileShot(QString name, double width, double height, ColorScheme scheme, std::function<QWidget*()> build,
        std::function<void()> after = {});

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] ColorScheme scheme() const { return m_scheme; }
    // A new view of the file; the caller owns it.
    [[nodiscard]] QWidget* build() const;
    // Puts back what the build changed on shared objects (nothing when the file changes none).
    void after() const;

private:
    QString m_name;
    double m_width;
    double m_height;
    ColorScheme m_scheme;
    std::function<QWidget*()> m_build;
    std::function<void()> m_after;
};

// One scene of the kit: a file name stem, a size and a builder for a scheme. A value, like `FileShot`.
class Scene {
public:
    Scene(QString name, double width, double height, std::function<QWidget*(ColorScheme)> build);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] double height() const { return m_height; }
    // A new view of the scene in the scheme; the caller owns it.
    [[nodiscard]] QWidget* build(ColorScheme scheme) const;
    // The same scene, whose builder first runs `before`.
    [[nodiscard]] Scene precededBy(const std::function<void()>& before) const;

private:
    QString m_name;
    double m_width;
    double m_height;
    std::function<QWidget*(ColorScheme)> m_build;
};
// The view at the top of a frame that takes all of the scene's room, with a margin all round.
[[nodiscard]] QWidget* padded(QWidget* view, int margin);
[[nodiscard]] const QList<Scene>& kitScenes();
// Renders every scene in both schemes into the directory as "<name>-light.png" and "<name>-dark.png".
// The number of files written.
int renderScenes(const QList<Scene>& scenes, const QString& directory);
int renderKitScenes(const QString& directory);
// The developer switch: QUENVALE_UI_SHOTS names the output folder (absent or empty: nothing rendered).
// The kit's scenes (unless left out, for a run of one scene group), then those of the subsystems above
// the kit. The number of files that could not be written (the caller fails the run on any).
int run(const QList<Scene>& moreScenes = {}, bool withKitScenes = true);

} // namespace UIShots
