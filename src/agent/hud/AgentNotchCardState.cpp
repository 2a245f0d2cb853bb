/*
 * Turns an agent's state into the compact card shown at the notch. summaryRequest picks the
 * message that can be summarised, and notchCardRender calls it to get a local text for when the
 * caller has no summary yet. No card data is kept between calls: key, reveal flag, hint and reply
 * come in each time.
 */
#include "agent/hud/AgentNotchCardState.h"

#include "agent/bridge/AgentMessageShaping.h"
#include "agent/bridge/LocalAgentSummaries.h"

#include <QRegularExpression>

using namespace AgentMessageShaping;
using LocalAgentSummaries::localAgentSummary;
using LocalAgentSummaries::notchDigest;

namespace {
// Flattens a button title to one plain line. When nothing is left, the one-based position stands
// in: a title of backticks alone at position 1 becomes "2".
QString cleanButtonTitle(const QString& title, qsizetype position)
{
    static const QRegularExpression backticks(QStringLiteral("`+"));
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    QString text = stripInlineEmphasis(title);
    text.remove(backticks);
    text.replace(QStringLiteral("\u2026"), QStringLiteral(" "));
    text = trimTrailingEllipsis(collapseWhitespace(text));
    text.replace(dots, QStringLiteral(" "));
    // Collapsed again because replacing dots can leave double spaces: "wait... now" first becomes
    // "wait", two spaces, "now". A single dot, as in "v1.2", stays.
    text = collapseWhitespace(text);
    return text.isEmpty() ? QString::number(position + 1) : text;
}
} // namespace

std::optional<AgentSummaryRequest> summaryRequest(const AgentHUDState& state)
{
    AgentSummaryRequest request;
    switch (state.kind) {
    case AgentHUDState::Kind::done:
        request.kind = AgentSummaryKind::done;
        // An empty detail counts as a missing one, so the digest takes over in both cases.
        request.text = state.detail && !state.detail->isEmpty() ? *state.detail : state.digest;
        return request;
    case AgentHUDState::Kind::waitingQuestion:
        request.kind = AgentSummaryKind::question;
        request.text = state.question;
        if (!state.options.isEmpty())
            request.options = state.options;
        return request;
    case AgentHUDState::Kind::waitingPermission:
        request.kind = AgentSummaryKind::permission;
        request.text = state.summary;
        request.tool = state.tool;
        return request;
    default:
        return std::nullopt;
    }
}

AgentHUDRender notchCardRender(const AgentHUDState& state, const std::optional<QString>& key,
    const std::optional<QString>& summaryText, bool revealed, bool moreWaiting, const std::optional<QString>& hint,
    const std::optional<AgentHUDRender::ReplyRow>& reply)
{
    // Only visibility, button list and title are taken from the full render; the body is built
    // below.
    const AgentHUDRender base = renderHUD(state, moreWaiting);
    const auto request = summaryRequest(state);
    const QString local
        = request ? localAgentSummary(request->kind, request->text, request->tool, std::nullopt) : QString();

    QString body;
    std::optional<QString> commandTool;
    if (state.kind == AgentHUDState::Kind::waitingPermission) {
        const QString command = clipMiddle(collapseWhitespace(trimTrailingEllipsis(state.summary)), 560, 340, 180);
        const QString toolText = collapseWhitespace(state.tool);
        // Without a command, or with one that just repeats the tool's name, the tool is the body
        // and commandTool stays unset, so the name does not appear twice.
        if (command.isEmpty() || command == toolText) {
            body = toolText;
        } else {
            body = command;
            if (!toolText.isEmpty())
                commandTool = toolText;
        }
    } else {
        body = notchDigest(summaryText.value_or(local));
        // value_or covers only a missing summary; one whose digest is empty falls back to the
        // local text here.
        if (body.isEmpty())
            body = notchDigest(local);
    }
    if (body.isEmpty() && request)
        body = localAgentSummary(request->kind, QString(), std::nullopt, std::nullopt);

    AgentHUDRender render = AgentHUDRender::hidden();
    render.isVisible = base.isVisible;
    render.body = body;
    if (hint) {
        const QString cleaned = notchDigest(*hint);
        if (!cleaned.isEmpty())
            render.hint = cleaned;
    }
    // Other kinds get no buttons even when revealed. Only the title of each copied button changes.
    if (revealed && state.kind == AgentHUDState::Kind::waitingQuestion) {
        for (qsizetype i = 0; i < base.buttons.size(); ++i) {
            auto button = base.buttons.at(i);
            button.title = cleanButtonTitle(button.title, i);
            render.buttons.append(button);
        }
    }
    // The session's label tells several agents' cards apart (the connect question names it in its text).
    if (state.kind != AgentHUDState::Kind::connectPrompt)
        render.title = base.title;
    render.summaryCard = true;
    render.eventKey = key;
    render.commandTool = commandTool;
    render.reply = reply;
    return render;
}
