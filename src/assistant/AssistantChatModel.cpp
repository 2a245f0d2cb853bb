#include "assistant/AssistantChatModel.h"

#include "core/SettingsKeys.h"

#include "assistant/SectionsAssistantProgram.h"
#include "assistant/ServerAssistantService.h"
#include "core/AppInfo.h"
#include "core/Endpoints.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SlotInventory.h"
#include "core/SnippetsFile.h"
#include "mainwindow/MainSectionRouting.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"


namespace {
constexpr int kWindow = 16;
}

QString rawValue(AssistantMessage::Role role)
{
    switch (role) {
    case AssistantMessage::Role::user:
        return QStringLiteral("user");
    case AssistantMessage::Role::assistant:
        return QStringLiteral("assistant");
    case AssistantMessage::Role::system:
        return QStringLiteral("system");
    }
    return {};
}

std::optional<AssistantMessage::Role> assistantRoleFromRaw(const QString& raw)
{
    for (const auto role :
        { AssistantMessage::Role::user, AssistantMessage::Role::assistant, AssistantMessage::Role::system })
        if (rawValue(role) == raw)
            return role;
    return std::nullopt;
}

SlotInventory AssistantChatModel::Dependencies::slotInventory() const
{
    // A structured binding of every member: a member added to the dependencies must be named here.
    const auto& [service, program] = *this;
    return SlotInventory("AssistantChatModel::Dependencies").role("service", service).role("program", program);
}

AssistantChatModel::Dependencies AssistantChatModel::production(
    std::shared_ptr<MainSectionRouting> sections, UserDefaults& defaults)
{
    Dependencies d { std::make_shared<ServerAssistantService>(apiBaseURL()),
        std::make_shared<SectionsAssistantProgram>(std::move(sections), defaults) };
    SlotAudit::check(d.slotInventory());
    return d;
}

AssistantChatModel::AssistantChatModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    QStringList nulls;
    fillEmptyRole<NullAssistantService>(m_dependencies.service, "service", nulls);
    fillEmptyRole<NullAssistantProgram>(m_dependencies.program, "program", nulls);
    append(AssistantMessage::Role::assistant,
        translate(
            QStringLiteral("Ciao! Sono l'assistente di Quenvale. Posso spiegarti come funziona l'app e anche farci "
                           "delle cose: aggiungere termini al dizionario, creare snippet, cambiare il livello di "
                           "pulizia, salvare note."),
            QStringLiteral("Hi! I'm the Quenvale assistant. I can explain how the app works and also do things in it: "
                           "add dictionary terms, create snippets, change the cleanup level, save notes.")));
}

void AssistantChatModel::append(
    AssistantMessage::Role role, const QString& text, QList<AssistantAction> pending,
    QList<AssistantActionResult> done)
{
    m_messages.append({ QUuid::createUuid(), role, text, std::move(pending), std::move(done) });
    Q_EMIT messagesChanged();
}

void AssistantChatModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

QList<QMap<QString, QString>> AssistantChatModel::messageWindow(const QList<AssistantMessage>& messages)
{
    QList<QMap<QString, QString>> window;
    for (const auto& message : messages)
        if (message.role != AssistantMessage::Role::system)
            window.append(
                { { QStringLiteral("role"), rawValue(message.role) }, { QStringLiteral("content"), message.text } });
    if (window.size() > kWindow)
        window = window.mid(window.size() - kWindow);
    return window;
}

QJsonObject AssistantChatModel::settingsSnapshot(MainSection shownSection, const UserDefaults& defaults)
{
    const QString level = readSetting(defaults, SettingsKeys::cleanupLevel);
    return QJsonObject {
        { QStringLiteral("section"), MainSections::rawValue(shownSection) },
        { QStringLiteral("styleLevel"), level },
        { QStringLiteral("dictionaryCount"), int(dictionaryTerms(defaults).size()) },
        { QStringLiteral("snippetCount"), int(loadSnippetsFile().size()) },
        { QStringLiteral("language"), L10nState::shared().lang() },
        { QStringLiteral("appVersion"), appVersion() },
    };
}

