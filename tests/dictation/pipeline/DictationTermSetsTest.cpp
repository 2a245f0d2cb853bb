/*
 * Checks that the user's dictionary and the automatically gathered terms merge into one list
 * without case duplicates, and that this list reaches the pipeline. The fixture writes both
 * sources into the shared standard defaults. The tests then read them back, first as term sets and
 * then through an engine environment whose terms drive the label stripping.
 */
#include "dictation/pipeline/DictationTermSets.h"
#include "core/AccountToken.h"

#include "core/AccountScope.h"
#include "core/DictationLanguageCheck.h"
#include "personalization/StoredStylePack.h"
#include "dictation/pipeline/PipelineEngineEnvironment.h"
#include "engines/RecognizedTextCleanup.h"
#include "history/HistoryStores.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/AudioTools.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "textproc/CurrentAccount.h"

#include <gtest/gtest.h>

namespace {
class DictationTermSetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDictionaryText(QStringLiteral("Quenvale\nkubernetes\n"), UserDefaults::standard());
        // Kubernetes differs from the dictionary's kubernetes only in case, so it exercises the
        // merge, while Zanforlin comes from this source alone.
        CurrentAccount::setAutoDictionaryTerms(UserDefaults::standard(), {QStringLiteral("Kubernetes"), QStringLiteral("Zanforlin")});
    }
    void TearDown() override
    {
        // The standard defaults outlive the fixture, so terms left here would show up in later
        // tests.
        setDictionaryText(QString(), UserDefaults::standard());
        CurrentAccount::setAutoDictionaryTerms(UserDefaults::standard(), {});
    }
};
} // namespace

TEST_F(DictationTermSetsTest, EverySourceOnceWithTheEarliestWrittenForm)
{
    const DictationTermSets sets = DictationTermSets::current(UserDefaults::standard());
    EXPECT_EQ(sets.all(), (QStringList{QStringLiteral("Quenvale"), QStringLiteral("kubernetes"), QStringLiteral("Zanforlin")}));
    // Automatic terms the user also wrote are left out: Kubernetes is covered by the dictionary's
    // kubernetes, which leaves zanforlin.
    EXPECT_EQ(sets.autoLowercased(), QSet<QString>{QStringLiteral("zanforlin")});
    EXPECT_EQ(sets.learnedCorrectionsContext(UserDefaults::standard()).userTerms, sets.user);
}

// The recognizer can echo any glossary term, and the glossary holds the automatic terms: the label stripping
// must know them too, or the echo is typed into the user's text.
TEST_F(DictationTermSetsTest, PromptEchoesOfAutomaticTermsAreRemoved)
{
    const auto environment = std::make_shared<PipelineEngineEnvironment>(UserDefaults::standard(),
        HistoryStores::production(std::make_shared<NullAccountToken>(), UserDefaults::standard(), Scheduler::main())
            .history,
        std::make_shared<StoredStylePack>(), std::make_shared<NullDictationLanguageCheck>(), AudioTools::makeNull());
    EXPECT_EQ(environment->allDictionaryTerms(), DictationTermSets::current(UserDefaults::standard()).all());
    EXPECT_TRUE(environment->vocabularyHints().contains(QStringLiteral("Zanforlin")));
    // The label and the echoed term go, together with the comma after them; the dictated words
    // stay.
    EXPECT_EQ(RecognizedTextCleanup::cleanRecognizedText(
                  *environment, QStringLiteral("Glossario: Zanforlin, ci vediamo domani")),
        QStringLiteral("ci vediamo domani"));
}
