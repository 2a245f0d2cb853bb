/*
 * Looks through an SQL text for statements that delete or change data or structure, and gives an
 * Italian reason for the first one found. Comments are blanked out, the text is cut at semicolons,
 * and each piece goes through the rules in order, special ones before general ones. Nothing is
 * returned when no rule matches, as for an INSERT, which none of them covers.
 */
#include "agent/bridge/SqlStatements.h"

#include <QRegularExpression>

namespace {
QRegularExpression pattern(const char* text)
{
    // The dot has to match line feeds as well, since a statement may spread over several lines.
    return QRegularExpression(QString::fromUtf8(text),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
}

// Comments could hide a keyword from the rules or make one up: both go before judging.
QString withoutComments(const QString& sql)
{
    static const QRegularExpression comments = pattern("--[^\\n]*|/\\*.*?(\\*/|$)");
    QString text = sql;
    text.replace(comments, QStringLiteral(" "));
    return text;
}
} // namespace

std::optional<QString> sqlStatementsReason(const QString& sql)
{
    static const QRegularExpression dropTable = pattern("^\\s*drop\\s+(temporary\\s+)?table\\b");
    static const QRegularExpression dropDatabase = pattern("^\\s*drop\\s+(database|schema)\\b");
    static const QRegularExpression truncate = pattern("^\\s*truncate\\b");
    // The optional first part lets a DELETE or UPDATE be found behind a WITH clause.
    static const QRegularExpression deleteFrom = pattern("^\\s*(with\\b.*\\)\\s*)?delete\\b");
    static const QRegularExpression where = pattern("\\bwhere\\b");
    static const QRegularExpression update = pattern("^\\s*(with\\b.*\\)\\s*)?update\\s+\\S+.*\\bset\\b");
    static const QRegularExpression alterDrop = pattern("^\\s*alter\\s+\\w+.*\\b(drop|rename)\\b");
    static const QRegularExpression dropAny = pattern("^\\s*drop\\s+\\w+");
    const QString text = withoutComments(sql);
    for (const QString& statement : text.split(QLatin1Char(';'))) {
        if (dropTable.match(statement).hasMatch())
            return QStringLiteral("cancella una tabella del database");
        if (dropDatabase.match(statement).hasMatch())
            return QStringLiteral("cancella un intero database");
        if (truncate.match(statement).hasMatch())
            return QStringLiteral("svuota (truncate)");
        const auto deleting = deleteFrom.match(statement);
        // The search starts after the DELETE keyword, so a WHERE inside a preceding WITH clause
        // does not count as its condition.
        if (deleting.hasMatch() && !where.match(statement, deleting.capturedEnd()).hasMatch())
            return QStringLiteral("cancella tutte le righe di una tabella (DELETE senza WHERE)");
        if (deleting.hasMatch())
            return QStringLiteral("cancella righe di una tabella (DELETE)");
        if (update.match(statement).hasMatch())
            return QStringLiteral("cambia i dati di una tabella (UPDATE)");
        if (alterDrop.match(statement).hasMatch())
            return QStringLiteral("toglie colonne o vincoli da una tabella (ALTER … DROP)");
        // Comes after the table and database rules, which would otherwise lose their more exact
        // reasons; it is left with cases such as DROP INDEX.
        if (dropAny.match(statement).hasMatch())
            return QStringLiteral("cancella un oggetto del database (DROP)");
    }
    return std::nullopt;
}
