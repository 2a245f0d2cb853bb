/*
 * Puts quotes around strings and brackets around lists, so that an empty text or a stray space
 * shows in a failed comparison.
 */
#pragma once

// Readable GoogleTest output for the terminal routing values.

#include "agent/terminal/AgentReplyOutcome.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[';
    // The separator goes before each item but the first: a and b print as ["a", "b"].
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << ']';
}

inline void PrintTo(const AgentReplyOutcome& outcome, std::ostream* out)
{
    *out << outcome.logText().toStdString();
    if (outcome.kind == AgentReplyOutcome::Kind::typed || outcome.kind == AgentReplyOutcome::Kind::highlighted)
        *out << " \"" << outcome.text.toStdString() << '"';
}
