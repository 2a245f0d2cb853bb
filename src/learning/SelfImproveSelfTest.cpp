/*
 * Runs one forced review from end to end on made-up data and checks what comes out. run() builds
 * settings, history and learned files inside one temporary folder, feeds in three dictations, and
 * gives the reviewer a model with a fixed answer. The verdict reads both the review's own result
 * and the automatic dictionary it left in the temporary settings. The real reviewer code does the
 * work in between, so only the model, the account environment and the data are substitutes.
 */
#include "learning/SelfImproveSelfTest.h"

#include "core/SettingsKeys.h"

#include "core/AppFolders.h"
#include "core/Settings.h"
#include "history/TranscriptionHistoryStore.h"
#include "learning/ReviewerModel.h"
#include "learning/SelfImproveReviewer.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "textproc/AccountLearnContext.h"
#include "textproc/DictionaryTerms.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace SelfImproveSelfTest {

namespace {

class FakeModel final : public ReviewerModel {
public:
    // The prompt is ignored, so a pass says nothing about how the dictations were worded for the
    // model.
    std::optional<QString> answer(const QString&) override
    {
        // Both names are filled in by one arg() call, giving dictionaryCandidates "Zorvani" plus
        // the product name, and emergingTerms "agentic": the same three terms run() looks for
        // afterwards.
        return QStringLiteral("{\"dictionaryCandidates\": [\"%1\", \"%2\"], \"emergingTerms\": [\"agentic\"]}")
            .arg(kInventedName, kProductName);
    }
};

TranscriptionRecord sample(const QString& raw, const QString& finalText, std::optional<QString> target)
{
    TranscriptionRecord record = TranscriptionRecord::make(QDateTime::currentDateTimeUtc(), raw, finalText, target);
    // A fresh id for each record keeps the samples distinct even when two are made within the same
    // millisecond.
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return record;
}

// The self-test's own folder and terms; nothing leaves the machine.
class SelfTestEnvironment final : public ReviewerEnvironment {
public:
    // Only the folder's path is kept, so the QTemporaryDir must outlive this object: its
    // destructor removes the files.
    SelfTestEnvironment(QString scope, const QTemporaryDir& folder, QStringList userTerms)
        : m_scope(std::move(scope))
        , m_folder(folder.path())
        , m_userTerms(std::move(userTerms))
    {
    }
    QString scope() const override { return m_scope; }
    QString learnedCorrectionsFile() const override
    {
        return m_folder.filePath(QStringLiteral("learned-corrections.json"));
    }
    QString rewardLogFile() const override { return m_folder.filePath(QStringLiteral("reward-log.jsonl")); }
    QStringList userTerms() const override { return m_userTerms; }
    bool localDataStorageEnabled() const override { return true; }
    QUrl uploadURL() const override { return {}; }
    HttpResult send(const HttpRequest&) override
    {
        // A ready-made error stands in for the network call, whatever the sharing switch says.
        return HttpResult { HttpError::other, QStringLiteral("self-test"), {} };
    }

private:
    QString m_scope;
    QDir m_folder;
    QStringList m_userTerms;
};

} // namespace

bool run(const UserDefaults& userSettings, const QStringList& userTerms, Scheduler& scheduler)
{
    qv::log(QStringLiteral("self-improve SELFTEST: avvio"));
    // Declared before the settings, the history and the reviewer, so it is destroyed after them
    // and the folder goes last.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("quenvale-selftest-XXXXXX")));
    if (!folder.isValid()) {
        qv::log(QStringLiteral("self-improve SELFTEST: FAIL"));
        return false;
    }
    UserDefaults settings(folder.filePath(QStringLiteral("defaults.json")));
    // A capture session of the user still skips the review, as it would for the real one.
    restoreStoredValue(settings, SettingsKeys::werCapture, storedValue(userSettings, SettingsKeys::werCapture));
    writeSetting(settings, SettingsKeys::shareWordsEnabled, false);
    TranscriptionHistoryStore history(
        folder.filePath(QStringLiteral("quenvale-selftest-%1.jsonl").arg(QUuid::createUuid().toString())));
    const QString target = QStringLiteral("com.apple.dt.selftest");
    const QString misheardName = QStringLiteral("zorvany");
    const QString misheardProduct = QStringLiteral("quen vale");
    // The raw text has the misheard spelling and the final text the right one, "zorvany" against
    // "Zorvani". The third record repeats the pair, so each correction is seen in two dictations.
    history.append(sample(QStringLiteral("ho aggiornato %1 e %2").arg(misheardName, misheardProduct),
        QStringLiteral("ho aggiornato %1 e %2").arg(kInventedName, kProductName), target));
    // Raw and final text are equal here: this record supplies the emerging term without adding a
    // correction.
    history.append(sample(
        QStringLiteral("il workflow agentic del progetto"), QStringLiteral("il workflow agentic del progetto"), {}));
    history.append(sample(QStringLiteral("%1 e %2 di nuovo").arg(misheardName, misheardProduct),
        QStringLiteral("%1 e %2 di nuovo").arg(kInventedName, kProductName), target));

    // The environment and the dictionary lookup after the review must use the same scope, or the
    // lookup would read another account's list.
    const QString scope = QStringLiteral("anon");
    // The initialisers follow the declaration order of the fields in Parts. The store, settings
    // and scheduler go in as plain pointers and must outlive the reviewer.
    SelfImproveReviewer reviewer(SelfImproveReviewer::Parts {
        std::make_shared<FakeModel>(),
        &history,
        &settings,
        std::make_shared<SelfTestEnvironment>(scope, folder, userTerms),
        std::make_shared<AccountLearnContext>(settings),
        asrCorrections(),
        &Clock::system(),
        &scheduler,
    });
    // Called directly, so it runs on this thread and has finished before the stored terms are
    // read.
    const auto result = reviewer.review(true);
    const QStringList stored = DictionaryTerms::autoDictionaryTerms(settings, scope);
    // An empty result fails at once and guards the accesses after it. The invented name must also
    // have reached the stored dictionary, not just the returned list.
    const bool pass = result && result->applied.contains(kInventedName) && result->applied.contains(kProductName)
        && result->emerging.contains(QStringLiteral("agentic")) && stored.contains(kInventedName);
    if (pass)
        qv::log(QStringLiteral("self-improve SELFTEST: PASS (applicati %1, emergenti %2)")
                    .arg(result->applied.size())
                    .arg(result->emerging.size()));
    else
        qv::log(QStringLiteral("self-improve SELFTEST: FAIL"));
    return pass;
}

bool runSelfImproveSelfTest(const UserDefaults& userSettings, Scheduler& scheduler)
{
    // An unset variable reads as an empty string, so the test is skipped and true means nothing
    // failed. Values such as "true" skip it as well.
    if (qEnvironmentVariable("QUENVALE_SELFIMPROVE_SELFTEST") != QLatin1String("1"))
        return true;
    return run(userSettings, dictionaryTerms(userSettings), scheduler);
}

} // namespace SelfImproveSelfTest
