#include "core/AppFolders.h"
#include "core/SettingsKeys.h"
#include "engines/Downloader.h"
#include "engines/ModelCatalog.h"
#include "core/Localization.h"
#include "onboarding/ModelDownloadNotice.h"
#include "onboarding/OnboardingModels.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "support/ManualClock.h"
#include "support/StandInServer.h"
#include "support/TextFit.h"
#include "support/TestEnvironment.h"
#include "support/PlantedDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLayout>
#include <QThread>

#include <atomic>
#include <vector>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}

void clearModelKeys()
{
    for (const char* key : { "asrTier", "cleanupTier", "cleanupLevel", "language", "cleanupCloud", "onboardingDone" })
        removeStoredValue(defaults(), QString::fromLatin1(key));
}

bool pumpUntil(const std::function<bool()>& condition, ManualClock* clock = nullptr)
{
    for (int i = 0; i < 6000; ++i) {
        QCoreApplication::processEvents();
        if (clock && clock->pending() > 0)
            clock->advance(std::chrono::seconds(3));
        if (condition())
            return true;
        QThread::msleep(5);
    }
    return false;
}

// A catalog file as present (sparse: no disk is used).
void install(const ModelCatalog::Entry& entry, const QString& folder)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + entry.fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(entry.expectedSize > 0 ? entry.expectedSize : 100000001));
}
} // namespace

// The first run takes the defaults; a later show keeps the tiers the user chose since.
TEST(OnboardingModelDefaults, FirstRunSetsTheTiersALaterShowKeepsTheUsersChoice)
{
    clearModelKeys();
    const LogMark mark;
    OnboardingModels::applyOnboardingModelDefaults(defaults());
    EXPECT_EQ(defaults().stringValue(SettingsKeys::asrTier.name()), QStringLiteral("best"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::cleanupTier.name()), QStringLiteral("full"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("medium"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::language.name()), QStringLiteral("it"));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: default modelli impostati (asr=best, "
                                                     "cleanup=full/medium, lingua=it, cartella=Application Support)")));

    // Never onboarded: the defaults win over what an older run left; the language is kept.
    writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("fast"));
    writeSetting(defaults(), SettingsKeys::language, QStringLiteral("misto"));
    OnboardingModels::applyOnboardingModelDefaults(defaults());
    EXPECT_EQ(defaults().stringValue(SettingsKeys::asrTier.name()), QStringLiteral("best"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::language.name()), QStringLiteral("misto"));

    // Onboarded (a replay, a sign-out): the user's tiers stay; only an absent key is filled in.
    writeSetting(defaults(), SettingsKeys::onboardingDone, true);
    writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("fast"));
    writeSetting(defaults(), SettingsKeys::cleanupLevel, QStringLiteral("light"));
    removeSetting(defaults(), SettingsKeys::cleanupTier);
    OnboardingModels::applyOnboardingModelDefaults(defaults());
    EXPECT_EQ(defaults().stringValue(SettingsKeys::asrTier.name()), QStringLiteral("fast"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::cleanupLevel.name()), QStringLiteral("light"));
    EXPECT_EQ(defaults().stringValue(SettingsKeys::cleanupTier.name()), QStringLiteral("full"));
    clearModelKeys();
}

TEST(OnboardingModelDefaults, MissingModelsFollowTheTiersAndWhereCleanupRuns)
{
    clearModelKeys();
    QTemporaryDir folder(testHome() + QStringLiteral("/models-XXXXXX"));
    const QString models = folder.path();
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    const auto& full = ModelCatalog::cleanupModel(QStringLiteral("full"));

    // Cloud cleanup is the default: only the speech model counts.
    writeSetting(defaults(), SettingsKeys::cleanupTier, QStringLiteral("full"));
    auto missing = OnboardingModels::missingModels(defaults(), models);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.first().id, best.id);

    writeSetting(defaults(), SettingsKeys::cleanupCloud, false);
    missing = OnboardingModels::missingModels(defaults(), models);
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing.at(1).fileName, full.fileName);

    // An unlisted speech tier is the best one; an unlisted cleanup tier is "none", never downloaded.
    writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("unheard-of"));
    writeSetting(defaults(), SettingsKeys::cleanupTier, QStringLiteral("unheard-of"));
    missing = OnboardingModels::missingModels(defaults(), models);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing.first().id, best.id);

    install(best, models);
    EXPECT_TRUE(OnboardingModels::missingModels(defaults(), models).isEmpty());
    int restarts = 0;
    const LogMark mark;
    ManualClock clock;
    BackgroundModelDownloads downloads(
        models, [&] { ++restarts; }, clock);
    downloads.start(defaults());
    EXPECT_FALSE(downloads.active());
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(mark.since().contains(
        QStringLiteral("onboarding: modelli già presenti, nessun download in background necessario")));
    clearModelKeys();
}

