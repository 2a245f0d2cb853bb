#include "audios/summary/ImportedAudioSummarizer.h"

#include "audios/summary/ImportedAudioSummary.h"
#include "audios/sync/AudioItemWire.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QPointer>

#include <mutex>
#include <thread>

namespace {
std::mutex sharedLock;
std::shared_ptr<ImportedAudioSummarizer> sharedInstance;
} // namespace

ImportedAudioSummarizer::ImportedAudioSummarizer(Config config, QObject* parent)
    : QObject(parent)
    , m_c(std::move(config))
{
}

ImportedAudioSummarizer::~ImportedAudioSummarizer() = default;

std::shared_ptr<ImportedAudioSummarizer> ImportedAudioSummarizer::shared()
{
    std::lock_guard guard(sharedLock);
    return sharedInstance;
}

void ImportedAudioSummarizer::setShared(std::shared_ptr<ImportedAudioSummarizer> summarizer)
{
    std::lock_guard guard(sharedLock);
    sharedInstance = std::move(summarizer);
}

void ImportedAudioSummarizer::fail(const QString& id, ImportedAudioAIFailure failure)
{
    m_failures.insert(id, failure);
    Q_EMIT changed();
}

void ImportedAudioSummarizer::summarizeImportedAudio(const AudioItemWire& item)
{
    const QString id = item.id;
    if (m_running.contains(id))
        return;
    m_failures.remove(id);
    const QString text = Text::trimWhitespace(item.text);
    if (text.isEmpty())
        return fail(id, ImportedAudioAIFailure::badOutput);
    // The setting comes first: with cloud cleanup off nothing is sent, signed in or not.
    if (!m_c.cloudCleanupOn || !m_c.cloudCleanupOn())
        return fail(id, ImportedAudioAIFailure::cloudOff);
    const QString token = m_c.token ? m_c.token().value_or(QString()) : QString();
    if (token.isEmpty())
        return fail(id, ImportedAudioAIFailure::notSignedIn);
    m_running.insert(id);
    Q_EMIT changed();
    const QString language
        = m_c.dictationLanguage && m_c.dictationLanguage() == u"it" ? QStringLiteral("it") : QStringLiteral("en");
    // The token read now serves every request of this summary, even when the account signs out meanwhile.
    std::thread([this, self = QPointer<ImportedAudioSummarizer>(this), request = m_c.request, id, text, language,
                    token] {
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = ImportedAudioSummary::summarizeTranscript(
            text, language, [&](const QString& prompt) { return request(prompt, token); });
        const qint64 ms = elapsed.elapsed();
        // Checked on the main thread, where the summarizer lives: one destroyed meanwhile gets nothing.
        onMain([this, self, id, result, ms] {
            if (!self)
                return;
            m_running.remove(id);
            if (!result.isOk()) {
                qv::log(QStringLiteral("audios: riassunto non riuscito (%1, %2 ms)")
                            .arg(ImportedAudioAI::rawValue(*result.failure()))
                            .arg(ms));
                m_failures.insert(id, *result.failure());
                Q_EMIT changed();
                return;
            }
            const ImportedAudioSummary::Result& summary = result.value();
            qv::log(QStringLiteral("audios: riassunto pronto (%1 caratteri, %2 ms)")
                        .arg(Text::graphemeCount(summary.text))
                        .arg(ms));
            Q_EMIT changed();
            if (m_c.store)
                m_c.store(id, summary.text, summary.title);
            if (m_c.toastSuccess)
                m_c.toastSuccess(translate(QStringLiteral("Riassunto pronto"), QStringLiteral("Summary ready")));
        });
    }).detach();
}
