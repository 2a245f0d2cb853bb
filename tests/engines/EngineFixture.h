#pragma once

#include "EngineTestSupport.h"
#include "platform/UserDefaults.h"
#include "engines/EngineTimeouts.h"
#include "engines/LlamaServer.h"
#include "engines/WhisperServer.h"
#include "platform/Facility.h"
#include "support/FakeEngineEnvironment.h"
#include "support/StandInServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#include <thread>

// A fake engine environment (handed to each engine call) pointing at loopback stand-ins, short time limits, and the
// stand-in server programs recording into a folder of the test home. Servers are stopped at the end.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_environment = audioTools ? std::make_shared<FakeEngineEnvironment>(UserDefaults::standard(), audioTools)
                                   : std::make_shared<FakeEngineEnvironment>(UserDefaults::standard());
        // Waits for the stand-in servers end as soon as they answer; the bound allows for a loaded machine.
        EngineTimeouts timeouts;
        timeouts.engineReadyWait = peerDeadline;
        timeouts.whisperReady = peerDeadline;
        timeouts.whisperPoll = std::chrono::milliseconds(50);
        timeouts.llamaPoll = std::chrono::milliseconds(50);
        timeouts.streamWait = std::chrono::milliseconds(5000);
        env().limits = timeouts;
        // A folder per case: a record another case's server wrote is never read as this case's.
        static int cases = 0;
        recordDir = testHome() + QStringLiteral("/standin-%1").arg(++cases);
        QDir().mkpath(recordDir);
        qputenv("STANDIN_RECORD_DIR", recordDir.toUtf8());
        env().whisperPort = freeLoopbackPort();
        env().llamaPort = freeLoopbackPort();
        env().whisperPath = standInBin() + QStringLiteral("/whisper-server");
        env().llamaPath = standInBin() + QStringLiteral("/llama-server");
        ASSERT_TRUE(QFileInfo(env().whisperPath).isExecutable()) << "stand-in programs not built";
    }
    void TearDown() override
    {
        backend.stop(); // a slow handler ends while the state it uses still exists
        WhisperServer::stop();
        LlamaServer::stop();
        for (const char* name : { "STANDIN_LOADING_MS", "STANDIN_WHISPER_REPLY", "STANDIN_WHISPER_STATUS",
                 "STANDIN_WHISPER_STATUS_WITH_VAD", "STANDIN_LLAMA_REPLY", "STANDIN_LLAMA_STREAM", "STANDIN_LLAMA_RAW",
                 "STANDIN_LLAMA_STATUS" })
            qunsetenv(name);
    }

    // The environment every engine call of the case runs in: as a reference, and held (the speech server's
    // start keeps it for its warm-up).
    FakeEngineEnvironment& env() { return *m_environment; }
    const std::shared_ptr<FakeEngineEnvironment>& environment() const { return m_environment; }
    QByteArray recorded(const QString& name) const
    {
        QFile file(recordDir + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Waits (up to the peers' bound) for a stand-in program to write a record, then reads it; forget()
    // first when the same program is launched again.
    QByteArray awaitRecorded(const QString& name) const
    {
        for (int i = 0; i < peerDeadline.count() / 10; ++i) {
            const QByteArray content = recorded(name);
            if (!content.isEmpty())
                return content;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    void forget(const QString& name) const { QFile::remove(recordDir + QLatin1Char('/') + name); }
    // Starts a backend stand-in and points the API base at it.
    void startBackend()
    {
        ASSERT_TRUE(backend.start());
        env().apiBase = QUrl(backend.baseUrl());
        env().ollamaURL = QUrl(backend.baseUrl() + QStringLiteral("/api/generate"));
    }

    QString recordDir;
    StandInServer backend; // also answers as Ollama on /api/generate
    // The environment's audio tools, when a case's fixture gives them before SetUp; otherwise the neutral ones.
    std::shared_ptr<AudioTools> audioTools;

private:
    std::shared_ptr<FakeEngineEnvironment> m_environment;
};
