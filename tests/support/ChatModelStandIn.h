#pragma once

#include "support/StandInServer.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <mutex>

// The chat model the backend forwards to (its --chat-model): POST /v1/chat/completions on a loopback port
// answers the text set as the assistant's message, or fails with 500 while no text is set. It keeps every
// request's JSON body for the test to read.
class ChatModelStandIn final {
public:
    ChatModelStandIn();
    ChatModelStandIn(const ChatModelStandIn&) = delete;
    ChatModelStandIn& operator=(const ChatModelStandIn&) = delete;

    bool start() { return m_server.start(); }
    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }

    // What the next requests get back; empty: a failure.
    void answer(const QString& text);
    [[nodiscard]] QString answer() const;
    [[nodiscard]] QList<QJsonObject> requests() const;
    // The content of the last message of the last request (the user's turn).
    [[nodiscard]] QString lastMessage() const;

private:
    StandInServer m_server;
    mutable std::mutex m_mutex;
    QString m_answer;
    QList<QJsonObject> m_requests;
};
