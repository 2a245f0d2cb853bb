/*
 * Makes up a dictation history from a small random generator with a fixed seed. Each record draws
 * its day, time, words, a possible slip found only in the raw text, a duration and an app. All
 * draws share one state, so adding, dropping or moving one changes everything made after it.
 */
#include "insights/SyntheticHistory.h"

#include <QStringList>
#include <QTimeZone>

namespace SyntheticHistory {

// days must be at least 1, as it divides a draw. The records come in the order drawn, not by date.
std::vector<TranscriptionRecord> records(const QDateTime& now, int count, int days)
{
    static const QStringList apps { QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.TextEditor"),
        QStringLiteral("code"), QStringLiteral("org.telegram.desktop"), QStringLiteral("slack"),
        QStringLiteral("org.gnome.Terminal"), QStringLiteral("thunderbird"), QStringLiteral("obsidian") };
    static const QStringList words { QStringLiteral("domani"), QStringLiteral("riunione"), QStringLiteral("progetto"),
        QStringLiteral("messaggio"), QStringLiteral("bozza"), QStringLiteral("cliente"), QStringLiteral("idea"),
        QStringLiteral("codice"), QStringLiteral("prova"), QStringLiteral("testo") };
    std::vector<TranscriptionRecord> out;
    out.reserve(size_t(count));
    quint32 state = 2463534242u; // xorshift: the same sequence on every run
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int i = 0; i < count; ++i) {
        // Every seventh day is left out (but never today), so the streaks are not the whole range.
        int dayBack = int(next() % quint32(days));
        // With 30 days, the draws 3, 10, 17 and 24 all land on today.
        if (dayBack % 7 == 3)
            dayBack = 0;
        // From 8:00 to 17:59:59 UTC.
        const int secondsIntoDay = int(next() % 36000u) + 8 * 3600;
        const QDateTime day = now.toUTC().addDays(-dayBack);
        QDateTime at(day.date(), QTime(0, 0), QTimeZone::utc());
        at = at.addSecs(secondsIntoDay);
        // A time still ahead moves to between 60 and 3,659 seconds before now. This takes an extra
        // draw, so the records after it depend on now too.
        if (at > now)
            at = now.addSecs(-int(next() % 3600u) - 60);
        const int length = 5 + int(next() % 56u);
        QStringList finalWords;
        for (int w = 0; w < length; ++w)
            finalWords << words.at(int(next() % quint32(words.size())));
        QStringList rawWords = finalWords;
        const quint32 kind = next() % 10u;
        if (kind < 3)
            rawWords.prepend(QStringLiteral("ehm")); // a filler the cleanup removed
        if (kind == 3)
            rawWords[0] = QStringLiteral("domanii"); // a word the dictionary fixed
        QString raw = rawWords.join(QLatin1Char(' '));
        if (kind == 4)
            raw += QStringLiteral(" anzi prova"); // a spoken second thought, dropped from the text
        std::optional<double> duration;
        // About one record in five has no duration. The others are spoken at 70 to 199 words a
        // minute: 20 words at 120 make 10 seconds.
        if (next() % 5u != 0) {
            const int wpm = 70 + int(next() % 130u);
            duration = double(length) * 60.0 / double(wpm);
        }
        TranscriptionRecord record
            = TranscriptionRecord::make(at, raw, finalWords.join(QLatin1Char(' ')) + QLatin1Char('.'),
                apps.at(int(next() % quint32(apps.size()))), duration);
        record.id = QStringLiteral("SYNTH-%1").arg(i, 5, 10, QLatin1Char('0'));
        out.push_back(std::move(record));
    }
    return out;
}

} // namespace SyntheticHistory
