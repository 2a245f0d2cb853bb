/*
 * Translates one hook call of a coding agent into an AgentEvent, or into nothing when the call has
 * no meaning for the program. decodeRequest opens the envelope, and parseHookEvent then works from
 * the kind, the environment and the payload. It first settles which agent is calling, the session
 * and the terminal, and puts them into a common part that the events carry. After that it chooses
 * the event, either by the payload's type or by its hook_event_name. The functions keep no state
 * between calls; missing or malformed input gives an empty result.
 */
#include "agent/bridge/HookPayloadParser.h"

#include "agent/bridge/AgentText.h"
#include "agent/bridge/Graphemes.h"

#include <QJsonArray>

namespace HookPayloadParser {
namespace {
// Accepts an optional sign and decimal digits only, and returns a value from 2 to 2147483647.
// "+42" gives 42, while "12a", "1" and "-5" give nothing.
std::optional<qint32> parseProcessID(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text->at(0) == QLatin1Char('+') || text->at(0) == QLatin1Char('-')) {
        negative = text->at(0) == QLatin1Char('-');
        i = 1;
    }
    // A sign with no digits after it.
    if (i == text->size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text->size(); ++i) {
        const char16_t c = text->at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Checked after each digit, so value stays far below the limit of qint64 however long the
        // text is. 2147483648 still passes here and is turned away by the range check at the end.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Negative numbers, 0 and 1 are refused: 0 and below do not name a single process, and 1 is
    // the system's first process.
    if (value > 2147483647LL || value < 2)
        return std::nullopt;
    return static_cast<qint32>(value);
}

// Only the question text is required. Without it the element is dropped, while missing options,
// header or multi-select still leave a usable question.
std::optional<AgentQuestion> readQuestion(const JSONValue& element)
{
    AgentQuestion question;
    const auto text = element.firstString({ QStringLiteral("question"), QStringLiteral("prompt") });
    if (!text)
        return std::nullopt;
    question.question = *text;
    if (const auto options = element.member(QStringLiteral("options")); options && options->isArray()) {
        for (const QJsonValue& raw : options->raw().toArray()) {
            const JSONValue option(raw);
            switch (option.type()) {
            // A plain value is its own label and has no description. The dereference relies on
            // stringValue giving a text for these three types.
            case JSONValue::Type::boolean:
            case JSONValue::Type::number:
            case JSONValue::Type::string:
                question.options.append({ *option.stringValue(), std::nullopt });
                break;
            case JSONValue::Type::object: {
                const auto label
                    = option.firstString({ QStringLiteral("label"), QStringLiteral("name"), QStringLiteral("value") });
                // An object without any of the label keys is left out, as are nulls and nested
                // arrays; the other options are kept.
                if (label)
                    question.options.append(
                        { *label, option.firstString({ QStringLiteral("description"), QStringLiteral("detail") }) });
                break;
            }
            default:
                break;
            }
        }
    }
    question.header = element.firstString({ QStringLiteral("header") });
    const auto multi = element.member(QStringLiteral("multiSelect"));
    const auto multiSnake = element.member(QStringLiteral("multi_select"));
    // Only a real boolean counts. If multiSelect holds something else, multi_select is still
    // tried; if neither is a boolean, the field keeps its default.
    if (multi && multi->type() == JSONValue::Type::boolean)
        question.multiSelect = multi->raw().toBool();
    else if (multiSnake && multiSnake->type() == JSONValue::Type::boolean)
        question.multiSelect = multiSnake->raw().toBool();
    return question;
}

// Lets callers name several spellings of one key, since the payloads mix hyphens, underscores and
// camel case.
std::optional<QString> textUnder(const JSONValue& payload, std::initializer_list<const char*> keys)
{
    QStringList list;
    for (const char* key : keys)
        list.append(QLatin1String(key));
    return payload.firstString(list);
}
} // namespace

std::optional<AgentRequest> decodeRequest(const QByteArray& line)
{
    auto request = AgentRequest::fromJson(line);
    // A request that parses but has a null payload is treated like one that does not parse, so
    // callers need not test for it.
    if (!request || request->payload.isNull())
        return std::nullopt;
    return request;
}

std::optional<QString> envValue(const Environment& env, const QString& name)
{
    const auto it = env.constFind(name);
    if (it == env.constEnd())
        return std::nullopt;
    const QString trimmed = AgentText::trimAllWhitespace(*it);
    // Tested after trimming, so a variable of nothing but blanks counts as absent and the
    // fallbacks of the callers apply.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

TerminalIdentity terminalIdentityFromEnv(const Environment& env)
{
    TerminalIdentity identity;
    identity.program = envValue(env, QStringLiteral("TERM_PROGRAM"));
    identity.sessionID = envValue(env, QStringLiteral("ITERM_SESSION_ID"));
    // TERM_SESSION_ID is only a fallback for when ITERM_SESSION_ID is absent or blank.
    if (!identity.sessionID)
        identity.sessionID = envValue(env, QStringLiteral("TERM_SESSION_ID"));
    identity.tmux = envValue(env, QStringLiteral("TMUX_PANE"));
    identity.tty = envValue(env, QStringLiteral("TTY"));
    identity.pwd = envValue(env, QStringLiteral("PWD"));
    identity.pid = parseProcessID(envValue(env, QStringLiteral("QVPID")));
    identity.hostPID = parseProcessID(envValue(env, QStringLiteral("QVHOST")));
    // TMUX holds the socket path followed by other fields: "/tmp/tmux-1000/default,4242,0" gives
    // "/tmp/tmux-1000/default". A first piece that is not an absolute path is ignored.
    if (const auto tmux = envValue(env, QStringLiteral("TMUX"))) {
        const QStringList pieces = tmux->split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!pieces.isEmpty() && pieces.first().startsWith(QLatin1Char('/')))
            identity.tmuxSocket = pieces.first();
    }
    return identity;
}

bool isQuestionTool(const QString& name)
{
    // Compares letters only and in lower case, so AskUserQuestion, ask_user_question and
    // request_user_input are all recognised.
    QString letters;
    for (const QChar c : name.toLower())
        if (c.isLetter())
            letters += c;
    return letters == QLatin1String("askuserquestion") || letters == QLatin1String("requestuserinput");
}

QList<AgentQuestion> questionsFrom(const JSONValue& input)
{
    QList<AgentQuestion> questions;
    const auto list = input.member(QStringLiteral("questions"));
    // A missing or malformed list gives no questions, which parseHookEvent takes as no event.
    if (!list || !list->isArray())
        return questions;
    for (const QJsonValue& element : list->raw().toArray())
        if (auto question = readQuestion(JSONValue(element)))
            questions.append(*question);
    return questions;
}

std::optional<AgentEvent> parseHookEvent(const QString& kind, const Environment& env, const JSONValue& payload)
{
    const TerminalIdentity terminal = terminalIdentityFromEnv(env);
    // The mere presence of a thread id key marks the payload as codex, whatever its value.
    const bool codex = kind.startsWith(QLatin1String("codex-")) || payload.member(QStringLiteral("thread-id"))
        || payload.member(QStringLiteral("thread_id"));
    QString sessionID = textUnder(payload, { "session_id", "thread-id", "thread_id", "sessionId" }).value_or(QString());
    const auto start = envValue(env, QStringLiteral("QVSTART"));
    // With both a process and its start, a codex session is named after the process, even if the
    // payload has an id. Calls from one process then share a session, and the start tells apart
    // processes that reuse a number. Process 4242 with the start "a b" gives
    // "codex-process-4242-a_b".
    if (codex && terminal.pid && start) {
        QString startText = *start;
        startText.replace(QLatin1Char(' '), QLatin1Char('_'));
        sessionID = QStringLiteral("codex-process-%1-%2").arg(*terminal.pid).arg(startText);
    }
    QString cwd = textUnder(payload, { "cwd", "workdir" }).value_or(terminal.pwd.value_or(QString()));
    // Tested only after the codex id is built, so a codex payload without an id of its own can
    // still be used.
    if (sessionID.isEmpty())
        return std::nullopt;

    AgentEventCommon common;
    common.sessionID = sessionID;
    common.agent = codex ? AgentKind::codex : AgentKind::claude;
    common.cwd = cwd;
    common.transcriptPath = textUnder(payload, { "transcript_path" });
    common.permissionMode = textUnder(payload, { "permission_mode" });
    common.terminal = terminal;
    common.processStart = start;

    // Payloads without a hook name are told apart by their type. The kind codex-notify takes this
    // path even when a hook name is present.
    if (kind == QLatin1String("codex-notify") || !payload.member(QStringLiteral("hook_event_name"))) {
        const QString type = textUnder(payload, { "type" }).value_or(QString());
        if (type == QLatin1String("agent-turn-complete"))
            return AgentEvent::turnComplete(
                common, textUnder(payload, { "last-assistant-message", "last_assistant_message" }));
        // Without a type there is nothing to report. Any other type becomes a notification that
        // carries the type as its kind.
        if (type.isEmpty())
            return std::nullopt;
        return AgentEvent::notification(common, textUnder(payload, { "last-assistant-message" }), std::nullopt, type);
    }

    const QString name = textUnder(payload, { "hook_event_name" }).value_or(QString());
    if (name == QLatin1String("SessionStart")) {
        auto model = textUnder(payload, { "model" });
        // The model may also come as an object, in which case its display name is used.
        if (!model)
            if (const auto modelObject = payload.member(QStringLiteral("model")))
                if (const auto display = modelObject->member(QStringLiteral("display_name")))
                    model = display->stringValue();
        return AgentEvent::sessionStart(
            common, textUnder(payload, { "source" }), model, textUnder(payload, { "session_title", "title" }));
    }
    if (name == QLatin1String("SessionEnd"))
        return AgentEvent::sessionEnd(common, textUnder(payload, { "reason" }));
    if (name == QLatin1String("UserPromptSubmit")) {
        // The event gets only the length of the prompt, counted in graphemes, and not its text. A
        // missing prompt counts as 0.
        int length = 0;
        if (const auto prompt = payload.member(QStringLiteral("prompt")))
            if (const auto text = prompt->stringValue())
                length = static_cast<int>(Graphemes::count(*text));
        return AgentEvent::promptSubmitted(common, length);
    }
    if (name == QLatin1String("PermissionRequest")) {
        const QString tool = textUnder(payload, { "tool_name" }).value_or(QStringLiteral("?"));
        // Question tools are reported through PreToolUse, so a permission request for one would
        // announce the same question twice.
        if (isQuestionTool(tool))
            return std::nullopt;
        return AgentEvent::permissionRequest(common, tool,
            payload.member(QStringLiteral("tool_input")).value_or(JSONValue::null()),
            textUnder(payload, { "tool_use_id" }));
    }
    if (name == QLatin1String("PreToolUse")) {
        const QString tool = textUnder(payload, { "tool_name" }).value_or(QString());
        // Of the calls before a tool runs, only those of question tools matter here; permission
        // for other tools comes through PermissionRequest.
        if (!isQuestionTool(tool))
            return std::nullopt;
        const auto questions = questionsFrom(payload.member(QStringLiteral("tool_input")).value_or(JSONValue::null()));
        if (questions.isEmpty())
            return std::nullopt;
        return AgentEvent::question(common, questions);
    }
    if (name == QLatin1String("PostToolUse")) {
        const QString tool = textUnder(payload, { "tool_name" }).value_or(QString());
        // Once a question tool has run, its question is answered. The answer itself is not read.
        if (!isQuestionTool(tool))
            return std::nullopt;
        return AgentEvent::questionAnswered(common);
    }
    if (name == QLatin1String("Stop"))
        return AgentEvent::stop(common, textUnder(payload, { "last_assistant_message" }));
    if (name == QLatin1String("Notification"))
        return AgentEvent::notification(common, textUnder(payload, { "message" }), textUnder(payload, { "title" }),
            textUnder(payload, { "notification_type" }));
    // Hook names not handled above are ignored without an error.
    return std::nullopt;
}
} // namespace HookPayloadParser
