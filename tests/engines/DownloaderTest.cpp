#include "engines/Downloader.h"

#include "EngineTestSupport.h"
#include "support/ManualClock.h"
#include "support/StandInServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {
// Runs the main thread's events until the condition holds (or 20 s pass).
bool pumpUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 4000; ++i) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

QByteArray payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}
} // namespace

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.get("/ok/model.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(content.toStdString(), "application/octet-stream");
        });
        server.get("/chunked/model.bin", [this](const httplib::Request&, httplib::Response& response) {
            respondChunks(response, {content.left(100), content.mid(100)}, 20, "application/octet-stream");
        });
        server.get("/short/model.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(content.left(content.size() - 10).toStdString(), "application/octet-stream");
        });
        server.get("/slow/model.bin", [this](const httplib::Request& request, httplib::Response& response) {
            // The rest of the file when asked for it, as the model hub answers a resumed download.
            if (request.has_header("Range")) {
                response.set_content(content.toStdString(), "application/octet-stream");
                return;
            }
            QList<QByteArray> chunks;
            for (int i = 0; i < 30; ++i)
                chunks << content.mid(i * 10000, 10000);
            respondChunks(response, chunks, 20, "application/octet-stream");
        });
        server.get("/missing/model.bin", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("Entry not found", "text/plain");
        });
        server.get("/moved/model.bin", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/ok/model.bin");
        });
        // A file server whose first answer breaks off halfway (the connection drops); later ones honour a
        // Range request (206 with the rest), as the model hub does.
        server.get("/drops/model.bin", [this](const httplib::Request& request, httplib::Response& response) {
            ranges.append(QString::fromStdString(request.get_header_value("Range")));
            if (ranges.size() > 1) {
                response.set_content(content.toStdString(), "application/octet-stream");
                return;
            }
            respondHalfThenDrop(response, content);
        });
        // A file server for resuming across runs: its first answer breaks off halfway; later ones send the
        // file it holds now, as the row's server would (see Versioned).
        server.get("/versioned/model.bin", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(versionedMutex);
            ranges.append(QString::fromStdString(request.get_header_value("Range")));
            ifRanges.append(QString::fromStdString(request.get_header_value("If-Range")));
            const Versioned& v = versioned;
            response.set_header("ETag", v.etag);
            if (ranges.size() == 1) {
                respondHalfThenDrop(response, v.content);
                return;
            }
            const bool stale = request.has_header("If-Range") && request.get_header_value("If-Range") != v.etag;
            if (!v.acceptRanges || (v.honourIfRange && stale)) {
                response.status = 200; // the whole file, whatever was asked
                respondChunks(response, { v.content }, 0, "application/octet-stream");
                return;
            }
            response.set_content(v.content.toStdString(), "application/octet-stream");
        });
        ASSERT_TRUE(server.start());
        // A folder of its own: other engine tests leave model files in the home's models folder.
        ASSERT_TRUE(folder.isValid());
        models = folder.path() + QStringLiteral("/models");
    }

    ModelCatalog::Entry entry(const QString& route, bool withHash = false) const
    {
        ModelCatalog::Entry e{QStringLiteral("test"), QStringLiteral("Prova"), QString(), QStringLiteral("model.bin"),
                              QUrl(server.baseUrl() + route), content.size(), {}};
        if (withHash)
            e.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        return e;
    }
    struct Run {
        bool finished = false;
        std::optional<EngineError> error;
        QList<std::tuple<double, qint64, qint64>> progress;
    };
    // Records the downloader's reports into run, which must outlive it.
    static void watch(Downloader& downloader, Run& run)
    {
        downloader.setOnProgress([&run](double f, qint64 w, qint64 e) { run.progress.append({f, w, e}); });
        downloader.setOnCompletion([&run](const std::optional<EngineError>& error) {
            run.finished = true;
            run.error = error;
        });
    }
    // Starts the download and drives it, advancing the retry clock, until it completes.
    Run download(Downloader& downloader)
    {
        Run run;
        watch(downloader, run);
        downloader.start();
        pumpUntil([&] {
            if (clock.pending() > 0)
                clock.advance(std::chrono::seconds(3));
            return run.finished;
        });
        return run;
    }
    QStringList leftovers() const
    {
        QStringList names = QDir(models).entryList(QDir::Files);
        names.removeAll(QStringLiteral("model.bin"));
        return names;
    }

    QTemporaryDir folder{testHome() + QStringLiteral("/downloads-XXXXXX")};
    StandInServer server;
    ManualClock clock;
    QByteArray content = payload(300000);
    QString models;
    QStringList ranges; // the Range header of each request to /drops and /versioned
    QStringList ifRanges; // the If-Range header of each request to /versioned
    struct Versioned {
        QByteArray content;
        std::string etag;
        bool acceptRanges = true;
        bool honourIfRange = true;
    } versioned;
    std::mutex versionedMutex;
};

