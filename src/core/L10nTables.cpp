/*
 * Turns the per-language data files into lookup tables from English text to translation. A request
 * through l10nTable finds the language's slot; the first one reads and parses the file, and later
 * ones get a pointer to the same table. A key's numbered placeholders become markers, while a
 * value keeps its own for QVPatterns to fill. A line that cannot be read costs only itself, and an
 * unreadable file leaves its language with an empty table.
 */
#include "core/L10nTables.h"

#include "core/L10nTableFile.h"

#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/FileOpening.h"

#include <QFile>

#include <array>
#include <mutex>
#include <optional>

namespace {
// QVPatterns splits keys at this same character, so the two constants must change together.
const QChar kKeyMarker(0x0001);
const QString kSupportToken = QStringLiteral("@SUPPORT_EMAIL@");

// A once_flag can be neither copied nor moved, so the slots are built in place in the array and
// stay there, which keeps the pointers l10nTable hands out valid.
struct TableSlot {
    const char* code;
    std::once_flag once;
    L10nTable table;
};

// Tried in this order; each language is read once, on its first request, by whichever thread asks first.
std::array<TableSlot, 10> tableSlots { { { "zh", {}, {} }, { "hi", {}, {} }, { "es", {}, {} }, { "fr", {}, {} },
    { "ar", {}, {} }, { "bn", {}, {} }, { "pt", {}, {} }, { "ru", {}, {} }, { "ur", {}, {} }, { "de", {}, {} } } };

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        const QChar next = text.at(++i);
        out.append(next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('t') ? QChar(u'\t') : next);
    }
    return out;
}

// A written key: "{0}", "{1}", ... from the left become markers; "\{" and "\}" are braces the text itself
// holds (a template the code fills on its own); any other brace makes the key unreadable.
std::optional<QString> markedKey(QStringView written)
{
    QString key;
    int expected = 0;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QChar c = written.at(i);
        if (c == QLatin1Char('\\') && i + 1 < written.size()) {
            const QChar next = written.at(++i);
            key += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('t') ? QChar(u'\t') : next;
            continue;
        }
        if (c == QLatin1Char('}'))
            return std::nullopt;
        if (c != QLatin1Char('{')) {
            key += c;
            continue;
        }
        // In "{0} of {1}" the numbers must be 0 and then 1, so "{1} of {0}" fails at its first
        // brace. An empty "{}" or a missing closing brace leaves ok false.
        const qsizetype close = written.indexOf(QLatin1Char('}'), i + 1);
        bool ok = false;
        const int number = close > i + 1 ? written.mid(i + 1, close - i - 1).toInt(&ok) : -1;
        if (!ok || number != expected++)
            return std::nullopt;
        key += kKeyMarker;
        i = close;
    }
    return key;
}

L10nTable readTable(const QString& code)
{
    QString error;
    const std::unique_ptr<QFile> file = openFileForReading(l10nTablePath(code), &error);
    if (!file) {
        // The language shows in English; the log says why.
        qv::log(QStringLiteral("l10n: tabella %1 non leggibile: %2").arg(l10nTablePath(code), error));
        // The slot keeps this empty table, so the file is not tried again while the program runs.
        return {};
    }
    QStringList problems;
    L10nTable table = parseL10nTable(QString::fromUtf8(file->readAll()), &problems);
    for (const QString& problem : std::as_const(problems))
        qv::log(QStringLiteral("l10n: %1, %2").arg(file->fileName(), problem));
    return table;
}
} // namespace

L10nTable parseL10nTable(const QString& text, QStringList* problems)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    L10nTable table;
    table.reserve(lines.size());
    const QString address = supportEmailAddress();
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString& line = lines.at(number);
        if (line.isEmpty())
            continue;
        const auto report = [&](const QString& why) {
            if (problems)
                problems->append(QStringLiteral("line %1: %2").arg(number + 1).arg(why));
        };
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // -1 means no tab, 0 an empty key. Only the first tab separates, so later ones stay in the
        // value.
        if (tab <= 0) {
            report(QStringLiteral("no key and value separated by a tab"));
            continue;
        }
        const auto key = markedKey(line.left(tab).replace(kSupportToken, address));
        if (!key) {
            report(QStringLiteral("key with a brace that is no placeholder in order"));
            continue;
        }
        // Compared in marked form; the first row of a key wins.
        if (table.contains(*key)) {
            report(QStringLiteral("repeated key"));
            continue;
        }
        // An empty value is stored too, and translateWithTable treats it as no translation.
        table.insert(*key, unescaped(QStringView(line).mid(tab + 1)).replace(kSupportToken, address));
    }
    table.squeeze();
    return table;
}

const L10nTable* l10nTable(const QString& code)
{
    for (auto& slot : tableSlots) {
        if (code != QLatin1String(slot.code))
            continue;
        // Threads asking for the same language meanwhile wait here, so none sees a half-filled
        // table; each language has its own flag and does not hold up the others.
        std::call_once(slot.once, [&slot] { slot.table = readTable(QString::fromLatin1(slot.code)); });
        return &slot.table;
    }
    return nullptr;
}

QStringList l10nTableCodes()
{
    QStringList codes;
    for (const auto& slot : tableSlots)
        codes.append(QString::fromLatin1(slot.code));
    return codes;
}

QString l10nTablePath(const QString& code)
{
    return resourcesDirectory() + QStringLiteral("/l10n/") + code + QStringLiteral(".tsv");
}

QString supportEmailAddress()
{
    return QStringLiteral(QV_SUPPORT_EMAIL);
}
