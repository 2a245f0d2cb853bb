/*
 * Decides what the audios section displays: which content or empty card a tab gets, and the
 * wording of rows, menus and file names. The functions keep no state between calls and touch no
 * widget; beyond their arguments they depend on the language translate() picks and, for metaLine,
 * on the system's locale and time zone. content() resolves the selected tab against tabs() and
 * then tests its conditions in order of precedence, while metaLine() joins the results of
 * mediumDateFormat() and formatAudioDuration().
 */
#include "audios/views/AudiosSectionRules.h"

#include "audios/sync/AudiosSyncStorage.h"
#include "audios/sync/AudiosSyncer.h"
#include "core/Localization.h"
#include "platform/Text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace AudiosSectionRules {

// The ids are what content() compares and what settings store, so they must stay the same in every
// language; only the titles are translated.
QList<QVUnderlineTab> tabs()
{
    return { { yoursTab, translate(QStringLiteral("I tuoi audio"), QStringLiteral("Your Audios")), false },
        { importedTab, translate(QStringLiteral("Audio importati"), QStringLiteral("Imported Audios")), false } };
}

// The order of the tests is the rule. Imports already present are listed even when the user is
// signed out or sync is off, and the dictations tab looks at neither.
Content content(const State& state)
{
    // Any result other than yoursTab is treated as the imported tab below.
    const QString shown = QVUnderlineTabBar::effectiveSelection(tabs(), state.tab);
    if (shown == yoursTab) {
        if (state.records > 0)
            return { Content::Kind::dictations, {}, {}, false };
        return { Content::Kind::emptyCard, QStringLiteral("waveform"),
            translate(QStringLiteral("Non ci sono ancora audio per questo account."),
                QStringLiteral("There are no audios for this account yet.")),
            false };
    }
    if (state.imports > 0)
        return { Content::Kind::imports, {}, {}, false };
    // Comes before the sync test: someone signed out with sync off is asked to sign in and is not
    // offered the sync button.
    if (!state.signedIn)
        return { Content::Kind::emptyCard, QStringLiteral("iphone"),
            translate(QStringLiteral("Accedi per vedere qui i vocali che importi sull'iPhone."),
                QStringLiteral("Sign in to see voice notes you import on your iPhone.")),
            false };
    if (state.syncEnabled)
        return { Content::Kind::emptyCard, QStringLiteral("iphone"),
            translate(
                QStringLiteral("Nessun audio importato. Sull'iPhone condividi un vocale (per esempio da WhatsApp) "
                               "con Quenvale: comparirà qui con trascrizione e riassunto."),
                QStringLiteral("No imported audios yet. On your iPhone, share a voice note (for example from "
                               "WhatsApp) to Quenvale: it will show up here with its transcript and summary.")),
            false };
    // Reached only when signed in, with no imports and sync off, the one case that shows the
    // button to turn sync on.
    return { Content::Kind::emptyCard, QStringLiteral("iphone.slash"),
        translate(QStringLiteral("La sincronizzazione degli audio è spenta: i vocali importati sull'iPhone non "
                                 "arrivano su questo computer."),
            QStringLiteral("Audio sync is off, so voice notes imported on your iPhone don't reach this computer.")),
        true };
}

