#pragma once

#include "account/AuthError.h"
#include "assistant/AssistantAction.h"
#include "assistant/AssistantChatRequest.h"
#include "assistant/AssistantProgram.h"
#include "assistant/AssistantService.h"
#include "core/SlotInventory.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

class MainSectionRouting;
class UserDefaults;

// One entry of the conversation.
struct AssistantMessage {
    enum class Role { user, assistant, system };
    QUuid id;
    Role role = Role::assistant;
    QString text;
    QList<AssistantAction> pending;
    QList<AssistantActionResult> done;
    bool operator==(const AssistantMessage&) const = default;
};
[[nodiscard]] QString rawValue(AssistantMessage::Role role);
[[nodiscard]] std::optional<AssistantMessage::Role> assistantRoleFromRaw(const QString& raw);

// The conversation behind the chat panel: a greeting, the user's messages sent with the recent
// conversation and a settings snapshot, proposals waiting for Apply or Cancel, and every failure as
// a short note. In memory only. Main thread; the request runs on a worker thread.
class AssistantChatModel final : public QObject {
    Q_OBJECT
public:
    // An empty role gets its Null one.
    struct Dependencies {
        std::shared_ptr<AssistantService> service;
        std::shared_ptr<AssistantProgram> program;

        [[nodiscard]] SlotInventory slotInventory() const;
    };
    // The backend, the account's token and the program's settings (ServerAssistantService); sections: the main
    // window's, which the snapshot names and an accepted proposal opens, and defaults: the settings the snapshot
    // reads and a proposal changes (SectionsAssistantProgram).
    [[nodiscard]] static Dependencies production(std::shared_ptr<MainSectionRouting> sections, UserDefaults& defaults);

    explicit AssistantChatModel(Dependencies dependencies, QObject* parent = nullptr);

    [[nodiscard]] const Dependencies& dependencies() const { return m_dependencies; }
    [[nodiscard]] const QList<AssistantMessage>& messages() const { return m_messages; }
    [[nodiscard]] bool busy() const { return m_busy; }

    void send(const QString& text);
    void applyPending(const QUuid& id);
    void cancelPending(const QUuid& id);
    // Replaces the conversation (the screenshot mode draws sample conversations).
    void showSample(QList<AssistantMessage> messages, bool busy);

    // The window sent with a request: no system notes, the last 16.
    [[nodiscard]] static QList<QMap<QString, QString>> messageWindow(const QList<AssistantMessage>& messages);
    // The settings snapshot: section, styleLevel, dictionaryCount, snippetCount, language, appVersion.
    [[nodiscard]] static QJsonObject settingsSnapshot(MainSection shownSection, const UserDefaults& defaults);
    // The chat note of a failed request.
    [[nodiscard]] static QString failureNote(const AuthFailure& failure);

Q_SIGNALS:
    void messagesChanged();
    void busyChanged(bool busy);

private:
    void append(
        AssistantMessage::Role role, const QString& text, QList<AssistantAction> pending = {},
        QList<AssistantActionResult> done = {});
    void handle(const AuthOutcome<AuthClient::AssistantReply>& outcome);
    void setBusy(bool busy);

    Dependencies m_dependencies;
    QList<AssistantMessage> m_messages;
    bool m_busy = false;
    // Shared with a request in flight, which may outlive the panel.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
