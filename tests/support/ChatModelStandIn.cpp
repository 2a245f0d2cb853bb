/*
 * Answers chat requests with one canned text: the route's handler logs each request and reads the
 * text under the same mutex the accessors take, so a test can change the answer or read the log
 * while the server runs.
 */
#include "support/ChatModelStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <httplib.h>

ChatModelStandIn::ChatModelStandIn()
{
    m_server.post("/v1/chat/completions", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        // Logged before the answer is checked, so a request that gets the 500 is kept too; a body
        // that is not a JSON object is kept as an empty one.
        m_requests.append(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        if (m_answer.isEmpty()) {
            response.status = 500;
            return;
        }
        const QJsonObject reply { { QStringLiteral("choices"),
            QJsonArray { QJsonObject { { QStringLiteral("message"),
                QJsonObject { { QStringLiteral("role"), QStringLiteral("assistant") },
                    { QStringLiteral("content"), m_answer } } } } } } };
        respondJson(response, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    });
}

void ChatModelStandIn::answer(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_answer = text;
}

QString ChatModelStandIn::answer() const
{
    std::lock_guard lock(m_mutex);
    return m_answer;
}

QList<QJsonObject> ChatModelStandIn::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QString ChatModelStandIn::lastMessage() const
{
    std::lock_guard lock(m_mutex);
    // QList::last() needs a non-empty list.
    if (m_requests.isEmpty())
        return {};
    const QJsonArray messages = m_requests.last().value(QStringLiteral("messages")).toArray();
    return messages.last().toObject().value(QStringLiteral("content")).toString();
}