TEST_F(DownloaderTest, DownloadsVerifiesAndReportsProgress)
{
    Downloader downloader(entry(QStringLiteral("/ok/model.bin"), true), models, clock);
    EXPECT_EQ(downloader.destination(), models + QStringLiteral("/model.bin"));
    const Run run = download(downloader);
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.error.has_value());
    EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()), content);
    EXPECT_TRUE(leftovers().isEmpty());
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(std::get<1>(run.progress.last()), content.size());
    EXPECT_DOUBLE_EQ(std::get<0>(run.progress.last()), 1.0);
    const QString log = engineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("download avviato: model.bin da 127.0.0.1")));
    EXPECT_TRUE(log.contains(QStringLiteral("download completato e verificato: model.bin")));
}

// A killed or crashed run leaves its temporaries (gigabytes for a large model): the next download of the
// same entry removes them, and touches neither another entry's nor a running download's.
// The catalog's speech models carry the SHA-1 digests the speech server's sources list: a file with that
// digest is installed.
TEST_F(DownloaderTest, AFileWithTheListedSha1IsInstalled)
{
    auto e = entry(QStringLiteral("/ok/model.bin"));
    e.sha1 = QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
    Downloader downloader(e, models, clock);
    const Run run = download(downloader);
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.error.has_value()) << run.error->description.toStdString();
    EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()), content);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(DownloaderTest, TemporariesOfAnEarlierRunAreRemovedAtTheNextDownload)
{
    QDir().mkpath(models);
    const QStringList stale {QStringLiteral("model.bin.download-deadbeef.part"), QStringLiteral("model.bin.download-0badcafe")};
    const QStringList kept {QStringLiteral("other.bin.download-deadbeef.part"), QStringLiteral("model.bin.part")};
    for (const QString& name : stale + kept)
        ASSERT_TRUE(writeFileAtomically(models + QLatin1Char('/') + name, "resto"));
    const LogMark mark;
    Downloader downloader(entry(QStringLiteral("/ok/model.bin")), models, clock);
    const Run run = download(downloader);
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.error.has_value());
    QStringList expected = kept;
    expected.sort();
    QStringList left = leftovers();
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(mark.since().contains(QStringLiteral("download: rimosso il temporaneo rimasto model.bin.download-deadbeef.part")));

    // A second download of the same entry waits for the running one and never touches its bytes: both end
    // with the whole file.
    QFile::remove(models + QStringLiteral("/model.bin"));
    Downloader slow(entry(QStringLiteral("/slow/model.bin")), models, clock);
    Downloader quick(entry(QStringLiteral("/ok/model.bin")), models, clock);
    Run slowRun;
    watch(slow, slowRun);
    slow.start();
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo(models + QStringLiteral("/model.bin.download.part")).size() > 0; }))
        << "the slow download wrote nothing";
    const LogMark waited;
    const Run quickRun = download(quick);
    EXPECT_FALSE(quickRun.error.has_value());
    ASSERT_TRUE(pumpUntil([&] { return slowRun.finished; }));
    EXPECT_FALSE(slowRun.error.has_value());
    EXPECT_TRUE(waited.since().contains(QStringLiteral("download: model.bin è già in corso, si attende")));
    EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()), content);
}

