// The screenshot mode's demo account: the same content at every call, newest first, with the day-old
// records exactly whole days back whatever the calendar says.
#include "devmodes/ScreenshotDemo.h"

#include "account/AuthSession.h"
#include "settings/DevPage.h"
#include "settings/SettingsScenes.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <memory>

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using ScreenshotDemo::sampleDemo;

// secsTo is positive when the record is older than now and compares instants, so time zones do not
// matter. The division drops spare seconds: 4,499 seconds still count as 74 minutes.
qint64 minutesBefore(const QDateTime& now, const TranscriptionRecord& record)
{
    return record.timestamp.secsTo(now) / 60;
}

TEST(ScreenshotDemo, recordsAreNewestFirstWithTheRecentPageThenSixDays)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(10, 30), QTimeZone::utc());
    const auto demo = sampleDemo(now);
    // Six recent records and six days of eight dictations: 6 + 6 * 8 = 54. The assertion stops the
    // test here, since the lines below read up to index 53.
    ASSERT_EQ(demo.records.size(), 54u);
    // Strictly greater, so two records sharing a timestamp fail as well as two in the wrong order.
    for (size_t i = 1; i < demo.records.size(); ++i)
        EXPECT_GT(demo.records[i - 1].timestamp, demo.records[i].timestamp) << i;
    // The third row is the chat message the correction scenes edit.
    EXPECT_TRUE(demo.records[2].finalText.startsWith(QStringLiteral("Qui sotto ti allego")));
    EXPECT_EQ(demo.records[2].targetBundleID, QStringLiteral("com.tinyspeck.slackmacgap"));
    EXPECT_EQ(minutesBefore(now, demo.records[0]), 3);
    EXPECT_EQ(minutesBefore(now, demo.records[5]), 74);
    EXPECT_EQ(demo.records[3].finalText,
        QStringLiteral("Ok, perfetto. Anche per la parte delle procedure, dove mettiamo \"draft review in use\", tutti "
                       "questi tag sono interni, ok?"));
    // Day d, dictation i: 1440·d + 20·i minutes back, in the coding assistant on even i and the editor on odd.
    const TranscriptionRecord& dayOneFirst = demo.records[6];
    EXPECT_EQ(minutesBefore(now, dayOneFirst), 1440);
    EXPECT_EQ(dayOneFirst.raw,
        QStringLiteral("esempio dettatura numero 0 del giorno 1 con un po di parole in piu per gonfiare il totale"));
    // Index 6 + 8 * (d - 1) + i gives day d, dictation i. The last one, 53, is day 6, dictation 7:
    // 8,640 + 140 = 8,780 minutes back.
    EXPECT_EQ(minutesBefore(now, demo.records[53]), 1440 * 6 + 20 * 7);
    EXPECT_EQ(demo.records[53].targetBundleID, QStringLiteral("com.microsoft.VSCode"));
    for (const TranscriptionRecord& record : demo.records) {
        // A demo record counts as never changed after it was dictated, so its update stamp is its
        // own timestamp in milliseconds.
        EXPECT_EQ(record.updatedAtMs, record.timestamp.toMSecsSinceEpoch());
        EXPECT_FALSE(record.audioFile || record.aiText || record.title || record.preEditText);
    }
}

TEST(ScreenshotDemo, aRunJustAfterMidnightStillGoesBackWholeDays)
{
    // Across a change to summer time too: the records are whole minutes back, not calendar days.
    const QTimeZone rome("Europe/Rome");
    ASSERT_TRUE(rome.isValid());
    // Rome loses an hour on 29 March 2026. Going back 1,440 minutes from 00:02 on the 30th lands
    // on 23:02 on the 28th, while one calendar day back, 00:02 on the 29th, would be only 1,380
    // minutes.
    const QDateTime now(QDate(2026, 3, 30), QTime(0, 2), rome);
    const auto demo = sampleDemo(now);
    EXPECT_EQ(minutesBefore(now, demo.records[6]), 1440);
    EXPECT_EQ(minutesBefore(now, demo.records[0]), 3);
}