QString AssistantChatModel::failureNote(const AuthFailure& failure)
{
    if (const auto* error = std::get_if<AuthError>(&failure)) {
        if (error->kind == AuthError::Case::server && error->status == 429)
            return translate(QStringLiteral("Troppe richieste in poco tempo. Riprova tra un minuto."),
                QStringLiteral("Too many requests. Try again in a minute."));
        if (error->kind == AuthError::Case::unauthorized)
            return translate(QStringLiteral("La sessione è scaduta: esci e rientra dall'app."),
                QStringLiteral("Your session expired: sign out and back in."));
    }
    return translate(QStringLiteral("Non riesco a raggiungere l'assistente. Controlla la connessione e riprova."),
        QStringLiteral("I can't reach the assistant. Check your connection and try again."));
}

void AssistantChatModel::send(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_busy)
        return;
    append(AssistantMessage::Role::user, trimmed);
    setBusy(true);
    const std::optional<QString> token = m_dependencies.service->token();
    if (!token || token->isEmpty()) {
        append(AssistantMessage::Role::system,
            translate(QStringLiteral("Per usare l'assistente serve l'accesso al tuo account."),
                QStringLiteral("You need to be signed in to use the assistant.")));
        setBusy(false);
        return;
    }
    const auto window = messageWindow(m_messages);
    const QJsonObject context = m_dependencies.program->context();
    QPointer<AssistantChatModel> self(this);
    m_dependencies.service->runInBackground([self, service = m_dependencies.service,
                                                program = m_dependencies.program, token = *token, window, context] {
        const auto outcome = service->chat(token, window, context);
        onMain([self, outcome, program] {
            if (self) {
                self->handle(outcome);
                return;
            }
            // The chat was closed meanwhile: a section the reply opens is still opened; its other
            // proposals are never shown, so never performed.
            if (outcome.ok())
                for (const AssistantAction& action : AssistantAction::list(outcome.value->actions))
                    if (action.kind == AssistantAction::Kind::openSection)
                        (void)program->perform(action);
        });
    });
}

void AssistantChatModel::handle(const AuthOutcome<AuthClient::AssistantReply>& outcome)
{
    if (!outcome.ok()) {
        qv::log(QStringLiteral("assistente: richiesta non riuscita — ") + describe(*outcome.failure));
        append(AssistantMessage::Role::system, failureNote(*outcome.failure));
        setBusy(false);
        return;
    }
    const AuthClient::AssistantReply& reply = *outcome.value;
    QList<AssistantAction> now;
    QList<AssistantAction> pending;
    for (const AssistantAction& action : AssistantAction::list(reply.actions))
        (action.kind == AssistantAction::Kind::openSection ? now : pending).append(action);
    const QString text
        = reply.reply.isEmpty() ? translate(QStringLiteral("Fatto."), QStringLiteral("Done.")) : reply.reply;
    QList<AssistantActionResult> done;
    for (const AssistantAction& action : now)
        done.append(m_dependencies.program->perform(action));
    append(AssistantMessage::Role::assistant, text, pending, done);
    setBusy(false);
}

void AssistantChatModel::applyPending(const QUuid& id)
{
    for (AssistantMessage& message : m_messages) {
        if (message.id != id)
            continue;
        if (message.pending.isEmpty())
            return;
        const QList<AssistantAction> actions = std::exchange(message.pending, {});
        QList<AssistantActionResult> lines;
        for (const AssistantAction& action : actions)
            lines.append(m_dependencies.program->perform(action));
        // The list may have grown while performing: find the message again.
        for (AssistantMessage& again : m_messages)
            if (again.id == id)
                again.done.append(lines);
        Q_EMIT messagesChanged();
        return;
    }
}

void AssistantChatModel::cancelPending(const QUuid& id)
{
    for (AssistantMessage& message : m_messages) {
        if (message.id != id)
            continue;
        if (message.pending.isEmpty())
            return;
        message.pending.clear();
        message.done.append(AssistantActionResult::done(
            translate(QStringLiteral("Non ho fatto nulla."), QStringLiteral("I didn't do anything."))));
        Q_EMIT messagesChanged();
        return;
    }
}

void AssistantChatModel::showSample(QList<AssistantMessage> messages, bool busy)
{
    m_messages = std::move(messages);
    m_busy = busy;
    Q_EMIT messagesChanged();
}
