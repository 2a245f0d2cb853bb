/*
 * Sums up the dictation history in words, recent activity and minutes saved, and finds readable
 * names for the applications dictated into. The summary is computed afresh from the records and
 * the moment it is given, and keeps nothing between calls. Names are looked up from the most
 * specific source to the least, ending with a piece of the id itself. A self-test, switched on by
 * an environment variable, writes known records through a real history store, reads them back with
 * a second one and compares the summary with fixed totals.
 */
#include "insights/AnalyticsSummary.h"

#include "history/TranscriptionHistoryStore.h"
#include "insights/InsightsFormat.h"
#include "platform/AppIdentityTable.h"
#include "platform/ApplicationDisplayName.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace AnalyticsSummary {

namespace {

// Built once, at the first call. Names are in the form shown to the user, some of them Italian.
const QHash<QString, QString>& knownAppNames()
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("com.apple.Safari"), QStringLiteral("Safari") },
        { QStringLiteral("com.apple.mail"), QStringLiteral("Mail") },
        { QStringLiteral("com.apple.MobileSMS"), QStringLiteral("Messaggi") },
        { QStringLiteral("com.apple.Notes"), QStringLiteral("Note") },
        { QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit") },
        { QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode") },
        { QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminale") },
        { QStringLiteral("com.apple.finder"), QStringLiteral("Finder") },
        { QStringLiteral("com.apple.iCal"), QStringLiteral("Calendario") },
        { QStringLiteral("com.apple.reminders"), QStringLiteral("Promemoria") },
        { QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome") },
        { QStringLiteral("com.microsoft.VSCode"), QStringLiteral("VS Code") },
        { QStringLiteral("com.microsoft.Word"), QStringLiteral("Word") },
        { QStringLiteral("com.microsoft.Outlook"), QStringLiteral("Outlook") },
        { QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack") },
        { QStringLiteral("com.hnc.Discord"), QStringLiteral("Discord") },
        { QStringLiteral("net.whatsapp.WhatsApp"), QStringLiteral("WhatsApp") },
        { QStringLiteral("ru.keepcoder.Telegram"), QStringLiteral("Telegram") },
        { QStringLiteral("com.spotify.client"), QStringLiteral("Spotify") },
        { QStringLiteral("notion.id"), QStringLiteral("Notion") },
        { QStringLiteral("md.obsidian"), QStringLiteral("Obsidian") },
        { QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT") },
        { QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude") },
        { QStringLiteral("com.anthropic.claude"), QStringLiteral("Claude") },
        { QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("Cursor") },
        { QStringLiteral("com.orlenz.wordfallen"), QStringLiteral("Quenvale") },
    };
    return names;
}

// A second index for ids whose case differs, so com.apple.mobilesms still finds Messaggi. Keys of
// the first table must differ in more than case, or one would replace the other here.
const QHash<QString, QString>& knownAppNamesLowercased()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        for (auto it = knownAppNames().cbegin(); it != knownAppNames().cend(); ++it)
            out.insert(it.key().toLower(), it.value());
        return out;
    }();
    return names;
}

} // namespace

// The exact spelling is tried first; only a miss pays for lowering the id.
std::optional<QString> knownAppName(const QString& bundleID)
{
    if (const auto it = knownAppNames().constFind(bundleID); it != knownAppNames().cend())
        return *it;
    if (const auto it = knownAppNamesLowercased().constFind(bundleID.toLower()); it != knownAppNamesLowercased().cend())
        return *it;
    return std::nullopt;
}

// The caller's names win over the built-in table, and that over the desktop lookup, so the
// possibly slower lookup runs only for ids neither of them knows.
QString appDisplayName(
    const std::optional<QString>& bundleID, const QMap<QString, QString>& names, const DesktopNameLookup& desktopName)
{
    if (!bundleID || bundleID->isEmpty())
        return QStringLiteral("App sconosciuta");
    const QString& id = *bundleID;
    if (const auto it = names.constFind(id); it != names.cend())
        return *it;
    // Only the id is lowered, not the keys: an entry whose key contains capitals is found by its
    // exact spelling alone.
    if (const auto it = names.constFind(id.toLower()); it != names.cend())
        return *it;
    if (const auto known = knownAppName(id))
        return *known;
    // The lookup is optional; an unset one is skipped.
    if (desktopName) {
        if (const auto name = desktopName(id))
            return *name;
    }
    // org.example.Editor gives Editor, and a trailing dot is ignored. An id of dots alone has no
    // pieces and is returned whole.
    const QStringList pieces = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? id : pieces.last();
}

std::optional<QString> desktopEntryName(const QString& bundleID)
{
    const QStringList folders = ApplicationDisplayName::applicationFolders();
    const QString locale = QLocale().name();
    // The id itself is tried before its Linux equivalents, and the first desktop entry that yields
    // a name ends the search.
    QStringList ids { bundleID };
    ids += AppIdentityTable::linuxIdsFor(bundleID);
    for (const QString& id : ids) {
        if (auto name = ApplicationDisplayName::fromDesktopEntry(id, folders, locale))
            return name;
    }
    return std::nullopt;
}

// Words are runs between white space, so l'app counts as one. Skipping empty parts makes an empty
// or blank text count 0 and ignores spaces at either end.
qint64 summaryWordCount(const QString& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text.split(whiteSpace, Qt::SkipEmptyParts).size();
}

Summary analyticsSummary(const std::vector<TranscriptionRecord>& records, const QDateTime& now, const QTimeZone& zone)
{
    Summary s;
    // 604800 seconds are seven times 24 hours back from now, a rolling window, whereas today
    // starts at the calendar day's first moment in the given zone.
    const QDateTime weekStart = now.addSecs(-604800);
    const QDateTime dayStart = now.toTimeZone(zone).date().startOfDay(zone);
    for (const TranscriptionRecord& record : records) {
        const qint64 w = summaryWordCount(record.finalText);
        s.totalWords = InsightsFormat::saturatingAdd(s.totalWords, w);
        // Both bounds are inclusive and there is no upper one: a record stamped later than now
        // counts in both windows.
        if (record.timestamp >= weekStart)
            s.wordsLast7Days = InsightsFormat::saturatingAdd(s.wordsLast7Days, w);
        if (record.timestamp >= dayStart)
            s.wordsToday = InsightsFormat::saturatingAdd(s.wordsToday, w);
    }
    s.dictations = qint64(records.size());
    // The time the words take at 40 a minute less the time at 150 a minute: 600 words give 15 - 4
    // = 11 minutes.
    s.minutesSaved = s.totalWords < 1 ? 0 : double(s.totalWords) / 40.0 - double(s.totalWords) / 150.0;
    return s;
}

QString formatMinutes(double minutes)
{
    // Converted to whole minutes before the split, so the minutes part stays within 0 to 59: 59
    // gives 59m, 60 gives 1h 0m and 125 gives 2h 5m. A negative result shows as 0m.
    const qint64 m = std::max<qint64>(0, InsightsFormat::roundedClamped(minutes));
    if (m > 59)
        return QStringLiteral("%1h %2m").arg(m / 60).arg(m % 60);
    return QStringLiteral("%1m").arg(m);
}

// The totals belong to the three records runAnalyticsSelfTest appends (200, 100 and 300 words);
// change both together.
bool selfTestPasses(const Summary& s)
{
    return s.dictations == 3 && s.totalWords == 600 && s.wordsLast7Days == 300 && s.wordsToday == 200
        && InsightsFormat::roundedClamped(s.minutesSaved) == 11;
}

bool runAnalyticsSelfTest()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A test that was not asked for reports success, so true does not prove that it ran.
    if (env.value(QStringLiteral("QUENVALE_ANALYTICS_SELFTEST")) != QStringLiteral("1"))
        return true;
    qv::log(QStringLiteral("analytics SELFTEST: avvio"));
    // The random part of the name gives each run a file of its own.
    const QString file
        = QDir(QDir::tempPath())
              .filePath(QStringLiteral("quenvale-analytics-selftest-")
                  + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jsonl"));
    bool pass = false;
    {
        // The age limit must exceed the oldest record's 40 days; the default of 30 would not cover
        // it.
        TranscriptionHistoryStore store(file, 2000, 3650);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto record = [](const QDateTime& at, int words, std::optional<QString> app) {
            // The repeated text ends in a space, which summaryWordCount ignores, so the count
            // equals words exactly.
            TranscriptionRecord r = TranscriptionRecord::make(
                at, QStringLiteral("x"), QStringLiteral("parola ").repeated(words), std::move(app));
            return r;
        };
        store.append(record(now, 200, QStringLiteral("com.apple.Safari")));
        // Two days back: inside the seven-day window but before today, which makes 300 words for
        // the week and 200 for today.
        store.append(record(now.addSecs(-172800), 100, QStringLiteral("com.microsoft.VSCode")));
        // 40 days back, so it counts in the total alone.
        store.append(record(now.addSecs(-3456000), 300, std::nullopt));
        // Read back from the file, not the writer's memory: a history that could not be written fails.
        TranscriptionHistoryStore stored(file, 2000, 3650);
        // The file drops the milliseconds of now, yet the first record still counts as today,
        // because flooring to the second cannot cross midnight.
        const Summary s = analyticsSummary(stored.records(), now, QTimeZone::systemTimeZone());
        qv::log(QStringLiteral("analytics SELFTEST: dettature=%1 totWords=%2 7d=%3 oggi=%4 risparmio=%5 (%6 min)")
                    .arg(s.dictations)
                    .arg(s.totalWords)
                    .arg(s.wordsLast7Days)
                    .arg(s.wordsToday)
                    .arg(formatMinutes(s.minutesSaved), QString::asprintf("%.2f", s.minutesSaved)));
        pass = selfTestPasses(s);
    }
    qv::log(QStringLiteral("analytics SELFTEST: ") + (pass ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    qv::log(QStringLiteral("analytics SELFTEST: fine"));
    // Removed after a failure as well; the logged figures are what remains for diagnosis.
    QFile::remove(file);
    return pass;
}

} // namespace AnalyticsSummary
