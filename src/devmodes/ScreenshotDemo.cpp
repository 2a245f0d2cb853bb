/*
 * Builds the made-up content shown in screenshots: dictation records, terms, snippets, a user and
 * imported audio items. Apart from one fixed JSON sample, times are counted back from the moment
 * the caller passes in, so the same moment gives the same times. sampleDemo joins a hand-written
 * table with a generated run of older days and sorts the result. The two import functions share
 * one base item, and one of them adds a summary to it.
 */
#include "devmodes/ScreenshotDemo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ScreenshotDemo {

namespace {
// One row of the table below. The minutes are an offset from now and so negative for the past; the
// texts are UTF-8 literals, turned into QString only in sampleDemo.
struct Recent {
    int minutes;
    const char* app;
    const char* raw;
    const char* finalText;
    double seconds;
};

// The page of recent dictations in a browser, a chat, a coding assistant and an editor.
const Recent recent[] = {
    { -3, "com.apple.Safari", "vedi", "Vedi?", 1.2 },
    { -20, "com.anthropic.claude",
        "ok prima di procedere col deploy mi rifaresti un recap delle procedure che abbiamo creato",
        "Ok, prima di procedere col deploy, mi rifaresti un recap delle procedure che abbiamo creato?", 6.5 },
    { -45, "com.tinyspeck.slackmacgap",
        "qui sotto ti allego un esempio del messaggio ovviamente va un attimo sistemato e ampliato",
        "Qui sotto ti allego un esempio del messaggio. Ovviamente va un attimo sistemato e ampliato e poi procedi in "
        "questi due step.",
        9.0 },
    { -58, "com.anthropic.claude", "ok perfetto anche per la parte delle procedure dove mettiamo draft review in use",
        "Ok, perfetto. Anche per la parte delle procedure, dove mettiamo \"draft review in use\", tutti questi tag "
        "sono "
        "interni, ok?",
        12.0 },
    { -70, "com.microsoft.VSCode", "ovviamente tutto deve rimanere coerente con il design gia impostato",
        "Ovviamente tutto deve rimanere coerente con il design già impostato nella parte dell'organigramma.", 5.5 },
    { -74, "com.tinyspeck.slackmacgap", "tra l altro credo lo avessimo fatto poi in react next js",
        "Tra l'altro, credo lo avessimo fatto poi in React Next.js.", 3.2 },
};

TranscriptionRecord record(
    const QDateTime& now, int minutes, const QString& app, const QString& raw, const QString& finalText, double seconds)
{
    // Widened before multiplying so the seconds are computed in 64 bits. The oldest generated
    // entry, at -8780 minutes, lies 526800 seconds back.
    const QDateTime when = now.addSecs(qint64(minutes) * 60);
    return TranscriptionRecord::make(when, raw, finalText, app, seconds, when);
}

AudioItemWire importBase(qint64 nowMs)
{
    AudioItemWire item;
    // Both import samples carry this same id, so they are one item seen without and with its
    // summary, not two entries.
    item.id = importedAudioID;
    item.kind = QStringLiteral("import");
    item.device = QStringLiteral("iphone");
    item.platform = QStringLiteral("ios");
    // Created one hour before its last update, 3600000 ms.
    item.created_at = nowMs - 3'600'000;
    item.updated_at = nowMs;
    item.text = QStringLiteral("Ciao Senvi, ti confermo che il preventivo per il sito è pronto. Te lo mando entro "
                               "stasera, così domani ne parliamo con calma e decidiamo le tempistiche.");
    item.duration_sec = 42.0;
    item.has_audio = true;
    return item;
}
} // namespace

