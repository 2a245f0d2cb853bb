/*
 * Turns the home page's inputs into the texts, yes-or-no answers and sizes it shows, keeping no
 * state between calls. Each function stands alone: its result depends on its arguments and, for
 * translated texts, on the interface language. The checks on typed text trim it first, so blanks
 * alone never count as input.
 */
#include "mainwindow/home/HomeRules.h"

#include "core/Localization.h"
#include "platform/Text.h"

#include <QStringList>

#include <algorithm>

namespace HomeRules {

QString welcomeLine(const std::optional<QString>& firstName, bool firstVisit)
{
    // A known but empty name counts as no name, so the greeting never ends in a bare comma.
    const bool named = firstName && !firstName->isEmpty();
    if (firstVisit) {
        if (!named)
            return translate(QStringLiteral("Benvenuto"), QStringLiteral("Welcome"));
        return translate(QStringLiteral("Benvenuto, ") + *firstName, QStringLiteral("Welcome, ") + *firstName);
    }
    if (!named)
        return translate(QStringLiteral("Bentornato"), QStringLiteral("Welcome back"));
    return translate(QStringLiteral("Bentornato, ") + *firstName, QStringLiteral("Welcome back, ") + *firstName);
}

bool canSaveName(const QString& draft)
{
    return !Text::trimSpacesAndTabs(draft).isEmpty();
}

double correctionEditorHeight(const QString& draft)
{
    qsizetype lines = 0;
    for (const QString& line : draft.split(QLatin1Char('\n'))) {
        const qsizetype characters = Text::graphemeCount(line);
        // Rounds up to whole lines of 70: 141 characters give (141 + 69) / 70 = 3. An empty line
        // would give 0, so max raises it to 1.
        lines += std::max<qsizetype>(1, (characters + 69) / 70);
    }
    // An empty draft splits into one empty line and is raised to 2, so heights run from 2 * 19 +
    // 16 = 54 to 7 * 19 + 16 = 149.
    lines = std::clamp<qsizetype>(lines, 2, 7);
    return double(lines) * 19 + 16;
}

bool canSaveCorrection(const QString& draft)
{
    return !Text::trimWhitespace(draft).isEmpty();
}

bool learnsFromCorrections(bool historyEnabled, bool localDataStorage, bool werCapture)
{
    return historyEnabled && localDataStorage && !werCapture;
}

bool canSendFeedback(int rating, const QString& text, bool sending)
{
    if (sending)
        return false;
    // With a rating of 0 or less, the text alone decides.
    if (rating > 0)
        return true;
    return !Text::trimSpacesAndTabs(text).isEmpty();
}

QString noMatchLine(const QString& query)
{
    return translate(QStringLiteral("Nessuna dettatura contiene «") + query + QStringLiteral("»"),
        QStringLiteral("No dictation contains “") + query + QStringLiteral("”"));
}

QString rowTime(const QDateTime& timestamp, const QTimeZone& zone)
{
    return timestamp.toTimeZone(zone).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> renamedTitle(const QString& typed)
{
    const QString trimmed = Text::trimWhitespace(typed);
    if (trimmed.isEmpty())
        return std::nullopt;
    // The synced texts' rule, so a title renamed here is cut where the audios sync would cut it.
    return Text::prefixFittingUTF16(trimmed, maxTitleLength);
}

QString exportFileName(const QDateTime& timestamp, const QTimeZone& zone)
{
    return QStringLiteral("Quenvale ") + timestamp.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH.mm"))
        + QStringLiteral(".m4a");
}

} // namespace HomeRules
