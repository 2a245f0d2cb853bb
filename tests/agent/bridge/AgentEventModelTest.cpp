/*
 * Follows agent hook input from raw JSON bytes to typed events. JSONValue tests fix how numbers,
 * texts and members read, and the AgentText tests fix the short texts shown for messages and tool
 * calls. The parser tests then check each stage alone: environment to terminal identity, payload
 * to event, and line to AgentRequest. The closing fuzz test chains the last two, feeding what
 * decodeRequest returns into parseHookEvent. Tests share no state, only the json helper.
 */
#include "BridgeTestSupport.h"

#include "agent/bridge/AgentRequest.h"
#include "agent/bridge/AgentText.h"
#include "agent/bridge/HookPayloadParser.h"
#include "agent/bridge/JSONValue.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace AgentText;
using HookPayloadParser::Environment;

namespace {
// Bad JSON records a failure and yields a default value, so the calling test goes on. Input that
// is meant to be refused therefore goes straight to JSONValue::fromJson.
JSONValue json(const QByteArray& text)
{
    const auto value = JSONValue::fromJson(text);
    EXPECT_TRUE(value) << text.toStdString();
    return value.value_or(JSONValue());
}
} // namespace

TEST(JSONValueTest, NumbersTextsAndMembers)
{
    EXPECT_EQ(json("1").toJson(), QByteArray("1"));
    EXPECT_EQ(json("1.5").toJson(), QByteArray("1.5"));
    // Numbers are rendered from their value, not echoed from the source: 1e16 comes back as 1e+16.
    EXPECT_EQ(json("1e16").toJson(), QByteArray("1e+16"));
    EXPECT_EQ(json("3.0").stringValue(), QStringLiteral("3"));
    EXPECT_EQ(json("0.25").stringValue(), QStringLiteral("0.25"));
    EXPECT_EQ(json("true").stringValue(), QStringLiteral("true"));
    // Only scalars have a text; an array gives an empty optional, not its JSON.
    EXPECT_FALSE(json("[1]").stringValue());
    EXPECT_TRUE(json("1e300").stringValue()) << "huge numbers still give a text";
    // Keys are tried in order and an empty text counts as absent, so "session_id":"" falls through
    // to sessionId.
    const QStringList keys = { "session_id", "sessionId" };
    EXPECT_EQ(json(R"({"sessionId":"abc"})").firstString(keys), QStringLiteral("abc"));
    EXPECT_EQ(json(R"({"session_id":"","sessionId":"abc"})").firstString(keys), QStringLiteral("abc"));
    EXPECT_FALSE(json(R"(["abc"])").firstString(keys));
    // Equality ignores member order and number spelling: 1 equals 1.0.
    EXPECT_EQ(json(R"({"a":1,"b":[true,null]})"), json(R"({"b":[true,null],"a":1.0})"));
    EXPECT_FALSE(JSONValue::fromJson("{"));
}

TEST(AgentTextTest, LiteralsDigestsSummariesAndDetails)
{
    EXPECT_EQ(jsonStringLiteral(QStringLiteral("a\"b\\c\nd\u0007\u00e8\U0001F600")),
        QStringLiteral("\"a\\\"b\\\\c\\nd\\u0007\u00e8\U0001F600\""));
    EXPECT_EQ(jsonStringLiteral(QString()), QStringLiteral("\"\""));
    // Each row is cut with a limit of 120 that includes the ellipsis: 200 x's become 119 plus one
    // ellipsis character. The heading row skips blank lines, loses its ## mark and gets an
    // ellipsis because "Dettagli" is dropped. In the last row only the leading "- **" goes; later
    // asterisks stay.
    const struct {
        const char* name;
        std::optional<QString> text;
        QString digest;
    } digests[] = {
        { "heading and more lines", QStringLiteral("\n\n  ## Fatto: il file è stato creato.\nDettagli"),
            QStringLiteral("Fatto: il file è stato creato.\u2026") },
        { "long line", QString(200, QLatin1Char('x')), QString(119, QLatin1Char('x')) + QStringLiteral("\u2026") },
        { "missing", std::nullopt, QString() },
        { "bold list item", QStringLiteral("- **Done** ok**"), QStringLiteral("Done** ok**") },
    };
    for (const auto& row : digests) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(digestLine(row.text, 120), row.digest);
    }
    // The newline inside the command becomes a space, which keeps the summary on one line.
    EXPECT_EQ(
        summarizeToolInput(QStringLiteral("Bash"), json(R"({"command":"ls\n-la"})"), 100000), QStringLiteral("ls -la"));
    // "alpha" wins although "zeta" comes first in the source, so the pick does not depend on
    // member order in the payload.
    EXPECT_EQ(
        summarizeToolInput(QStringLiteral("T"), json(R"({"zeta":"z","alpha":"a"})"), 100000), QStringLiteral("a"));
    // With no usable text, whether the member is an object or the input is not an object at all,
    // the summary falls back to the tool name.
    EXPECT_EQ(summarizeToolInput(QStringLiteral("T"), json(R"({"alpha":{"x":1}})"), 100000), QStringLiteral("T"));
    EXPECT_EQ(summarizeToolInput(QStringLiteral("T"), json(R"("str")"), 100000), QStringLiteral("T"));
    // A detail equal to the digest after trimming would only repeat it, so none is returned.
    EXPECT_FALSE(detailText(QStringLiteral("  Fatto.  "), QStringLiteral("Fatto.")));
    EXPECT_EQ(detailText(QStringLiteral("  Fatto.  "), QStringLiteral("Altro")), QStringLiteral("Fatto."));
}

