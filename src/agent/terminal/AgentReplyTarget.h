#pragma once

#include <QStringList>

// What a typed reply answers: a question with its option labels, a permission request, or finished work.
struct AgentReplyTarget {
    enum class Kind { question, permission, done };
    Kind kind = Kind::done;
    QStringList options; // only for question

    static AgentReplyTarget question(QStringList options) { return { Kind::question, std::move(options) }; }
    static AgentReplyTarget permission() { return { Kind::permission, {} }; }
    static AgentReplyTarget done() { return { Kind::done, {} }; }
    bool operator==(const AgentReplyTarget&) const = default;
};
