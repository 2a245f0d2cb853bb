/*
 * Makes up the sample data for screenshots: dictation records, terms, snippets, a user and an
 * imported recording. The times are reckoned from the moment the caller passes in, so the same
 * moment gives the same times. sampleDemo joins the hand-written recent dictations with generated
 * older ones and sorts them. The two import functions share one base item and differ only in the
 * summary.
 */
#include "app/ScreenshotDemo.h"

#include <algorithm>

namespace ScreenshotDemo {

namespace {
// One row of the table below. The minutes are an offset from now and negative for the past; the
// texts are UTF-8, so reading them as Latin-1 would spoil the accents.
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

// The offset becomes seconds: -45 minutes gives -2700, so the record lies 45 minutes before now.
// The same moment is passed for both times of the record.
TranscriptionRecord record(
    const QDateTime& now, int minutes, const QString& app, const QString& raw, const QString& finalText, double seconds)
{
    const QDateTime when = now.addSecs(qint64(minutes) * 60);
    return TranscriptionRecord::make(when, raw, finalText, app, seconds, when);
}

// Shared by both imports, so they carry the same id and text and can stand for one recording
// before and after its summary. The item is created one hour (3,600,000 ms) before its last
// update.
AudioItemWire importBase(qint64 nowMs)
{
    AudioItemWire item;
    item.id = importedAudioID;
    item.kind = QStringLiteral("import");
    item.device = QStringLiteral("iphone");
    item.platform = QStringLiteral("ios");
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
        // Each day starts 1440 minutes further back and each dictation another 20. Day 2 with i =
        // 3 gives -2880 - 60 = -2940 minutes, which is 49 hours ago. Even numbers go to one
        // application and odd ones to the other.
        for (int i = 0; i < 8; ++i) {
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
    // By now there are 54 records: the 6 recent ones and 6 times 8 older ones. Sorting here means
    // that a new row may stand anywhere in the table.
    sortRecordsNewestFirst(demo.records);
    demo.terms = { QStringLiteral("Quenvale"), QStringLiteral("Whisper"), QStringLiteral("Claude"),
        QStringLiteral("Anthropic"), QStringLiteral("supabase"), QStringLiteral("GitHub"),
        QStringLiteral("React Next.js"), QStringLiteral("Cloudflare"), QStringLiteral("ViewSmith"),
        QStringLiteral("organigramma") };
    // Pairs of a short phrase and the text that belongs to it. The address is the same constant
    // that demoUser uses, so the account and the snippet agree in the pictures.
    demo.snippets = {
        { QStringLiteral("mia email"), demoEmail },
        { QStringLiteral("mio LinkedIn"), QStringLiteral("https://www.linkedin.com/in/orlenz-pelko") },
        { QStringLiteral("prompt riscrivi"), QStringLiteral("Riscrivi questo testo in modo più conciso…") },
    };
    return demo;
}

void sortRecordsNewestFirst(std::vector<TranscriptionRecord>& records)
{
    // A stable sort keeps records with equal times in the order they came in, so the list looks
    // the same on each run.
    std::stable_sort(records.begin(), records.end(),
        [](const TranscriptionRecord& a, const TranscriptionRecord& b) { return a.timestamp > b.timestamp; });
}

AuthUser demoUser()
{
    return { QStringLiteral("shot"), demoEmail, std::nullopt };
}

AudioItemWire plainImport(qint64 nowMs)
{
    return importBase(nowMs);
}

// Adds the summary and its title to the base item. Both retell the text in importBase, so a change
// there has to be carried over here.
AudioItemWire summarisedImport(qint64 nowMs)
{
    AudioItemWire item = importBase(nowMs);
    item.summary = QStringLiteral(
        "Il preventivo per il sito è pronto e arriva entro stasera; domani si decidono le tempistiche.");
    item.summary_title = QStringLiteral("Preventivo del sito");
    return item;
}

} // namespace ScreenshotDemo