TEST(TerminalIdentityTest, Labels)
{
    TerminalIdentity iterm;
    iterm.program = QStringLiteral("iTerm.app");
    iterm.tmux = QStringLiteral("%7");
    // The label drops the ".app" ending and adds the tmux pane after a middle dot.
    EXPECT_EQ(iterm.label(), QStringLiteral("iTerm \u00B7 %7"));
    TerminalIdentity terminal;
    terminal.program = QStringLiteral("Apple_Terminal");
    terminal.tty = QStringLiteral("/dev/ttys004");
    // Without a pane the tty takes its place, minus the /dev/ prefix.
    EXPECT_EQ(terminal.label(), QStringLiteral("Terminal \u00B7 ttys004"));
    TerminalIdentity ghostty;
    ghostty.program = QStringLiteral("ghostty");
    EXPECT_EQ(ghostty.label(), QStringLiteral("ghostty"));
    EXPECT_EQ(TerminalIdentity {}.label(), QStringLiteral("Terminal"));
    EXPECT_TRUE(TerminalIdentity {}.isEmpty());
    // The pid adds a number to the round trip, next to texts and unset fields.
    iterm.pid = 42;
    EXPECT_EQ(TerminalIdentity::fromJson(iterm.toJson()), iterm);
}

TEST(HookPayloadParserTest, TerminalIdentityFromTheEnvironment)
{
    // TMUX holds a socket path followed by two comma-separated numbers; only the part before the
    // first comma is kept as tmuxSocket.
    const TerminalIdentity identity
        = HookPayloadParser::terminalIdentityFromEnv({ { "TMUX_PANE", "%7" }, { "TERM_PROGRAM", "iTerm.app" },
            { "TERM_SESSION_ID", "w0t0p0" }, { "TMUX", "/private/tmp/tmux-501/default,3120,0" } });
    EXPECT_EQ(identity.tmux, QStringLiteral("%7"));
    EXPECT_EQ(identity.program, QStringLiteral("iTerm.app"));
    EXPECT_EQ(identity.sessionID, QStringLiteral("w0t0p0"));
    EXPECT_EQ(identity.tmuxSocket, QStringLiteral("/private/tmp/tmux-501/default"));
    // A value of spaces alone counts as unset.
    EXPECT_FALSE(
        HookPayloadParser::terminalIdentityFromEnv({ { "TERM_PROGRAM", "   " }, { "TMUX", "default,1,0" } }).program);
    // "default" is not an absolute path, so it is not accepted as a socket.
    EXPECT_FALSE(HookPayloadParser::terminalIdentityFromEnv({ { "TMUX", "default,1,0" } }).tmuxSocket);
    // Process ids must be greater than 1 and fit in qint32, whose maximum is 2147483647, so
    // 99999999999 is refused. "12a" fails as a whole instead of reading as 12, while a plus sign
    // and surrounding spaces are tolerated.
    const struct {
        const char* value;
        std::optional<qint32> pid;
    } pids[] = { { "1", {} }, { "0", {} }, { "-4", {} }, { "12a", {} }, { "99999999999", {} }, { "+4321", 4321 },
        { " 4321 ", 4321 } };
    for (const auto& row : pids) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(HookPayloadParser::terminalIdentityFromEnv({ { "QVPID", row.value } }).pid, row.pid);
    }
}

