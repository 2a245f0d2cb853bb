/*
 * Derives a scope from the signed-in user id or email and uses it to keep settings and files apart
 * per account. The anonymous scope uses the plain setting names and the support folder itself;
 * other scopes add a suffix to the name and have a folder under users. On an account change,
 * handleAccountChange first runs the migrations, which bring plain data into the new scope, then
 * the steps of the other subsystems, and announces the switch last. Stored flags keep finished
 * migrations from running again, and values already present in a scope are not overwritten by the
 * copies.
 */
#include "core/AccountScope.h"
#include "platform/AtomicFile.h"
#include "platform/FileOpening.h"

#include "core/SettingsKeys.h"

#include "core/AccountChangeSteps.h"
#include "core/AppFolders.h"
#include "core/StyleTone.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// Also compared as literal text in ProgramMCPSyncSources::snippetsPath, so the two must stay
// equal.
const QString kAnon = QStringLiteral("anon");

// Trims white space and line breaks (QString::trimmed covers both).
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Creates the folder of a signed-in scope as a side effect, so callers can move or copy files into
// it straight away.
QString scopeFolder(const QString& supportFolder, const QString& scope)
{
    if (scope == kAnon)
        return supportFolder;
    const QString folder = supportFolder + QStringLiteral("/users/") + scope;
    ensureDirectory(folder);
    return folder;
}

// Copies the plain key's value to the per-account key when only the plain key has one.
template <typename T> void copyKeyToScope(UserDefaults& defaults, const StoredSetting<T>& base, const QString& scope)
{
    const StoredSetting<T> plain(base.setting, base.name());
    const StoredSetting<T> scoped(base.setting, scopedKey(base.name(), scope));
    // In the anonymous scope both names are the same and there is nothing to copy.
    if (scoped.name() == plain.name())
        return;
    // A value the account already has wins, which makes repeated runs harmless. The plain value
    // stays in place; a caller that wants it gone removes it.
    if (const auto value = storedValue(defaults, plain); value && !storedValue(defaults, scoped))
        restoreStoredValue(defaults, scoped, value);
}
} // namespace

