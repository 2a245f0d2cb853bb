#include "history/TranscriptionHistoryStore.h"

#include "history/PrivateFiles.h"
#include "core/AppFolders.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

TranscriptionHistoryStore::TranscriptionHistoryStore(QString fileURL, int maxEntries, int maxAgeDays)
    : m_fileURL(std::move(fileURL))
    , m_maxEntries(maxEntries)
    , m_maxAgeSeconds(qint64(maxAgeDays) * 24 * 3600)
{
}

TranscriptionHistoryStore& TranscriptionHistoryStore::shared()
{
    static TranscriptionHistoryStore* store = new TranscriptionHistoryStore(
        userDataDirectory() + QStringLiteral("/history.jsonl"), 2000, 30); // lives for the process
    return *store;
}

void TranscriptionHistoryStore::loadAll()
{
    if (m_cache)
        return;
    m_cache.emplace();
    m_keptLines.clear();
    m_fileUnreadable = false;
    m_readWhole = true;
    if (!QFileInfo::exists(m_fileURL))
        return;
    QString error;
    const auto data = readWholeFile(m_fileURL, &error);
    bool utf8 = false;
    if (data) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(*data); // the result is lazy: convert to run the decoder
        utf8 = !decoder.hasError();
    }
    if (!data || !utf8) {
        m_fileUnreadable = true;
        m_readWhole = false;
        qv::log(QStringLiteral("cronologia: impossibile leggere %1 (%2), lo metto da parte prima di scrivere")
                    .arg(m_fileURL, data ? QStringLiteral("non UTF-8") : error));
        return;
    }
    for (const QByteArray& line : data->split('\n')) {
        if (line.isEmpty())
            continue;
        auto decoded = decodeHistoryLine(line);
        if (auto* record = std::get_if<TranscriptionRecord>(&decoded)) {
            m_cache->push_back(std::move(*record));
        } else {
            m_keptLines.append(line);
            qv::log(QStringLiteral("cronologia: riga non decodificabile (campo %1), la conservo")
                        .arg(std::get<HistoryLineRejection>(decoded).field));
        }
    }
}

void TranscriptionHistoryStore::save(std::vector<TranscriptionRecord> records)
{
    m_cache = std::move(records);
    if (m_fileUnreadable && QFileInfo::exists(m_fileURL)) {
        const QString aside = moveAsideBadFile(m_fileURL);
        if (aside.isEmpty()) {
            // Writing now would destroy what could not be read; the change stays in memory.
            qv::log(QStringLiteral("cronologia: non riesco a spostare %1, non scrivo").arg(m_fileURL));
            return;
        }
        qv::log(QStringLiteral("cronologia: file illeggibile spostato in %1").arg(aside));
    }
    m_fileUnreadable = false;
    QByteArray text;
    for (const QByteArray& line : std::as_const(m_keptLines))
        text.append(line).append('\n');
    for (const auto& record : *m_cache)
        text.append(encodeHistoryLine(record)).append('\n');
    QString error;
    if (!PrivateFiles::write(m_fileURL, text, &error))
        qv::log(QStringLiteral("cronologia: scrittura fallita (%1)").arg(error));
}

void TranscriptionHistoryStore::prune(const QDateTime& reference)
{
    const QDateTime oldest = reference.addSecs(-m_maxAgeSeconds);
    auto& list = *m_cache;
    std::erase_if(list, [&](const TranscriptionRecord& r) { return r.timestamp < oldest; });
    if (list.size() > size_t(m_maxEntries))
        list.erase(list.begin(), list.begin() + qsizetype(list.size() - size_t(m_maxEntries)));
}

void TranscriptionHistoryStore::postChanged()
{
    onMain([] { NotificationCenter::shared().post(historyChangedNotification); });
}

void TranscriptionHistoryStore::append(const TranscriptionRecord& record)
{
    m_queue.sync([&] {
        loadAll();
        m_cache->push_back(record);
        prune(record.timestamp);
        save(std::move(*m_cache));
    });
    if (m_onChange)
        m_onChange(Change { Change::Kind::appended, record });
}

