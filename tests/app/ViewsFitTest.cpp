// Every view of the main window, the settings window and the insights window, at its window's smallest size,
// and the dictation overlays, the caret indicator and the onboarding at their own size, in each of the twelve
// languages: no text cut by its box, none over another.
#include "app/wiring/ProgramMainWindowParts.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/AuthTokenStore.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "assistant/AssistantScenes.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "insights/HighlightsCardView.h"
#include "insights/InsightsCardView.h"
#include "insights/InsightsHeader.h"
#include "insights/InsightsScenes.h"
#include "insights/InsightsTabBar.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainSidebar.h"
#include "mainwindow/MainWindowScenes.h"
#include "onboarding/OnboardingScenes.h"
#include "overlay/OverlayScenes.h"
#include "overlay/caret/CaretScenes.h"
#include "overlay/notch/NotchScenes.h"
#include "platform/Clock.h"
#include "settings/SettingsScenes.h"
#include "settings/SettingsSidebar.h"
#include "support/DesktopTestHelpers.h"
#include "support/TextFit.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/ToastLook.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct Window {
    const char* name;
    QList<UIShots::Scene> scenes;
    QSize minimum; // none: the views have one size, the scene's
};

// Where a window shows that it reads from the right: its sidebar on the right half, the insights' first tab
// right of the second, their header's button on the left, their cards' texts from the right edge. The number
// of such marks the view holds; a fault for each one on the wrong side.
int mirrorMarks(QWidget* view, QStringList& faults, const QString& where)
{
    int marks = 0;
    const auto onRight = [&](QWidget* w, const char* what) {
        ++marks;
        const double centre = w->mapTo(view, QPointF(w->width() / 2.0, 0)).x();
        if (w->layoutDirection() != Qt::RightToLeft || centre < view->width() / 2.0)
            faults << where + QStringLiteral(": not mirrored, the %1 is on the left").arg(QLatin1String(what));
    };
    for (auto* sidebar : view->findChildren<MainSidebar*>())
        onRight(sidebar, "sidebar");
    for (auto* sidebar : view->findChildren<SettingsSidebar*>())
        onRight(sidebar, "sidebar");
    for (auto* tabs : view->findChildren<InsightsTabBar*>()) {
        ++marks;
        if (tabs->layoutDirection() != Qt::RightToLeft
            || tabs->tabRect(QStringLiteral("usage")).x() < tabs->tabRect(QStringLiteral("voice")).x())
            faults << where + QStringLiteral(": not mirrored, the first insights tab is on the left");
    }
    // The insights header's share button on the trailing side, the left one.
    for (auto* header : view->findChildren<InsightsHeader*>()) {
        ++marks;
        if (header->shareButtonRect().center().x() > header->width() / 2.0)
            faults << where + QStringLiteral(": not mirrored, the insights header's button is on the right");
    }
    // Each insights card's first text (its figure, title or header) starts from the card's right edge: nearer
    // to it than to the left one (a centred text is neither).
    const QList<TextFit::Shown> shown = TextFit::texts(view);
    for (auto* card : view->findChildren<InsightsCardView*>()) {
        const auto first
            = std::find_if(shown.begin(), shown.end(), [card](const TextFit::Shown& s) { return s.widget == card; });
        if (first == shown.end())
            continue;
        ++marks;
        // The whole first line: a line of mixed directions is painted in pieces, in no reading order.
        QRectF line = first->ink;
        QString words;
        for (const TextFit::Shown& s : shown) {
            if (s.widget == card && std::abs(s.ink.center().y() - first->ink.center().y()) < first->ink.height() / 2) {
                line |= s.ink;
                words += s.text;
            }
        }
        const QRectF box(card->mapTo(view, QPointF(0, 0)), QSizeF(card->size()));
        if (box.right() - line.right() > line.left() - box.left() + 4)
            faults << where
                    + QStringLiteral(": not mirrored, the insights card's \"%1\" starts from the left").arg(words);
    }
    // The highlights card's web address, at its foot, on the leading side.
    QList<HighlightsCardView*> highlights = view->findChildren<HighlightsCardView*>();
    if (auto* self = qobject_cast<HighlightsCardView*>(view))
        highlights.append(self);
    for (auto* card : highlights) {
        const auto address = std::find_if(shown.begin(), shown.end(),
            [card](const TextFit::Shown& s) { return s.widget == card && s.text == HighlightsCardView::webAddress(); });
        if (address == shown.end())
            continue;
        ++marks;
        if (address->ink.center().x() < card->mapTo(view, QPointF(card->width() / 2.0, 0)).x())
            faults << where + QStringLiteral(": not mirrored, the highlights card's address is on the left");
    }
    return marks;
}