Demo sampleDemo(const QDateTime& now)
{
    Demo demo;
    for (const Recent& r : recent)
        demo.records.push_back(record(
            now, r.minutes, QLatin1String(r.app), QString::fromUtf8(r.raw), QString::fromUtf8(r.finalText), r.seconds));
    // Six earlier days of eight dictations each, for the statistics.
    for (int day = 1; day <= 6; ++day) {
        // Entries lie 20 minutes apart, counted back from the same time of day as now. For day 1
        // they run from -1440 to -1580 minutes, so the days do not overlap.
        for (int i = 0; i < 8; ++i) {
            // Even numbers go to one app and odd ones to the other, four each per day.
            demo.records.push_back(record(now, -1440 * day - 20 * i,
                i % 2 == 0 ? QStringLiteral("com.anthropic.claude") : QStringLiteral("com.microsoft.VSCode"),
                QStringLiteral("esempio dettatura numero %1 del giorno %2 con un po di parole in piu per gonfiare il "
                               "totale")
                    .arg(i)
                    .arg(day),
                QStringLiteral("Esempio di dettatura numero %1 del giorno %2, con un po' di parole in più per rendere "
                               "le statistiche realistiche e leggibili.")
                    .arg(i)
                    .arg(day),
                6.0));
        }
    }
    // The rows above are already built newest first; the sort keeps that order true when a row is
    // added out of place.
    sortRecordsNewestFirst(demo.records);
    demo.terms = { QStringLiteral("Quenvale"), QStringLiteral("Whisper"), QStringLiteral("Claude"),
        QStringLiteral("Anthropic"), QStringLiteral("supabase"), QStringLiteral("GitHub"),
        QStringLiteral("React Next.js"), QStringLiteral("Cloudflare"), QStringLiteral("ViewSmith"),
        QStringLiteral("organigramma") };
    demo.snippets = {
        { QStringLiteral("mia email"), demoEmail },
        { QStringLiteral("mio LinkedIn"), QStringLiteral("https://www.linkedin.com/in/orlenz-pelko") },
        { QStringLiteral("prompt riscrivi"), QStringLiteral("Riscrivi questo testo in modo più conciso…") },
    };
    return demo;
}

void sortRecordsNewestFirst(std::vector<TranscriptionRecord>& records)
{
    // Stable, so records with equal times keep the order they were added in. The comparison must
    // stay strict: with >= two equal times would each come before the other, which
    // std::stable_sort does not allow.
    std::stable_sort(records.begin(), records.end(),
        [](const TranscriptionRecord& a, const TranscriptionRecord& b) { return a.timestamp > b.timestamp; });
}

AuthUser demoUser()
{
    // Uses the same address as the first snippet, so the account and the snippet agree on the
    // screen.
    return { QStringLiteral("shot"), demoEmail, std::nullopt };
}

AudioItemWire plainImport(qint64 nowMs)
{
    return importBase(nowMs);
}

AudioItemWire summarisedImport(qint64 nowMs)
{
    // Starts from the same base as plainImport, so the two differ only in the summary and its
    // title.
    AudioItemWire item = importBase(nowMs);
    item.summary = QStringLiteral(
        "Il preventivo per il sito è pronto e arriva entro stasera; domani si decidono le tempistiche.");
    item.summary_title = QStringLiteral("Preventivo del sito");
    return item;
}

std::optional<AudioItemWire> importedAudioSample()
{
    // The line breaks in this raw literal fall between JSON members, where they are plain white
    // space; one inside a quoted value would make the JSON invalid. Its times are fixed and do not
    // move with the clock.
    static const char* const text = R"({"id":"6b1d7c0e-2f4a-4c1e-9a7b-3d2e1f0a9b8c","kind":"import","device":"ios-shot",
"platform":"ios","created_at":1789370760000,"updated_at":1789370760000,"deleted":false,"title":null,
"summary_title":"Scena del toelettatore","summary":"Prima scena dello spot: il padrone descrive al telefono un cane piccolo e in ordine, ma al toelettatore arriva un cane grande e arruffato. Il ritardo manda in crisi tutta l'agenda degli appuntamenti.",
"text":"Allora, Tavi, la prima scena è quella praticamente che ti dicevo nell'audio, dove io devo passare subito il concetto: il padrone ti descrive il cane in un modo e arriva tutt'altro, capito? Quindi la scena era tipo la toelettatura al telefono che parla col padrone. Al telefono escono le frasi scritte di quello che il padrone dice: sì, è piccolino, il pelo è corto, è liscio, non ha nodi. Invece il cane arriva con il pelo tutto arruffato e il toelettatore pensa che ci metterà almeno il doppio del tempo, e tutta l'agenda degli appuntamenti salta.",
"raw":"allora tavi la prima scena è quella praticamente che ti dicevo nell'audio","duration_sec":94,
"has_audio":true,"audio_mime":"audio/ogg","audio_bytes":180000,"rev":7})";
    // Text that does not parse would give an empty object here, so decode is where a broken sample
    // has to show; its optional result goes to the caller unchanged.
    return AudioItemWire::decode(QJsonDocument::fromJson(QByteArray(text)).object());
}

} // namespace ScreenshotDemo
