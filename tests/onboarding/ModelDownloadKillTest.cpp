#include "core/AppFolders.h"
#include "engines/ModelCatalog.h"
#include "platform/UserDefaults.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/StandInServer.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {
// The byte at a position of the model the stand-in hub serves, so a file can be checked without a copy.
char modelByte(qint64 position)
{
    return char((position * 7 + position / 4093) % 251);
}

void fillModelBytes(qint64 from, std::string& chunk)
{
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = modelByte(from + qint64(i));
}

// The model hub on loopback: the speech model at its real size, sent slowly and held midway while holding
// is set, at full speed otherwise; every other file is missing.
class ModelHub {
public:
    explicit ModelHub(const ModelCatalog::Entry& model)
    {
        const QByteArray path = "/ggerganov/whisper.cpp/resolve/main/" + model.fileName.toUtf8();
        const qint64 size = model.expectedSize;
        m_server.get(path, [this, size](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_ranges.append(QString::fromStdString(request.get_header_value("Range")));
            }
            response.set_content_provider(
                size_t(size), "application/octet-stream", [this, size](size_t offset, size_t, httplib::DataSink& sink) {
                    std::string chunk(size_t(std::min<qint64>(1 << 20, size - qint64(offset))), '\0');
                    fillModelBytes(qint64(offset), chunk);
                    if (!sink.write(chunk.data(), chunk.size()))
                        return false;
                    m_sent += qint64(chunk.size());
                    // Held: the download stays in flight, partly written, until the program is killed.
                    while (m_holding && m_sent >= holdAfter && sink.is_writable() && !m_stopping)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return !m_stopping.load();
                });
        });
    }
    ~ModelHub()
    {
        m_stopping = true;
        m_server.stop();
    }
    bool start() { return m_server.start(); }
    [[nodiscard]] QString base() const { return m_server.baseUrl(); }
    void setHolding(bool holding) { m_holding = holding; }
    [[nodiscard]] qint64 sent() const { return m_sent; }
    // The Range header of each request, in order (empty: the whole file was asked for).
    [[nodiscard]] QStringList ranges() const
    {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }

    static constexpr qint64 holdAfter = 8 << 20;

private:
    StandInServer m_server;
    std::atomic<bool> m_holding { true };
    std::atomic<bool> m_stopping { false };
    std::atomic<qint64> m_sent { 0 };
    mutable std::mutex m_mutex;
    QStringList m_ranges;
};

// The files the models folder holds for one model: the model itself and its download temporaries.
QStringList filesOf(const ModelCatalog::Entry& model)
{
    return QDir(modelsDirectory(UserDefaults::standard()))
        .entryList({ model.fileName + QLatin1Char('*') }, QDir::Files);
}

// A file with the hub's bytes at its start, middle and end and the catalogue's size.
bool isTheServedModel(const QString& path, qint64 size, QString* why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot open ") + path;
        return false;
    }
    if (file.size() != size) {
        *why = QStringLiteral("size %1 instead of %2").arg(file.size()).arg(size);
        return false;
    }
    for (const qint64 at : { qint64(0), size / 2 + 12345, size - 4096 }) {
        file.seek(at);
        const QByteArray read = file.read(4096);
        std::string expected(size_t(read.size()), '\0');
        fillModelBytes(at, expected);
        if (read.toStdString() != expected) {
            *why = QStringLiteral("bytes differ at %1").arg(at);
            return false;
        }
    }
    return true;
}
} // namespace

