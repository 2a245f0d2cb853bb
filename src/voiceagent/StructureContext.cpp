/*
 * Builds the context in two stages. The quick stage settles the agent, application, folder and
 * language from values at hand; the enrichment then adds window title, selection and text before
 * the caret, as far as the deadline allows. Free text passes through one cleaning step with a
 * limit per field, and the agent is held to a fixed set of names. Nothing is kept between calls
 * except constant lookup sets.
 */
#include "voiceagent/StructureContext.h"

#include "core/AppContext.h"
#include "core/Settings.h"
#include "platform/AppIdentityTable.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/FrontmostApplication.h"
#include "voiceagent/ScreenReads.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Limits in UTF-16 units, applied by clean() after trimming.
constexpr qsizetype kAppLimit = 60;
constexpr qsizetype kTitleLimit = 120;
constexpr qsizetype kSelectionLimit = 600;
constexpr qsizetype kPrecedingLimit = 400;
constexpr qsizetype kCwdLimit = 200;
constexpr qsizetype kLangLimit = 8;

QSet<QString> lowerSet(const QStringList& ids)
{
    QSet<QString> set;
    // Stored in lower case because agentForApplication lowers the id before its lookup; an entry
    // in mixed case would never match.
    for (const QString& id : AppIdentityTable::withLinuxIds(ids))
        set.insert(id.toLower());
    return set;
}

const QString kEditor = QStringLiteral("com.todesktop.230313mzl4w4u92");

const QSet<QString>& editorIds()
{
    static const QSet<QString> set = lowerSet({ kEditor });
    return set;
}

const QSet<QString>& chatIds()
{
    // The editor is listed here too, but agentForApplication tests editorIds first, so it gets
    // "cursor" and not "chat".
    static const QSet<QString> set
        = lowerSet({ QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.openai.chat"), kEditor });
    return set;
}

} // namespace

QJsonObject StructureContext::toJson() const
{
    // All seven keys are written, with an empty string where nothing was read.
    return QJsonObject { { QStringLiteral("agent"), agent }, { QStringLiteral("app"), app },
        { QStringLiteral("windowTitle"), windowTitle }, { QStringLiteral("selection"), selection },
        { QStringLiteral("preceding"), preceding }, { QStringLiteral("cwd"), cwd }, { QStringLiteral("lang"), lang } };
}

QString StructureContext::clean(const QString& text, qsizetype limit)
{
    static const QRegularExpression kQuoteRuns(QStringLiteral("\"{3,}"));
    QString s = text;
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    // Whole runs of three or more quotes vanish, while one or two in a row stay.
    s.remove(kQuoteRuns);
    QString kept;
    kept.reserve(s.size());
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        // Tab (0x09) and line feed (0x0A) are kept. Carriage return is dropped, so a CRLF line end
        // becomes a plain line feed.
        if ((u <= 0x08) || (u >= 0x0B && u <= 0x1F) || u == 0x7F)
            continue;
        kept.append(ch);
    }
    kept = kept.trimmed();
    // Cut at a character boundary: a surrogate pair is never split.
    if (kept.size() > limit) {
        // With limit 60 and a high surrogate in the 60th place, 59 units remain. The test on end
        // keeps a limit of 0 from reading before the start.
        qsizetype end = limit;
        if (end > 0 && kept.at(end - 1).isHighSurrogate())
            --end;
        kept.truncate(end);
    }
    return kept;
}

QString StructureContext::knownAgent(const QString& agent)
{
    static const QSet<QString> kKnown { QStringLiteral("claude-code"), QStringLiteral("codex"),
        QStringLiteral("cursor"), QStringLiteral("chat"), QStringLiteral("other") };
    return kKnown.contains(agent) ? agent : QStringLiteral("other");
}

QString StructureContext::agentForApplication(const QString& appId)
{
    if (appId.isEmpty())
        return QStringLiteral("other");
    // The order of the tests decides for an id found in several sets: editor, then chat, then
    // terminal.
    const QString lower = appId.toLower();
    if (editorIds().contains(lower))
        return QStringLiteral("cursor");
    if (chatIds().contains(lower))
        return QStringLiteral("chat");
    if (AppContext::terminalBundleIDs().contains(lower))
        return QStringLiteral("claude-code");
    return QStringLiteral("other");
}

StructureContext StructureContext::initial(const std::optional<AgentKind>& kind, const std::optional<QString>& cwd,
    const std::optional<Frontmost>& frontmost, const QString& dictationLanguage)
{
    StructureContext context;
    // A known agent session wins over the application in front. Only without one is the agent
    // derived from the application id, and no application gives "other".
    if (kind)
        context.agent = *kind == AgentKind::claude ? QStringLiteral("claude-code") : QStringLiteral("codex");
    else
        context.agent = agentForApplication(frontmost ? frontmost->appId : QString());
    // The id takes the place of a missing display name, so a known application is not left blank.
    if (frontmost && !frontmost->appId.isEmpty())
        context.app = clean(frontmost->name.isEmpty() ? frontmost->appId : frontmost->name, kAppLimit);
    context.cwd = clean(cwd.value_or(QString()), kCwdLimit);
    // The mixed setting "misto" is sent as "it"; other values pass through as they are, apart from
    // cleaning.
    const QString lang = dictationLanguage == QStringLiteral("misto") ? QStringLiteral("it") : dictationLanguage;
    context.lang = clean(lang, kLangLimit);
    return context;
}

StructureContext StructureContext::initial(const std::optional<AgentKind>& kind, const std::optional<QString>& cwd,
    FrontmostApplication& desktop, const QString& dictationLanguage)
{
    std::optional<Frontmost> frontmost;
    // An identity without an id counts as no application at all. A missing display name becomes
    // empty, which makes the overload above fall back to the id.
    if (const auto identity = desktop.frontmost(); identity && !identity->appId.isEmpty())
        frontmost = Frontmost { identity->appId,
            ApplicationDisplayName::forApplicationId(identity->appId).value_or(QString()) };
    return initial(kind, cwd, frontmost, dictationLanguage);
}

StructureContext StructureContext::enrich(
    const StructureContext& base, const QDateTime& deadline, ScreenReads& reads, const std::function<QDateTime()>& now)
{
    // The clock is asked again before each read, as an earlier one may have used up the time. A
    // read already begun is not cut short: if the title read overruns the deadline, its title is
    // kept and the other two stay empty.
    const auto beforeDeadline = [&] { return now() < deadline; };
    QString title;
    QString selection;
    QString preceding;
    if (beforeDeadline())
        title = reads.windowTitle().value_or(QString());
    if (beforeDeadline())
        selection = reads.selection().value_or(QString());
    if (beforeDeadline())
        preceding = reads.textBeforeCaret().value_or(QString());
    // Title, selection and preceding text come only from the reads above; such values in base are
    // not carried over. The rest is cleaned again, so the limits hold even for a base that did not
    // come from initial().
    StructureContext result;
    result.agent = knownAgent(base.agent);
    result.app = clean(base.app, kAppLimit);
    result.windowTitle = clean(title, kTitleLimit);
    result.selection = clean(selection, kSelectionLimit);
    result.preceding = clean(preceding, kPrecedingLimit);
    result.cwd = clean(base.cwd, kCwdLimit);
    result.lang = clean(base.lang, kLangLimit);
    return result;
}

StructureContext StructureContext::enrich(const StructureContext& base, const QDateTime& deadline, ScreenReads& reads)
{
    // QDateTime compares instants, so the deadline need not be in UTC.
    return enrich(base, deadline, reads, [] { return QDateTime::currentDateTimeUtc(); });
}
