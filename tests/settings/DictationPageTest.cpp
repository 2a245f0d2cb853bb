/*
 * Checks that switching the cleanup off dims the existing explainer, and that the choice is
 * written to the store the page was given, not to the process's own.
 */
#include "core/SettingsKeys.h"
#include "settings/DictationPage.h"

#include "onboarding/showcase/AICleanupAnimation.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVPanelToggle.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The cleanup explainer spans the page's width and fades when its switch changes: the same picture
// dims, it is not made again from its first frame.
TEST(DictationPage, CleanupExplainerSpansThePageAndFadesWithItsSwitch)
{
    // Cleared first, so that any value found under this key at the end was written by the page.
    removeSetting(UserDefaults::standard(), SettingsKeys::contextAwareCleanup);
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    SettingsHost host(defaults, Scheduler::main());
    DictationPage page(host);
    // At 760 px there is room for margins above the 600 px checked below, a width the explainer's
    // own 520 px would miss. The page is shown because Qt applies the layout then.
    page.resize(760, 900);
    page.show();
    // A QPointer turns null when its object is destroyed, which is how the check after the switch
    // notices a rebuilt explainer.
    QPointer<AICleanupAnimation> explainer = page.findChild<AICleanupAnimation*>(QStringLiteral("cleanup-explainer"));
    ASSERT_TRUE(explainer);
    EXPECT_GT(explainer->width(), 600) << "the explainer keeps its own 520 px instead of the page's width";
    EXPECT_TRUE(explainer->cleanupEnabled());

    auto* toggle = page.findChild<QVPanelToggle*>();
    ASSERT_NE(toggle, nullptr);
    toggle->toggle()->setOn(false);
    Q_EMIT toggle->toggle()->toggled(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(explainer) << "the explainer was made again";
    EXPECT_FALSE(explainer->cleanupEnabled());
    // Rules out a second explainer added next to the first, which the pointer alone would not
    // show.
    EXPECT_EQ(page.findChildren<AICleanupAnimation*>().size(), 1);
    EXPECT_FALSE(defaults.boolValue(SettingsKeys::contextAwareCleanup.name()));
    EXPECT_FALSE(UserDefaults::standard().object(SettingsKeys::contextAwareCleanup.name()).isValid())
        << "the page wrote to the process's store instead of the one it was handed";
}
