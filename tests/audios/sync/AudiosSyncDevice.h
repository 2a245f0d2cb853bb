/*
 * Gives a test one complete sync client in a temporary home: a real syncer over real stores, with
 * a transport the test can steer. A request is recorded, offered to the fault hook, sent by the
 * real HTTP client if the hook has no answer, and then passed to the rewrite hook. The account
 * object points back at the device, so a value the test changes there shows at the syncer's next
 * read. Automatic scheduling is off, and the tests start runs themselves.
 */
#pragma once

#include "audios/sync/AudiosSyncer.h"
#include "core/SettingsKeys.h"
#include "dictation/AudioArchive.h"
#include "history/TranscriptionHistoryStore.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <mutex>

// Passes requests to a real transport unless a fault answers first; keeps "METHOD path" of each.
class RecordingTransport final : public AudiosTransport {
public:
    // Returning std::nullopt lets the request go on to the real transport.
    std::function<std::optional<AudiosHTTPResponse>(const AudiosHTTPRequest&)> fault;
    std::function<void(const AudiosHTTPRequest&, AudiosHTTPResponse&)> rewrite;

    AudiosHTTPResponse send(const AudiosHTTPRequest& request, const CancelFlag& cancel) override
    {
        return carry(request, [&] { return m_real.send(request, cancel); });
    }
    AudiosHTTPResponse download(
        const AudiosHTTPRequest& request, const QString& destination, const CancelFlag& cancel) override
    {
        return carry(request, [&] { return m_real.download(request, destination, cancel); });
    }
    QStringList takeSent()
    {
        // The exchange empties the list, so the next call gives just what was sent in between.
        std::lock_guard guard(m_mutex);
        return std::exchange(m_sent, {});
    }

private:
    AudiosHTTPResponse carry(const AudiosHTTPRequest& request, const std::function<AudiosHTTPResponse()>& real)
    {
        {
            // The lock covers the append alone. The hooks and the real request run without it, so
            // a hook may call takeSent() without a deadlock.
            std::lock_guard guard(m_mutex);
            m_sent.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path());
        }
        // An answer from the fault returns before rewrite is reached, yet the request has already
        // been recorded.
        if (fault)
            if (auto answer = fault(request))
                return *answer;
        AudiosHTTPResponse response = real();
        if (rewrite)
            rewrite(request, response);
        return response;
    }

    HttpAudiosTransport m_real { std::chrono::seconds(20) };
    std::mutex m_mutex;
    QStringList m_sent;
};

// DeviceAccount needs the name for its reference; its method bodies stand below the struct, where
// the members are known.
struct AudiosSyncDevice;

// The device's account as its syncer reads it: what the test sets on the device, read under its lock.
class DeviceAccount final : public AudiosSyncAccount {
public:
    explicit DeviceAccount(AudiosSyncDevice& device)
        : m_device(device)
    {
    }
    [[nodiscard]] std::optional<QString> token() const override;
    [[nodiscard]] QString identity() const override;
    [[nodiscard]] QString deviceID() const override;
    [[nodiscard]] QString storageDir() const override;

private:
    // A plain reference, so the account must not be used after the device is gone.
    AudiosSyncDevice& m_device;
};

// One program's audios sync: its own home with history, audio archive, defaults and storage folder.
struct AudiosSyncDevice {
    AudiosSyncDevice(const QUrl& base, const QString& token, const QString& email, const QString& deviceId)
        : token(token)
        , identity(email)
        , deviceId(deviceId)
    {
        // Without this answer a run ends with awaitingNotice and does not sync.
        writeSetting(defaults, SettingsKeys::audiosSyncIntroAnswered, true);
        AudiosSyncer::Config c;
        c.transport = transport;
        c.baseURL = base;
        c.account = std::make_shared<DeviceAccount>(*this);
        c.syncSwitch = std::make_shared<DefaultsAudiosSyncSwitch>(defaults);
        c.history = &history;
        c.archive = &archive;
        c.defaults = &defaults;
        c.autoSchedule = false;
        syncer = std::make_unique<AudiosSyncer>(std::move(c));
        // The lambda looks up syncer at each signal, so a syncer put in later gets the deletions
        // too.
        QObject::connect(
            &archive, &AudioArchive::audioDeleted, [this](const QString& id) { syncer->noteArchiveAudioDeleted(id); });
    }

    // A dictation of minutesAgo with an audio file of the given bytes (none when empty).
    TranscriptionRecord dictate(const QString& text, const QByteArray& audio = {}, int minutesAgo = 5)
    {
        TranscriptionRecord record
            = TranscriptionRecord::make(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo), text, text);
        if (!audio.isEmpty()) {
            QDir().mkpath(archive.directory());
            QFile file(archive.fileURL(record.id + QStringLiteral(".m4a")));
            file.open(QIODevice::WriteOnly);
            file.write(audio);
            // Set before the append, so the history stores the record with its file name.
            record.audioFile = record.id + QStringLiteral(".m4a");
        }
        history.append(record);
        return record;
    }

    AudiosSyncStorage storage() const { return AudiosSyncStorage(dir); }

    // Declared first because the paths below are built from it; it is also destroyed last, after
    // the stores that use the folder.
    QTemporaryDir home;
    std::mutex mutex;
    QString token;
    QString identity;
    QString deviceId;
    QString dir = home.filePath(QStringLiteral("data"));
    UserDefaults defaults { home.filePath(QStringLiteral("defaults.json")) };
    TranscriptionHistoryStore history { home.filePath(QStringLiteral("data/history.jsonl")) };
    AudioArchive archive { home.filePath(QStringLiteral("data/audio")) };
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    // Declared last so that it is destroyed first, while the history, archive and defaults it
    // points to still exist.
    std::unique_ptr<AudiosSyncer> syncer;
};

inline std::optional<QString> DeviceAccount::token() const
{
    std::lock_guard guard(m_device.mutex);
    // An empty token reads as no token at all, not as an empty string.
    return m_device.token.isEmpty() ? std::nullopt : std::optional(m_device.token);
}

inline QString DeviceAccount::identity() const
{
    std::lock_guard guard(m_device.mutex);
    return m_device.identity;
}

inline QString DeviceAccount::deviceID() const
{
    return m_device.deviceId;
}

inline QString DeviceAccount::storageDir() const
{
    std::lock_guard guard(m_device.mutex);
    return m_device.dir;
}
