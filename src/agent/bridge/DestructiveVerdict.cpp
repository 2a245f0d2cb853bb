#include "agent/bridge/DestructiveVerdict.h"

#include "agent/bridge/NestedCommands.h"
#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/SqlStatements.h"

#include <QJsonArray>

#include <QRegularExpression>

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

QString unescapeLetters(const QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1).isLetter())
            continue;
        out += text.at(i);
    }
    return out;
}

QStringList splitCommandSegments(const QString& text)
{
    QStringList segments;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&') || c == QLatin1Char('|')) {
            segments.append(current);
            current.clear();
            if (i + 1 < text.size() && text.at(i + 1) == c)
                ++i;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('\n')) {
            segments.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    segments.append(current);
    QStringList kept;
    for (const QString& segment : segments)
        if (!std::all_of(segment.begin(), segment.end(), isBlank))
            kept.append(segment);
    return kept;
}

QString unquoteWords(const QString& segment)
{
    static const QRegularExpression white(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList words;
    for (QString word : segment.split(white, Qt::SkipEmptyParts)) {
        auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
        while (!word.isEmpty() && quote(word.front()))
            word.remove(0, 1);
        while (!word.isEmpty() && quote(word.back()))
            word.chop(1);
        if (!word.isEmpty())
            words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

DestructiveVerdict filePathVerdict(const QString& path)
{
    const QString p = path.toLower();
    if (p.isEmpty())
        return DestructiveVerdict::safe();
    const QString name = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    static const QStringList harmless = { "md", "txt", "example", "sample", "template" };
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (name == QLatin1String(".env") || (name.startsWith(QLatin1String(".env")) && !harmless.contains(extension))
        || name.endsWith(QLatin1String(".env")))
        return DestructiveVerdict::destructive(QStringLiteral("riscrive un file di variabili d'ambiente (.env)"));
    if (p.contains(QLatin1String("secret")))
        return DestructiveVerdict::destructive(QStringLiteral("tocca un file di segreti"));
    if (name.contains(QLatin1String("id_rsa")) || name.contains(QLatin1String("id_ed25519")))
        return DestructiveVerdict::destructive(QStringLiteral("tocca una chiave SSH privata"));
    if (p.contains(QLatin1String("/.claude/")) && name == QLatin1String("settings.json"))
        return DestructiveVerdict::destructive(
            QStringLiteral("riscrive la configurazione degli hook di Claude (~/.claude/settings.json)"));
    if (p.startsWith(QLatin1String("/etc/")) || p.contains(QLatin1String("/etc/")))
        return DestructiveVerdict::destructive(QStringLiteral("scrive nella configurazione di sistema (/etc)"));
    if (name == QLatin1String("wrangler.jsonc") || name == QLatin1String("wrangler.toml"))
        return DestructiveVerdict::destructive(
            QStringLiteral("cambia la configurazione di deploy Cloudflare (wrangler)"));
    return DestructiveVerdict::safe();
}

std::optional<QString> flatCommandReason(const QString& c)
{
    QString withoutBlanks = c;
    withoutBlanks.remove(QLatin1Char(' '));
    if (withoutBlanks.contains(QLatin1String(":(){")))
        return QStringLiteral("fork bomb: blocca il computer finché non si riavvia");
    static const QRegularExpression curlPipe(QStringLiteral("(curl|wget)\\b[^|;]*\\|\\s*(sudo\\s+)?(ba|z|fi)?sh\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (curlPipe.match(c).hasMatch())
        return QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
    static const QRegularExpression device(QStringLiteral(">\\s*/dev/"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (device.match(c).hasMatch())
        return QStringLiteral("scrive direttamente su un dispositivo (/dev/…)");
    for (const QString& segment : splitCommandSegments(c))
        if (auto reason = CommandSegmentRules::commandRuleVerdict(unquoteWords(segment), false))
            return reason;
    return std::nullopt;
}

namespace {
DestructiveVerdict verdictOf(const std::optional<QString>& reason)
{
    return reason ? DestructiveVerdict::destructive(*reason) : DestructiveVerdict::safe();
}

// The strings of a value that is a string or an array of strings; nothing for anything else.
std::optional<QStringList> stringList(const JSONValue& value)
{
    if (const auto text = value.stringValue())
        return QStringList { *text };
    if (!value.isArray())
        return std::nullopt;
    QStringList words;
    for (const QJsonValue& item : value.raw().toArray()) {
        if (!item.isString())
            return std::nullopt;
        words.append(item.toString());
    }
    return words;
}

// A command given as a text or as an argument vector (["bash", "-lc", "rm -rf build"]).
std::optional<DestructiveVerdict> commandInputVerdict(const JSONValue& input)
{
    for (const char* key : { "command", "cmd" }) {
        const auto member = input.member(QLatin1String(key));
        if (!member)
            continue;
        if (const auto text = member->stringValue(); text && !text->isEmpty())
            return shellCommandVerdict(*text);
        if (member->isArray()) {
            if (const auto argv = stringList(*member); argv && !argv->isEmpty())
                return verdictOf(NestedCommands().arguments(*argv));
        }
    }
    return std::nullopt;
}

// Tools that run SQL (a database server's tools) carry it under one of these keys.
std::optional<QString> sqlInputReason(const JSONValue& input)
{
    for (const char* key : { "sql", "query", "statement", "statements", "queries" }) {
        const auto member = input.member(QLatin1String(key));
        if (!member)
            continue;
        for (const QString& sql : stringList(*member).value_or(QStringList()))
            if (auto reason = sqlStatementsReason(sql.left(NestedCommands::maxCommandLength)))
                return reason;
    }
    return std::nullopt;
}
} // namespace

DestructiveVerdict shellCommandVerdict(const QString& command)
{
    return verdictOf(NestedCommands().text(command));
}

DestructiveVerdict destructiveVerdict(const QString& toolName, const JSONValue& input)
{
    const QString lowered = toolName.toLower();
    for (const char* word : { "delete", "remove", "destroy" })
        if (lowered.contains(QLatin1String(word)))
            return DestructiveVerdict::destructive(
                QStringLiteral("il tool si chiama «") + toolName + QStringLiteral("»: cancella qualcosa"));
    static const QStringList shellTools = { "bash", "shell", "run_command" };
    static const QStringList fileTools = { "write", "edit", "multiedit", "notebookedit", "create_file", "str_replace" };
    if (fileTools.contains(lowered))
        return filePathVerdict(
            input.firstString({ QStringLiteral("file_path"), QStringLiteral("path"), QStringLiteral("notebook_path") })
                .value_or(QString()));
    // Any tool that carries a command runs it, whatever its name.
    if (const auto verdict = commandInputVerdict(input))
        return *verdict;
    if (shellTools.contains(lowered))
        return DestructiveVerdict::safe();
    return verdictOf(sqlInputReason(input));
}