// What arrived before the program quit (or crashed) is kept beside the model with what the server said of the
// file, and the next run asks only for the rest; it starts from zero only when the server sends the whole
// file or says the file changed.
TEST_F(DownloaderTest, WhatArrivedBeforeAQuitIsResumedByTheNextRun)
{
    QByteArray changed = content;
    std::reverse(changed.begin(), changed.end());
    const QString half = QStringLiteral("bytes=%1-").arg(content.size() / 2);
    struct Row {
        const char* name;
        bool changes;
        bool acceptRanges;
        bool honourIfRange;
        QStringList ranges; // asked by the second run
    } rows[] = {
        { "same file", false, true, true, { half } },
        { "changed, the server sends it whole", true, true, true, { half } },
        { "changed, the server sends the rest of the new file", true, true, false, { half, QString() } },
        { "ranges refused", false, false, true, { half } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(models).removeRecursively();
        {
            std::lock_guard lock(versionedMutex);
            ranges.clear();
            ifRanges.clear();
            versioned = { content, "\"v1\"", true, true };
        }
        {
            // The first run gets half the file, then the program quits while the retry waits.
            Downloader first(entry(QStringLiteral("/versioned/model.bin")), models, clock);
            Run run;
            watch(first, run);
            first.start();
            ASSERT_TRUE(pumpUntil([&] { return clock.pending() > 0; })) << "the first answer did not fail";
        }
        EXPECT_EQ(QFileInfo(models + QStringLiteral("/model.bin.download.part")).size(), content.size() / 2);
        EXPECT_FALSE(QFile::exists(models + QStringLiteral("/model.bin")));
        {
            std::lock_guard lock(versionedMutex);
            versioned = { row.changes ? changed : content, row.changes ? "\"v2\"" : "\"v1\"", row.acceptRanges,
                row.honourIfRange };
        }
        Downloader next(entry(QStringLiteral("/versioned/model.bin")), models, clock);
        const Run run = download(next);
        ASSERT_TRUE(run.finished);
        EXPECT_FALSE(run.error.has_value()) << run.error->description.toStdString();
        EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()),
            row.changes ? changed : content);
        std::lock_guard lock(versionedMutex);
        EXPECT_EQ(ranges.mid(1), row.ranges);
        EXPECT_EQ(ifRanges.value(1), QStringLiteral("\"v1\""));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(DownloaderTest, RedirectsAndUnknownLengthsWork)
{
    Downloader moved(entry(QStringLiteral("/moved/model.bin")), models, clock);
    EXPECT_FALSE(download(moved).error.has_value());
    QFile::remove(models + QStringLiteral("/model.bin"));
    Downloader chunked(entry(QStringLiteral("/chunked/model.bin")), models, clock);
    const Run run = download(chunked);
    EXPECT_FALSE(run.error.has_value());
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(std::get<2>(run.progress.first()), content.size()); // the catalog size stands in for the total
}

TEST_F(DownloaderTest, AFailedDownloadNeverTouchesTheInstalledCopy)
{
    QDir().mkpath(models);
    ASSERT_TRUE(writeFileAtomically(models + QStringLiteral("/model.bin"), "copia installata"));
    struct Row {
        const char* name;
        QString route;
        QByteArray sha256;
        QByteArray sha1; // the digest the speech server's sources list, where the catalog has no SHA-256
        QString description;
    } rows[] = {
        {"short body", QStringLiteral("/short/model.bin"), {}, {}, QStringLiteral("Download incompleto (0MB su 0MB)")},
        {"http error", QStringLiteral("/missing/model.bin"), {}, {}, QStringLiteral("HTTP 404")},
        {"wrong hash", QStringLiteral("/ok/model.bin"), QByteArray(64, '0'), {},
         QStringLiteral("Download corrotto (SHA-256 diverso)")},
        {"wrong SHA-1", QStringLiteral("/ok/model.bin"), {}, QByteArray(40, '0'),
         QStringLiteral("Download corrotto (SHA-1 diverso)")},
        {"right SHA-1 but wrong SHA-256: the stronger one counts", QStringLiteral("/ok/model.bin"), QByteArray(64, '0'),
         QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex(),
         QStringLiteral("Download corrotto (SHA-256 diverso)")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto e = entry(row.route);
        e.sha256 = row.sha256;
        e.sha1 = row.sha1;
        Downloader downloader(e, models, clock);
        const int before = server.count(("/" + row.route.section(QLatin1Char('/'), 1, 1) + "/model.bin").toUtf8());
        const Run run = download(downloader);
        ASSERT_TRUE(run.finished);
        ASSERT_TRUE(run.error.has_value());
        EXPECT_TRUE(run.error->description.contains(row.description)) << run.error->description.toStdString();
        // A location off the model hub has no mirrors: one try and three retries.
        EXPECT_EQ(server.count(("/" + row.route.section(QLatin1Char('/'), 1, 1) + "/model.bin").toUtf8()) - before, 4);
        EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()), QByteArray("copia installata"));
        // A whole file that is not the catalog's is set aside, never used; anything else leaves nothing.
        const bool corrupt = row.description.startsWith(QStringLiteral("Download corrotto"));
        EXPECT_EQ(leftovers(), corrupt ? QStringList{QStringLiteral("model.bin.rejected")} : QStringList());
        if (corrupt) {
            EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin.rejected")).value_or(QByteArray()), content);
        }
        QFile::remove(models + QStringLiteral("/model.bin.rejected"));
    }
    const QString log = engineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("errore salvataggio model.bin: Download incompleto (0MB su 0MB)")));
    EXPECT_TRUE(log.contains(QStringLiteral("download model.bin fallito su 127.0.0.1 (HTTP 404), retry")));
}

