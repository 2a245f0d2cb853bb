#pragma once

#include <QString>
#include <QStringList>

#include <optional>

enum class AgentSummaryKind { done, question, permission };
QString agentSummaryKindRawValue(AgentSummaryKind kind);
std::optional<AgentSummaryKind> agentSummaryKindFromRawValue(const QString& raw);

// The one-line summaries built on the machine, shown before the backend answers or when it never
// does, and the cleaning of any text the notch card shows. Pure; any thread.
namespace LocalAgentSummaries {
QStringList splitSentences(const QString& text);
QString shortenSentence(const QString& text, int limit);
QString finishSentence(const QString& text);
QString joinSentences(const QStringList& sentences, int limit);
std::optional<QString> shortToolLabel(const std::optional<QString>& tool);
QString prepareForSentences(const QString& text);
// Never empty; lang chooses Italian (codes beginning "it") or English, the UI language when absent.
QString localAgentSummary(
    AgentSummaryKind kind, const QString& text, const std::optional<QString>& tool, const std::optional<QString>& lang);
QString notchDigest(const QString& text);
} // namespace LocalAgentSummaries
