/*
 * Validates, installs, caches and removes the style and dictionary packs kept in the application
 * support folder. Incoming bytes pass the envelope check, the record decoder and the sanitiser,
 * and a pack left with nothing to import is refused. Installed files are read at first use through
 * the same decode(), so they meet the same rules. The caches and the unsaved bytes are shared
 * state under packLock(). A style pack that the disk refuses is used from memory while its bytes
 * wait for a retry through UnsavedWrites.
 */
#include "personalization/PackStore.h"

#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UnsavedWrites.h"
#include "platform/UserDefaults.h"
#include "platform/FileOpening.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace {

// Recursive, so code that already holds it may take it again: writeStylePackFile() expects the
// lock held, and the retry callback it registers locks on its own.
std::recursive_mutex& packLock()
{
    static std::recursive_mutex lock;
    return lock;
}

template <class Pack> struct Cache {
    // True with no pack means the file was absent or refused; it is not tried again until the
    // cache is reset or replaced.
    bool loaded = false;
    std::optional<Pack> pack;
};
// The installed style pack's file content the disk refused; written again until it lands. Under packLock().
std::optional<QByteArray>& unsavedStylePack()
{
    static std::optional<QByteArray> bytes;
    return bytes;
}

// failed(), saved() and abandon() must all be given this same key to speak of the same pending
// write.
QString unsavedStylePackKey()
{
    return QStringLiteral("style-pack");
}

Cache<StylePack>& styleCache()
{
    static Cache<StylePack> cache;
    return cache;
}
Cache<DictionaryPack>& dictionaryCache()
{
    static Cache<DictionaryPack> cache;
    return cache;
}

QString packPath(const QString& name)
{
    return QDir(appSupportDirectory()).filePath(name);
}

bool isControl(char32_t c)
{
    // The format category holds invisible characters such as direction marks and the zero-width
    // joiner, so an emoji joined from several falls apart into its parts.
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString removeControls(const QString& text, bool keepNewlines)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = Text::scalarAt(text, i);
        // Characters above U+FFFF take two UTF-16 units, and both must be copied or skipped
        // together.
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (!isControl(c) || (keepNewlines && c == U'\n'))
            out += text.mid(i, width);
        i += width;
    }
    return out;
}

// The first n user-perceived characters.
QString firstCharacters(const QString& text, qsizetype n)
{
    return text.left(Text::utf16OffsetOfGrapheme(text, n));
}

QString cleanLine(const QString& text)
{
    QString withSpaces = text;
    // A tab is a control character; without this step "a", tab, "b" would end up as "ab".
    withSpaces.replace(u'\t', u' ');
    return Text::trimWhitespace(removeControlCharacters(withSpaces));
}

QString cleanMultiline(const QString& text)
{
    // Carriage returns go and newlines stay, so Windows line ends become plain ones. The trim
    // comes last, as removing a control character can expose a space at either end.
    return Text::trimWhitespace(removeControlCharactersKeepingNewlines(text));
}

QString cleanName(const QString& text)
{
    // Cleaned before the cut, so removed characters do not count towards the 80.
    const QString cleaned = cleanLine(text);
    return cleaned.isEmpty() ? translate(QStringLiteral("Pacchetto"), QStringLiteral("Package"))
                             : firstCharacters(cleaned, 80);
}

// Reads, decodes and caches a pack file once; the caller holds the lock.
template <class Pack, class DecodeFn>
const std::optional<Pack>& loaded(Cache<Pack>& cache, const QString& name, DecodeFn decode)
{
    if (!cache.loaded) {
        // A file that is missing, too large or undecodable ends the same way, as a cached absence;
        // the reason is not passed on.
        const std::unique_ptr<QFile> file = openFileForReading(packPath(name));
        std::optional<Pack> pack;
        if (file) {
            // The caps are the files' own: a larger installed file is no pack, and never read whole.
            if (file->size() <= kStylePackCap) {
                auto result = decode(file->readAll());
                if (auto* value = std::get_if<Pack>(&result))
                    pack = std::move(*value);
            }
        }
        cache.pack = std::move(pack);
        cache.loaded = true;
    }
    // The reference points into the shared cache, so callers must copy or finish with it before
    // they release the lock.
    return cache.pack;
}

// Writes the style pack's file; a refusal keeps the bytes, tells the user and retries. Under packLock().
bool writeStylePackFile(const QByteArray& bytes, QString* writeError)
{
    const QString path = packPath(StylePacks::kFileName);
    FileError error;
    if (writeFileAtomically(path, bytes, error)) {
        // The exchange clears the waiting bytes and tells whether there were any, so saved() is
        // reported only after an earlier refusal.
        if (std::exchange(unsavedStylePack(), std::nullopt))
            UnsavedWrites::shared().saved(unsavedStylePackKey());
        return true;
    }
    // Replaces older waiting bytes, so a retry writes the latest pack and not the one that first
    // failed.
    unsavedStylePack() = bytes;
    UnsavedWrites::shared().failed(unsavedStylePackKey(), QStringLiteral("style-pack"), path, error, [] {
        std::lock_guard guard(packLock());
        // With nothing waiting any more, the retry returns true without writing. The bytes are
        // copied because the called function clears or assigns the very optional they come from.
        return !unsavedStylePack() || writeStylePackFile(QByteArray(*unsavedStylePack()), nullptr);
    });
    if (writeError)
        *writeError = error.text;
    return false;
}

} // namespace

