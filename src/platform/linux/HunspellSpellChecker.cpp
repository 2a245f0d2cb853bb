/*
 * Checks the spelling of words with the Hunspell dictionaries found in one folder. The constructor
 * lists the usable languages once, in order of preference, and that list decides both availability
 * and which languages isCorrect() accepts. A dictionary is loaded at the first word asked in its
 * language and kept for later ones, under a mutex. The install function registers this checker, or
 * a null one carrying the reason when the folder has no usable dictionary.
 */
#include "platform/linux/HunspellSpellChecker.h"

#include "platform/Facility.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <hunspell/hunspell.hxx>

#include <algorithm>

namespace {

// it_IT before it_CH, de_DE before de_AT: the variant named after the language itself comes first;
// English has no such variant, so en_US leads.
int preference(const QString& name)
{
    // For de_DE the region DE equals the language but for case, giving 0; de_AT gives 1, and so
    // does de_DE_frami, whose region part is DE_frami.
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    const QString region = name.section(QLatin1Char('_'), 1);
    if (region.compare(language, Qt::CaseInsensitive) == 0 || name == QStringLiteral("en_US"))
        return 0;
    return 1;
}

} // namespace

HunspellSpellChecker::HunspellSpellChecker(QString folder)
    : m_folder(std::move(folder))
{
    const QStringList dictionaries = QDir(m_folder).entryList({ QStringLiteral("*.dic") }, QDir::Files, QDir::Name);
    for (const QString& dic : dictionaries) {
        const QString name = QFileInfo(dic).completeBaseName();
        // Hunspell needs both files, so a .dic without its .aff is not listed.
        if (QFileInfo::exists(QDir(m_folder).filePath(name + QStringLiteral(".aff"))))
            m_languages.append(name);
    }
    // Groups by language, then puts the preferred variant first; being stable, the sort leaves the
    // others in name order, so de_AT, de_CH, de_DE become de_DE, de_AT, de_CH.
    std::stable_sort(m_languages.begin(), m_languages.end(), [](const QString& a, const QString& b) {
        const QString la = a.section(QLatin1Char('_'), 0, 0);
        const QString lb = b.section(QLatin1Char('_'), 0, 0);
        if (la != lb)
            return la < lb;
        return preference(a) < preference(b);
    });
}

HunspellSpellChecker::~HunspellSpellChecker() = default;

bool HunspellSpellChecker::isAvailable() const
{
    return !m_languages.isEmpty();
}

QString HunspellSpellChecker::unavailableReason() const
{
    return isAvailable() ? QString() : QStringLiteral("nessun dizionario Hunspell in %1").arg(m_folder);
}

QStringList HunspellSpellChecker::availableLanguages() const
{
    return m_languages;
}

bool HunspellSpellChecker::isCorrect(const QString& word, const QString& language)
{
    if (word.isEmpty() || !m_languages.contains(language))
        return false;
    // Held through loading and checking alike, so concurrent callers neither load a dictionary
    // twice nor use the same Hunspell object at once.
    std::lock_guard lock(m_mutex);
    auto it = m_loaded.find(language);
    if (it == m_loaded.end()) {
        const QByteArray aff = QFile::encodeName(QDir(m_folder).filePath(language + QStringLiteral(".aff")));
        const QByteArray dic = QFile::encodeName(QDir(m_folder).filePath(language + QStringLiteral(".dic")));
        it = m_loaded.insert(language, std::make_shared<Hunspell>(aff.constData(), dic.constData()));
    }
    Hunspell& hunspell = **it;
    // Hunspell compares bytes in the dictionary's own encoding, so the word is converted to it
    // first.
    const std::string encoding = hunspell.get_dict_encoding();
    QByteArray bytes;
    if (encoding == "UTF-8" || encoding == "utf-8") {
        bytes = word.toUtf8();
    } else {
        QStringEncoder encoder(encoding.c_str());
        if (!encoder.isValid())
            return false;
        bytes = encoder.encode(word);
        // A word with characters the dictionary's encoding lacks cannot be in it, and counts as
        // not correct.
        if (encoder.hasError())
            return false;
    }
    return hunspell.spell(std::string(bytes.constData(), size_t(bytes.size())));
}

void installSpellChecker()
{
    auto hunspell = std::make_shared<HunspellSpellChecker>();
    if (hunspell->isAvailable()) {
        qv::log(QStringLiteral("spellguard: Hunspell con %1")
                    .arg(hunspell->availableLanguages().join(QStringLiteral(", "))));
        // The pointer is handed over here, so the languages are logged before it.
        Facility<SpellChecker>::install(std::move(hunspell));
    } else {
        qv::log(QStringLiteral("spellguard: ") + hunspell->unavailableReason());
        Facility<SpellChecker>::install(std::make_shared<NullSpellChecker>(hunspell->unavailableReason()));
    }
}
