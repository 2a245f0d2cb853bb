/*
 * Stores the automatic and emerging term lists for each account scope, and merges or subtracts
 * term lists ignoring case. Writers of the automatic dictionary here share one process-wide mutex;
 * the merging functions touch no stored state and work only on their arguments.
 */
#include "textproc/DictionaryTerms.h"

#include "core/SettingsKeys.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <mutex>

QString DictionaryTerms::scopedKey(const QString& key, const QString& scope)
{
    return scope == QStringLiteral("anon") ? key : key + QLatin1Char('.') + scope;
}

// Reads without the lock, so the result may be out of date at once; a change based on it belongs
// in updateAutoDictionaryTerms().
QStringList DictionaryTerms::autoDictionaryTerms(UserDefaults& defaults, const QString& scope)
{
    return readSetting(defaults, inScope(SettingsKeys::autoDictionary, scope));
}

namespace {
// Every writer of the automatic dictionary takes it, so a read-change-write never loses another writer's change.
std::mutex& autoDictionaryLock()
{
    static std::mutex m;
    return m;
}
} // namespace

void DictionaryTerms::setAutoDictionaryTerms(UserDefaults& defaults, const QString& scope, const QStringList& terms)
{
    std::lock_guard guard(autoDictionaryLock());
    writeSetting(defaults, inScope(SettingsKeys::autoDictionary, scope), terms);
}

// The change runs while the lock is held, and the mutex is not recursive: it must not call back
// into a writer of this dictionary, and should be quick.
QStringList DictionaryTerms::updateAutoDictionaryTerms(
    UserDefaults& defaults, const QString& scope, const std::function<QStringList(const QStringList&)>& change)
{
    std::lock_guard guard(autoDictionaryLock());
    const auto key = inScope(SettingsKeys::autoDictionary, scope);
    const QStringList before = readSetting(defaults, key);
    const QStringList after = change(before);
    // An unchanged list is not written again. The comparison includes order and case, so a mere
    // reordering is stored.
    if (after != before)
        writeSetting(defaults, key, after);
    return after;
}

QStringList DictionaryTerms::emergingTermList(UserDefaults& defaults, const QString& scope)
{
    return readSetting(defaults, inScope(SettingsKeys::emergingTerms, scope));
}

// Takes no lock, unlike the automatic dictionary, so a read followed by this call is not one step.
void DictionaryTerms::setEmergingTermList(UserDefaults& defaults, const QString& scope, const QStringList& terms)
{
    writeSetting(defaults, inScope(SettingsKeys::emergingTerms, scope), terms);
}

QStringList DictionaryTerms::allDictionaryTerms(const QStringList& userTerms, const QStringList& teamTerms,
    const QStringList& packTerms, const QStringList& autoTerms)
{
    QStringList out;
    QSet<QString> taken;
    for (const QStringList* source : { &userTerms, &teamTerms, &packTerms, &autoTerms }) {
        for (const QString& term : *source) {
            // Only the comparison is lowered: with "Qt" from the user and "QT" from the team, "Qt"
            // alone is kept, as first written.
            const QString lowered = Text::toLower(term);
            if (taken.contains(lowered))
                continue;
            taken.insert(lowered);
            out.append(term);
        }
    }
    return out;
}

QSet<QString> DictionaryTerms::knownTermsLowercased(const QStringList& userTerms, const QStringList& teamTerms,
    const QSet<QString>& packLowercased, const QStringList& autoTerms)
{
    // The automatic terms go in first and the other sources are then taken out: automatic "Foo"
    // and "Bar" with the user's "foo" leave "bar".
    QSet<QString> out;
    for (const QString& t : autoTerms)
        out.insert(Text::toLower(t));
    for (const QString& t : userTerms)
        out.remove(Text::toLower(t));
    for (const QString& t : teamTerms)
        out.remove(Text::toLower(t));
    // Removed as they stand, so the caller must pass the pack terms already lower-cased.
    for (const QString& t : packLowercased)
        out.remove(t);
    return out;
}