TEST(HookPayloadParserTest, PayloadsToEvents)
{
    const Environment none;
    auto parse = [](const QString& kind, const Environment& env, const QByteArray& payload) {
        return HookPayloadParser::parseHookEvent(kind, env, json(payload));
    };
    auto bash = parse("hook", none, R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Bash",
                                        "tool_input":{"command":"echo ok"}})");
    ASSERT_TRUE(bash);
    EXPECT_EQ(bash->kind, AgentEvent::Kind::permissionRequest);
    EXPECT_EQ(bash->input, json(R"({"command":"echo ok"})"));
    // A permission request for the question tool gives no event; the same tool under PreToolUse
    // does, as the next case shows.
    EXPECT_FALSE(parse(
        "hook", none, R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"AskUserQuestion"})"));

    // Three entries give two questions, because the last has a header but no question text. Among
    // the options, 1 and true turn into texts, name and detail fill an option's two fields, and
    // {"x":1} and null are dropped.
    auto question
        = parse("hook", none, R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"AskUserQuestion",
        "tool_input":{"questions":[{"question":"Go?","header":"Deploy","options":["a","b"]},
                                   {"prompt":"Which?","multi_select":true,"options":[1,true,{"name":"n","detail":"d"},{"x":1},null]},
                                   {"header":"no text"}]}})");
    ASSERT_TRUE(question);
    // Fatal on purpose: the lines below index the list.
    ASSERT_EQ(question->questions.size(), 2);
    EXPECT_EQ(question->questions[0].header, QStringLiteral("Deploy"));
    EXPECT_EQ(question->questions[0].options.size(), 2);
    EXPECT_FALSE(question->questions[0].multiSelect);
    EXPECT_TRUE(question->questions[1].multiSelect);
    EXPECT_EQ(question->questions[1].options,
        (QList<AgentQuestion::Option> { { "1", {} }, { "true", {} }, { "n", QStringLiteral("d") } }));
    EXPECT_FALSE(parse("hook", none, R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"AskUserQuestion",
                                        "tool_input":{"questions":[]}})"));
    EXPECT_FALSE(parse("hook", none, R"({"hook_event_name":"Stop"})")) << "no session";
    EXPECT_FALSE(parse("hook", none, R"({"hook_event_name":"PreCompact","session_id":"s"})"));

    // Without a session id, codex-hook builds one from QVPID and QVSTART. Every space becomes an
    // underscore, so the double space in "Jan  6" gives two, and the colons stay.
    const Environment codexEnv = { { "QVPID", "4321" }, { "QVSTART", "Mon Jan  6 10:00:00 2025" } };
    auto codex = parse("codex-hook", codexEnv, R"({"hook_event_name":"Stop"})");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->common.sessionID, QStringLiteral("codex-process-4321-Mon_Jan__6_10:00:00_2025"));
    EXPECT_EQ(codex->common.agent, AgentKind::codex);
    // A thread id marks the event as codex even though the kind is plain "hook".
    EXPECT_EQ(parse("hook", none, R"({"hook_event_name":"Stop","thread_id":"t"})")->common.agent, AgentKind::codex);

    auto notify = parse("codex-notify", none,
        R"({"type":"agent-turn-complete","thread-id":"t","last-assistant-message":"Turno finito."})");
    ASSERT_TRUE(notify);
    EXPECT_EQ(notify->kind, AgentEvent::Kind::turnComplete);
    EXPECT_EQ(notify->lastMessage, QStringLiteral("Turno finito."));
    // A type that is not known still gives an event that carries the type unchanged.
    EXPECT_EQ(parse("hook", none, R"({"type":"other","thread-id":"t"})")->type, QStringLiteral("other"));

    EXPECT_EQ(
        parse("hook", none, R"({"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":"ciao"})")->promptLength,
        4);
    // A prompt that is a number is measured by its text: 42 has length 2.
    EXPECT_EQ(
        parse("hook", none, R"({"hook_event_name":"UserPromptSubmit","session_id":"s","prompt":42})")->promptLength, 2);
    // The model may be an object, read through display_name, and PWD supplies the folder when the
    // payload names none.
    auto start = parse("hook", { { "PWD", "/p" } },
        R"({"hook_event_name":"SessionStart","session_id":"s","model":{"display_name":"Opus"}})");
    EXPECT_EQ(start->model, QStringLiteral("Opus"));
    EXPECT_EQ(start->common.cwd, QStringLiteral("/p"));
    EXPECT_TRUE(HookPayloadParser::isQuestionTool(QStringLiteral("request_user_input")));
    EXPECT_TRUE(HookPayloadParser::isQuestionTool(QStringLiteral("ask_user_question")));
    EXPECT_FALSE(HookPayloadParser::isQuestionTool(QStringLiteral("Bash")));
}

