#include "agent/bridge/CommandSegmentRules.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace CommandSegmentRules {
namespace {
struct Rule {
    QStringList words;
    QString reason;
};

const QList<Rule>& destructiveRules()
{
    static const QList<Rule> rules = {
        { { "sudo" }, QStringLiteral("gira come amministratore (sudo)") },
        { { "mkfs" }, QStringLiteral("formatta un disco (mkfs)") },
        { { "killall" }, QStringLiteral("chiude di forza dei processi (killall)") },
        { { "shred" }, QStringLiteral("sovrascrive un file per renderlo irrecuperabile (shred)") },
        { { "npm", "publish" }, QStringLiteral("pubblica un pacchetto npm — pubblico e non si ritira") },
        { { "kubectl", "delete" }, QStringLiteral("cancella risorse su Kubernetes") },
        { { "terraform", "apply" }, QStringLiteral("applica un piano Terraform all'infrastruttura vera") },
        { { "terraform", "destroy" }, QStringLiteral("distrugge l'infrastruttura Terraform") },
        { { "git", "reset", "--hard" }, QStringLiteral("butta via le modifiche non committate (git reset --hard)") },
        { { "git", "branch", "-d" }, QStringLiteral("cancella un ramo git (branch -D)") },
        { { "git", "checkout", "--" }, QStringLiteral("ripristina file scartando il lavoro (git checkout --)") },
        { { "drop", "table" }, QStringLiteral("cancella una tabella del database") },
        { { "drop", "database" }, QStringLiteral("cancella un intero database") },
        { { "truncate" }, QStringLiteral("svuota (truncate)") },
        { { "launchctl", "unload" }, QStringLiteral("scarica un servizio di sistema (launchctl unload)") },
        { { "defaults", "delete" }, QStringLiteral("cancella preferenze di sistema (defaults delete)") },
        { { "dd", "if=" }, QStringLiteral("scrive a basso livello su un dispositivo (dd)") },
        { { "wrangler", "deploy" }, QStringLiteral("manda in produzione su Cloudflare (wrangler deploy)") },
    };
    return rules;
}

const QSet<QString>& commandWrappers()
{
    static const QSet<QString> wrappers = { "sudo", "doas", "command", "builtin", "exec", "nohup", "time", "nice",
        "stdbuf", "env", "xargs", "eval", "then", "else", "do", "!" };
    return wrappers;
}

const QString reasonPushForce = QStringLiteral("riscrive la storia del ramo remoto (git push --force)");
const QString reasonPushRefspec = QStringLiteral("riscrive la storia del ramo remoto (refspec «+ramo» = force)");
const QString reasonFindDelete = QStringLiteral("cancella tutto quello che trova (find … -delete)");
const QString reasonFindExec = QStringLiteral("esegue un comando su ogni file trovato (find … -exec)");
const QString reasonGitClean = QStringLiteral("cancella i file non tracciati (git clean -f)");
const QString reasonD1 = QStringLiteral("esegue SQL sul database D1 in produzione (--remote)");
const QString reasonChmod = QStringLiteral("apre a tutti un intero albero di file (chmod -R 777)");
const QString reasonRm
    = QStringLiteral("cancella file in modo ricorsivo/forzato (rm) fuori da una cartella temporanea");

QRegularExpression pattern(const char* text)
{
    return QRegularExpression(QString::fromUtf8(text),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool wordsInOrder(const QStringList& words, const QString& text)
{
    qsizetype from = 0;
    for (const QString& word : words) {
        const auto found = findWholeWord(word, text, from);
        if (!found)
            return false;
        from = found->first + found->second;
    }
    return true;
}

QStringList splitWhite(const QString& text)
{
    static const QRegularExpression white(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(white, Qt::SkipEmptyParts);
}
} // namespace

std::optional<std::pair<qsizetype, qsizetype>> findWholeWord(const QString& word, const QString& text, qsizetype start)
{
    if (word.isEmpty())
        return std::nullopt;
    qsizetype from = start;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype end = at + word.size();
        const bool startOK = at == 0 || !isWordCharacter(text.at(at - 1));
        const bool endOK = !isWordCharacter(word.back()) || end == text.size() || !isWordCharacter(text.at(end));
        if (startOK && endOK)
            return std::make_pair(at, word.size());
        from = end;
    }
    return std::nullopt;
}

QStringList commandWords(const QString& segment)
{
    QStringList words = splitWhite(segment);
    while (!words.isEmpty()) {
        const QString& first = words.first();
        if (commandWrappers().contains(first)) {
            words.removeFirst();
        } else if (first.startsWith(QLatin1Char('-'))) {
            break;
        } else if (first.indexOf(QLatin1Char('=')) > 0 && (first.at(0).isLetter() || first.at(0) == QLatin1Char('_'))) {
            words.removeFirst();
        } else {
            break;
        }
    }
    return words;
}

QString lastPathPart(const QString& word)
{
    const QStringList pieces = word.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? word : pieces.last();
}

std::optional<QString> findCommandVerdict(const QString& segment)
{
    const QStringList words = commandWords(segment);
    if (words.isEmpty() || lastPathPart(words.first()) != QLatin1String("find"))
        return std::nullopt;
    const QStringList arguments = words.mid(1);
    if (arguments.contains(QStringLiteral("-delete")))
        return reasonFindDelete;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-exec") || arguments.at(i) == QLatin1String("-execdir")) {
            const auto inner = commandRuleVerdict(arguments.mid(i + 1).join(QLatin1Char(' ')), false);
            return inner ? *inner : reasonFindExec;
        }
    }
    return std::nullopt;
}