QString packSpeaker(const QString& chiParla)
{
    const QString lower = chiParla.toLower();
    for (const QString& id : kPackSpeakerIds)
        if (id == lower)
            return id;
    // An unknown speaker is not an error: the line is kept and given to the second id of the list.
    return kPackSpeakerIds[1];
}

QString removeControlCharacters(const QString& text)
{
    return removeControls(text, false);
}

QString removeControlCharactersKeepingNewlines(const QString& text)
{
    return removeControls(text, true);
}

StylePackCategory sanitizePackCategory(const StylePackCategory& category)
{
    StylePackCategory out;
    // The limit counts lines read, not lines kept: if 5 of the first 20 are empty, 15 remain even
    // when more follow.
    for (qsizetype i = 0; i < category.anteprima.size() && i < 20; ++i) {
        const QString testo = firstCharacters(cleanMultiline(category.anteprima[i].testo), 1000);
        if (testo.isEmpty())
            continue;
        out.anteprima.append({ packSpeaker(category.anteprima[i].chiParla), testo });
    }
    out.regole = firstCharacters(cleanMultiline(category.regole), 4000);
    return out;
}

StylePack sanitizeStylePack(const StylePack& pack)
{
    StylePack out;
    out.version = 1;
    out.creatoIl = pack.creatoIl;
    out.nome = cleanName(pack.nome);
    out.azienda = firstCharacters(cleanLine(pack.azienda), 80);
    // Walking the known categories instead of the pack's own keys is what drops the unknown ones.
    for (const StyleCategory category : allStyleCategories) {
        const auto entry = pack.categorie.constFind(rawValue(category));
        if (entry == pack.categorie.constEnd())
            continue;
        StylePackCategory sanitized = sanitizePackCategory(*entry);
        // Categories with neither rules nor preview are left out, so decode() can recognise an
        // emptied pack by its empty map.
        if (!sanitized.regole.isEmpty() || !sanitized.anteprima.isEmpty())
            out.categorie.insert(rawValue(category), sanitized);
    }
    return out;
}

DictionaryPack sanitizeDictionaryPack(const DictionaryPack& pack)
{
    DictionaryPack out;
    out.version = 1;
    out.creatoIl = pack.creatoIl;
    QSet<QString> seen;
    for (const QString& raw : pack.termini) {
        // This limit counts kept terms, so blanks and duplicates do not use it up.
        if (out.termini.size() >= 5000)
            break;
        const QString cleaned = cleanLine(raw);
        if (cleaned.isEmpty())
            continue;
        const QString term = firstCharacters(cleaned, 100);
        // Compared without case and after the cut: "Kernel" followed by "KERNEL" keeps the first
        // spelling, and two long terms that share their first 100 characters become one.
        const QString lower = Text::toLower(term);
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        out.termini.append(term);
    }
    out.nome = cleanName(pack.nome);
    out.azienda = firstCharacters(cleanLine(pack.azienda), 80);
    if (pack.nota) {
        const QString note = cleanLine(*pack.nota);
        // A note that is blank once cleaned becomes unset, not an empty string.
        if (!note.isEmpty())
            out.nota = firstCharacters(note, 500);
    }
    return out;
}

PackResult<StylePack> StylePacks::decode(const QByteArray& bytes)
{
    if (auto refusal = PackDecoding::checkEnvelope(bytes, kStylePackCap))
        return *refusal;
    auto record = PackDecoding::decodeStylePackRecord(bytes);
    if (auto* error = std::get_if<PackError>(&record))
        return *error;
    StylePack pack = sanitizeStylePack(std::get<StylePack>(record));
    if (pack.categorie.isEmpty())
        return PackError::empty();
    return pack;
}

// Only an empty result means the pack was refused. When the disk fails, the pack is still returned
// and writeError, if given, holds the reason.
std::optional<StylePack> StylePacks::install(const QByteArray& bytes, PackError* refusal, QString* writeError)
{
    auto decoded = decode(bytes);
    if (auto* error = std::get_if<PackError>(&decoded)) {
        if (refusal)
            *refusal = *error;
        return std::nullopt;
    }
    const StylePack pack = std::get<StylePack>(decoded);
    {
        std::lock_guard guard(packLock());
        if (!writeStylePackFile(encodeStylePack(sanitizeStylePack(pack)), writeError)) {
            // Refused by the disk: the pack is in use from memory and written when the disk allows.
            qv::log(QStringLiteral("pacchetto stile non salvato, tenuto in memoria: ")
                + (writeError ? *writeError : QString()));
        }
        // Set whether or not the write succeeded and under the same lock, so a reader does not get
        // the previous pack after an import.
        styleCache().loaded = true;
        styleCache().pack = pack;
    }
    qv::log(QStringLiteral("pacchetto stile importato: «%1» (%2 categorie)").arg(pack.nome).arg(pack.categorie.size()));
    return pack;
}

