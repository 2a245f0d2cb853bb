// The audios sync: items pushed by each device, pulled page by page by revision, their audio files
// on disk beside the database (streamed both ways), the removal of audio and the wipe of an account's
// synced data (a new epoch tells the other devices).
#include "AudiosStore.h"
#include "BackendContext.h"

#include "platform/AtomicFileWriter.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <httplib.h>

#include <memory>

using namespace BackendHttp;

namespace {

// 25 * 1024 * 1024 bytes, held against what really arrives and not against a declared length.
constexpr qint64 kMaxAudioBytes = 26214400;
// A push above this is refused whole with 413, while a page limit above its own cap is only
// lowered to it.
constexpr int kMaxPushItems = 500;
constexpr int kMaxPageItems = 500;

// The id is the first capture group of the audio routes. It has no slash, so it covers exactly one
// part of the path.
const char* const kItemIdPattern = "([A-Za-z0-9._-]{1,128})";

// Drops a fraction, so 12.7 gives 12. A string such as "12", a null or a missing field gives no
// value.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return qint64(value.toDouble());
}

// A request without the header gives an empty string, and the live message then names no device.
QString deviceOf(const httplib::Request& request)
{
    return QString::fromStdString(request.get_header_value("X-QV-Device"));
}

// A change the store could not make: the disk that kept an audio file says why (the client tries again later),
// else the database's disk does.
void replyNotStored(httplib::Response& response, const Database& database, const QString& diskRefusal)
{
    if (diskRefusal.isEmpty())
        replyStoreFailed(response, database);
    else
        replyError(response, 507, QStringLiteral("insufficient_storage"), diskRefusal);
}

} // namespace