bool isScratchPath(const QString& path)
{
    QString text = path;
    while (!text.isEmpty() && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')))
        text.remove(0, 1);
    while (!text.isEmpty() && (text.back() == QLatin1Char('"') || text.back() == QLatin1Char('\'')))
        text.chop(1);
    text = text.toLower();
    if (text.isEmpty())
        return false;
    QStringList pieces = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.contains(QStringLiteral("..")))
        return false;
    pieces.removeAll(QStringLiteral("."));
    if (pieces.isEmpty())
        return false;
    if (pieces.first() == QLatin1String("private")) {
        pieces.removeFirst();
        if (pieces.isEmpty())
            return false;
    }
    if (pieces.size() >= 2 && pieces.at(0) == QLatin1String("var") && pieces.at(1) == QLatin1String("folders"))
        return true;
    for (const QString& piece : pieces)
        if (piece == QLatin1String("tmp") || piece == QLatin1String(".build") || piece == QLatin1String("node_modules"))
            return true;
    const QString& first = pieces.first();
    return first == QLatin1String("dist") || first == QLatin1String("$tmpdir") || first == QLatin1String("${tmpdir}");
}

std::optional<QString> rmArgumentsVerdict(const QStringList& arguments)
{
    bool forceful = false;
    QStringList paths;
    for (const QString& word : arguments) {
        if (!word.startsWith(QLatin1Char('-'))) {
            paths.append(word);
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const QString name = word.mid(2);
            if (name == QLatin1String("recursive") || name == QLatin1String("force"))
                forceful = true;
        } else if (word.mid(1).contains(QLatin1Char('r')) || word.mid(1).contains(QLatin1Char('f'))) {
            forceful = true;
        }
    }
    if (!forceful)
        return std::nullopt;
    if (paths.isEmpty())
        return reasonRm;
    for (const QString& path : paths)
        if (!isScratchPath(path))
            return reasonRm;
    return std::nullopt;
}

std::optional<QString> rmVerdict(const QString& segment, bool scanEveryRm)
{
    QList<QStringList> candidates;
    const QStringList words = commandWords(segment);
    if (!words.isEmpty() && lastPathPart(words.first()) == QLatin1String("rm"))
        candidates.append(words.mid(1));
    if (scanEveryRm) {
        const QStringList all = splitWhite(segment);
        for (qsizetype i = 0; i < all.size(); ++i)
            if (lastPathPart(all.at(i)) == QLatin1String("rm"))
                candidates.append(all.mid(i + 1));
    }
    for (const QStringList& candidate : candidates)
        if (auto reason = rmArgumentsVerdict(candidate))
            return reason;
    return std::nullopt;
}

std::optional<QString> commandRuleVerdict(const QString& rawSegment, bool scanEveryRm)
{
    const QString segment = rawSegment.trimmed();
    if (segment.isEmpty())
        return std::nullopt;
    for (const Rule& rule : destructiveRules())
        if (wordsInOrder(rule.words, segment))
            return rule.reason;

    static const QRegularExpression pushForce = pattern("(^|\\s)(--force(-with-lease)?|-f)(\\s|$)");
    static const QRegularExpression pushRefspec = pattern("(^|\\s)\\+[a-z0-9_./~^:-]+(\\s|$)");
    if (wordsInOrder({ "git", "push" }, segment)) {
        if (pushForce.match(segment).hasMatch())
            return reasonPushForce;
        if (pushRefspec.match(segment).hasMatch())
            return reasonPushRefspec;
    }
    if (auto reason = findCommandVerdict(segment))
        return reason;
    static const QRegularExpression cleanForce = pattern("(^|\\s)-[a-z]*f[a-z]*(\\s|$)");
    if (wordsInOrder({ "git", "clean" }, segment) && cleanForce.match(segment).hasMatch())
        return reasonGitClean;
    static const QRegularExpression remote = pattern("(^|\\s)--remote(\\s|$)");
    if (wordsInOrder({ "wrangler", "d1", "execute" }, segment) && remote.match(segment).hasMatch())
        return reasonD1;
    static const QRegularExpression chmod = pattern("\\bchmod\\b");
    static const QRegularExpression recursive = pattern("(^|\\s)-[a-z]*r[a-z]*(\\s|$)");
    if (chmod.match(segment).hasMatch() && recursive.match(segment).hasMatch()
        && segment.contains(QLatin1String("777")))
        return reasonChmod;
    return rmVerdict(segment, scanEveryRm);
}
} // namespace CommandSegmentRules