std::variant<StylePack, QString> StylePacks::installFromFile(const QString& path)
{
    const QString unreadable = translate(
        QStringLiteral("Non è stato possibile leggere il file."), QStringLiteral("The file could not be read."));
    const std::unique_ptr<QFile> file = openFileForReading(path);
    if (!file)
        return unreadable;
    // Refused by size before reading, so a huge file is not loaded into memory.
    if (file->size() > kStylePackCap)
        return PackError::tooLarge(file->size(), kStylePackCap).message();
    // One byte past the cap is enough to refuse a file that grew after the size was read.
    const QByteArray bytes = file->read(kStylePackCap + 1);
    if (file->error() != QFileDevice::NoError)
        return unreadable;
    PackError refusal;
    QString writeError;
    // A failed write is not shown as an error here, since the pack is in use all the same;
    // writeError only completes the log line in install().
    if (auto pack = install(bytes, &refusal, &writeError))
        return *pack;
    return refusal.message();
}

void StylePacks::remove(UserDefaults& defaults)
{
    {
        std::lock_guard guard(packLock());
        // The waiting bytes must go too, or a later retry would put the removed pack back on disk.
        if (std::exchange(unsavedStylePack(), std::nullopt))
            UnsavedWrites::shared().abandon(unsavedStylePackKey());
        QFile::remove(packPath(kFileName));
        // Marked as loaded with no pack, so later queries answer without looking for the file.
        styleCache().loaded = true;
        styleCache().pack.reset();
    }
    // The imported tone has no rules left to draw on, so categories set to it go back to casual;
    // the others keep their choice.
    for (const StyleCategory category : allStyleCategories)
        if (storedStyleTone(category, defaults) == rawValue(StyleTone::imported))
            setStyleTone(defaults, category, StyleTone::casual);
}

std::optional<StylePack> StylePacks::current()
{
    // The result is copied out before the guard releases the lock, so the caller's pack is
    // unaffected by a later import or removal.
    std::lock_guard guard(packLock());
    return loaded(styleCache(), kFileName, &StylePacks::decode);
}

bool StylePacks::isInstalled()
{
    return current().has_value();
}

std::optional<QString> StylePacks::rules(StyleCategory category)
{
    std::lock_guard guard(packLock());
    // Looks into the cache by reference, which avoids copying the whole pack for one category's
    // text.
    const auto& pack = loaded(styleCache(), kFileName, &StylePacks::decode);
    if (!pack)
        return std::nullopt;
    const auto entry = pack->categorie.constFind(rawValue(category));
    // A category kept only for its preview lines has empty rules and answers like an absent one.
    if (entry == pack->categorie.constEnd() || entry->regole.isEmpty())
        return std::nullopt;
    return entry->regole;
}

PackResult<DictionaryPack> DictionaryPacks::decode(const QByteArray& bytes)
{
    if (auto refusal = PackDecoding::checkEnvelope(bytes, kDictionaryPackCap))
        return *refusal;
    auto record = PackDecoding::decodeDictionaryPackRecord(bytes);
    if (auto* error = std::get_if<PackError>(&record))
        return *error;
    DictionaryPack pack = sanitizeDictionaryPack(std::get<DictionaryPack>(record));
    // A name or a note alone is not enough: at least one term must survive the sanitising.
    if (pack.termini.isEmpty())
        return PackError::empty();
    return pack;
}

void DictionaryPacks::remove()
{
    QFile::remove(packPath(kFileName));
    std::lock_guard guard(packLock());
    // As with the style pack, a known absence is cached instead of leaving the file to be looked
    // for again.
    dictionaryCache().loaded = true;
    dictionaryCache().pack.reset();
}

std::optional<DictionaryPack> DictionaryPacks::current()
{
    std::lock_guard guard(packLock());
    return loaded(dictionaryCache(), kFileName, &DictionaryPacks::decode);
}

QStringList DictionaryPacks::currentTerms()
{
    const auto pack = current();
    return pack ? pack->termini : QStringList();
}

QSet<QString> DictionaryPacks::lowercasedTerms()
{
    QSet<QString> terms;
    // Uses the same lower-casing as the duplicate check in sanitizeDictionaryPack(), so terms kept
    // apart there stay apart here.
    for (const QString& term : currentTerms())
        terms.insert(Text::toLower(term));
    return terms;
}

void resetPackCaches()
{
    std::lock_guard guard(packLock());
    // A pack waiting for the disk is newer than its file: it stays the one in use.
    if (!unsavedStylePack())
        styleCache() = {};
    // The dictionary has no bytes waiting for the disk, so its cache can be dropped
    // unconditionally; the next query reads the file again.
    dictionaryCache() = {};
}

// Both members answer from the shared caches, so separate StoredPacks objects see the same
// installed packs.
std::optional<StylePack> StoredPacks::style() const
{
    return StylePacks::current();
}

std::optional<DictionaryPack> StoredPacks::dictionary() const
{
    return DictionaryPacks::current();
}
