// The release notes, their unseen test, and the panel marking them seen each time it is shown.
#include "core/AppInfo.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "mainwindow/MainTopBar.h"
#include "mainwindow/WhatsNewButton.h"
#include "mainwindow/WhatsNewNotes.h"
#include "mainwindow/WhatsNewPanel.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeNotchedScreen.h"
#include "support/ManualClock.h"
#include "uikit/KitText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace WhatsNewNotes;

// A settings store of the case's own, beside the standard one, so a case sees which store a view writes.
struct OwnStore {
    // The order of these two members matters. The store's path is built from the folder, so the
    // folder must be constructed first; on destruction the store goes first, while its directory
    // still exists.
    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
};

// Seen means textual equality and nothing else. No version order is involved, so a stored "1.7.0"
// is as unseen as "1.6.5" when the newest is "1.6.6", and a single trailing blank is enough to
// differ.
TEST(WhatsNewNotes, UnseenIsAnyDifferenceFromTheNewestVersion)
{
    const struct {
        const char* name;
        const char* stored;
        const char* newest;
        bool unseen;
    } rows[] = {
        { "first launch (key absent)", "", "1.6.6", true },
        { "seen", "1.6.6", "1.6.6", false },
        { "older", "1.6.5", "1.6.6", true },
        { "newer (an older program again)", "1.7.0", "1.6.6", true },
        { "malformed", "banana", "1.6.6", true },
        { "not textually equal", "1.6.6 ", "1.6.6", true },
    };
    for (const auto& row : rows)
        EXPECT_EQ(isUnseen(QString::fromLatin1(row.stored), QString::fromLatin1(row.newest)), row.unseen) << row.name;
    // With no entries the second argument is the answer.
    EXPECT_EQ(newestVersion({}, QStringLiteral("0.1.0")), QStringLiteral("0.1.0"));
    // The list's order decides, not the numbers: "2.0" stands before "9.9" and wins. The release
    // notes must therefore be kept newest first.
    EXPECT_EQ(newestVersion({ { QStringLiteral("2.0"), {}, {}, {} }, { QStringLiteral("9.9"), {}, {}, {} } },
                  QStringLiteral("0.1.0")),
        QStringLiteral("2.0"))
        << "the first entry, not the highest";
}

// A new release note changes the numbers in this test and in others below: the count of 23 also
// appears in the panel tests, and "1.6.6" as the newest version in the panel and top bar tests.
TEST(WhatsNewNotes, TheListIsNewestFirstInTheUILanguage)
{
    const auto notch = std::make_shared<const FakeNotchedScreen>(true);
    setAppLanguage(QStringLiteral("it"));
    const QList<WhatsNewEntry> italian = whatsNewEntries(*notch);
    // Fatal because first() and last() below need a list that is not empty.
    ASSERT_EQ(italian.size(), 23);
    EXPECT_EQ(italian.first().version, QStringLiteral("1.6.6"));
    EXPECT_EQ(italian.first().date, QStringLiteral("Settembre 2026"));
    EXPECT_EQ(italian.last().version, QStringLiteral("1.0.0"));
    EXPECT_EQ(italian.last().title, QStringLiteral("Quenvale è arrivato"));
    for (const WhatsNewEntry& entry : italian)
        EXPECT_FALSE(entry.bullets.isEmpty()) << entry.version.toStdString();
    setAppLanguage(QStringLiteral("en"));
    // The texts are resolved when the list is built, so the list is asked for again after the
    // language changes.
    const QList<WhatsNewEntry> english = whatsNewEntries(*notch);
    EXPECT_EQ(english.first().title, QStringLiteral("The logo slides back into the notch with the card"));
    EXPECT_EQ(english[1].bullets.first(),
        QStringLiteral("Your Dictations history now has \"Correct\": fix the wrong word and Quenvale remembers it "
                       "from then on."));
    EXPECT_EQ(english.last().date, QStringLiteral("July 2026"));
    setAppLanguage(QStringLiteral("it"));
}