// The handlers keep references to context and store, so both must outlive the server's use of
// them. Each one authenticates before anything else and returns at once when there is no account.
void addAudiosRoutes(httplib::Server& server, BackendContext& context, AudiosStore& store)
{
    server.Post("/api/audios/push", [&](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const auto body = jsonBody(request);
        if (!body || !body->value(QStringLiteral("items")).isArray()) {
            replyError(response, 400, QStringLiteral("invalid_request"), QStringLiteral("an items array is required"));
            return;
        }
        const QJsonArray items = body->value(QStringLiteral("items")).toArray();
        if (items.size() > kMaxPushItems) {
            replyError(response, 413, QStringLiteral("too_many_items"));
            return;
        }
        // Here the device comes from the body; the upload, removal and wipe routes read it from
        // the header.
        const QString device = body->value(QStringLiteral("device")).toString();
        // The valid items go to the store together; the invalid ones are answered in their place.
        QList<std::pair<QString, QJsonObject>> valid;
        // Runs parallel to items, one flag for each entry, so the answers can be matched to their
        // places afterwards.
        QList<bool> isValid;
        for (const QJsonValue& value : items) {
            const QJsonObject item = value.toObject();
            // Lower case makes "Rec-A" and "rec-a" one item. The audio routes lower their ids too,
            // so row, file and request agree.
            const QString id = item.value(QStringLiteral("id")).toString().toLower();
            const auto updatedAt = integer(item.value(QStringLiteral("updated_at")));
            const QString kind = item.value(QStringLiteral("kind")).toString();
            // An entry that is no object becomes an empty one and fails here, as its id is empty.
            isValid.append(AudiosStore::isSafeId(id) && updatedAt
                && (kind == QLatin1String("dictation") || kind == QLatin1String("import")));
            if (isValid.last())
                valid.append({ id, item });
        }
        QString diskRefusal;
        // All or nothing: one item the store cannot write undoes the whole batch, so the client
        // can send it all again. An invalid item does not count as such a failure.
        const auto stored = store.pushBatch(account->id, valid, device, &diskRefusal);
        if (!stored) {
            replyNotStored(response, context.database, diskRefusal);
            return;
        }
        QJsonArray results;
        // Walks the store's results, which hold the valid items alone, in order. For A, a bad item
        // and C there are two results: A takes 0, the bad one takes none, C takes 1.
        qsizetype next = 0;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject result { { QStringLiteral("id"),
                items[i].toObject().value(QStringLiteral("id")).toString().toLower() } };
            if (!isValid[i]) {
                result.insert(QStringLiteral("applied"), false);
                result.insert(QStringLiteral("reason"), QStringLiteral("invalid_item"));
                results.append(result);
                continue;
            }
            const AudiosStore::PushResult& pushed = (*stored)[next++];
            result.insert(QStringLiteral("applied"), pushed.applied);
            if (pushed.rev)
                result.insert(QStringLiteral("rev"), *pushed.rev);
            result.insert(QStringLiteral("has_audio"), pushed.hasAudio);
            // A failed write has already been answered above, so an unapplied item here can only
            // have lost to a newer stored version.
            if (!pushed.applied)
                result.insert(QStringLiteral("reason"), QStringLiteral("older_than_stored"));
            results.append(result);
        }
        replyJson(response, 200, { { QStringLiteral("ok"), true }, { QStringLiteral("results"), results } });
    });

    server.Get("/api/audios", [&](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        bool sinceOk = true;
        bool limitOk = true;
        // Without the parameters a client starts from the beginning with pages of 200. The flags
        // stay true then, so 400 is left for a value that does not parse, a negative since or a
        // limit below 1.
        const qint64 since = request.has_param("since")
            ? QString::fromStdString(request.get_param_value("since")).toLongLong(&sinceOk)
            : 0;
        const int limit = request.has_param("limit")
            ? QString::fromStdString(request.get_param_value("limit")).toInt(&limitOk)
            : 200;
        if (!sinceOk || !limitOk || since < 0 || limit <= 0) {
            replyError(response, 400, QStringLiteral("invalid_request"));
            return;
        }
        // A limit of 2000 becomes 500. The cap also keeps the store's limit + 1 from overflowing.
        const auto page = store.page(account->id, since, std::min(limit, kMaxPageItems));
        if (!page) {
            replyStoreFailed(response, context.database);
            return;
        }
        // The client passes cursor back as its next since for as long as more is true.
        replyJson(response, 200,
            { { QStringLiteral("items"), page->items }, { QStringLiteral("cursor"), page->cursor },
                { QStringLiteral("more"), page->more }, { QStringLiteral("epoch"), page->epoch } });
    });

    const std::string audioPath = std::string("/api/audios/") + kItemIdPattern + "/audio";

    server.Post(audioPath,
        [&](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
            const auto account = context.authenticate(request, response);
            if (!account)
                return;
            // Lowered as in the push, or an id sent in capitals would miss its row.
            const QString id = QString::fromStdString(request.matches[1]).toLower();
            // Written to a temporary file as it arrives, never held whole.
            auto upload = store.beginUpload(account->id, id);
            if (!upload) {
                replyError(response, 404, QStringLiteral("not_found"));
                return;
            }
            qint64 received = 0;
            bool tooLarge = false;
            const bool complete = reader([&](const char* data, size_t length) {
                // Counted before the write, so the chunk that crosses the cap is not kept. A body
                // of exactly 26214400 bytes passes; one more byte stops it.
                received += qint64(length);
                if (received > kMaxAudioBytes) {
                    tooLarge = true;
                    return false;
                }
                // A failed write (a full disk) lets the rest of the body pass unkept, so the client, still
                // sending, gets the answer that says why.
                (void)upload->write(QByteArrayView(data, qsizetype(length)));
                return true;
            });
            // Tested before complete: stopping the reader leaves the body incomplete as well, and
            // the client would be told 400 instead of 413.
            if (tooLarge) {
                upload->discard();
                replyError(response, 413, QStringLiteral("too_large"));
                return;
            }
            // An empty body counts as incomplete, so a row does not come to claim audio of zero
            // bytes.
            if (!complete || received == 0) {
                upload->discard();
                replyError(response, 400, QStringLiteral("incomplete_upload"));
                return;
            }
            QString mime = QString::fromStdString(request.get_header_value("Content-Type"));
            if (mime.isEmpty())
                mime = QStringLiteral("application/octet-stream");
            // Write errors passed over while the body arrived are reported from here, as the store
            // finishes the file before it touches the row.
            if (const auto failure = store.finishUpload(account->id, id, *upload, mime, received, deviceOf(request))) {
                // A disk that refused the file (full, read-only) is the client's cue to try again later.
                replyError(response, failure->storage ? 507 : 500,
                    failure->storage ? QStringLiteral("insufficient_storage") : QStringLiteral("store_failed"),
                    failure->reason);
                return;
            }
            replyJson(response, 200, { { QStringLiteral("ok"), true }, { QStringLiteral("audio_bytes"), received } });
        });

    server.Get(audioPath, [&](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const QString id = QString::fromStdString(request.matches[1]).toLower();
        const auto audio = store.audioFile(account->id, id);
        if (!audio) {
            replyError(response, 404, QStringLiteral("not_found"));
            return;
        }
        // Shared because the content provider runs after this handler has returned: its copy of
        // the pointer keeps the file open until the response is done.
        const std::shared_ptr<QFile> file = openFileForReading(audio->path);
        if (!file) {
            replyError(response, 404, QStringLiteral("not_found"));
            return;
        }
        // Taken once, as the length the client is promised.
        const qint64 size = file->size();
        response.set_content_provider(
            size_t(size), audio->mime.toStdString(), [file](size_t offset, size_t length, httplib::DataSink& sink) {
                // Each call names its own offset, so the position is set anew and not carried over
                // from the last read; a range request can start in the middle.
                if (!file->seek(qint64(offset)))
                    return false;
                // At most 64 KiB are held in memory for each call: a file of 100000 bytes goes out
                // as 65536 and then 34464.
                const QByteArray chunk = file->read(qint64(std::min<size_t>(length, 64 * 1024)));
                // Nothing read before the promised length is reached means an error or a shortened
                // file. Returning false ends the response instead of asking forever.
                if (chunk.isEmpty())
                    return false;
                return sink.write(chunk.constData(), size_t(chunk.size()));
            });
    });

    server.Delete(audioPath, [&](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        const QString id = QString::fromStdString(request.matches[1]).toLower();
        QString diskRefusal;
        switch (store.removeAudio(account->id, id, deviceOf(request), &diskRefusal)) {
        case AudiosStore::Removal::removed:
            replyJson(response, 200, { { QStringLiteral("ok"), true } });
            return;
        case AudiosStore::Removal::missing:
            replyError(response, 404, QStringLiteral("not_found"));
            return;
        case AudiosStore::Removal::failed:
        case AudiosStore::Removal::diskRefused:
            // Both failures share one reply, which tells them apart by whether diskRefusal was
            // filled.
            replyNotStored(response, context.database, diskRefusal);
            return;
        }
    });

    server.Post("/api/audios/wipe", [&](const httplib::Request& request, httplib::Response& response) {
        const auto account = context.authenticate(request, response);
        if (!account)
            return;
        QString diskRefusal;
        // Gives the new epoch, which the calling device needs to go on syncing without taking its
        // own wipe for another device's.
        const auto epoch = store.wipe(account->id, deviceOf(request), &diskRefusal);
        if (!epoch) {
            replyNotStored(response, context.database, diskRefusal);
            return;
        }
        replyJson(response, 200, { { QStringLiteral("ok"), true }, { QStringLiteral("epoch"), *epoch } });
    });
}
