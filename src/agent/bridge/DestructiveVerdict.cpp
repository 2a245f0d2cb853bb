/*
 * Turns shell commands, tool calls, prompts and file paths into verdicts that carry an Italian
 * reason when something is found. Commands and tool calls go to ToolInputJudge, and verdictOf()
 * turns the optional reason it returns into a verdict. Prompts take the command route first and
 * are then cut into segments for the segment rules. The text helpers at the top prepare those
 * segments: split first, then unquote, because unquoting also folds newlines, which separate
 * commands, into spaces.
 */
#include "agent/bridge/DestructiveVerdict.h"

#include "agent/bridge/AgentText.h"
#include "agent/bridge/ConfirmationReasons.h"
#include "agent/bridge/NestedCommands.h"
#include "agent/bridge/CommandSegmentRules.h"
#include "agent/bridge/ToolInputJudge.h"
#include "agent/bridge/WriteTargets.h"

#include <QRegularExpression>

// Drops a backslash that stands before a letter, so "r\m" becomes "rm" and meets the same rules.
// Before other characters, or at the very end, the backslash stays.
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

// Cuts at &, |, ; and newline without looking at quotes: echo "a;b" gives two segments. Segments
// keep their outer blanks, and blank ones are dropped, so "a |& b" still yields two.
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
        if (!std::all_of(segment.begin(), segment.end(), AgentText::isBlank))
            kept.append(segment);
    return kept;
}

// Quotes come off the ends of each word after the split at white space, so "rm" 'a b' becomes rm a
// b, and a word made of quotes alone disappears. Quotes inside a word stay.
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
    // .env.example.bak is a copy of the example, not of the real file.
    const QStringList parts = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // The first part is skipped because it is the base name: ".env.example.bak" splits into env,
    // example, bak, and example matches. The min() keeps the iterator in range when the name is
    // empty, as in a path ending in a slash. md and txt count only as the last extension.
    const bool example
        = std::any_of(parts.cbegin() + std::min<qsizetype>(1, parts.size()), parts.cend(), [](const QString& part) {
              return harmless.contains(part) && part != QLatin1String("md") && part != QLatin1String("txt");
          });
    // Catches ".env.local" and "prod.env", while ".env.txt" passes through its extension.
    if (name == QLatin1String(".env")
        || (name.startsWith(QLatin1String(".env")) && !harmless.contains(extension) && !example)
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

// Expects lower-cased text, as the segment rules do. The patterns over the whole text must run
// before the split, since they span the | and & at which it cuts. The first reason found wins.
std::optional<QString> flatCommandReason(const QString& c)
{
    QString withoutBlanks = c;
    withoutBlanks.remove(QLatin1Char(' '));
    // Any function that starts two copies of itself, whatever its name.
    static const QRegularExpression forkBomb(
        QStringLiteral("([^\\s(){}|;&]+)\\s*\\(\\s*\\)\\s*\\{[^}]*\\1\\s*[|&]\\s*\\1|function\\s+([^\\s(){}|;&]+)[^{]*"
                       "\\{[^}]*\\2\\s*[|&]\\s*\\2"));
    // The back-references demand the same name on both sides of the pipe, as in "b(){ b|b& };b".
    if (withoutBlanks.contains(QLatin1String(":(){")) || forkBomb.match(c).hasMatch())
        return QStringLiteral("fork bomb: blocca il computer finché non si riavvia");
    static const QRegularExpression curlPipe(
        QStringLiteral(
            "(curl|wget)\\b[^|;]*\\|\\s*(sudo\\s+)?((ba|z|fi|da|k)?sh|python[0-9.]*|perl|ruby|node|php|bun|deno)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // A ; or a second pipe ends the search, so "curl x; ls | sh" does not match here. The closing
    // \b keeps "| shasum" from being read as sh.
    if (curlPipe.match(c).hasMatch())
        return QStringLiteral("scarica ed esegue uno script da internet (curl | sh)");
    // Writing to the null device or to the standard streams changes nothing.
    static const QRegularExpression device(QStringLiteral(">\\s*/dev/(?!(null|stdout|stderr|tty)\\b|fd/)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // "2>/dev/null" passes by the lookahead; "> /dev/sda" matches.
    if (device.match(c).hasMatch())
        return QStringLiteral("scrive direttamente su un dispositivo (/dev/…)");
    for (const QString& segment : splitCommandSegments(c))
        if (auto reason = CommandSegmentRules::commandRuleVerdict(unquoteWords(segment), false))
            return reason;
    return std::nullopt;
}

namespace {
// Keeps general doubts apart from matches of a destructive rule; promptVerdict() relies on that
// difference through ruleMatched.
DestructiveVerdict verdictOf(const std::optional<QString>& reason)
{
    if (!reason)
        return DestructiveVerdict::safe();
    return ConfirmationReasons::isGeneric(*reason) ? DestructiveVerdict::destructive(*reason)
                                                   : DestructiveVerdict::matched(*reason);
}

} // namespace

DestructiveVerdict shellCommandVerdict(const QString& command, const QString& project)
{
    // Declared outside the if so that it lives through the judge call below; an empty project
    // creates none.
    std::optional<WriteTargets::Place> place;
    if (!project.isEmpty())
        place.emplace(project, QString());
    return verdictOf(ToolInputJudge::commandProblem(command));
}

// A general doubt about the whole text is not enough to flag a prompt: without a rule match, the
// segments decide.
DestructiveVerdict promptVerdict(const QString& prompt)
{
    const DestructiveVerdict whole = shellCommandVerdict(prompt);
    if (whole.ruleMatched)
        return whole;
    // Passing true has rm judged anywhere in a segment, since in prose such as "please run rm -rf
    // x" it is not the first word.
    for (const QString& segment : splitCommandSegments(unescapeLetters(prompt.toLower())))
        if (auto reason = CommandSegmentRules::commandRuleVerdict(unquoteWords(segment), true))
            return DestructiveVerdict::matched(*reason);
    return DestructiveVerdict::safe();
}

DestructiveVerdict destructiveVerdict(const QString& toolName, const JSONValue& input, const QString& project)
{
    // The name is checked before the input and decides alone: "DeleteFile" is flagged whatever its
    // arguments. The message keeps the original spelling.
    const QString lowered = toolName.toLower();
    for (const char* word : { "delete", "remove", "destroy" })
        if (lowered.contains(QLatin1String(word)))
            return DestructiveVerdict::destructive(
                QStringLiteral("il tool si chiama «") + toolName + QStringLiteral("»: cancella qualcosa"));
    std::optional<WriteTargets::Place> place;
    if (!project.isEmpty())
        place.emplace(project, QString());
    return verdictOf(ToolInputJudge::problem(toolName, input.raw()));
}
