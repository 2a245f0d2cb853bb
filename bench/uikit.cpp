// Painting kit views offscreen, per frame: a reference for every later view.
#include "OffscreenBenchMain.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/QVToastOverlay.h"
#include "uikit/StillClock.h"
#include "uikit/StillScheduler.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

// Owns view and deletes it at the end, so callers pass a heap widget and leave it alone
// afterwards. Argument 0 picks the light scheme and any other value the dark one, which is why
// each benchmark here registers Arg(0) and Arg(1).
void paintFrames(benchmark::State& state, QWidget* view, QSize size)
{
    const auto scheme = state.range(0) == 0 ? ColorScheme::light : ColorScheme::dark;
    // Set before show(), which then lays the view out as a visible widget without a window
    // appearing on the desktop.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    QVTheme::setScheme(view, scheme);
    view->resize(size);
    view->show();
    // Twice the logical size at ratio 2: a 600 x 120 view is painted into 1200 x 240 pixels.
    // Allocating once outside the loop keeps that cost out of the frame time.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        // render() paints over what the image already holds, so without this translucent pixels
        // would build up from frame to frame.
        image.fill(Qt::transparent);
        view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    delete view;
}

void BM_ToastFrame(benchmark::State& state)
{
    // Still time: the toast stays in its settled frame.
    static StillClock clock(QDateTime(), std::chrono::hours(1));
    QVToastCenter center(clock, stillFrames(), [] {});
    center.showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    auto* host = new QWidget;
    auto* overlay = new QVToastOverlay(center, host);
    overlay->setStill(true);
    paintFrames(state, host, QSize(600, 120));
}
BENCHMARK(BM_ToastFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SettingsBlockFrame(benchmark::State& state)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    auto* group = new QVPanelGroup(QStringLiteral("Dettatura"));
    group->addRow(new QVPanelToggle(
        QStringLiteral("Suoni"), QStringLiteral("Un breve suono a ogni dettatura."), true, true, stillFrames()));
    group->addRow(new QVPanelSep);
    group->addRow(new QVPanelToggle(QStringLiteral("Avvia all'accesso"), {}, false, false, stillFrames()));
    // Reparents group to holder, so deleting holder in paintFrames frees it too.
    layout->addWidget(group);
    paintFrames(state, holder, QSize(720, 200));
}
BENCHMARK(BM_SettingsBlockFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
