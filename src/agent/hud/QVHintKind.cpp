/*
 * Turns a hint's kind and its few fields into the texts, the lifetime and the render of a card.
 * The render takes its title and body from the two text methods, while the countdown is not part
 * of it and has to be read separately by whoever runs the timer.
 */
#include "agent/hud/QVHintKind.h"

#include "core/Localization.h"

QString QVHintKind::headline() const
{
    switch (kind) {
    case Kind::signedOut:
        return hadSession
            ? translate(QStringLiteral("Sei stato disconnesso"), QStringLiteral("You have been signed out"))
            : translate(QStringLiteral("Accedi per usare Quenvale"), QStringLiteral("Sign in to use Quenvale"));
    case Kind::benvenuto:
        return translate(QStringLiteral("Questa barra è Quenvale"), QStringLiteral("This bar is Quenvale"));
    case Kind::pronto:
        return translate(
            QStringLiteral("Sei pronto a scrivere ovunque"), QStringLiteral("You're ready to write anywhere"));
    case Kind::onboarding:
        // A green message gets a check mark after a space, so "Fatto" reads "Fatto ✓".
        return verde ? testo + QStringLiteral(" \u2713") : testo;
    }
    return {};
}

QString QVHintKind::body() const
{
    switch (kind) {
    case Kind::signedOut:
        return translate(QStringLiteral("Clicca qui: la pagina di accesso si apre nel browser."),
            QStringLiteral("Click here: the sign-in page opens in your browser."));
    case Kind::benvenuto:
        return translate(QStringLiteral("Tieni premuto Alt e parla: il testo appare dove stai scrivendo."),
            QStringLiteral("Hold Alt and speak: the text appears where you are typing."));
    case Kind::pronto:
        return translate(
            QStringLiteral("Scrivi una nota, componi un'email, manda un messaggio: tieni premuto Alt e parla."),
            QStringLiteral("Write a note, compose an email, send a message: hold Alt and speak."));
    case Kind::onboarding:
        return {};
    }
    return {};
}

std::optional<double> QVHintKind::countdown() const
{
    switch (kind) {
    case Kind::signedOut:
        return std::nullopt;
    case Kind::benvenuto:
    case Kind::pronto:
        return 9.0;
    case Kind::onboarding:
        // Zero or a negative duration counts as none, so such a message stays until it is closed.
        return durata && *durata > 0 ? durata : std::nullopt;
    }
    return std::nullopt;
}

AgentHUDRender QVHintKind::render() const
{
    AgentHUDRender render = AgentHUDRender::hidden();
    render.isVisible = true;
    render.body = body();
    render.title2 = headline();
    if (kind == Kind::signedOut)
        render.buttons = { { QStringLiteral("hint.signin"),
            translate(QStringLiteral("Accedi"), QStringLiteral("Sign in")), AgentHUDRender::ButtonStyle::plain } };
    // Green wins over a given highlight: the whole headline, check mark included, is highlighted
    // and evidenzia is ignored. With neither set, the highlight and tint keep the hidden render's
    // values.
    if (kind == Kind::onboarding) {
        if (verde) {
            render.evidenzia = headline();
            render.tinta = QVHintTinta::verde;
        } else if (evidenzia) {
            render.evidenzia = evidenzia;
            render.tinta = QVHintTinta::rosa;
        }
    }
    // The ring is on even for hints without a countdown, where it simply stays full.
    render.closeRing = true;
    render.ringProgress = 1.0;
    return render;
}