// Where no notch home exists no note speaks of the notch: a note about it goes whole, a line about it goes
// from its note, in either language.
TEST(WhatsNewNotes, WithoutANotchedScreenNoNoteSpeaksOfTheNotch)
{
    const FakeNotchedScreen none(false);
    for (const char* language : { "it", "en" }) {
        SCOPED_TRACE(language);
        setAppLanguage(QString::fromLatin1(language));
        const QList<WhatsNewEntry> entries = whatsNewEntries(none);
        // Three of the 23 notes go whole. Version 1.6.6 is one of them, which is why the list now
        // starts at 1.6.5.
        EXPECT_EQ(entries.size(), 20);
        EXPECT_EQ(entries.first().version, QStringLiteral("1.6.5"));
        for (const WhatsNewEntry& entry : entries) {
            EXPECT_FALSE(entry.title.contains(QStringLiteral("notch"), Qt::CaseInsensitive)) << entry.title.toStdString();
            // Dropping single lines must not leave a note with nothing under its title.
            EXPECT_FALSE(entry.bullets.isEmpty()) << entry.version.toStdString();
            for (const QString& bullet : entry.bullets)
                EXPECT_FALSE(bullet.contains(QStringLiteral("notch"), Qt::CaseInsensitive)) << bullet.toStdString();
        }
        EXPECT_EQ(entries.first().bullets.size(), 2) << "the line about the notch's alerts is gone";
    }
    setAppLanguage(QStringLiteral("it"));
}

// Each time the panel is shown it first writes the newest version to its store and then calls the
// host's callback. Building the panel does neither.
TEST(WhatsNewPanel, EveryShowStoresTheNewestVersionThenReportsSeen)
{
    const auto notch = std::make_shared<const FakeNotchedScreen>(true);
    OwnStore own;
    UserDefaults& defaults = own.defaults;
    // Clearing the key in the standard store first gives the later check its meaning: if the key
    // is there afterwards, the panel wrote to the wrong store.
    removeSetting(UserDefaults::standard(), SettingsKeys::whatsNewLastSeenVersion);
    writeSetting(defaults, SettingsKeys::whatsNewLastSeenVersion, QStringLiteral("9.9.9"));
    EXPECT_TRUE(hasUnseenWhatsNew(defaults, *notch)) << "a newer stored version is unseen too";
    int seen = 0;
    WhatsNewPanel panel(defaults, notch, [&] {
        // The value is stored before the host hears of it.
        EXPECT_EQ(defaults.stringValue(lastSeenKey), QStringLiteral("1.6.6"));
        ++seen;
    });
    EXPECT_EQ(panel.cardCount(), 23);
    EXPECT_EQ(seen, 0) << "made, not shown";
    panel.show();
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(hasUnseenWhatsNew(defaults, *notch));
    EXPECT_FALSE(UserDefaults::standard().contains(lastSeenKey)) << "only the store the panel was given is written";
    // The panel has to be hidden in between, since show() on a widget that is already visible does
    // nothing and would not be reported.
    panel.hide();
    panel.show();
    EXPECT_EQ(seen, 2) << "shown again, reported again";

    // Built without a store or a callback, the panel only displays the notes. The key is removed
    // from the other store before it is shown, so a write to either store would show up as a key
    // that exists.
    WhatsNewPanel rendering(notch);
    removeSetting(defaults, SettingsKeys::whatsNewLastSeenVersion);
    rendering.show();
    EXPECT_FALSE(defaults.contains(lastSeenKey));
    EXPECT_FALSE(UserDefaults::standard().contains(lastSeenKey));
}

TEST(WhatsNewPanel, ALanguageChangeRebuildsTheCards)
{
    const auto notch = std::make_shared<const FakeNotchedScreen>(true);
    setAppLanguage(QStringLiteral("it"));
    WhatsNewPanel panel(notch);
    // The children are looked up afresh on every call, because a rebuild may replace them and
    // pointers kept from before the change could dangle.
    const auto texts = [&] {
        QStringList all;
        for (const KitText* text : panel.findChildren<KitText*>())
            all << text->text();
        return all;
    };
    EXPECT_TRUE(texts().contains(QStringLiteral("Novità")));
    setAppLanguage(QStringLiteral("en"));
    EXPECT_TRUE(texts().contains(QStringLiteral("What's new")));
    // The test runs no event loop after the language change, so the old texts must be gone at
    // once. Old cards that merely waited for a deferred deletion would still be found as children
    // here.
    EXPECT_FALSE(texts().contains(QStringLiteral("Novità")));
    // The cards are replaced, not added to the old ones.
    EXPECT_EQ(panel.cardCount(), 23);
    setAppLanguage(QStringLiteral("it"));
}