// The chain against a loopback mirror: each model in turn, then one restart of the speech server; a
// failure abandons the rest until the next launch.
class BackgroundDownloadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearModelKeys();
        writeSetting(defaults(), SettingsKeys::cleanupCloud, false);
        writeSetting(defaults(), SettingsKeys::asrTier, QStringLiteral("best"));
        writeSetting(defaults(), SettingsKeys::cleanupTier, QStringLiteral("full"));
        server.get("/ok/(.*)", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(content.toStdString(), "application/octet-stream");
        });
        server.get(
            "/missing/(.*)", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // A file server whose connection drops halfway through every answer while dropping is set (a Range
        // request gets the whole file again, and breaks off the same way); whole answers once it is cleared.
        server.get("/drops/(.*)", [this](const httplib::Request&, httplib::Response& response) {
            if (!dropping) {
                response.set_content(content.toStdString(), "application/octet-stream");
                return;
            }
            respondHalfThenDrop(response, content);
        });
        ASSERT_TRUE(server.start());
    }
    void TearDown() override { clearModelKeys(); }

    // Downloads the entry from the stand-in instead of the hub, as a file of the content's size.
    BackgroundModelDownloads::DownloaderFactory from(std::function<QString(const ModelCatalog::Entry&)> prefix)
    {
        return [this, prefix](const ModelCatalog::Entry& entry) {
            ModelCatalog::Entry local = entry;
            local.url = QUrl(server.baseUrl() + prefix(entry) + entry.fileName);
            local.expectedSize = content.size();
            local.sha256.clear();
            requested.append(entry.fileName);
            return std::make_unique<Downloader>(local, folder.path(), clock);
        };
    }

    QTemporaryDir folder { testHome() + QStringLiteral("/chain-XXXXXX") };
    StandInServer server;
    QByteArray content = QByteArray(200000, 'q');
    QStringList requested;
    ManualClock clock;
    std::atomic<bool> dropping { true };
};

TEST_F(BackgroundDownloadsTest, DownloadsEachMissingModelThenRestartsTheSpeechServerOnce)
{
    int restarts = 0;
    std::optional<bool> finished;
    const LogMark mark;
    BackgroundModelDownloads downloads(
        folder.path(), [&] { ++restarts; }, clock, from([](auto&) { return QStringLiteral("/ok/"); }));
    QObject::connect(&downloads, &BackgroundModelDownloads::finished, [&](bool ok) { finished = ok; });
    downloads.start(defaults());
    EXPECT_TRUE(downloads.active());
    downloads.start(defaults()); // a second start while running does nothing
    ASSERT_TRUE(pumpUntil([&] { return restarts > 0; }, &clock)) << mark.since().toStdString();
    EXPECT_EQ(finished, true);
    EXPECT_FALSE(downloads.active());
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    const auto& full = ModelCatalog::cleanupModel(QStringLiteral("full"));
    EXPECT_EQ(requested, (QStringList { best.fileName, full.fileName }));
    EXPECT_TRUE(QFile::exists(folder.path() + QLatin1Char('/') + best.fileName));
    EXPECT_TRUE(QFile::exists(folder.path() + QLatin1Char('/') + full.fileName));
    const QString log = mark.since();
    EXPECT_TRUE(log.contains(QStringLiteral("onboarding: avvio download modelli in BACKGROUND — ") + best.fileName
        + QStringLiteral(", ") + full.fileName));
    EXPECT_TRUE(
        log.contains(QStringLiteral("onboarding: ") + best.fileName + QStringLiteral(" scaricato in background")));
    EXPECT_TRUE(log.contains(QStringLiteral("onboarding: download modelli in background COMPLETATO")));
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 1);
}

