/*
 * Builds the style section's texts and turns them into cards. A category id selects a context,
 * each of its tones becomes a card, and an imported pack can add one more at the end. Speakers are
 * handled by position throughout: the same number picks a first name for a {n} marker in a text
 * and, in the cards, an id from kPackSpeakerIds, so the two lists have to agree in order.
 */
#include "personalization/sections/StyleData.h"

#include "core/Localization.h"
#include "personalization/PackStore.h"
#include "uikit/QVHeroMessage.h"

namespace {
// The Italian text comes first, then the English. Both literals are decoded as UTF-8 because they
// hold accents and curly apostrophes, which a Latin-1 conversion would garble.
QString tr2(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

// {0}..{3} become the speakers' first names.
QString named(QString text)
{
    // Markers are filled by position: with four names the loop looks for {0} to {3}, and a higher
    // number would stay in the text as written. A text may use a marker several times or not at
    // all, and the caller's string is untouched because the parameter is a copy.
    const QStringList names = StyleData::speakerNames();
    for (int i = 0; i < names.size(); ++i)
        text.replace(QStringLiteral("{%1}").arg(i), names[i]);
    return text;
}

// The bodies belong, in order, to formal, casual and excited, and a list shorter than three would
// be indexed past its end. The flag changes only the title and subtitle of the third tone; its id
// stays "excited" in the personal category too, so ids alone don't tell the two wordings apart.
QList<StyleData::Tone> tones(bool personal, const QStringList& bodies)
{
    return {
        { QStringLiteral("formal"), tr2("Formale.", "Formal."), tr2("Maiuscole + punteggiatura", "Caps + Punctuation"),
            bodies[0] },
        { QStringLiteral("casual"), tr2("Informale", "Casual"),
            tr2("Maiuscole + meno punteggiatura", "Caps + Less punctuation"), bodies[1] },
        personal ? StyleData::Tone { QStringLiteral("excited"), tr2("Molto informale", "very casual"),
            tr2("Minuscole + meno punteggiatura", "No Caps + Less punctuation"), bodies[2] }
                 : StyleData::Tone { QStringLiteral("excited"), tr2("Entusiasta!", "Excited!"),
                     tr2("Più esclamazioni", "More exclamations"), bodies[2] },
    };
}
} // namespace

namespace StyleData {

// The position in this list is the number used in the {n} markers and in Context::speaker and
// replySpeaker. Reordering allSpeakers() would therefore change who is named in every sample.
QStringList speakerNames()
{
    QStringList names;
    for (const QVSpeaker speaker : allSpeakers())
        names.append(voice(speaker).name);
    return names;
}

// The first four ids are also the ids of contexts(), so they have to change together. "cleanup"
// has no context of its own: its content comes from cleanupLevels() and cleanupExchange().
QList<QVUnderlineTab> tabs()
{
    return {
        { QStringLiteral("personal"), tr2("Messaggi personali", "Personal messages"), false },
        { QStringLiteral("work"), tr2("Messaggi di lavoro", "Work messages"), false },
        { QStringLiteral("email"), QStringLiteral("Email"), false },
        { QStringLiteral("other"), tr2("Altro", "Other"), false },
        { QStringLiteral("cleanup"), tr2("Pulizia automatica", "Automatic cleanup"), true },
    };
}

// Reuses Tone for the levels, with the sample as body. The same spoken sentence runs through all
// three, so that the levels can be compared: "light" still has the filler "uhm" and the stray
// "or?", while "medium" has lost both.
QList<Tone> cleanupLevels()
{
    QString noneBody
        = tr2("ciao {0}, siamo ancora on per il caffè o? penso che forse dovremmo uscire prima per arrivare in "
              "tempo magari c'è ehm traffico. tu che dici?",
            "hey {0}, are we still on for coffee or? i think maybe we should leave earlier to get there on time maybe "
            "there's "
            "uhm traffic. what do you say?");
    // The unedited sample has no capitals, so the name is lowered too and named() can't be used
    // here: a speaker called "Anna" would appear as "anna". This needs at least one speaker in the
    // list.
    noneBody.replace(QStringLiteral("{0}"), speakerNames()[0].toLower());
    return {
        { QStringLiteral("none"), tr2("Nessuna", "None"),
            tr2("Trascrive esattamente ciò che hai detto, errori inclusi",
                "Writes exactly what you said, mistakes included"),
            noneBody },
        { QStringLiteral("light"), tr2("Leggera", "Light"),
            tr2("Aggiunge punteggiatura e maiuscole, senza cambiare una parola",
                "Adds punctuation and capitals, without changing a single word"),
            named(tr2("Ciao {0}, siamo ancora on per il caffè o? Penso che forse dovremmo uscire prima per arrivare in "
                      "tempo, "
                      "magari c'è ehm traffico. Tu che dici?",
                "Hey {0}, are we still on for coffee or? I think maybe we should leave earlier to get there on time, "
                "maybe "
                "there's uhm traffic. What do you say?")) },
        { QStringLiteral("medium"), tr2("Media", "Medium"),
            tr2("Toglie gli intercalari, tiene tutte le parole che contano",
                "Drops filler words, keeps every word that matters"),
            named(tr2(
                "Ciao {0}, siamo ancora on per il caffè? Penso che dovremmo uscire prima per arrivare in tempo, magari "
                "c'è traffico. Tu che dici?",
                "Hey {0}, are we still on for coffee? I think we should leave earlier to get there on time, maybe "
                "there's "
                "traffic. What do you say?")) },
    };
}

// The lines are in speaking order. The last two have the same text, one goodbye answering the
// other, so they can be told apart only by position.
QStringList cleanupExchange()
{
    return { tr2("Passo io a prenderti?", "Should I come pick you up?"),
        tr2("Volentieri, alle nove e mezza.", "Yes please, at half past nine."),
        tr2("Perfetto, suono il campanello.", "Perfect, I’ll ring the bell."),
        tr2("Ti aspetto giù.", "I’ll wait downstairs."), tr2("A tra poco.", "See you shortly."),
        tr2("A tra poco.", "See you shortly.") };
}

// Each context is filled by member order, so the two bare numbers after the tones are speaker and
// replySpeaker, followed by the reply and the later lines. Swapping the numbers compiles without
// complaint and puts each line in the other person's mouth.
QList<Context> contexts()
{
    // Reads "#RRGGBB" text, so "#25D366" gives red 37, green 211 and blue 102. The characters are
    // plain ASCII, which is why Latin-1 is enough here.
    const auto hex = [](const char* h) { return QColor(QString::fromLatin1(h)); };
    // Speaker 1 writes and speaker 0 answers. The {2} in the later lines names a third person who
    // takes no part in the exchange; pointing it at 0 or 1 would make someone offer to bring one
    // of the two who are talking.
    Context personal { QStringLiteral("personal"),
        tr2("Questo stile si applica nelle app di messaggistica personale",
            "This style applies in personal messengers"),
        { { QStringLiteral("bubble.left.fill"), hex("#25D366") }, { QStringLiteral("paperplane.fill"), hex("#229ED9") },
            { QStringLiteral("message.fill"), hex("#5865F2") }, { QStringLiteral("camera.fill"), hex("#C13584") } },
        tones(true,
            { tr2("Ciao, sei libero per pranzo domani? Facciamo alle 12 se ti va.",
                  "Hey, are you free for lunch tomorrow? Let’s do 12 if that works for you."),
                tr2("Ciao sei libero per pranzo domani? Facciamo alle 12 se ti va",
                    "Hey are you free for lunch tomorrow? Let’s do 12 if that works for you"),
                tr2("ciao sei libero per pranzo domani? facciamo alle 12 se ti va",
                    "hey are you free for lunch tomorrow? let’s do 12 if that works for you") }),
        1, 0, tr2("Perfetto, ci sono. A domani alle 12.", "Perfect, I’m in. See you at 12 tomorrow."),
        { tr2("Da nonna o al solito posto?", "At nonna’s or the usual place?"),
            tr2("Al solito, si mangia meglio.", "The usual, the food’s better."),
            tr2("Vero. Prenoto io.", "True. I’ll book it."),
            named(tr2("Grazie. Porto anche {2}?", "Thanks. Should I bring {2} too?")),
            tr2("Certo, più siamo meglio è.", "Sure, the more the better."),
            tr2("Perfetto. A domani.", "Great. See you tomorrow.") } };
    // Speaker 3 writes and speaker 2 answers. The Italian lines use feminine forms for the one who
    // answers ("sono libera", "arrivi preparata"), so giving the reply to another speaker may mean
    // rewording them.
    Context work { QStringLiteral("work"),
        tr2("Questo stile si applica nelle app di messaggistica di lavoro",
            "This style applies in workplace messengers"),
        { { QStringLiteral("number"), hex("#4A154B") }, { QStringLiteral("person.2.fill"), hex("#5059C9") },
            { QStringLiteral("briefcase.fill"), hex("#0A66C2") } },
        tones(false,
            { tr2("Ciao, se hai un momento parliamo dei bei risultati.",
                  "Hey, if you’re free, let’s chat about the great results."),
                tr2("Ciao, se hai un momento parliamo dei bei risultati",
                    "Hey, if you’re free let’s chat about the great results"),
                tr2("Ciao, se hai un momento parliamo dei bei risultati!",
                    "Hey, if you’re free, let’s chat about the great results!") }),
        3, 2, tr2("Volentieri, sono libera dalle 15.", "Happy to — I’m free from 3."),
        { tr2("Ti mando i numeri prima, così arrivi preparata.", "I’ll send the numbers first, so you come prepared."),
            tr2("Perfetto. Mi interessa soprattutto l’attivazione.", "Great. I’m mostly interested in activation."),
            tr2("È la parte dove siamo cresciuti di più.", "That’s where we grew the most."),
            tr2("Allora portiamola anche giovedì.", "Let’s bring it up on Thursday too."),
            tr2("Sì. Preparo due slide, non di più.", "Yes. I’ll prepare two slides, no more."),
            tr2("Meglio così. A dopo.", "Even better. Talk later.") } };
    // Speaker 2 writes to speaker 3, and the bodies repeat that pair in their text: {3} is in the
    // greeting and {2} in the signature. Changing the two numbers without the markers would leave
    // a message signed by someone other than its sender.
    Context email { QStringLiteral("email"),
        tr2("Questo stile si applica in tutte le principali app di posta",
            "This style applies in all major email apps"),
        { { QStringLiteral("envelope.fill"), hex("#EA4335") }, { QStringLiteral("tray.fill"), hex("#1A73E8") },
            { QStringLiteral("envelope.badge.fill"), hex("#0072C6") },
            { QStringLiteral("envelope.circle.fill"), hex("#2A8CF0") } },
        tones(false,
            { named(tr2("Ciao {3},\n\nÈ stato un piacere parlare con te oggi. A presto per la prossima "
                        "chiacchierata.\n\nUn saluto,\n{2}",
                  "Hi {3},\n\nIt was great talking with you today. Looking forward to our next chat.\n\nBest,\n{2}")),
                named(tr2("Ciao {3}, è stato un piacere parlare oggi. A presto per la prossima chiacchierata\n\nUn "
                          "saluto,\n{2}",
                    "Hi {3}, it was great talking with you today. Looking forward to our next chat\n\nBest,\n{2}")),
                named(tr2("Ciao {3},\n\nÈ stato un piacere parlare con te oggi. A presto per la prossima "
                          "chiacchierata!\n\nUn saluto,\n{2}",
                    "Hi {3},\n\nIt was great talking with you today. Looking forward to our next "
                    "chat!\n\nBest,\n{2}")) }),
        2, 3, tr2("Grazie a te. Ti scrivo lunedì con i dettagli.", "Thank you. I’ll write on Monday with the details."),
        { tr2("Perfetto. Giovedì ho mezz’ora libera, se serve.",
              "Perfect. I have half an hour free on Thursday, if useful."),
            tr2("Ti mando un invito.", "I’ll send an invite."),
            named(tr2("Grazie. Includi anche {0}?", "Thanks. Include {0} as well?")), tr2("Fatto.", "Done."),
            tr2("Ottimo, a giovedì.", "Great, see you Thursday."), tr2("A giovedì.", "See you Thursday.") } };
    // Speaker 0 writes and speaker 1 answers. No text here has a marker, so nothing passes through
    // named(). The Italian uses masculine forms for speaker 0 ("Sono carico", "Bravo").
    Context other { QStringLiteral("other"),
        tr2("Questo stile si applica in tutte le altre app", "This style applies in every other app"),
        { { QStringLiteral("app.fill"), hex("#3E63DD") }, { QStringLiteral("sparkles"), hex("#10A37F") },
            { QStringLiteral("note.text"), hex("#E6B800") } },
        tones(false,
            { tr2("Finora sto apprezzando la nuova routine di allenamento.\n\nSono carico per l'allenamento di domani, "
                  "soprattutto dopo una notte intera di riposo.",
                  "So far, I am enjoying the new workout routine.\n\nI am excited for tomorrow’s workout, especially "
                  "after a full night of rest."),
                tr2("Finora sto apprezzando la nuova routine di allenamento.\n\nSono carico per l'allenamento di "
                    "domani soprattutto dopo una notte intera di riposo",
                    "So far I am enjoying the new workout routine.\n\nI am excited for tomorrow’s workout especially "
                    "after a full night of rest"),
                tr2("Finora sto apprezzando la nuova routine di allenamento.\n\nSono carico per l'allenamento di "
                    "domani, soprattutto dopo una notte intera di riposo!",
                    "So far, I am enjoying the new workout routine.\n\nI am excited for tomorrow’s workout, especially "
                    "after a full night of rest!") }),
        0, 1, tr2("Bravo. Domani vengo anch’io.", "Nice. I’ll join you tomorrow."),
        { tr2("Ci vediamo alle sette in palestra.", "See you at seven at the gym."),
            tr2("Presto, ma ci sono.", "Early, but I’ll be there."),
            tr2("Porta la fascia, oggi si fa gambe.", "Bring the band, it’s leg day."), tr2("Ricevuto.", "Got it."),
            tr2("Poi caffè?", "Coffee after?"), tr2("Sempre.", "Always.") } };
    // The personal context has to stay first, because context() falls back to the first entry.
    return { personal, work, email, other };
}

// Returns a copy, since the list it searches is local and ends with the call. The whole list is
// built for each lookup, so a caller that needs several fields should keep the result.
Context context(const QString& id)
{
    const QList<Context> all = contexts();
    for (const Context& c : all)
        if (c.id == id)
            return c;
    // An id without a match, such as "cleanup" or an empty text, ends here. The list always has
    // four entries, so first() has something to return.
    return all.first();
}

} // namespace StyleData

// The tone cards keep the order of the context's tones, and the pack's card, if there is one, goes
// last.
QList<StyleCardModel> StyleCardModel::cards(const QString& categoryRaw, const std::optional<StylePack>& pack)
{
    // An unknown category gets the personal context here, but the pack below is searched with the
    // raw text. Such a category therefore shows the personal tones without the pack's personal
    // preview.
    const StyleData::Context context = StyleData::context(categoryRaw);
    const QString speaker = kPackSpeakerIds[context.speaker];
    const QString reply = kPackSpeakerIds[context.replySpeaker];
    QList<StyleCardModel> cards;
    // Only the first line differs between the cards; the reply and the later lines are the same
    // for each tone.
    for (const StyleData::Tone& tone : context.tones) {
        StyleCardModel card { tone.id, tone.title, tone.subtitle, { { speaker, tone.body }, { reply, context.reply } },
            {} };
        for (qsizetype i = 0; i < context.more.size(); ++i)
            card.more.append({ i % 2 == 0 ? speaker : reply, context.more[i] });
        cards.append(card);
    }
    if (pack) {
        // constFind neither adds a missing category nor copies the entry. The comparison with
        // constEnd has to come before the entry is read.
        const auto entry = pack->categorie.constFind(categoryRaw);
        if (entry != pack->categorie.constEnd() && !entry->anteprima.isEmpty()) {
            StyleCardModel card;
            // This id differs from those of the tones, so the pack's card can be told from them
            // whatever title the pack has.
            card.id = QStringLiteral("imported");
            card.title = pack->nome;
            card.subtitle = pack->azienda.isEmpty()
                ? translate(QStringLiteral("Pacchetto importato"), QStringLiteral("Imported package"))
                : translate(
                    QStringLiteral("Pacchetto di ") + pack->azienda, QStringLiteral("Package by ") + pack->azienda);
            // The split matches the tone cards: the opening and its answer go in base, the rest in
            // more. Five lines give two and three; a single line gives a base of one and an empty
            // more, as mid stops at the end of the list.
            card.base = entry->anteprima.mid(0, 2);
            card.more = entry->anteprima.mid(2);
            cards.append(card);
        }
    }
    return cards;
}
