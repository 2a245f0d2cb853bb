/*
 * Follows what clearing the history undoes in the learning parts of the program. Both tests build
 * production history stores over a NullAccountToken, wrap them in dictation records, hand those to
 * PipelineServices::production and then call clear() on the same stores. One test then looks at
 * the file of learned rules, the other at the Redictation object that the learning and the records
 * share. The services have to be built before the clear, as both tests check its effect on a wired
 * program.
 */
#include "dictation/pipeline/PipelineServices.h"
#include "core/AccountToken.h"
#include "platform/AudioCapture.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/AudioTools.h"
#include "dictation/AudioArchive.h"

#include "dictation/AudioRecorder.h"
#include "dictation/pipeline/HistoryDictationRecords.h"
#include "engines/EngineEnvironment.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/AfterDeliveryLearning.h"
#include "learning/EditActivityMonitor.h"
#include "learning/Redictation.h"
#include "platform/UserDefaults.h"
#include "textproc/CurrentAccount.h"
#include "textproc/LearnedCorrections.h"

#include "support/InstalledLearningDesktop.h"

#include <gtest/gtest.h>

#include <QFile>

// The learned corrections come from the history: clearing it in the program clears them too.
TEST(PipelineServicesProduction, ClearingTheHistoryResetsTheLearnedCorrections)
{
    const QString file = CurrentAccount::learnedCorrectionsFile();
    LearnedCorrections::Rule rule;
    rule.from = QStringLiteral("milanno");
    rule.to = QStringLiteral("Milano");
    rule.hits = 3;
    rule.last = QStringLiteral("2025-03-14T09:00:00Z");
    // The rule is written straight to the account's file, so no dictation has to teach it first.
    // The two assertions below prove that the file was there and readable; without them the checks
    // after the clear would also pass if nothing had ever been saved.
    LearnedCorrections::save({rule}, file);
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(LearnedCorrections::loadRules(file).size(), 1u);

    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    // Nothing reads this variable, but its name keeps the services, and what they own, alive until
    // the end of the test and so during clear().
    const PipelineServices services = PipelineServices::production(recorder,
        HistoryDictationRecords::production(
            stores, AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()), installedLearningDesktop()),
        std::make_shared<Injector>(Injector::Facilities {}), EngineEnvironment::makeNull(UserDefaults::standard()));
    stores.history->clear();
    EXPECT_FALSE(QFile::exists(file));
    // Loading from the path that is now missing gives an empty list, not an error.
    EXPECT_TRUE(LearnedCorrections::loadRules(file).empty());
}

// After a delivery the program watches what the user does; clearing the history also forgets the dictations
// a re-dictation could pair with.
TEST(PipelineServicesProduction, DeliveryStartsLearningAndClearingTheHistoryForgetsRecentDictations)
{
    // One object in three hands: the learning and the records get it below, and the test keeps it
    // to record dictations directly and see what the clear left of them.
    const auto redictation = std::make_shared<Redictation>();
    const HistoryStores stores
        = HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main());
    const auto records = std::make_shared<HistoryDictationRecords>(stores,
        AudioArchive::ofSignedInAccount(Facility<AudioTools>::get()),
        AfterDeliveryLearning::production(
            std::make_shared<EditActivityMonitor>(EditActivityMonitor::Parts::production(installedLearningDesktop())),
            redictation, installedLearningDesktop()),
        redictation);
    AudioRecorder recorder(Facility<AudioCapture>::get(), Facility<AudioTools>::get());
    const PipelineServices services = PipelineServices::production(
        recorder, records, std::make_shared<Injector>(Injector::Facilities {}), EngineEnvironment::makeNull(UserDefaults::standard()));
    EXPECT_TRUE(services.records->watchesEdits());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString app = QStringLiteral("org.telegram.desktop");
    // Dictation A is recorded and then marked as discarded, which makes it the earlier half of a
    // possible pair.
    redictation->record({ QStringLiteral("A"), QStringLiteral("vado a milanno"), app, now });
    (void)redictation->noteDiscarded(QStringLiteral("A"), EditActivity::Verdict::discarded());
    stores.history->clear();
    // B is made to look like a second try at A: same application, five seconds later, only
    // "milanno" changed to "Milano". The nullopt therefore means that A was no longer there to
    // pair with.
    EXPECT_EQ(redictation->record({ QStringLiteral("B"), QStringLiteral("vado a Milano"), app, now.addSecs(5) }),
        std::nullopt);
}
