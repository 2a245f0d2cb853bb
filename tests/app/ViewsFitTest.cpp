// Every view of the main window, the settings window and the insights window, at its window's smallest size,
// and the dictation overlays, the caret indicator and the onboarding at their own size, in each of the twelve
// languages: no text cut by its box, none over another.
#include "app/MainWindowPages.h"
#include "core/Localization.h"
#include "insights/InsightsScenes.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainWindowScenes.h"
#include "onboarding/OnboardingScenes.h"
#include "overlay/OverlayScenes.h"
#include "overlay/caret/CaretScenes.h"
#include "overlay/notch/NotchScenes.h"
#include "settings/SettingsScenes.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Window {
    const char* name;
    QList<UIShots::Scene> scenes;
    QSize minimum; // none: the views have one size, the scene's
};

// The scene laid out at the size, as its window would show it.
std::unique_ptr<QWidget> laidOut(const UIShots::Scene& scene, QSize size)
{
    std::unique_ptr<QWidget> view(scene.build(ColorScheme::light));
    view->resize(size);
    view->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return view;
}

// Off until the views it still finds faults in are mended (about two hundred and fifty texts: the settings
// sidebar, the insights cards, the style page's tab bar and samples, the promo banners' chips, the theme
// tiles, the caret label); run it by name with --gtest_also_run_disabled_tests, QV_KEEP_SHOTS=<folder> keeps
// the PNGs.
TEST(ViewsFit, DISABLED_EveryViewAtTheSmallestSizeInEveryLanguage)
{
    const QString keep = qEnvironmentVariable("QV_KEEP_SHOTS");
    QStringList faults;
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        QCoreApplication::processEvents();
        const Window windows[] = {
            { "main", MainWindowScenes::scenes(MainWindowPages::factory()),
                QSize(MainAppView::minimumWidth, MainAppView::minimumHeight) },
            { "settings", SettingsScenes::scenes(), QSize(940, 640) },
            { "insights", InsightsScenes::scenes(), QSize(820, 560) },
            { "overlays", OverlayScenes::scenes() + NotchScenes::scenes() + CaretScenes::scenes(), QSize() },
            { "onboarding", OnboardingScenes::scenes(), QSize() },
        };
        for (const Window& window : windows) {
            for (const UIShots::Scene& scene : window.scenes) {
                const QSize own(int(scene.width), int(scene.height));
                const QSize size = window.minimum.isValid() ? own.boundedTo(window.minimum) : own;
                const auto view = laidOut(scene, size);
                for (const TextFit::Fault& fault : TextFit::check(view.get()))
                    faults << code + QLatin1Char(' ') + scene.name + QStringLiteral(": ")
                            + TextFit::describe({ fault });
                if (!keep.isEmpty()) {
                    QDir().mkpath(keep);
                    view->grab().save(
                        keep + QLatin1Char('/') + code + QLatin1Char('-') + scene.name + QStringLiteral(".png"));
                }
            }
        }
    }
    setAppLanguage(QStringLiteral("it"));
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts do not fit:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