TEST(HookPayloadParserTest, RequestDecoding)
{
    // Fields of the wrong type fall back to defaults instead of failing the request: qv to 1, kind
    // to "hook", waitSeconds to unset. One non-text value empties the whole env, so "A" is lost
    // along with "B".
    auto request = HookPayloadParser::decodeRequest(
        R"({"qv":"x","kind":3,"env":{"A":"1","B":2},"payload":{},"waitSeconds":"9"})");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->qv, 1);
    EXPECT_EQ(request->kind, QStringLiteral("hook"));
    EXPECT_TRUE(request->env.isEmpty());
    EXPECT_FALSE(request->waitSeconds);
    // The payload is the one required part; missing or null, it makes the request fail.
    EXPECT_FALSE(HookPayloadParser::decodeRequest("{}"));
    EXPECT_FALSE(HookPayloadParser::decodeRequest(R"({"payload":null})"));
    EXPECT_FALSE(HookPayloadParser::decodeRequest("[]"));
    AgentRequest roundTrip;
    roundTrip.kind = QStringLiteral("codex-hook");
    roundTrip.env.insert(QStringLiteral("TTY"), QStringLiteral("/dev/pts/3"));
    roundTrip.payload = json(R"({"a":[1,2.5,"x"]})");
    roundTrip.waitSeconds = 12;
    EXPECT_EQ(AgentRequest::fromJson(roundTrip.toJson()), roundTrip);
}

TEST(HookPayloadParserTest, FuzzedLinesNeverBreakDecodingOrParsing)
{
    // Adjacent literals join into one valid request, so the edits below start from input that
    // decodes.
    const QByteArray seed
        = R"({"qv":1,"kind":"hook","env":{"TTY":"/dev/pts/1","QVPID":"77"},"payload":{"hook_event_name":)"
          R"("PermissionRequest","session_id":"s","tool_name":"Bash","tool_input":{"command":"ls"},)"
          R"("questions":[{"question":"q","options":[1,{"label":"x"}]}]}})";
    // The fixed seed gives the same edits on every run, so a failure can be repeated.
    QRandomGenerator random(11);
    // JSON punctuation, digits and keyword letters keep many edits close to valid syntax; the
    // bytes ff, c3 and a8 break or split UTF-8 sequences.
    const char alphabet[] = "{}[]\":,\\ 0123456789.eE+-truefalsnul\xff\xc3\xa8\n";
    int decoded = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray line = seed;
        // At most 6 edits of at most 4 removed bytes take away 24, far less than the seed holds,
        // so bounded(line.size()) never gets zero.
        const int edits = 1 + random.bounded(6);
        for (int e = 0; e < edits; ++e) {
            const int at = random.bounded(line.size());
            switch (random.bounded(3)) {
            case 0:
                // The minus 1 leaves out the literal's terminating null byte.
                line[at] = alphabet[random.bounded(int(sizeof alphabet - 1))];
                break;
            case 1:
                line.remove(at, 1 + random.bounded(4));
                break;
            default:
                line.insert(at, alphabet[random.bounded(int(sizeof alphabet - 1))]);
            }
        }
        const auto request = HookPayloadParser::decodeRequest(line);
        // Refusing a damaged line is a valid result; the loop looks for crashes and for events
        // without a session.
        if (!request)
            continue;
        ++decoded;
        const auto event = HookPayloadParser::parseHookEvent(request->kind, request->env, request->payload);
        if (event) {
            EXPECT_FALSE(event->common.sessionID.isEmpty());
        }
    }
    // Guards against an empty test: if every line were refused, the session check would never run.
    EXPECT_GT(decoded, 0);
}
