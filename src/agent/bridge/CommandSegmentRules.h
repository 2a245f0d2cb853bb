#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The rules that judge one segment of a shell command (lower-cased, unquoted): an Italian reason
// when the segment is destructive, nothing when it is safe. Pure; any thread.
namespace CommandSegmentRules {
// scanEveryRm: also judge every "rm" in the segment, not only the command itself.
std::optional<QString> commandRuleVerdict(const QString& segment, bool scanEveryRm);

// Internal steps, public for tests.
std::optional<std::pair<qsizetype, qsizetype>> findWholeWord(const QString& word, const QString& text, qsizetype start);
QStringList commandWords(const QString& segment);
QString lastPathPart(const QString& word);
std::optional<QString> findCommandVerdict(const QString& segment);
std::optional<QString> rmVerdict(const QString& segment, bool scanEveryRm);
std::optional<QString> rmArgumentsVerdict(const QStringList& arguments);
bool isScratchPath(const QString& path);
} // namespace CommandSegmentRules