TEST_F(BackgroundDownloadsTest, AFailedSpeechModelLeavesTheCleanupModelForTheNextLaunch)
{
    int restarts = 0;
    std::optional<bool> finished;
    const LogMark mark;
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    BackgroundModelDownloads downloads(
        folder.path(), [&] { ++restarts; }, clock, from([&](const ModelCatalog::Entry& entry) {
            return entry.fileName == best.fileName ? QStringLiteral("/missing/") : QStringLiteral("/ok/");
        }));
    QObject::connect(&downloads, &BackgroundModelDownloads::finished, [&](bool ok) { finished = ok; });
    downloads.start(defaults());
    ASSERT_TRUE(pumpUntil([&] { return finished.has_value(); }, &clock)) << mark.since().toStdString();
    EXPECT_EQ(finished, false);
    EXPECT_FALSE(downloads.active());
    EXPECT_EQ(requested, QStringList { best.fileName });
    EXPECT_GT(server.count(QByteArray("/missing/") + best.fileName.toUtf8()), 0) << "the mirror was asked";
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(
        mark.since().contains(QStringLiteral("onboarding: download ") + best.fileName + QStringLiteral(" fallito: ")));
    EXPECT_TRUE(mark.since().contains(QStringLiteral(" — riprende al prossimo avvio")));
    EXPECT_FALSE(QFile::exists(folder.path() + QLatin1Char('/') + best.fileName));
}

namespace {
// The notice's text and whether its retry button is shown, as the user sees them.
struct NoticeView {
    bool shown;
    QString text;
    bool retry;
};

NoticeView seen(const ModelDownloadNotice& notice)
{
    return { !notice.isHidden(), notice.message(), !notice.retryButton()->isHidden() };
}
} // namespace

// A download whose connection drops halfway, every time: the chain gives up, the notice in the onboarding and
// in the main window says so and offers to try again; once the file server answers whole, the retry brings
// the models in, restarts the speech server and the notice goes.
TEST_F(BackgroundDownloadsTest, AFailedDownloadIsShownWithARetryThatBringsTheModelsIn)
{
    setAppLanguage(QStringLiteral("en"));
    int restarts = 0;
    std::optional<bool> finished;
    const LogMark mark;
    BackgroundModelDownloads downloads(
        folder.path(), [&] { ++restarts; }, clock, from([](auto&) { return QStringLiteral("/drops/"); }));
    EXPECT_EQ(BackgroundModelDownloads::current(), &downloads);
    QObject::connect(&downloads, &BackgroundModelDownloads::finished, [&](bool ok) { finished = ok; });
    ModelDownloadNotice notice(&downloads);
    EXPECT_TRUE(notice.isHidden()) << "nothing to say before a download";
    downloads.start(defaults());
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen(notice).shown);
    EXPECT_TRUE(seen(notice).text.startsWith(QStringLiteral("Downloading the models: "))) << seen(notice).text.toStdString();
    EXPECT_FALSE(seen(notice).retry);

    ASSERT_TRUE(pumpUntil([&] { return finished.has_value(); }, &clock)) << mark.since().toStdString();
    EXPECT_EQ(finished, false);
    ASSERT_TRUE(downloads.failure().has_value());
    const auto& best = ModelCatalog::speechModel(QStringLiteral("best"));
    EXPECT_GT(server.count(QByteArray("/drops/") + best.fileName.toUtf8()), 1) << "the download was retried";
    EXPECT_TRUE(seen(notice).shown);
    // The failure, then why (a connection that drops is the network's).
    EXPECT_EQ(seen(notice).text, ModelDownloadNotice::failureText(downloads.failureCause()));
    EXPECT_TRUE(seen(notice).text.startsWith(
        QStringLiteral("The model download failed: without a model dictation cannot work.")));
    EXPECT_TRUE(seen(notice).retry);
    EXPECT_FALSE(QFile::exists(folder.path() + QLatin1Char('/') + best.fileName));
    EXPECT_EQ(restarts, 0);

    // The same notice in the user's language.
    setAppLanguage(QStringLiteral("de"));
    EXPECT_EQ(ModelDownloadNotice::retryLabel(), QStringLiteral("Noch mal versuchen"));
    setAppLanguage(QStringLiteral("en"));

    dropping = false;
    finished.reset();
    notice.retryButton()->trigger();
    EXPECT_TRUE(downloads.active());
    EXPECT_FALSE(downloads.failure().has_value());
    EXPECT_FALSE(seen(notice).retry) << "no retry while the download runs";
    ASSERT_TRUE(pumpUntil([&] { return finished.has_value(); }, &clock)) << mark.since().toStdString();
    EXPECT_EQ(finished, true);
    EXPECT_TRUE(QFile::exists(folder.path() + QLatin1Char('/') + best.fileName));
    EXPECT_TRUE(mark.since().contains(QStringLiteral("onboarding: download modelli ripreso a richiesta")));
    EXPECT_TRUE(notice.isHidden()) << "the notice stays after the models came in";
    QCoreApplication::processEvents();
    EXPECT_EQ(restarts, 1);
}

