/*
 * Tells whether a word is correctly spelled in a language, by asking a replaceable spell checker
 * and keeping its answers. A setting is reduced to a language code, the code to one of the
 * checker's languages, and the word to a bare lower-case key; code and key then find a kept
 * verdict or lead to a question to the checker. The checker and its generation number share one
 * lock, and the two caches have a lock apiece. Where two locks are held at once the cache's comes
 * first, so setChecker lets go of the checker's lock before it touches the caches.
 */
#include "textproc/SpellGuard.h"

#include "platform/Log.h"
#include "platform/SpellChecker.h"
#include "platform/Text.h"

#include <QStringList>

namespace {
const QStringList& spellCheckedCodes()
{
    static const QStringList codes { QStringLiteral("it"), QStringLiteral("en"), QStringLiteral("zh"),
        QStringLiteral("hi"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("bn"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ur"), QStringLiteral("de") };
    return codes;
}

bool isItalianOneLetterWord(const QString& key)
{
    // Compared with the composed key wordKey returns, so a decomposed "è" is found here too.
    static const QStringList words { QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("\u00E8"),
        QStringLiteral("\u00E9"), QStringLiteral("i"), QStringLiteral("o") };
    return words.contains(key);
}
} // namespace

SpellGuard::SpellGuard(std::shared_ptr<SpellChecker> checker)
    : m_checker(std::move(checker))
{
}

SpellGuard& SpellGuard::shared()
{
    static SpellGuard guard;
    return guard;
}

void SpellGuard::setChecker(std::shared_ptr<SpellChecker> checker)
{
    {
        std::lock_guard lock(m_checkerMutex);
        m_checker = std::move(checker);
        // Raised before the caches are emptied: a late answer is either stored first and then
        // wiped, or meets the new number and is not stored.
        ++m_generation;
    }
    // An answer of the checker before that lands after this is dropped: its generation is gone.
    {
        std::lock_guard lock(m_languageMutex);
        m_languages.clear();
    }
    std::lock_guard lock(m_verdictMutex);
    m_verdicts.clear();
}

std::shared_ptr<SpellChecker> SpellGuard::checker() const
{
    std::lock_guard lock(m_checkerMutex);
    return m_checker;
}

SpellGuard::Current SpellGuard::current()
{
    Current now;
    {
        std::lock_guard lock(m_checkerMutex);
        // Read together under one lock, so the number belongs to this very checker. The copied
        // pointer keeps the checker alive while it works, even if setChecker replaces it
        // meanwhile.
        now = { m_checker, m_generation };
    }
    if (!now.checker && !m_saidNoChecker.exchange(true))
        qv::log(QStringLiteral("spellguard: nessun correttore dato, ogni parola risulta sconosciuta"));
    return now;
}

bool SpellGuard::stillCurrent(unsigned generation)
{
    // Called with a cache lock held, so setChecker cannot empty that cache between this test and
    // the insert after it.
    std::lock_guard lock(m_checkerMutex);
    return generation == m_generation;
}

std::optional<QString> SpellGuard::wordKey(const QString& word)
{
    QString key = Text::toLower(word);
    key.replace(QChar(0x2019), QLatin1Char('\''));
    // Only the last piece counts, which drops an elided article: "dell’Arte" becomes "dell'arte"
    // and then "arte", while "po'" leaves "po". Apostrophes alone leave no key.
    if (key.contains(QLatin1Char('\''))) {
        const QStringList pieces = key.split(QLatin1Char('\''), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            return std::nullopt;
        key = pieces.last();
    }
    key = Text::nfc(key);
    if (key.isEmpty())
        return std::nullopt;
    // One character that is not a letter spoils the whole word: "mp3" has no key, and isKnown then
    // answers false.
    for (const QString& c : Text::graphemes(key))
        if (!Text::isLetter(c))
            return std::nullopt;
    return key;
}

QString SpellGuard::codeForSetting(const QString& setting, const QString& primaryLanguage)
{
    if (setting == QStringLiteral("misto"))
        return QStringLiteral("it");
    if (setting == QStringLiteral("auto"))
        return primaryLanguage;
    if (spellCheckedCodes().contains(setting))
        return setting;
    return QStringLiteral("it");
}

std::optional<QString> SpellGuard::spellCheckerLanguage(const QString& code)
{
    {
        std::lock_guard lock(m_languageMutex);
        const auto it = m_languages.constFind(code);
        // An entry may hold nullopt: a language the checker lacks is remembered too and not
        // searched for again.
        if (it != m_languages.constEnd())
            return *it;
    }
    std::optional<QString> found;
    const Current now = current();
    if (now.checker) {
        const QString prefix = code.toLower();
        for (const QString& language : now.checker->availableLanguages()) {
            if (language.toLower().startsWith(prefix)) {
                found = language;
                break;
            }
        }
    }
    std::lock_guard lock(m_languageMutex);
    if (stillCurrent(now.generation))
        m_languages.insert(code, found);
    return found;
}

bool SpellGuard::isKnown(const QString& word, const QString& code)
{
    const auto language = spellCheckerLanguage(code);
    if (!language)
        return false;
    const auto key = wordKey(word);
    if (!key)
        return false;
    // Has to come before the length test, which would turn these words away: in Italian "è" is
    // known and "x" is not. The language lookup above still applies, so without a checker even "a"
    // is unknown.
    if (code == QStringLiteral("it") && isItalianOneLetterWord(*key))
        return true;
    if (Text::graphemeCount(*key) < 2)
        return false;
    const QString cacheKey = code + QLatin1Char('|') + *key;
    {
        std::lock_guard lock(m_verdictMutex);
        const auto it = m_verdicts.constFind(cacheKey);
        if (it != m_verdicts.constEnd())
            return *it;
    }
    const Current now = current();
    const bool verdict = now.checker && now.checker->isCorrect(*key, *language);
    std::lock_guard lock(m_verdictMutex);
    // After a change of checker the caller still gets this verdict, but it must not enter the new
    // checker's cache.
    if (!stillCurrent(now.generation))
        return verdict;
    // At the limit the whole cache goes at once, so it never holds more than kVerdictCacheLimit
    // entries and needs no record of their age.
    if (m_verdicts.size() >= kVerdictCacheLimit)
        m_verdicts.clear();
    m_verdicts.insert(cacheKey, verdict);
    return verdict;
}

bool SpellGuard::isKnownForSetting(const QString& word, const QString& setting, const QString& primaryLanguage)
{
    return isKnown(word, codeForSetting(setting, primaryLanguage));
}

bool SpellGuard::isCommonWord(const QString& word, const QString& setting, const QString& primaryLanguage)
{
    return isKnownForSetting(word, setting, primaryLanguage) || isKnown(word, QStringLiteral("it"))
        || isKnown(word, QStringLiteral("en"));
}

int SpellGuard::verdictCacheSize()
{
    std::lock_guard lock(m_verdictMutex);
    return int(m_verdicts.size());
}

bool spellGuardIsKnown(const QString& word, const QString& code)
{
    return SpellGuard::shared().isKnown(word, code);
}

bool spellGuardIsKnownForSetting(const QString& word, const QString& setting, const QString& primaryLanguage)
{
    return SpellGuard::shared().isKnownForSetting(word, setting, primaryLanguage);
}

bool isCommonWord(const QString& word, const QString& setting, const QString& primaryLanguage)
{
    return SpellGuard::shared().isCommonWord(word, setting, primaryLanguage);
}