std::optional<QString> formatAudioDuration(std::optional<double> seconds)
{
    // Written as !(x > 0) rather than x <= 0 so that NaN is turned away too.
    if (!seconds || !(*seconds > 0))
        return std::nullopt;
    // Rounded before the split into minutes and seconds, so 59.6 becomes "1:00" and not "0:60". A
    // positive 0.3 still gives "0:00", and 3725 gives "62:05".
    const qint64 total = qint64(std::round(*seconds));
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString mediumDateFormat(const QLocale& locale)
{
    // The locale's long date without the weekday and with the month abbreviated: its order, its words and
    // its punctuation ("MMM d, yyyy", "d. MMM yyyy", "yyyy年M月d日").
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Needs three or four d's, so the day number (d or dd) stays. The punctuation and spaces
    // around the weekday go with it: "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and the next
    // step makes that "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("[,،]?\\s*dddd?[,،.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

QString metaLine(const QDateTime& date, std::optional<double> seconds)
{
    const QLocale locale = QLocale::system();
    // Date and time are both taken from the converted value, so they agree when the zone shifts
    // the day: 23:30 UTC reads as 01:30 on the next day two hours further east.
    const QDateTime local = date.toLocalTime();
    QString line = locale.toString(local.date(), mediumDateFormat(locale)) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
    if (const auto duration = formatAudioDuration(seconds))
        line += QStringLiteral(" · ") + *duration;
    return line;
}

// Loading wins over playing, and playing over cantPlay, so a row that is already playing keeps its
// stop symbol. While loading, the spinner takes the symbol's place.
PlayFace playFace(bool loading, bool playing, bool cantPlay)
{
    if (loading)
        return { true, {}, false };
    if (playing)
        return { false, QStringLiteral("stop.fill"), false };
    if (cantPlay)
        return { false, QStringLiteral("speaker.slash.fill"), true };
    return { false, QStringLiteral("play.fill"), false };
}

// Both notes begin with the dot but carry no space before it, unlike the separator inside
// metaLine().
QString importNote(bool unplayable, bool unavailable)
{
    if (unplayable)
        return translate(
            QStringLiteral("· formato non riproducibile su questo computer"), QStringLiteral("· can't play this format on this computer"));
    if (unavailable)
        return QStringLiteral("· ")
            + translate(QStringLiteral("Audio temporaneamente non disponibile"),
                QStringLiteral("Audio temporarily unavailable"));
    return {};
}

QString importRowTitle(const AudioItemWire& item)
{
    const QString title = AudiosSyncer::importTitle(item);
    return title.isEmpty() ? translate(QStringLiteral("Audio importato"), QStringLiteral("Imported audio")) : title;
}

// The same four entries in the same order for every item; an action that can't apply is disabled,
// not left out. Summarizing needs text that isn't just whitespace, and exporting needs has_audio
// to be true, so an unset value counts as no audio.
std::vector<MenuEntry> importMenu(const AudioItemWire& item)
{
    using Action = MenuEntry::Action;
    const bool summarized = item.summary && !item.summary->isEmpty();
    return {
        { translate(QStringLiteral("Rinomina"), QStringLiteral("Rename")), QStringLiteral("pencil"), false, false,
            Action::rename },
        { summarized ? translate(QStringLiteral("Riassumi di nuovo"), QStringLiteral("Summarize again"))
                     : translate(QStringLiteral("Riassumi"), QStringLiteral("Summarize")),
            QStringLiteral("sparkles"), false, Text::trimWhitespace(item.text).isEmpty(), Action::summarize },
        { translate(QStringLiteral("Esporta l'audio"), QStringLiteral("Extract audio")),
            QStringLiteral("square.and.arrow.down"), false, !item.has_audio.value_or(false), Action::saveAudio },
        { translate(QStringLiteral("Elimina"), QStringLiteral("Delete")), QStringLiteral("trash"), true, false,
            Action::remove },
    };
}

QString dictationExportName(const QString& id)
{
    // An id shorter than 8 characters is used whole. Ids that share their first 8 characters get
    // the same name, so it is not a unique key.
    return QStringLiteral("Quenvale-") + id.left(8) + QStringLiteral(".wav");
}

QString importSaveName(const AudioItemWire& item, const QTimeZone& zone)
{
    // The time uses a dot because Windows forbids colons in file names. An audio created at 07:30
    // on 14 March 2025 in the given zone gets "2025-03-14 07.30"; another from the same minute
    // gets the same date part.
    const QDateTime created = QDateTime::fromMSecsSinceEpoch(item.created_at, zone);
    return QStringLiteral("Quenvale ") + created.toString(QStringLiteral("yyyy-MM-dd HH.mm")) + QLatin1Char('.')
        + audioFileExtension(item.audio_mime);
}

std::optional<QString> renamedTitle(const QString& typed)
{
    // Trimmed before the cut, so surrounding spaces don't use up the 200 units and a title of
    // spaces alone counts as blank.
    const QString trimmed = Text::trimWhitespace(typed);
    if (trimmed.isEmpty())
        return std::nullopt;
    return Text::prefixFittingUTF16(trimmed, 200);
}

} // namespace AudiosSectionRules