// A first start downloads the speech model in the background while the onboarding shows. Killed outright
// midway, the program leaves no model file in place, only the part that arrived; the next start asks the hub
// for the rest only, installs the whole verified file and leaves nothing else behind.
TEST(OnboardingModelDownload, KilledMidwayTheNextStartResumesAndInstallsAWholeModel)
{
    for (const char* program : { "Xvfb", "openbox" })
        ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed (scripts/setup installs it)";
    XvfbSession session;
    ASSERT_TRUE(session.isRunning()) << session.error().toStdString();
    const ModelCatalog::Entry& model = ModelCatalog::speechModel(QStringLiteral("best"));
    ModelHub hub(model);
    ASSERT_TRUE(hub.start());
    UserDefaults::standard().removeAll();
    QDir(modelsDirectory(UserDefaults::standard())).removeRecursively();
    const QString destination = modelsDirectory(UserDefaults::standard()) + QLatin1Char('/') + model.fileName;
    const QString partial = destination + QStringLiteral(".download.part");

    QProcessEnvironment env = programEnvironment(session.displayName());
    env.insert(QStringLiteral("QUENVALE_MODEL_HUB_BASE"), hub.base());
    env.insert(QStringLiteral("PATH"),
        qEnvironmentVariable("QV_STANDIN_BIN") + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("QUENVALE_UI_SHOTS"));

    const LogMark first;
    {
        RunningProgram program(env);
        ASSERT_TRUE(program.process.waitForStarted(30000));
        ASSERT_TRUE(waitFor([&] {
            return first.since().contains(
                QStringLiteral("onboarding: avvio download modelli in BACKGROUND — ") + model.fileName);
        })) << first.since().toStdString();
        // Midway: part of the file is on disk under a temporary name, none under the model's own.
        ASSERT_TRUE(waitFor([&] {
            return hub.sent() >= ModelHub::holdAfter && QFileInfo(partial).size() >= ModelHub::holdAfter / 2;
        })) << filesOf(model).join(u' ').toStdString();
        program.process.kill();
        ASSERT_TRUE(program.process.waitForFinished(10000));
        EXPECT_EQ(program.process.exitStatus(), QProcess::CrashExit);
    }
    EXPECT_FALSE(QFile::exists(destination)) << "a partial model is never left in place";
    EXPECT_FALSE(ModelCatalog::isInstalled(model, modelsDirectory(UserDefaults::standard())));
    EXPECT_FALSE(first.since().contains(QStringLiteral("download modelli in background COMPLETATO")));
    const qint64 kept = QFileInfo(partial).size();
    ASSERT_GT(kept, 0) << "the killed run's bytes are gone: " << filesOf(model).join(u' ').toStdString();
    const qint64 sentBefore = hub.sent();

    // The next start: the onboarding shows again and asks for the rest of the model, at full speed this time.
    hub.setHolding(false);
    const LogMark second;
    RunningProgram program(env);
    ASSERT_TRUE(program.process.waitForStarted(30000));
    ASSERT_TRUE(waitFor(
        [&] {
            return second.since().contains(QStringLiteral("onboarding: download modelli in background COMPLETATO"));
        },
        180000))
        << second.since().toStdString();
    EXPECT_TRUE(second.waitFor(
        QStringLiteral("onboarding: ") + model.fileName + QStringLiteral(" scaricato in background")));
    EXPECT_FALSE(
        second.since().contains(QStringLiteral("onboarding: download ") + model.fileName + QStringLiteral(" fallito")));
    EXPECT_TRUE(second.since().contains(QStringLiteral("download: ") + model.fileName + QStringLiteral(" riprende da")))
        << second.since().toStdString();
    const QStringList ranges = hub.ranges();
    ASSERT_GE(ranges.size(), 2);
    EXPECT_EQ(ranges.at(1), QStringLiteral("bytes=%1-").arg(kept));
    EXPECT_LT(hub.sent() - sentBefore, model.expectedSize) << "the whole model was sent again";
    QString why;
    EXPECT_TRUE(isTheServedModel(destination, model.expectedSize, &why)) << why.toStdString();
    EXPECT_TRUE(ModelCatalog::isInstalled(model, modelsDirectory(UserDefaults::standard())));
    EXPECT_EQ(filesOf(model), QStringList { model.fileName }) << "the killed run's temporary is gone";
    program.stop();
    QFile::remove(destination);
}
