/*
 * Turns a dictated or typed answer into a verdict for the card in front. The text is first reduced
 * to lower-case words without accents, separated by single blanks, and the card's kind then
 * decides how that form is read: against fixed word sets for connection and permission cards,
 * against the option labels for a question, or as plain terminal input for other kinds. The word
 * sets are compared with the whole reply, so their entries must be written in the same reduced
 * form.
 */
#include "agent/hud/SpokenReply.h"

#include "platform/Text.h"

#include <QSet>

namespace {
QSet<QString> wordSet(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

// Built on the first call and only read afterwards; C++ makes the initialisation of a local static
// safe across threads.
const QSet<QString>& yesWords()
{
    static const QSet<QString> words = wordSet({ "si", "sisi", "certo", "consenti", "permetti", "ok", "okay", "vai",
        "procedi", "avanti", "daccordo", "va bene", "vabene", "fallo", "approva", "autorizzo", "yes", "yeah", "yep",
        "sure", "allow", "go", "go ahead", "do it", "ok go", "approve" });
    return words;
}

const QSet<QString>& noWords()
{
    static const QSet<QString> words
        = wordSet({ "no", "nega", "annulla", "ferma", "fermati", "stop", "lascia stare", "non farlo", "nono",
            "assolutamente no", "negativo", "deny", "cancel", "abort", "dont", "do not", "never", "nope" });
    return words;
}

const QSet<QString>& confirmWords()
{
    static const QSet<QString> words = wordSet({ "conferma", "confermo", "confirm", "i confirm" });
    return words;
}

// The reply has to equal a whole entry, so "no" denies while "no grazie" stays unclear.
SpokenReply decide(const QString& reply, bool allowed)
{
    if (allowed)
        return SpokenReply::of(SpokenReply::Kind::allow);
    if (noWords().contains(reply))
        return SpokenReply::of(SpokenReply::Kind::deny);
    return SpokenReply::of(SpokenReply::Kind::unclear);
}
} // namespace

QStringList lettersDigitsOrSpaces(const QString& text)
{
    QStringList pieces;
    // Going through UCS-4 keeps a character outside the basic plane in one piece instead of two
    // surrogates judged separately.
    const auto scalars = text.toUcs4();
    pieces.reserve(scalars.size());
    for (const char32_t scalar : scalars) {
        if (Text::isLetterOrNumber(scalar))
            pieces.append(QString::fromUcs4(&scalar, 1));
        else
            pieces.append(QStringLiteral(" "));
    }
    return pieces;
}

QString normalizeSpokenText(const QString& text)
{
    const QString folded = Text::foldDiacritics(Text::toLower(Text::trimWhitespace(text)));
    // Blanks left by punctuation collapse here: "va,  bene!" becomes "va   bene " and then "va
    // bene".
    return lettersDigitsOrSpaces(folded).join(QString()).split(u' ', Qt::SkipEmptyParts).join(u' ');
}

std::optional<QString> matchSpokenOption(const QString& reply, const QStringList& options)
{
    // Without this check an empty reply would equal an option made only of punctuation, whose
    // normalised form is empty too.
    if (reply.isEmpty() || options.isEmpty())
        return std::nullopt;
    QStringList normalized;
    for (const auto& option : options)
        normalized.append(normalizeSpokenText(option));
    // Equality is tried on the whole list first, so "red" picks "Red" even when "Dark red" comes
    // earlier.
    for (int i = 0; i < options.size(); ++i) {
        if (normalized.at(i) == reply)
            return options.at(i);
    }
    // Containment of whole words only: "credo" does not name the option "Red".
    const auto words = [](const QString& text) { return u' ' + text + u' '; };
    for (int i = 0; i < options.size(); ++i) {
        const QString& form = normalized.at(i);
        // Works both ways: "the red one" names "Red", and "dark" names "Dark red". With several
        // candidates the earliest option wins.
        if (!form.isEmpty() && (words(reply).contains(words(form)) || words(form).contains(words(reply))))
            return options.at(i);
    }
    return std::nullopt;
}

SpokenReply classifySpokenReply(const QString& text, const AgentHUDState& state)
{
    const QString trimmed = Text::trimWhitespace(text);
    const QString reply = normalizeSpokenText(trimmed);
    switch (state.kind) {
    case AgentHUDState::Kind::connectPrompt:
        return decide(reply, yesWords().contains(reply));
    case AgentHUDState::Kind::waitingPermission:
        // The narrower set applies only to allowing; a word such as "no" still denies a
        // destructive request.
        if (state.destructive)
            return decide(reply, confirmWords().contains(reply));
        return decide(reply, yesWords().contains(reply) || confirmWords().contains(reply));
    case AgentHUDState::Kind::waitingQuestion: {
        if (reply.isEmpty())
            return SpokenReply::of(SpokenReply::Kind::unclear);
        // A match returns the label as the card spells it; otherwise the answer keeps its own case
        // and punctuation.
        return SpokenReply::of(SpokenReply::Kind::text, matchSpokenOption(reply, state.options).value_or(trimmed));
    }
    default:
        return SpokenReply::of(SpokenReply::Kind::typeIntoTerminal, trimmed);
    }
}
