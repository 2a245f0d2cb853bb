/*
 * Sorts application identifiers into a context and a dictation domain, and fits dictated text to
 * the place it goes to. Both lookups lower-case the identifier, try the user's override for it,
 * and fall back to built-in identifier sets, which are built on first use and then shared. The
 * text functions stand apart from those lookups: one takes an already chosen context, the other
 * the text before the caret. They step through text by code point, so surrogate pairs stay whole.
 */
#include "core/AppContext.h"

#include "core/DictationSettings.h"
#include "platform/Accessibility.h"
#include "platform/AppIdentityTable.h"
#include "platform/KnownTerminals.h"

namespace {
// The ids must come out lower-case: lookups are exact and use a lower-cased id.
QSet<QString> idSet(const QStringList& macIds)
{
    const QStringList all = AppIdentityTable::withLinuxIds(macIds);
    return QSet<QString>(all.cbegin(), all.cend());
}

// Folds an absent and an empty identifier into none, so callers have a single "unknown
// application" case to handle.
std::optional<QString> lowered(const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    QString lower = id->toLower();
    if (lower.isEmpty())
        return std::nullopt;
    return lower;
}

bool isJetBrains(const QString& lowerId)
{
    return lowerId.startsWith(QStringLiteral("com.jetbrains."))
        || lowerId.startsWith(QLatin1String(AppIdentityTable::linuxJetBrainsPrefix));
}

bool isCodeEditor(const QString& lowerId)
{
    return AppContext::codeEditorBundleIDs().contains(lowerId) || isJetBrains(lowerId);
}

// Upper-case test over a code point (letters outside the BMP included).
bool isUpper(const QString& ch)
{
    // Digits and punctuation equal both their lower and upper forms, so the comparison with
    // toLower is what keeps "3" from counting as upper-case.
    return !ch.isEmpty() && ch != ch.toLower() && ch == ch.toUpper();
}

// Needs i below the text's size. The result is one or two UTF-16 units long, and loops advance by
// that size to land on the next character.
QString charAt(const QString& text, qsizetype i)
{
    return (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? text.mid(i, 2) : text.mid(i, 1);
}
} // namespace

QString AppContext::rawValue() const
{
    switch (m_value) {
    case standard:
        return QStringLiteral("standard");
    case message:
        return QStringLiteral("message");
    case code:
        return QStringLiteral("code");
    case terminal:
        return QStringLiteral("terminal");
    }
    return QStringLiteral("standard");
}

std::optional<AppContext> AppContext::fromRawValue(const QString& raw)
{
    // Comparing against rawValue keeps the names in one place. A new value must also join this
    // list, or its stored name would not be read back.
    for (const Value v : { standard, message, code, terminal })
        if (AppContext(v).rawValue() == raw)
            return AppContext(v);
    return std::nullopt;
}

const QSet<QString>& AppContext::terminalBundleIDs()
{
    static const QSet<QString> kSet = idSet(KnownTerminals::terminalAppIds());
    return kSet;
}

const QSet<QString>& AppContext::codeEditorBundleIDs()
{
    static const QSet<QString> kSet = idSet({
        QStringLiteral("com.microsoft.vscode"),
        QStringLiteral("com.apple.dt.xcode"),
        QStringLiteral("dev.zed.zed"),
        QStringLiteral("com.todesktop.230313mzl4w4u92"),
        QStringLiteral("com.sublimetext.4"),
        QStringLiteral("com.sublimetext.3"),
        QStringLiteral("com.vscodium"),
    });
    return kSet;
}

const QSet<QString>& AppContext::messageBundleIDs()
{
    static const QSet<QString> kSet = idSet({
        QStringLiteral("com.apple.mail"),
        QStringLiteral("com.microsoft.outlook"),
        QStringLiteral("com.readdle.smartemail-mac"),
        QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("ru.keepcoder.telegram"),
        QStringLiteral("com.tdesktop.telegram"),
        QStringLiteral("net.whatsapp.whatsapp"),
        QStringLiteral("com.hnc.discord"),
        QStringLiteral("com.apple.mobilesms"),
        QStringLiteral("org.whispersystems.signal-desktop"),
        QStringLiteral("com.microsoft.teams2"),
        QStringLiteral("com.anthropic.claudefordesktop"),
        QStringLiteral("com.openai.chat"),
    });
    return kSet;
}

const QSet<QString>& AppContext::mailBundleIDs()
{
    static const QSet<QString> kSet = idSet({
        QStringLiteral("com.apple.mail"),
        QStringLiteral("com.microsoft.outlook"),
        QStringLiteral("com.readdle.smartemail-mac"),
        QStringLiteral("it.bloop.airmail2"),
        QStringLiteral("com.airmailapp.airmail"),
        QStringLiteral("com.sparkmailapp.spark"),
        QStringLiteral("com.google.chrome.app.mail"),
    });
    return kSet;
}

// Override keys are matched against the lower-cased id. An override whose value fromRawValue does
// not know is passed over, and the built-in default applies.
AppContext AppContext::forBundleID(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    if (!lower)
        return standard;
    const auto overrides = DictationSettings::contextOverrides();
    if (const auto it = overrides.constFind(*lower); it != overrides.cend())
        if (const auto context = fromRawValue(it.value()))
            return *context;
    return defaultForBundleID(lower);
}

AppContext AppContext::defaultForBundleID(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    if (!lower)
        return standard;
    // The order decides for an id present in more than one set: terminal wins over code, and code
    // over message.
    if (terminalBundleIDs().contains(*lower))
        return terminal;
    if (isCodeEditor(*lower))
        return code;
    if (messageBundleIDs().contains(*lower))
        return message;
    return standard;
}

// Mail has its own set because it differs from the message context: "com.sparkmailapp.spark" is a
// row here but not among the message rows.
bool AppContext::isMailApp(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    return lower && mailBundleIDs().contains(*lower);
}

// Reads only the built-in set, so a user override to or from the terminal context does not change
// this answer.
bool AppContext::isTerminal(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    return lower && terminalBundleIDs().contains(*lower);
}

// Standard and message text passes through untouched. Code loses one final full stop; terminal
// also loses the capital of its first word. "List files." becomes "List files" for code and "list
// files" for a terminal.
QString AppContext::adapt(const QString& text, AppContext context)
{
    if (context == standard || context == message)
        return text;
    QString out = text;
    // Text ending in two or more dots keeps them all. A lone "." becomes empty here, which is why
    // emptiness is tested before the first character is read.
    if (out.endsWith(QLatin1Char('.')) && !out.endsWith(QStringLiteral("..")))
        out.chop(1);
    if (context != terminal || out.isEmpty())
        return out;
    const QString first = charAt(out, 0);
    // A second capital in the first word marks an acronym or a name whose spelling matters, so
    // "README updated" and "GitHub" stay as they are. The word runs to the first white space,
    // punctuation included.
    if (isUpper(first)) {
        qsizetype end = 0;
        while (end < out.size() && !out.at(end).isSpace())
            ++end;
        const QString word = out.left(end);
        const QString afterFirst = word.mid(first.size());
        for (qsizetype i = 0; i < afterFirst.size(); i += charAt(afterFirst, i).size())
            if (isUpper(charAt(afterFirst, i)))
                return out;
    }
    return first.toLower() + out.mid(first.size());
}

QString rawValue(DictationDomain domain)
{
    switch (domain) {
    case DictationDomain::general:
        return QStringLiteral("general");
    case DictationDomain::dev:
        return QStringLiteral("dev");
    case DictationDomain::medical:
        return QStringLiteral("medical");
    case DictationDomain::legal:
        return QStringLiteral("legal");
    case DictationDomain::science:
        return QStringLiteral("science");
    }
    return QStringLiteral("general");
}

std::optional<DictationDomain> dictationDomainFromRawValue(const QString& raw)
{
    for (const auto d : { DictationDomain::general, DictationDomain::dev, DictationDomain::medical,
             DictationDomain::legal, DictationDomain::science })
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

// Works like forBundleID, with its own override map: an unknown domain name in an override falls
// through to the default.
DictationDomain dictationDomain(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    if (!lower)
        return DictationDomain::general;
    const auto overrides = DictationSettings::domainOverrides();
    if (const auto it = overrides.constFind(*lower); it != overrides.cend())
        if (const auto domain = dictationDomainFromRawValue(it.value()))
            return *domain;
    return defaultDictationDomain(lower);
}

// Terminals and code editors share the dev domain. The built-in sets are asked directly, so
// overriding an application's context leaves its domain alone.
DictationDomain defaultDictationDomain(const std::optional<QString>& id)
{
    const auto lower = lowered(id);
    if (lower && (isCodeEditor(*lower) || AppContext::terminalBundleIDs().contains(*lower)))
        return DictationDomain::dev;
    return DictationDomain::general;
}

bool isSentenceEndCharacter(QChar ch)
{
    return ch == QLatin1Char('.') || ch == QLatin1Char('?') || ch == QLatin1Char('!') || ch == QChar(0x2026);
}

// Changes at most the first letter of the first word, judged by the last non-space character
// before the caret. After "Done. " the text "then" becomes "Then"; after "Hello, " the text "World
// again" becomes "world again". With nothing but white space before the caret the text is returned
// unchanged.
QString adjustCaseToCaret(const QString& text, const std::optional<QString>& before, const QStringList& terms)
{
    if (text.isEmpty() || !before || before->trimmed().isEmpty())
        return text;
    qsizetype p = before->size() - 1;
    // The trimmed check above guarantees a non-space character, so p stops on a valid index.
    while (p >= 0 && before->at(p).isSpace())
        --p;
    const QChar prev = before->at(p);

    // Leading quotes, digits and spaces are skipped, so in "(Hello" the letter looked at is H.
    // Text without a letter, such as "123", is returned as it is.
    qsizetype start = 0;
    while (start < text.size()
        && !QChar::isLetter(text.at(start).isHighSurrogate() && start + 1 < text.size()
                ? QChar::surrogateToUcs4(text.at(start), text.at(start + 1))
                : text.at(start).unicode()))
        start += charAt(text, start).size();
    if (start >= text.size())
        return text;
    qsizetype end = start;
    while (end < text.size()) {
        const QString ch = charAt(text, end);
        if (!QChar::isLetter(ch.size() == 2 ? QChar::surrogateToUcs4(ch.at(0), ch.at(1)) : ch.at(0).unicode()))
            break;
        end += ch.size();
    }
    const QString word = text.mid(start, end - start);
    const QString first = charAt(word, 0);
    // Capitals after the first letter, as in "NASA", keep the word from being lower-cased.
    bool mixedCase = false;
    for (qsizetype i = first.size(); i < word.size(); i += charAt(word, i).size())
        mixedCase = mixedCase || isUpper(charAt(word, i));
    const bool isI = word == QStringLiteral("I");
    bool known = false;
    // A term protects the word only when it equals the whole word, in whatever letter case: the
    // term "mario" keeps "Mario" capitalised.
    for (const auto& term : terms)
        known = known || term.compare(word, Qt::CaseInsensitive) == 0;

    if (isSentenceEndCharacter(prev)) {
        if (first != first.toUpper() && first == first.toLower())
            return text.left(start) + first.toUpper() + text.mid(start + first.size());
        return text;
    }
    // Mid-sentence, a capital is dropped only when nothing explains it: no further capitals, not
    // the pronoun "I", not one of the given terms.
    if (isUpper(first) && !mixedCase && !isI && !known)
        return text.left(start) + first.toLower() + text.mid(start + first.size());
    return text;
}

std::optional<QString> focusedTextBeforeCaret(Accessibility& accessibility)
{
    const auto element = accessibility.focusedElement();
    // Password fields are refused before their text is handed on. A result of none makes
    // adjustCaseToCaret leave the dictated text unchanged.
    if (!element || element->isPassword)
        return std::nullopt;
    return element->textBeforeCaret;
}