// The notice at its narrowest (the main window at its minimum width): in every interface language the text
// wraps whole beside the retry button, neither cut nor under it, and the row is mirrored in Arabic and Urdu.
TEST(ModelDownloadNoticeLayout, FitsInEveryLanguageAtItsNarrowestWidth)
{
    const QString before = appLanguage(UserDefaults::standard());
    for (const QString& code : supportedLanguageCodes()) {
        SCOPED_TRACE(code.toStdString());
        setAppLanguage(code);
        QWidget frame;
        const bool rtl = code == QStringLiteral("ar") || code == QStringLiteral("ur");
        frame.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* notice = new ModelDownloadNotice(nullptr, &frame);
        notice->present({ ModelDownloadNotice::Shown::Kind::failure });
        // As the main window's column and the onboarding window size it.
        notice->setGeometry(0, 0, 600, notice->heightForWidth(600));
        frame.resize(640, 400);
        frame.show();
        QCoreApplication::processEvents();
        notice->layout()->activate();
        auto* text = notice->findChild<KitText*>();
        ASSERT_TRUE(text);
        const QRect button = notice->retryButton()->geometry();
        EXPECT_FALSE(text->geometry().intersects(button)) << "the text runs under the button";
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the text is cut";
        EXPECT_GE(button.width(), notice->retryButton()->sizeHint().width()) << "the button's label is cut";
        EXPECT_EQ(text->geometry().center().x() > button.center().x(), rtl) << "the row is not mirrored";
        // At a width its text fits in one line, the line starts at the reading side: the full stop lands on the
        // other side, next to the button.
        notice->setGeometry(0, 0, 1200, notice->heightForWidth(1200));
        notice->layout()->activate();
        QRectF ink;
        for (const TextFit::Shown& shown : TextFit::texts(&frame))
            if (shown.widget == text)
                ink |= shown.ink;
        ASSERT_FALSE(ink.isEmpty());
        const QRectF box(text->mapTo(&frame, QPointF(0, 0)), QSizeF(text->size()));
        EXPECT_EQ(box.right() - ink.right() < ink.left() - box.left(), rtl)
            << "the text " << ink.left() << ".." << ink.right() << " in " << box.left() << ".." << box.right();
        EXPECT_EQ(notice->message(), ModelDownloadNotice::failureText());
    }
    setAppLanguage(before);
}

// A failed download says why where the user can act on it; a language chosen while it shows replaces its
// words and its button's.
TEST(ModelDownloadNoticeTexts, SaysWhyAndFollowsTheInterfaceLanguage)
{
    setAppLanguage(QStringLiteral("en"));
    const QString failed = QStringLiteral("The model download failed: without a model dictation cannot work.");
    struct Case {
        const char* name;
        EngineError::Cause cause;
        QString expected;
    };
    const std::vector<Case> cases = {
        { "offline", EngineError::Cause::offline,
            failed + QStringLiteral(" No connection to the model server: check the network and try again.") },
        { "server error", EngineError::Cause::server,
            failed + QStringLiteral(" The model server answered with an error: try again later.") },
        { "disk full", EngineError::Cause::diskFull,
            failed + QStringLiteral(" The disk is full: free some space and try again.") },
        { "anything else", EngineError::Cause::other, failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelDownloadNotice notice(nullptr);
        notice.present({ ModelDownloadNotice::Shown::Kind::failure, 0, c.cause });
        EXPECT_EQ(notice.message(), c.expected);
    }

    ModelDownloadNotice notice(nullptr);
    notice.present({ ModelDownloadNotice::Shown::Kind::failure, 0, EngineError::Cause::offline });
    setAppLanguage(QStringLiteral("ru"));
    QCoreApplication::processEvents();
    EXPECT_EQ(notice.message(), ModelDownloadNotice::failureText(EngineError::Cause::offline));
    EXPECT_TRUE(notice.message().startsWith(QStringLiteral("Не удалось загрузить модель"))) << notice.message().toStdString();
    EXPECT_EQ(notice.retryText(), ModelDownloadNotice::retryLabel());
    EXPECT_NE(notice.retryText(), QStringLiteral("Try again"));
    setAppLanguage(QStringLiteral("en"));
}