TEST(ScreenshotDemo, twoCallsGiveNewIdsAndTheSameContent)
{
    // Both calls get the same instant, so the timestamps can be compared exactly below.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto first = sampleDemo(now);
    const auto second = sampleDemo(now);
    ASSERT_EQ(first.records.size(), second.records.size());
    QSet<QString> ids;
    for (size_t i = 0; i < first.records.size(); ++i) {
        EXPECT_NE(first.records[i].id, second.records[i].id);
        EXPECT_EQ(first.records[i].id, first.records[i].id.toUpper());
        ids.insert(first.records[i].id);
        EXPECT_EQ(first.records[i].finalText, second.records[i].finalText);
        EXPECT_EQ(first.records[i].timestamp, second.records[i].timestamp);
    }
    // The set drops repeats, so equal sizes prove that no id occurs twice within one call.
    EXPECT_EQ(ids.size(), qsizetype(first.records.size()));
    EXPECT_EQ(first.terms.size(), 10);
    EXPECT_EQ(first.terms.front(), QStringLiteral("Quenvale"));
    ASSERT_EQ(first.snippets.size(), 3);
    EXPECT_EQ(first.snippets[2].text, QStringLiteral("Riscrivi questo testo in modo più conciso…"));
}

TEST(ScreenshotDemo, theSortKeepsTheOrderOfRecordsOfTheSameTime)
{
    const QDateTime time = QDateTime::currentDateTimeUtc();
    // The newest record stands between two of equal time. Only a stable sort is sure to give b, a,
    // c; another could swap a and c.
    std::vector<TranscriptionRecord> records
        = { TranscriptionRecord::make(time.addSecs(-60), QStringLiteral("a"), QStringLiteral("a")),
              TranscriptionRecord::make(time, QStringLiteral("b"), QStringLiteral("b")),
              TranscriptionRecord::make(time.addSecs(-60), QStringLiteral("c"), QStringLiteral("c")) };
    ScreenshotDemo::sortRecordsNewestFirst(records);
    EXPECT_EQ(records[0].raw, QStringLiteral("b"));
    EXPECT_EQ(records[1].raw, QStringLiteral("a"));
    EXPECT_EQ(records[2].raw, QStringLiteral("c"));
}

TEST(ScreenshotDemo, theImportedNoteDiffersOnlyInItsSummary)
{
    const qint64 now = 1'789'370'760'000;
    AudioItemWire plain = ScreenshotDemo::plainImport(now);
    const AudioItemWire summarised = ScreenshotDemo::summarisedImport(now);
    EXPECT_EQ(plain.id, QStringLiteral("shot-audio-1"));
    EXPECT_EQ(plain.created_at, now - 3'600'000);
    EXPECT_FALSE(plain.summary || plain.summary_title || plain.title);
    ASSERT_TRUE(summarised.summary_title);
    EXPECT_EQ(*summarised.summary_title, QStringLiteral("Preventivo del sito"));
    // Once the two summary fields are copied over, the whole items must compare equal, so a
    // difference in another compared field fails without being listed here.
    plain.summary = summarised.summary;
    plain.summary_title = summarised.summary_title;
    EXPECT_EQ(plain, summarised);
}

// The developer page is an administrator's: the demo account is one, so its scene shows that page.
TEST(ScreenshotDemo, theDeveloperSettingsSceneShowsTheDeveloperPage)
{
    AuthSession session { AuthSession::Collaborators { .defaults = &UserDefaults::standard() } };
    // The user is applied before the scenes are asked for, because they are built from this
    // session.
    session.applyUser(ScreenshotDemo::demoUser());
    // Each scene on its half: the users one, then the tools one again.
    const std::pair<QString, DevPage::Half> rows[]
        = { { QStringLiteral("settings-dev-utenti"), DevPage::Half::users },
              { QStringLiteral("settings-dev"), DevPage::Half::tools } };
    for (const auto& [name, half] : rows) {
        SCOPED_TRACE(name.toStdString());
        int found = 0;
        for (const UIShots::Scene& scene :
            SettingsScenes::scenes(UserDefaults::standard(), Scheduler::main(), session, nullptr)) {
            if (scene.name() != name)
                continue;
            ++found;
            // The test owns each built view and destroys it at the end of the pass; the page found
            // inside belongs to the view and must not be deleted separately.
            const std::unique_ptr<QWidget> view(scene.build(ColorScheme::light));
            const DevPage* page = view->findChild<DevPage*>();
            ASSERT_TRUE(page);
            EXPECT_EQ(page->half(), half);
        }
        // Without this count a renamed scene would be skipped by the loop and the test would pass
        // unchecked. Two scenes of the same name fail too.
        EXPECT_EQ(found, 1);
    }
    // The session works on the shared standard defaults, so the demo account is signed out before
    // another test uses them.
    session.clearLocalSession();
}

} // namespace
