#pragma once

#include "agent/bridge/AgentEvent.h"
#include "agent/terminal/LockedValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class FrontmostApplication;
class ScreenReads;

// The small description of the screen that travels with a spoken instruction for a coding agent:
// which agent, which application and window, the selected text, the text before the caret, the
// agent's working directory and the dictation language. Every field is cleaned and cut to its limit.
struct StructureContext {
    QString agent = QStringLiteral("other"); // claude-code, codex, cursor, chat, other
    QString app;
    QString windowTitle;
    QString selection;
    QString preceding;
    QString cwd;
    QString lang;

    bool operator==(const StructureContext&) const = default;

    [[nodiscard]] QJsonObject toJson() const;

    // What the quick context reads of the desktop, and what the enrichment reads (each may be none).
    struct Frontmost {
        QString appId; // empty: no frontmost application
        QString name;
    };

    // The quick context, without slow reads; frontmost and language default to the desktop's.
    [[nodiscard]] static StructureContext initial(const std::optional<AgentKind>& kind,
        const std::optional<QString>& cwd, const std::optional<Frontmost>& frontmost, const QString& dictationLanguage);
    [[nodiscard]] static StructureContext initial(const std::optional<AgentKind>& kind,
        const std::optional<QString>& cwd, FrontmostApplication& desktop, const QString& dictationLanguage);
    // The enriched context: each read starts only while now() is before the deadline. Blocks for the reads.
    [[nodiscard]] static StructureContext enrich(const StructureContext& base, const QDateTime& deadline,
        ScreenReads& reads, const std::function<QDateTime()>& now);
    // The same against the system's time.
    [[nodiscard]] static StructureContext enrich(
        const StructureContext& base, const QDateTime& deadline, ScreenReads& reads);

    // The agent name for an application id when no agent session is known.
    [[nodiscard]] static QString agentForApplication(const QString& appId);
    // The cleaning every field but the agent gets, cut to limit characters.
    [[nodiscard]] static QString clean(const QString& text, qsizetype limit);
    // A name outside the five known ones becomes "other".
    [[nodiscard]] static QString knownAgent(const QString& agent);
};

// The context of one armed dictation, written by the background enrichment and read when the
// dictation ends; always replaced and read whole, under its lock.
using StructureContextBox = LockedValue<StructureContext>;