// 64-bit FNV-1a over the UTF-8 bytes, in lowercase hex without leading zeros, so at most 16
// digits. The result names folders and setting keys on disk: any change to it would cut accounts
// off from their stored data.
QString fnv1aHex(const QString& text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // The cast to quint8 comes first because char may be signed, and a byte of 0x80 or more
        // would otherwise be sign-extended over the upper bits.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

// The user id wins over the email, and a blank one counts as missing. The prefixes keep ids and
// emails in separate ranges even if their texts are equal. Only the email is lowercased, so "A@x"
// and "a@x" share a scope while ids differing in case do not.
QString accountScope(const std::optional<QString>& userId, const std::optional<QString>& email)
{
    if (const auto id = trimmedNonEmpty(userId))
        return QStringLiteral("u") + fnv1aHex(QStringLiteral("id:") + *id);
    if (auto address = trimmedNonEmpty(email))
        return QStringLiteral("e") + fnv1aHex(QStringLiteral("email:") + address->toLower());
    return kAnon;
}

QString currentAccountScope(const UserDefaults& defaults)
{
    return accountScope(readSetting(defaults, SettingsKeys::authUserId), readSetting(defaults, SettingsKeys::authEmail));
}

QString currentAccountScope()
{
    return currentAccountScope(UserDefaults::standard());
}

// With base "k", scope "u1f" gives "k.u1f" and the anonymous scope gives "k".
QString scopedKey(const QString& base, const QString& scope)
{
    return scope == kAnon ? base : base + QLatin1Char('.') + scope;
}

QString perAccountKey(const QString& base, const UserDefaults& defaults)
{
    return scopedKey(base, currentAccountScope(defaults));
}

QString perAccountKey(const QString& base)
{
    return perAccountKey(base, UserDefaults::standard());
}

std::optional<QString> normalizedAuthEmail(const UserDefaults& defaults)
{
    const auto email = trimmedNonEmpty(readSetting(defaults, SettingsKeys::authEmail));
    if (!email)
        return std::nullopt;
    return email->toLower();
}

// Joins the two parts without a separator, so callers pass a base that already ends in a dot.
std::optional<QString> perEmailKey(const QString& base, const UserDefaults& defaults)
{
    const auto email = normalizedAuthEmail(defaults);
    if (!email)
        return std::nullopt;
    return base + *email;
}

std::optional<QString> dictionaryText(const UserDefaults& defaults)
{
    return dictionaryText(currentAccountScope(defaults), defaults);
}

bool setDictionaryText(const QString& text, UserDefaults& defaults)
{
    return setDictionaryText(text, currentAccountScope(defaults), defaults);
}

std::optional<QString> dictionaryText(const QString& scope, const UserDefaults& defaults)
{
    const auto key = inScope(SettingsKeys::dictionary, scope);
    // Checks for a stored value first, so that a dictionary never saved reads as none and is not
    // confused with the setting's default.
    if (!storedValue(defaults, key))
        return std::nullopt;
    return readSetting(defaults, key);
}

bool setDictionaryText(const QString& text, const QString& scope, UserDefaults& defaults)
{
    // A dictionary that could not be saved keeps its saved terms: nothing shows a term that would be
    // gone at the next start.
    return writeSettingIfSaved(defaults, inScope(SettingsKeys::dictionary, scope), text);
}

bool hasSignedInUserId(const UserDefaults& defaults)
{
    return trimmedNonEmpty(readSetting(defaults, SettingsKeys::authUserId)).has_value();
}

std::optional<QString> memoryMigrationOwner(const UserDefaults& defaults)
{
    const auto owner = trimmedNonEmpty(readSetting(defaults, SettingsKeys::memoryMigrationOwnerEmail));
    if (!owner)
        return std::nullopt;
    return owner->toLower();
}

// Moves the history files and copies the counters into the account's scope. The flag is shared by
// all accounts, so once it is set, accounts signing in later do not receive this data.
void migrateStatsToScope(UserDefaults& defaults, const QString& supportFolder)
{
    if (readSetting(defaults, SettingsKeys::statsScopeMigratedV1) || !hasSignedInUserId(defaults))
        return;
    const QString scope = currentAccountScope(defaults);
    const QString destination = scopeFolder(supportFolder, scope);
    bool allMoved = true;
    for (const auto& name : { QStringLiteral("history.jsonl"), QStringLiteral("reward-log.jsonl") }) {
        const QString from = supportFolder + QLatin1Char('/') + name;
        const QString to = destination + QLatin1Char('/') + name;
        // A file already in the account's folder is kept, and the one in the support folder then
        // stays where it is.
        if (from == to || !QFileInfo::exists(from) || QFileInfo::exists(to))
            continue;
        if (FileError error; !renameFile(from, to, error)) {
            allMoved = false;
            qv::log(QStringLiteral("account: spostamento di %1 fallito, riprovo al prossimo accesso").arg(name));
        }
    }
    for (const auto& key :
        { SettingsKeys::usagePendingDictations, SettingsKeys::usagePendingSeconds, SettingsKeys::dictationCount })
        copyKeyToScope<qint64>(defaults, key, scope);
    copyKeyToScope<const char*>(defaults, SettingsKeys::usageLastPingDay, scope);
    // After a failed move the flag stays unset and the next account change tries again. Files
    // already moved are then skipped, and counters already copied are kept.
    if (allMoved)
        writeSetting(defaults, SettingsKeys::statsScopeMigratedV1, true);
}

// Tones are stored under one key per category, the setting's name, a dash and the category. Each
// is copied to the account and its plain key removed, so a later account does not inherit it.
void migrateStylesToScope(UserDefaults& defaults)
{
    if (readSetting(defaults, SettingsKeys::styleScopeMigratedV1) || !hasSignedInUserId(defaults))
        return;
    const QString scope = currentAccountScope(defaults);
    for (const auto category : allStyleCategories) {
        const StoredSetting plain(
            SettingsKeys::styleTone, SettingsKeys::styleTone.name() + QLatin1Char('-') + rawValue(category));
        copyKeyToScope(defaults, plain, scope);
        removeSetting(defaults, plain);
    }
    writeSetting(defaults, SettingsKeys::styleScopeMigratedV1, true);
}

// Copies rather than moves, so the originals stay in the support folder. Returns false if a file
// could not be copied; the remaining files and the settings are still handled.
bool copyMemoryToScope(const QString& scope, UserDefaults& defaults, const QString& supportFolder)
{
    if (scope == kAnon)
        return true;
    const QString destination = scopeFolder(supportFolder, scope);
    bool allCopied = true;
    const QStringList entries = QDir(supportFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const auto& name : entries) {
        // Only the snippets, the prompt and the style and rules texts are taken, so "rules-a.txt"
        // is copied while "rules-a.json" is not.
        const bool wanted = name == QStringLiteral("snippets.json") || name == QStringLiteral("prompt.txt")
            || (name.startsWith(QStringLiteral("style-")) && name.endsWith(QStringLiteral(".txt")))
            || (name.startsWith(QStringLiteral("rules-")) && name.endsWith(QStringLiteral(".txt")));
        if (!wanted)
            continue;
        const QString to = destination + QLatin1Char('/') + name;
        // The account's own file is never replaced, which also lets a retry copy only what is
        // still absent.
        if (QFileInfo::exists(to))
            continue;
        FileError error;
        if (!copyFileAtomically(supportFolder + QLatin1Char('/') + name, to, error)) {
            allCopied = false;
            qv::log(QStringLiteral("account: copia di %1 fallita, riprovo al prossimo accesso").arg(name));
        }
    }
    copyKeyToScope<const char*>(defaults, SettingsKeys::dictionary, scope);
    for (const auto& key : { SettingsKeys::autoDictionary, SettingsKeys::emergingTerms, SettingsKeys::teamDictionary })
        copyKeyToScope<TextListValue>(defaults, key, scope);
    return allCopied;
}

// Returns true when the copy was attempted, even if some files failed; the stored flag is what
// records completion.
bool migrateMemoryToScope(UserDefaults& defaults, const QString& supportFolder)
{
    if (readSetting(defaults, SettingsKeys::memoryScopedMigrated) || !hasSignedInUserId(defaults))
        return false;
    if (const auto owner = memoryMigrationOwner(defaults)) {
        // When an owner is recorded, only the account with that email receives the data. For
        // others the flag stays unset, so the owner can still get it at a later sign-in. An
        // account without an email cannot match, since the owner is never empty.
        if (normalizedAuthEmail(defaults).value_or(QString()) != *owner)
            return false;
    }
    if (copyMemoryToScope(currentAccountScope(defaults), defaults, supportFolder))
        // Stored as the number 1, as it always was.
        restoreStoredValue(defaults, SettingsKeys::memoryScopedMigrated, QVariant(1));
    return true;
}

// Has no flag and runs at every account change: the plain setting mirrors the choice saved under
// the current email. With no saved choice, or one that is not a boolean, both keys are set to
// true.
void migrateShareWordsToScope(UserDefaults& defaults)
{
    const auto key = perEmailKey(SettingsKeys::shareWordsEnabled.name() + QLatin1Char('.'), defaults);
    if (!key)
        return;
    const auto stored = storedValue(defaults, StoredSetting(SettingsKeys::shareWordsEnabled, *key));
    if (stored && stored->typeId() == QMetaType::Bool) {
        writeSetting(defaults, SettingsKeys::shareWordsEnabled, stored->toBool());
        return;
    }
    writeSetting(defaults, SettingsKeys::shareWordsEnabled, true);
    writeSetting(defaults, StoredSetting(SettingsKeys::shareWordsEnabled, *key), true);
}

void setShareWordsEnabled(bool enabled, UserDefaults& defaults)
{
    // Both keys are written so that the choice applies now and is restored by
    // migrateShareWordsToScope when this email signs in again.
    writeSetting(defaults, SettingsKeys::shareWordsEnabled, enabled);
    if (const auto key = perEmailKey(SettingsKeys::shareWordsEnabled.name() + QLatin1Char('.'), defaults))
        writeSetting(defaults, StoredSetting(SettingsKeys::shareWordsEnabled, *key), enabled);
}

// The steps must not be null; NullAccountChangeSteps serves when no subsystem follows.
void handleAccountChange(const std::shared_ptr<AccountChangeSteps>& steps)
{
    auto& defaults = UserDefaults::standard();
    const QString support = appSupportDirectory();
    // The migrations come before any step, because the steps work on the account's scope and need
    // its files and settings in place.
    migrateStatsToScope(defaults, support);
    migrateStylesToScope(defaults);
    migrateMemoryToScope(defaults, support);
    migrateShareWordsToScope(defaults);
    steps->refreshLifetimeStats();
    steps->applySyncIdentity();
    if (QCoreApplication::instance())
        QTimer::singleShot(2000, QCoreApplication::instance(), [later = std::weak_ptr(steps)] {
            if (const auto alive = later.lock())
                alive->showAudiosSyncIntro();
        });
    steps->refreshConnectorTerms();
    steps->startMCPPasses();
    // Announced last, when the data is in its scope and the steps have been called.
    defaults.announceAccountSwitched();
}
