/*
 * Gives each session a readable label in three steps. A terminal is reduced to a key that groups
 * sessions of the same kind, the key or the raw program name gives the display name, and the
 * sessions are then numbered per key in order of their start.
 */
#include "agent/hud/SessionLabels.h"

#include "core/Localization.h"
#include "platform/KnownTerminals.h"

#include <algorithm>
#include <utility>

namespace SessionLabels {

namespace {
QString terminalWord()
{
    return translate(QStringLiteral("Terminale"), QStringLiteral("Terminal"));
}

// An editor that hosts terminals is named alone, its sessions not numbered.
bool hostsTerminals(const QString& key)
{
    const auto* known = KnownTerminals::byKey(key);
    return known && !known->terminalApp;
}
} // namespace

QString terminalKey(const TerminalIdentity& terminal)
{
    const QString program = terminal.program.value_or(QString()).toLower();
    if (const auto* known = KnownTerminals::byProgramFragment(program))
        return known->key;
    // A recognised program wins over tmux, and tmux wins over an unrecognised program name.
    if (terminal.tmux)
        return QStringLiteral("tmux");
    if (!program.isEmpty())
        return program;
    return QStringLiteral("shell");
}

QString terminalDisplayName(const TerminalIdentity& terminal)
{
    const QString key = terminalKey(terminal);
    if (const auto* known = KnownTerminals::byKey(key))
        return known->displayName.isEmpty() ? terminalWord() : known->displayName;
    if (key == QLatin1String("tmux"))
        return key;
    // The name is read again from the terminal because the key is lower-cased and would lose its
    // capitals.
    const QString program = terminal.program.value_or(QString());
    return program.isEmpty() ? terminalWord() : program;
}

QHash<QString, QString> sessionLabels(const QList<AgentSessionStore::Session>& sessions)
{
    QList<const AgentSessionStore::Session*> ordered;
    ordered.reserve(sessions.size());
    for (const auto& session : sessions)
        ordered.append(&session);
    // Equal start times fall back to the id, so the numbers do not depend on the order of the
    // given list.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        if (a->startedAt != b->startedAt)
            return a->startedAt < b->startedAt;
        return a->id < b->id;
    });
    QHash<QString, int> counts;
    QHash<QString, QString> labels;
    for (const auto* session : std::as_const(ordered)) {
        const QString key = terminalKey(session->terminal);
        // A missing key starts at 0, so the first session gets 1. Numbers are worked out afresh on
        // each call: when the first of two sessions of a kind is gone, the second becomes number
        // 1.
        const int number = ++counts[key];
        const QString name = terminalDisplayName(session->terminal);
        QString label;
        if (key == QLatin1String("tmux") && session->terminal.tmux)
            label = QStringLiteral("tmux ") + *session->terminal.tmux;
        else if (hostsTerminals(key) || key == QLatin1String("tmux"))
            label = name;
        else
            label = name + QLatin1Char(' ') + QString::number(number);
        labels.insert(session->id, label);
    }
    return labels;
}

} // namespace SessionLabels
