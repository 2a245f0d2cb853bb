/*
 * Compares typing outcomes and puts them into words, once as an Italian log fragment and once as a
 * bilingual hint for the card. The kind selects which of the other fields counts: the text for
 * typed and highlighted, the failure for failed and interrupted, neither for a Codex permission.
 */
#include "agent/terminal/AgentReplyOutcome.h"

#include "core/Localization.h"

#include <QTextBoundaryFinder>

namespace {
// Counts what a reader sees as characters: an "e" followed by a combining accent is two code units
// or more in storage but one here. Empty text gives 0.
qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}
} // namespace

// Only the field that belongs to the kind is compared, so a leftover value in the other one does
// not make two outcomes differ. The same failure under failed and interrupted is still unequal.
bool AgentReplyOutcome::operator==(const AgentReplyOutcome& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::typed:
    case Kind::highlighted:
        return text == other.text;
    case Kind::failed:
    case Kind::interrupted:
        return failure == other.failure;
    case Kind::codexPermission:
        return true;
    }
    return false;
}

QString AgentReplyOutcome::logText() const
{
    switch (kind) {
    case Kind::typed:
        // Logs only the length, so the words of the reply stay out of the log.
        return QStringLiteral("scritto (%1 char)").arg(characterCount(text));
    case Kind::highlighted:
        return QStringLiteral("opzione evidenziata");
    case Kind::failed:
        return QStringLiteral("fallito: ") + rawValue(failure);
    case Kind::interrupted:
        return QStringLiteral("interrotto a metà: ") + rawValue(failure);
    case Kind::codexPermission:
        return QStringLiteral("permesso Codex: nessun tasto");
    }
    return {};
}

QString AgentReplyOutcome::hintText(const Translate& translate) const
{
    switch (kind) {
    case Kind::typed:
        return translate(QStringLiteral("Scritto nel terminale:"), QStringLiteral("Typed in the terminal:")) + u' '
            + text;
    case Kind::highlighted:
        return translate(QStringLiteral("Scelta evidenziata nel terminale:"),
                   QStringLiteral("Option highlighted in the terminal:"))
            + u' ' + text;
    case Kind::failed:
        // These hints may say that nothing was typed because the failed kind is used only before
        // anything is sent; the same failures after a send arrive as interrupted.
        switch (failure) {
        case AgentReplyFailure::emptyText:
            return translate(
                QStringLiteral("Non ho sentito niente da scrivere"), QStringLiteral("I didn't hear anything to type"));
        case AgentReplyFailure::tooShort:
            return translate(QStringLiteral("Troppo corto da scrivere nel terminale: rispondi lì"),
                QStringLiteral("Too short to type in the terminal: answer there"));
        case AgentReplyFailure::unsupportedTerminal:
        case AgentReplyFailure::syncedPanes:
            return translate(QStringLiteral("Rispondi nel terminale"), QStringLiteral("Answer in the terminal"));
        case AgentReplyFailure::cardChanged:
            return translate(QStringLiteral("La richiesta è cambiata: non ho scritto niente"),
                QStringLiteral("The request changed: I didn't type anything"));
        // The remaining failures share one hint; the exact reason appears only in logText.
        default:
            return translate(QStringLiteral("Non riesco a scrivere nel terminale: rispondi lì"),
                QStringLiteral("I can't type into the terminal: answer there"));
        }
    case Kind::interrupted:
        // The failure is left out on purpose of the wording: part of the reply may be in the
        // terminal, whatever stopped it.
        return translate(QStringLiteral("Controlla cosa è stato scritto nel terminale"),
            QStringLiteral("Check what was typed in the terminal"));
    case Kind::codexPermission:
        return translate(QStringLiteral("Per i permessi di Codex rispondi nel terminale"),
            QStringLiteral("For Codex permissions, answer in the terminal"));
    }
    return {};
}

QString AgentReplyOutcome::hintText() const
{
    return hintText([](const QString& italian, const QString& english) { return translate(italian, english); });
}
