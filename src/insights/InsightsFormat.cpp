/*
 * Turns the raw statistics into the texts and bar sizes that the screens paint. Floating figures
 * that become whole numbers pass through roundedClamped, and the grouped ones go on through
 * groupedNumber to groupDigits. The functions keep no state between calls; the texts that depend
 * on the language read the current one each time. Infinite or NaN input and integer extremes are
 * caught before the conversion or division they would break.
 */
#include "insights/InsightsFormat.h"

#include "core/L10nState.h"

#include <QStringList>

#include "core/L10nMark.h"
#include "core/Localization.h"
#include "core/NumberText.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace InsightsFormat {

namespace {

// The digits of |value| without going through -value (which overflows at the lower limit).
QString absoluteDigits(qint64 value)
{
    // Unsigned subtraction wraps by definition, so the lowest qint64 yields 9223372036854775808,
    // which has no signed counterpart.
    return QString::number(value < 0 ? quint64(0) - quint64(value) : quint64(value));
}

struct TextEquivalent {
    qint64 wordsPerUnit;
    QString italian; // %1 stands for the count
    QString english;
};

// The order matters: textEquivalent picks by position, so moving a row changes which sentence a
// given day shows. The first row is also its fallback.
const QList<TextEquivalent>& textEquivalentTable()
{
    static const QList<TextEquivalent> table = {
        { 250, QStringLiteral("Circa %1 pagine A4 di testo."), QV_L10N(QStringLiteral("About %1 A4 pages of text.")) },
        { 500, QStringLiteral("Come %1 lettere scritte a mano."),
            QV_L10N(QStringLiteral("Like %1 handwritten letters.")) },
        { 800, QStringLiteral("%1 email belle piene."), QV_L10N(QStringLiteral("%1 good long emails.")) },
        { 1500, QStringLiteral("%1 articoli di blog."), QV_L10N(QStringLiteral("%1 blog posts.")) },
        { 7500, QStringLiteral("%1 sceneggiature di cortometraggi."),
            QV_L10N(QStringLiteral("%1 short-film screenplays.")) },
        { 2000, QStringLiteral("%1 racconti brevi."), QV_L10N(QStringLiteral("%1 short stories.")) },
        { 300, QStringLiteral("%1 messaggi lunghi su WhatsApp."),
            QV_L10N(QStringLiteral("%1 long WhatsApp messages.")) },
        { 60000, QStringLiteral("%1 romanzi… quasi!"), QV_L10N(QStringLiteral("%1 novels… almost!")) },
    };
    return table;
}

} // namespace

QString groupDigits(qint64 value, const QString& separator)
{
    const QString digits = absoluteDigits(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counting the digits still to come places the separators from the right: in 13284 it
        // fires at i = 2, with 3 left, giving 13,284. The i > 0 test keeps a six-digit number from
        // starting with a separator.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return value < 0 ? QStringLiteral("-") + out : out;
}

QString groupedNumber(qint64 value)
{
    return groupDigits(value, NumberText::groupSeparator(L10nState::shared().lang()));
}

qint64 roundedClamped(double x)
{
    // The range has to be settled before std::llround, whose result is unspecified when it does
    // not fit.
    if (!std::isfinite(x))
        return 0;
    // 2^63 is exactly representable; anything at or past it is held at the limit.
    constexpr double limit = 9223372036854775808.0;
    if (x >= limit)
        return std::numeric_limits<qint64>::max();
    if (x <= -limit)
        return std::numeric_limits<qint64>::min();
    return std::llround(x);
}

QString animatedCount(double value)
{
    return groupedNumber(roundedClamped(value));
}

QString typingRatio(qint64 wpm)
{
    return NumberText::oneDecimal(double(wpm) / 40.0) + QChar(0x00D7);
}

QString averageLength(double seconds)
{
    // Negative durations become 0 here, so neither the quotient nor the remainder can carry a
    // minus sign. 3725 gives 62 and 5, shown as 62:05.
    const qint64 s = std::max<qint64>(0, roundedClamped(seconds));
    return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

QString textEquivalent(qint64 totalWords, int dayOfYear)
{
    if (totalWords < 250)
        return translate(QStringLiteral("Continua a dettare: le tue statistiche crescono qui."),
            QStringLiteral("Keep dictating: your stats grow right here."));
    QList<TextEquivalent> candidates;
    for (const TextEquivalent& entry : textEquivalentTable()) {
        // Integer division drops units larger than the total, so a sentence never counts 0 of
        // something.
        if (totalWords / entry.wordsPerUnit >= 1)
            candidates.append(entry);
    }
    // The modulo below needs a non-empty list. The early return's limit of 250 equals the first
    // row's unit, and the two should change together.
    if (candidates.isEmpty())
        candidates.append(textEquivalentTable().first());
    const int k = dayOfYear >= 1 ? dayOfYear : 1;
    // With 4000 words six rows qualify; on day 10 the index is 10 % 6 = 4, the 2000-word row, and
    // the count is 2.
    const TextEquivalent& chosen = candidates.at(k % candidates.size());
    const QString n = QString::number(totalWords / chosen.wordsPerUnit);
    return translate(chosen.italian.arg(n), chosen.english.arg(n));
}

QString shareLabel(double share)
{
    // Zero and negative shares land here too. From half a percent up the rounding gives at least
    // 1, so "0%" is not shown.
    if (!std::isfinite(share) || share * 100 < 0.5)
        return QStringLiteral("<1%");
    return percent(share);
}

double shareFillWidth(double shownShare, double barWidth)
{
    const double f = std::isfinite(shownShare) ? shownShare : 0;
    const double minimum = f > 0 ? 40.0 : 0.0;
    // The bar's width is applied last and wins over the 40-point minimum. A share of 0.05 in a
    // 200-point bar would be 10 wide and becomes 40.
    return std::min(barWidth, std::max(minimum, f * barWidth));
}

double paceFraction(qint64 count, qint64 slow, qint64 medium, qint64 fast)
{
    // Adding as doubles keeps three huge counts from overflowing.
    const double total = double(slow) + double(medium) + double(fast);
    return total >= 1 ? double(count) / total : 0.0;
}

double paceFillWidth(double shownFraction, double width, bool hasDictations)
{
    const double f = std::isfinite(shownFraction) ? shownFraction : 0;
    // The minimum hangs on hasDictations, not on the fraction, so a band with dictations is 40
    // points wide even while its shown fraction is still 0.
    return std::max(width * f, hasDictations ? 40.0 : 0.0);
}

QString percent(double fraction)
{
    return QString::number(roundedClamped(fraction * 100)) + QLatin1Char('%');
}

double gaugeFraction(double value, double maxValue)
{
    if (!std::isfinite(value) || !std::isfinite(maxValue) || maxValue <= 0)
        return 0;
    return std::clamp(value / maxValue, 0.0, 1.0);
}

double semicircleRadius(double width, double height)
{
    return std::max(0.0, std::min(height, width / 2) * 0.95);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Overflow needs two operands of the same sign, so the sign of a alone tells which limit was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace InsightsFormat