// The bar keeps its own unseen flag. It starts from the store the bar was given and is cleared by
// the panel's report, not by reading the store again, so removing the key near the end does not
// bring the dot back.
TEST(MainTopBar, TheDotStaysUntilThePanelReportsTheNotesSeen)
{
    const auto notch = std::make_shared<const FakeNotchedScreen>(true);
    OwnStore own;
    UserDefaults& defaults = own.defaults;
    ManualClock clock;
    // The standard store says seen: the bar reads the store it was given, where the notes are unseen.
    writeSetting(UserDefaults::standard(), SettingsKeys::whatsNewLastSeenVersion, QStringLiteral("1.6.6"));
    {
        writeSetting(defaults, SettingsKeys::whatsNewLastSeenVersion, QStringLiteral("1.6.6"));
        MainTopBar bar(defaults, clock, notch, {});
        EXPECT_FALSE(bar.unseenNews());
        EXPECT_FALSE(bar.whatsNewButton()->unseen());
    }
    removeSetting(defaults, SettingsKeys::whatsNewLastSeenVersion);
    QWidget window;
    // The window owns this bar and deletes it, hence the plain new. The key was removed before
    // this line because the bar must find the notes unseen when it is built.
    auto* bar = new MainTopBar(defaults, clock, notch, {}, &window);
    window.resize(900, 60);
    window.show();
    EXPECT_TRUE(bar->unseenNews());
    bar->openWhatsNew();
    ASSERT_TRUE(bar->showWhatsNew());
    // Fatal because the next check dereferences the panel.
    ASSERT_TRUE(bar->whatsNewPanel());
    EXPECT_EQ(bar->whatsNewPanel()->size(), QSize(380, 480));
    // The report may arrive only once the event loop has run, so this waits for it. The panel
    // stores before it reports, and the value can be read as soon as the flag has dropped.
    EXPECT_TRUE(waitFor([&] { return !bar->unseenNews(); })) << "the panel shown reports the notes seen";
    EXPECT_EQ(defaults.stringValue(lastSeenKey), QStringLiteral("1.6.6"));
    // Opening again while open keeps the one popover.
    WhatsNewPanel* first = bar->whatsNewPanel();
    bar->openWhatsNew();
    EXPECT_EQ(bar->whatsNewPanel(), first);
    // Once cleared, the dot stays away for the bar's life, even if the stored value changes.
    removeSetting(defaults, SettingsKeys::whatsNewLastSeenVersion);
    EXPECT_FALSE(bar->unseenNews());
    // The standard store is shared with the other tests, so the key written above is taken out
    // again.
    removeSetting(UserDefaults::standard(), SettingsKeys::whatsNewLastSeenVersion);
}

TEST(WhatsNewButton, TheDotSitsOnTheSymbolsTopTrailingCorner)
{
    WhatsNewButton button;
    // The button is in no layout, so it is given its preferred size by hand; the check that the
    // dot is not cut off then holds for that size.
    button.resize(button.sizeHint());
    const QRectF symbol = button.symbolBox();
    EXPECT_EQ(symbol.size(), QSizeF(15, 15));
    const QRectF dot = button.dotBox();
    EXPECT_EQ(dot.size(), QSizeF(7, 7));
    // The dot sticks out 4 points to the right and, by the next check, 3 above. Being 7 by 7, it
    // still covers a piece of the symbol's box 3 wide and 4 high.
    EXPECT_DOUBLE_EQ(dot.right(), symbol.right() + 4);
    EXPECT_DOUBLE_EQ(dot.top(), symbol.top() - 3);
    EXPECT_TRUE(QRectF(button.rect()).contains(dot)) << "the dot is not cut off";
    setAppLanguage(QStringLiteral("en"));
    // This button is made after the language change, so the check covers the tooltip of a new
    // button and not whether an existing one follows the change.
    WhatsNewButton english;
    EXPECT_EQ(english.toolTip(), QStringLiteral("What's new and updates"));
    setAppLanguage(QStringLiteral("it"));
}

} // namespace