// The scene laid out at the size, as its window would show it.
std::unique_ptr<QWidget> laidOut(const UIShots::Scene& scene, QSize size, ColorScheme scheme = ColorScheme::light)
{
    std::unique_ptr<QWidget> view(scene.build(scheme));
    QVTheme::setScheme(view.get(), scheme);
    view->resize(size);
    view->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return view;
}

// QV_KEEP_SHOTS=<folder> keeps the PNGs, in both schemes. In Arabic and Urdu the windows are also checked to be
// mirrored.
TEST(ViewsFit, EveryViewAtTheSmallestSizeInEveryLanguage)
{
    const QString keep = qEnvironmentVariable("QV_KEEP_SHOTS");
    // A toast an earlier case showed (switching dictation off) may still be sliding in over the main window's
    // scenes, half above its top edge: the check is of the views at rest. The toast keeps time on the main scheduler
    // as the start gives it, which this case does not run.
    QVToastCenter::shared().keepTimeOn(Scheduler::main());
    const QVToastCenter& toast = QVToastCenter::shared();
    ASSERT_TRUE(waitFor([&toast] {
        return !toast.isVisible()
            && ToastMotion::at(false, toast.clock().uptime() - toast.changedAt(), ToastLook::make(toast.kind(), toast.text()).size.height()).settled;
    }));
    QStringList faults;
    const std::shared_ptr<const AccountObjects> account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        QCoreApplication::processEvents();
        const Window windows[] = {
            { "main",
                MainWindowScenes::scenes(UserDefaults::standard(),
                    std::make_shared<ProgramMainWindowParts>(
                        HistoryLearningObjects::production(
                            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(),
                            DesktopFacilities::loaded()),
                        account, nullptr))
                    + AssistantScenes::scenes(Scheduler::main()),
                QSize(MainAppView::minimumWidth, MainAppView::minimumHeight) },
            { "settings",
                SettingsScenes::scenes(UserDefaults::standard(), Scheduler::main(), *account->session, nullptr),
                QSize(940, 640) },
            { "insights", InsightsScenes::scenes(), QSize(820, 560) },
            { "overlays",
                OverlayScenes::scenes(UserDefaults::standard(), Scheduler::main())
                    + NotchScenes::scenes(UserDefaults::standard(), Scheduler::main())
                    + CaretScenes::scenes(UserDefaults::standard(), Scheduler::main()),
                QSize() },
            { "onboarding", OnboardingScenes::scenes(UserDefaults::standard(), Scheduler::main(), nullptr), QSize() },
        };
        for (const Window& window : windows) {
            int marks = 0;
            for (const UIShots::Scene& scene : window.scenes) {
                const QSize own(int(scene.width()), int(scene.height()));
                const QSize size = window.minimum.isValid() ? own.boundedTo(window.minimum) : own;
                const auto view = laidOut(scene, size);
                // A scene that switched the language as it was built shows another language than the one
                // under check: its texts were never checked in this one.
                if (L10nState::shared().lang() != code) {
                    faults << code + QLatin1Char(' ') + scene.name() + QStringLiteral(": built in \"")
                            + L10nState::shared().lang() + QStringLiteral("\", not in the language under check");
                    setAppLanguage(code);
                }
                // The screenshots draw a scene at its own size whatever its minimum: one that needs more room is
                // squeezed there, its rows drawn over one another, though here it took the room it needs.
                if (view->width() > size.width() || view->height() > size.height())
                    faults << code + QLatin1Char(' ') + scene.name()
                            + QStringLiteral(": needs %1x%2, more than its %3x%4: squeezed where it is drawn")
                                  .arg(view->width())
                                  .arg(view->height())
                                  .arg(size.width())
                                  .arg(size.height());
                for (const TextFit::Fault& fault : TextFit::check(view.get()))
                    faults << code + QLatin1Char(' ') + scene.name() + QStringLiteral(": ")
                            + TextFit::describe({ fault });
                if (isRightToLeftLanguage(code))
                    marks += mirrorMarks(view.get(), faults, code + QLatin1Char(' ') + scene.name());
                if (!keep.isEmpty()) {
                    QDir().mkpath(keep);
                    const QString stem = keep + QLatin1Char('/') + code + QLatin1Char('-') + scene.name();
                    view->grab().save(stem + QStringLiteral("-light.png"));
                    laidOut(scene, size, ColorScheme::dark)->grab().save(stem + QStringLiteral("-dark.png"));
                }
            }
            if (isRightToLeftLanguage(code) && window.minimum.isValid() && marks == 0)
                faults << code + QLatin1Char(' ') + QLatin1String(window.name)
                        + QStringLiteral(": no sidebar or insights tabs to tell whether it is mirrored");
        }
    }
    setAppLanguage(QStringLiteral("it"));
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts do not fit:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
