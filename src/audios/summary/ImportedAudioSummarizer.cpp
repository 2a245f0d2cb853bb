#include "audios/summary/ImportedAudioSummarizer.h"

#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/summary/ImportedAudioSummaryModel.h"
#include "audios/summary/ImportedAudioSummary.h"
#include "audios/sync/AudioItemWire.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QElapsedTimer>
#include <QPointer>

#include <thread>

SlotInventory ImportedAudioSummarizer::Roles::slotInventory() const
{
    // A structured binding of every member: a role added to the bundle must be named here.
    const auto& [access, model] = *this;
    return SlotInventory("ImportedAudioSummarizer").role("access", access).role("model", model);
}

ImportedAudioSummarizer::ImportedAudioSummarizer(Roles roles, QObject* parent)
    : QObject(parent)
    , m_roles(std::move(roles))
{
    // The Null roles log when they are used.
    QStringList absent;
    fillEmptyRole<NullImportedAudioSummaryAccess>(m_roles.access, "access", absent);
    fillEmptyRole<NullImportedAudioSummaryModel>(m_roles.model, "model", absent);
}

ImportedAudioSummarizer::~ImportedAudioSummarizer() = default;

QString ImportedAudioSummarizer::readyNotice()
{
    return translate(QStringLiteral("Riassunto pronto"), QStringLiteral("Summary ready"));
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
    if (!m_roles.access->cloudCleanupOn())
        return fail(id, ImportedAudioAIFailure::cloudOff);
    const QString token = m_roles.access->token().value_or(QString());
    if (token.isEmpty())
        return fail(id, ImportedAudioAIFailure::notSignedIn);
    m_running.insert(id);
    Q_EMIT changed();
    const QString language = m_roles.access->dictationLanguage() == u"it" ? QStringLiteral("it") : QStringLiteral("en");
    // The token read now serves every request of this summary, even when the account signs out meanwhile.
    std::thread([this, self = QPointer<ImportedAudioSummarizer>(this), model = m_roles.model, id, text, language,
                    token] {
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = ImportedAudioSummary::summarizeTranscript(
            text, language, [&](const QString& prompt) { return model->request(prompt, token); });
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
            Q_EMIT summaryReady(id, summary.text, summary.title);
        });
    }).detach();
}