bool TranscriptionHistoryStore::update(const TranscriptionRecord& record, bool fromSync, const QDateTime& now)
{
    std::optional<TranscriptionRecord> stored;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(record.id); });
        if (it == m_cache->end())
            return;
        TranscriptionRecord next = record;
        if (!fromSync)
            next.updatedAtMs = std::max(now.toMSecsSinceEpoch(), it->editStampMs() + 1);
        else if (next.editStampMs() <= it->editStampMs())
            return;
        *it = next;
        stored = next;
        save(std::move(*m_cache));
    });
    if (!stored)
        return false;
    postChanged();
    if (!fromSync && m_onChange)
        m_onChange(Change { Change::Kind::updated, *stored });
    return true;
}

std::optional<TranscriptionRecord> TranscriptionHistoryStore::remove(
    const QString& id, std::optional<qint64> unlessUpdatedAfterMs, bool fromSync)
{
    std::optional<TranscriptionRecord> removed;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(id); });
        if (it == m_cache->end())
            return;
        if (unlessUpdatedAfterMs && it->editStampMs() > *unlessUpdatedAfterMs)
            return;
        removed = *it;
        m_cache->erase(it);
        save(std::move(*m_cache));
    });
    if (!removed)
        return std::nullopt;
    postChanged();
    if (!fromSync && m_onChange)
        m_onChange(Change { Change::Kind::removed, *removed });
    return removed;
}

std::optional<TranscriptionRecord> TranscriptionHistoryStore::find(const QString& id)
{
    std::optional<TranscriptionRecord> found;
    m_queue.sync([&] {
        loadAll();
        auto it = std::find_if(
            m_cache->begin(), m_cache->end(), [&](const TranscriptionRecord& r) { return r.sameId(id); });
        if (it != m_cache->end())
            found = *it;
    });
    return found;
}

std::vector<TranscriptionRecord> TranscriptionHistoryStore::records(std::optional<QDateTime> since)
{
    std::vector<TranscriptionRecord> result;
    m_queue.sync([&] {
        loadAll();
        if (!since) {
            result = *m_cache;
            return;
        }
        std::copy_if(m_cache->begin(), m_cache->end(), std::back_inserter(result),
            [&](const TranscriptionRecord& r) { return r.timestamp > *since; });
    });
    return result;
}

void TranscriptionHistoryStore::setFileURL(const QString& fileURL)
{
    m_queue.sync([&] {
        if (fileURL == m_fileURL)
            return;
        m_fileURL = fileURL;
        m_cache.reset();
        m_keptLines.clear();
        m_fileUnreadable = false;
        m_readWhole = true;
    });
}

std::optional<std::vector<TranscriptionHistoryStore::AudioReference>> TranscriptionHistoryStore::audioReferences()
{
    std::optional<std::vector<AudioReference>> result;
    m_queue.sync([&] {
        loadAll();
        if (!m_readWhole)
            return;
        std::vector<AudioReference> refs;
        for (const auto& record : *m_cache)
            refs.push_back({ record.id, record.audioFile });
        for (const QByteArray& line : std::as_const(m_keptLines)) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            const QString id = o.value(QStringLiteral("id")).toString();
            if (id.isEmpty())
                return;
            const QJsonValue audio = o.value(QStringLiteral("audio"));
            refs.push_back({ id, audio.isString() ? std::optional(audio.toString()) : std::nullopt });
        }
        result = std::move(refs);
    });
    return result;
}

QString TranscriptionHistoryStore::fileURL()
{
    QString url;
    m_queue.sync([&] { url = m_fileURL; });
    return url;
}

void TranscriptionHistoryStore::clear()
{
    m_queue.sync([&] {
        m_cache.emplace();
        m_keptLines.clear();
        m_fileUnreadable = false;
        m_readWhole = true;
        QFile::remove(m_fileURL);
    });
    qv::log(QStringLiteral("self-improve: cronologia dettature cancellata"));
    if (m_onCleared)
        m_onCleared();
    postChanged();
}
