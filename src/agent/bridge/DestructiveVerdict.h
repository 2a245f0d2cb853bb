#pragma once

#include "agent/bridge/JSONValue.h"

#include <QString>
#include <QStringList>

// Whether an agent's tool request is dangerous enough to ask for a stronger confirmation, with a
// short Italian reason. Pure; any thread.
// A request is safe only when it is known to be harmless; anything else asks for the stronger
// confirmation, with the reason of the destructive rule it matches or, when none does, the reason it
// could not be called harmless.
struct DestructiveVerdict {
    enum class Kind { destructive, safe };
    Kind kind = Kind::safe;
    QString reason;
    // A rule for a known destructive form gave the reason (not only the lack of proof it is harmless).
    bool ruleMatched = false;

    static DestructiveVerdict safe() { return {}; }
    static DestructiveVerdict destructive(QString reason) { return { Kind::destructive, std::move(reason), false }; }
    static DestructiveVerdict matched(QString reason) { return { Kind::destructive, std::move(reason), true }; }
    [[nodiscard]] bool isDestructive() const { return kind == Kind::destructive; }
    bool operator==(const DestructiveVerdict& other) const { return kind == other.kind && reason == other.reason; }
};

// project: the folder the agent works in (its cwd): relative paths are read from it, and files
// written outside it are not harmless.
DestructiveVerdict destructiveVerdict(const QString& toolName, const JSONValue& input, const QString& project = {});
DestructiveVerdict shellCommandVerdict(const QString& command, const QString& project = {});
// A dictated prompt is prose for an agent, not a command: it is destructive only when it names a
// destructive form, wherever in its words an rm stands; prose is never proven harmless.
DestructiveVerdict promptVerdict(const QString& prompt);
DestructiveVerdict filePathVerdict(const QString& path);
QString unescapeLetters(const QString& text);
QStringList splitCommandSegments(const QString& text);
QString unquoteWords(const QString& segment);
