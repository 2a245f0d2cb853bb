/*
 * Splits version texts into numbers and pre-release identifiers and puts two of them in order.
 * compareVersions parses both sides, compares the numbers from left to right and turns to the
 * pre-release identifiers only when the numbers tie.
 */
#include "update/Versions.h"

#include <optional>

namespace {
// The leading run of numeric characters read as a decimal 64-bit integer; anything unreadable is 0.
qint64 leadingNumber(const QString& piece)
{
    qsizetype end = 0;
    while (end < piece.size()) {
        // Characters beyond 0xFFFF take two UTF-16 units and are joined here, so the step below
        // must be 2 for them.
        const char32_t c = piece.at(end).isHighSurrogate() && end + 1 < piece.size()
            ? QChar::surrogateToUcs4(piece.at(end), piece.at(end + 1))
            : char32_t(piece.at(end).unicode());
        // The first other character ends the run: "12beta" gives 12, and "beta" gives an empty run
        // and so 0.
        if (!QChar::isDigit(c) && QChar::category(c) != QChar::Number_Letter
            && QChar::category(c) != QChar::Number_Other)
            break;
        end += c > 0xFFFF ? 2 : 1;
    }
    bool ok = false;
    const qint64 value = piece.left(end).toLongLong(&ok);
    // toLongLong reads only ASCII digits: other digits, numerals and overflow give 0, as wanted.
    return ok ? value : 0;
}

std::optional<qint64> numericIdentifier(const QString& identifier)
{
    qsizetype start = identifier.startsWith(u'+') || identifier.startsWith(u'-') ? 1 : 0;
    // Catches an empty identifier as well as a lone sign.
    if (start == identifier.size())
        return std::nullopt;
    for (qsizetype i = start; i < identifier.size(); ++i)
        if (identifier.at(i) < u'0' || identifier.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = identifier.toLongLong(&ok);
    // A number too large for 64 bits is then compared as text.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

VersionOrder order(bool older)
{
    return older ? VersionOrder::ascending : VersionOrder::descending;
}

// Text order by Unicode scalar values (UTF-16 order differs above the surrogates).
bool scalarLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

VersionOrder comparePreRelease(const QStringList& a, const QStringList& b)
{
    if (a.isEmpty() && b.isEmpty())
        return VersionOrder::same;
    // A release is newer than its own pre-releases: 1.0.0 comes after 1.0.0-rc.1.
    if (a.isEmpty())
        return VersionOrder::descending;
    if (b.isEmpty())
        return VersionOrder::ascending;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        // When all shared identifiers match, the shorter list is older: "beta" before "beta.1".
        if (i >= a.size())
            return VersionOrder::ascending;
        if (i >= b.size())
            return VersionOrder::descending;
        const auto x = numericIdentifier(a[i]);
        const auto y = numericIdentifier(b[i]);
        // Numbers compare by value, so "beta.9" comes before "beta.10", which text order would
        // reverse.
        if (x && y) {
            if (*x != *y)
                return order(*x < *y);
        } else if (x || y) {
            // A numeric identifier is older than a textual one.
            return order(bool(x));
        } else if (a[i] != b[i]) {
            return order(scalarLess(a[i], b[i]));
        }
    }
    return VersionOrder::same;
}
} // namespace

ParsedVersion parseVersion(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(u'v') || rest.startsWith(u'V'))
        rest.remove(0, 1);
    // Cut before the dash is looked for, so that "1.2.0+a-b" gets no pre-release.
    if (const qsizetype plus = rest.indexOf(u'+'); plus >= 0)
        rest.truncate(plus);
    ParsedVersion parsed;
    QString core = rest;
    if (const qsizetype dash = rest.indexOf(u'-'); dash >= 0) {
        core = rest.left(dash);
        parsed.preRelease = rest.mid(dash + 1).split(u'.', Qt::SkipEmptyParts);
    }
    // Empty pieces keep their place: "1..3" becomes 1, 0, 3.
    for (const QString& piece : core.split(u'.', Qt::KeepEmptyParts))
        parsed.numbers.append(leadingNumber(piece));
    return parsed;
}

VersionOrder compareVersions(const QString& a, const QString& b)
{
    const ParsedVersion x = parseVersion(a);
    const ParsedVersion y = parseVersion(b);
    for (qsizetype i = 0; i < std::max(x.numbers.size(), y.numbers.size()); ++i) {
        // Missing numbers count as 0, so 1.2 and 1.2.0 tie.
        const qint64 p = x.numbers.value(i, 0);
        const qint64 q = y.numbers.value(i, 0);
        if (p != q)
            return order(p < q);
    }
    return comparePreRelease(x.preRelease, y.preRelease);
}
