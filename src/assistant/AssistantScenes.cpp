/*
 * Builds the overlays that the screenshot mode draws, filled with sample data instead of a live
 * exchange. Each scene is a recipe: its lambda creates a new overlay when called, and the
 * conversation scene then loads a prepared message list into the panel's model. Both go through
 * overlayInWindowDirection, so they share the same offline dependencies and layout direction.
 */
#include "assistant/AssistantScenes.h"

#include "assistant/AssistantChatPanel.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "uikit/InterfaceDirection.h"

namespace AssistantScenes {

namespace {

// The scenes draw sample conversations and never send: their Null service and program.
AssistantChatModel::Dependencies offline()
{
    return {};
}

// Gives each sample message a fresh id, so two rows with the same text still differ. Pending
// proposals and finished results default to none, which suits plain user and system lines.
AssistantMessage message(AssistantMessage::Role role, const QString& text, QList<AssistantAction> pending = {},
    QList<AssistantActionResult> done = {})
{
    return { QUuid::createUuid(), role, text, std::move(pending), std::move(done) };
}

// The overlay as the main window holds it: its children read from the right in Arabic and Urdu.
AssistantOverlay* overlayInWindowDirection(Scheduler& scheduler)
{
    // The overlay has no parent, so whoever receives it from the scene has to delete it. Passing
    // true shows the card in full from the start, so a shot needs no entrance animation to run
    // first.
    auto* overlay = new AssistantOverlay(nullptr, true, offline(), scheduler);
    overlay->setLayoutDirection(interfaceDirection());
    return overlay;
}

QWidget* conversation(Scheduler& scheduler)
{
    auto* overlay = overlayInWindowDirection(scheduler);
    AssistantChatModel& model = overlay->panel()->model();
    // This is a copy of what the model holds already; the sample rows go after those and reach the
    // model only through showSample.
    QList<AssistantMessage> messages = model.messages();
    messages.append(message(AssistantMessage::Role::user,
        translate(QStringLiteral("Aggiungi Kubernetes al dizionario e crea una firma"),
            QStringLiteral("Add Kubernetes to the dictionary and make a signature"))));
    AssistantAction terms;
    terms.kind = AssistantAction::Kind::addDictionaryTerms;
    terms.terms = { QStringLiteral("Kubernetes") };
    AssistantAction snippet;
    snippet.kind = AssistantAction::Kind::addSnippet;
    snippet.trigger = QStringLiteral("firma");
    snippet.text = QStringLiteral("Un caro saluto,\nGiulia Rossi — Ufficio tecnico, sede di Torino");
    // One message carries two open proposals together with one successful and one failed result,
    // so a single shot covers all four cards.
    messages.append(message(AssistantMessage::Role::assistant,
        translate(QStringLiteral("Certo! Ecco cosa farei:"), QStringLiteral("Sure! Here is what I'd do:")),
        { terms, snippet },
        { AssistantActionResult::done(translate(
              QStringLiteral("Aperta la sezione Dizionario."), QStringLiteral("Opened the Dictionary section."))),
            AssistantActionResult::failed(translate(QStringLiteral("Non sono riuscito a salvare il dizionario."),
                QStringLiteral("I couldn't save the dictionary."))) }));
    messages.append(message(AssistantMessage::Role::system,
        translate(QStringLiteral("Troppe richieste in poco tempo. Riprova tra un minuto."),
            QStringLiteral("Too many requests. Try again in a minute."))));
    messages.append(message(AssistantMessage::Role::user, QStringLiteral("Grazie!")));
    model.showSample(messages, true);
    return overlay;
}

} // namespace

// The lambdas keep a reference to scheduler, so it must still exist when a scene is built, not
// just during this call. They ignore the colour scheme they are given.
QList<UIShots::Scene> scenes(Scheduler& scheduler)
{
    return {
        { QStringLiteral("assistant-chat-fresh"), 900, 600,
            [&scheduler](ColorScheme) { return overlayInWindowDirection(scheduler); } },
        { QStringLiteral("assistant-chat-conversation"), 900, 600,
            [&scheduler](ColorScheme) { return conversation(scheduler); } },
    };
}

} // namespace AssistantScenes
