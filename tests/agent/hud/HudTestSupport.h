#pragma once

#include "agent/bridge/AgentSessionStore.h"
#include "core/Localization.h"

#include <QDateTime>
#include <QTimeZone>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A fixed start for the virtual clock of the card tests.
inline QDateTime hudEpoch()
{
    return QDateTime(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
}

inline QDateTime at(double seconds)
{
    return hudEpoch().addMSecs(qint64(seconds * 1000.0));
}

// A session started at `started` seconds, last event at `last` seconds (the start when negative).
inline AgentSessionStore::Session hudSession(const QString& id, AgentSessionStore::State state, double started = 0,
    double last = -1, const QString& program = QStringLiteral("iTerm.app"))
{
    AgentSessionStore::Session session;
    session.id = id;
    session.state = std::move(state);
    session.terminal.program = program;
    session.startedAt = at(started);
    session.lastEventAt = at(last < 0 ? started : last);
    return session;
}

inline AgentSessionStore::State hudState(AgentSessionStore::State::Kind kind)
{
    return AgentSessionStore::State::of(kind);
}

// Sets the UI language for one test and puts Italian back afterwards.
class UILanguage {
public:
    explicit UILanguage(const QString& code) { setAppLanguage(code); }
    ~UILanguage() { setAppLanguage(QStringLiteral("it")); }
    UILanguage(const UILanguage&) = delete;
    UILanguage& operator=(const UILanguage&) = delete;
};
