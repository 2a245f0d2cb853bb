#pragma once

#include "agent/bridge/JSONValue.h"

#include <QString>
#include <QStringList>

// Whether an agent's tool request is dangerous enough to ask for a stronger confirmation, with a
// short Italian reason. Pure; any thread.
struct DestructiveVerdict {
    enum class Kind { destructive, safe };
    Kind kind = Kind::safe;
    QString reason;

    static DestructiveVerdict safe() { return {}; }
    static DestructiveVerdict destructive(QString reason) { return { Kind::destructive, std::move(reason) }; }
    [[nodiscard]] bool isDestructive() const { return kind == Kind::destructive; }
    bool operator==(const DestructiveVerdict&) const = default;
};

// project: the folder the agent works in (its cwd); files written outside it are destructive.
DestructiveVerdict destructiveVerdict(const QString& toolName, const JSONValue& input, const QString& project = {});
DestructiveVerdict shellCommandVerdict(const QString& command);
DestructiveVerdict filePathVerdict(const QString& path);
QString unescapeLetters(const QString& text);
QStringList splitCommandSegments(const QString& text);
QString unquoteWords(const QString& segment);