// A connection that drops halfway does not cost what already arrived: the retry asks for the rest only
// (HTTP Range) and the file is whole and verified; nothing is left beside it.
TEST_F(DownloaderTest, AnInterruptedDownloadResumesWhereItStopped)
{
    Downloader downloader(entry(QStringLiteral("/drops/model.bin"), true), models, clock);
    const Run run = download(downloader);
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.error.has_value()) << run.error->description.toStdString();
    EXPECT_EQ(readWholeFile(models + QStringLiteral("/model.bin")).value_or(QByteArray()), content);
    EXPECT_EQ(ranges, (QStringList { QString(), QStringLiteral("bytes=%1-").arg(content.size() / 2) }));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // The progress goes on from where it was, not from zero.
    qint64 lowestAfterResume = content.size();
    bool resumed = false;
    for (const auto& [fraction, written, total] : run.progress) {
        resumed = resumed || written > content.size() / 2;
        if (resumed)
            lowestAfterResume = std::min(lowestAfterResume, written);
        EXPECT_EQ(total, content.size());
    }
    EXPECT_GE(lowestAfterResume, content.size() / 2);
    EXPECT_TRUE(engineLog().contains(QStringLiteral("download model.bin fallito su 127.0.0.1")))
        << engineLog().toStdString();
}

TEST_F(DownloaderTest, ARestartCancelsTheRunningAttemptWithoutCountingAFailure)
{
    Downloader downloader(entry(QStringLiteral("/slow/model.bin")), models, clock);
    Run run;
    watch(downloader, run);
    downloader.start();
    // The first attempt is under way once its bytes reach the partial file.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo(models + QStringLiteral("/model.bin.download.part")).size() > 0; }));
    downloader.start();
    ASSERT_TRUE(pumpUntil([&] { return run.finished; }));
    EXPECT_FALSE(run.error.has_value());
    EXPECT_EQ(downloader.retriesLeft(), 3);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(DownloaderTest, CandidateLocations)
{
    // The entry as the public hub has it (the tests' own hub is a loopback address).
    const QUrl hub = ModelCatalog::publicHubBase();
    ModelCatalog::Entry best = ModelCatalog::speechModel(QStringLiteral("best"));
    best.url = ModelCatalog::hubFile(hub, QStringLiteral("ggerganov/whisper.cpp"), best.fileName);
    const QString path = best.url.path();
    struct Row {
        const char* name;
        QString mirrorBase;
        QStringList expected;
    } rows[] = {
        {"no mirror base", QString(),
         {best.url.toString(), QStringLiteral("https://hf-mirror.com") + path}},
        {"mirror base with a path", QStringLiteral("https://mirror.example:8443/models/"),
         {best.url.toString(), QStringLiteral("https://mirror.example:8443/models") + path,
          QStringLiteral("https://hf-mirror.com") + path}},
        {"mirror base without a scheme", QStringLiteral("mirror.example"),
         {best.url.toString(), QStringLiteral("https://mirror.example") + path, QStringLiteral("https://hf-mirror.com") + path}},
        {"plain http is refused", QStringLiteral("http://mirror.example/m"),
         {best.url.toString(), QStringLiteral("https://hf-mirror.com") + path}},
        {"plain http on loopback", QStringLiteral("http://127.0.0.1:8080"),
         {best.url.toString(), QStringLiteral("http://127.0.0.1:8080") + path, QStringLiteral("https://hf-mirror.com") + path}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList urls;
        for (const QUrl& url : Downloader::candidateURLs(best, row.mirrorBase, hub))
            urls << url.toString();
        EXPECT_EQ(urls, row.expected);
    }
    EXPECT_EQ(Downloader::candidateURLs(entry(QStringLiteral("/ok/model.bin")), QStringLiteral("https://m.example"), hub)
                  .size(),
              1);

    // A hub of its own (a local copy, the tests' loopback hub) has no public mirror: nothing leaves it
    // but the configured mirror.
    const QUrl local(QStringLiteral("http://127.0.0.1:9000"));
    ModelCatalog::Entry onLocal = best;
    onLocal.url = ModelCatalog::hubFile(local, QStringLiteral("ggerganov/whisper.cpp"), best.fileName);
    QStringList urls;
    for (const QUrl& url : Downloader::candidateURLs(onLocal, QString(), local))
        urls << url.toString();
    EXPECT_EQ(urls, QStringList{QStringLiteral("http://127.0.0.1:9000") + path});
    EXPECT_EQ(Downloader::candidateURLs(onLocal, QStringLiteral("https://m.example"), local).size(), 2);
}
