#pragma once

#include "core/SlotInventory.h"
#include "core/StyleTone.h"
#include "personalization/PackFiles.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The installed style pack and dictionary pack: the files directly in the Application Support folder,
// shared by every account, read at most once per run into caches behind one recursive lock. Safe on any
// thread (the sections read them on the main thread, the dictation road on its queue).

// The four demo speakers' identifiers, in their declaration order; an unknown one reads as the second.
inline const QStringList kPackSpeakerIds { QStringLiteral("kip"), QStringLiteral("mireva"), QStringLiteral("ondine"),
    QStringLiteral("korvin") };
[[nodiscard]] QString packSpeaker(const QString& chiParla);

// Control characters (Cc, Cf) removed; the first keeps no line break, the second keeps line feeds.
[[nodiscard]] QString removeControlCharacters(const QString& text);
[[nodiscard]] QString removeControlCharactersKeepingNewlines(const QString& text);

[[nodiscard]] StylePackCategory sanitizePackCategory(const StylePackCategory& category);
[[nodiscard]] StylePack sanitizeStylePack(const StylePack& pack);
[[nodiscard]] DictionaryPack sanitizeDictionaryPack(const DictionaryPack& pack);

namespace StylePacks {
inline const QString kFileName = QStringLiteral("pacchetto-stile.qvstyle");
// Envelope, full decode, sanitising; vuoto when no category is left.
[[nodiscard]] PackResult<StylePack> decode(const QByteArray& bytes);
// Writes the sanitized pack atomically over any earlier one and caches it; a refusal leaves file and cache
// as they were. A write the disk refuses leaves the old file whole: the pack is in use from memory, the user is
// told, and it is written when the disk allows (the write's failure comes back in *writeError).
[[nodiscard]] std::optional<StylePack> install(const QByteArray& bytes, PackError* refusal, QString* writeError);
// Deletes the file, caches none and turns the stored imported tones of the account signed in to defaults into casual.
// The import of a chosen file: a file over the cap is refused from its size, before it is read; an
// unreadable file gives "The file could not be read."; otherwise install. The message on failure.
[[nodiscard]] std::variant<StylePack, QString> installFromFile(const QString& path);
void remove(UserDefaults& defaults);
[[nodiscard]] std::optional<StylePack> current();
[[nodiscard]] bool isInstalled();
[[nodiscard]] std::optional<QString> rules(StyleCategory category);
} // namespace StylePacks

namespace DictionaryPacks {
inline const QString kFileName = QStringLiteral("pacchetto-dizionario.qvdict");
[[nodiscard]] PackResult<DictionaryPack> decode(const QByteArray& bytes);
void remove();
[[nodiscard]] std::optional<DictionaryPack> current();
[[nodiscard]] QStringList currentTerms();
[[nodiscard]] QSet<QString> lowercasedTerms();
} // namespace DictionaryPacks

// Forgets both caches so the next question reads the files again (tests; a new data folder).
void resetPackCaches();

// The installed packs as a section shows them, handed with its roles.
class InstalledPacks {
public:
    virtual ~InstalledPacks() = default;
    [[nodiscard]] virtual std::optional<StylePack> style() const = 0;
    [[nodiscard]] virtual std::optional<DictionaryPack> dictionary() const = 0;
};

// The program's: the packs of the files above, through their caches.
class StoredPacks final : public InstalledPacks {
public:
    [[nodiscard]] std::optional<StylePack> style() const override;
    [[nodiscard]] std::optional<DictionaryPack> dictionary() const override;
};

// None installed.
class NullInstalledPacks final : public InstalledPacks, public NullRole {
public:
    [[nodiscard]] std::optional<StylePack> style() const override { return std::nullopt; }
    [[nodiscard]] std::optional<DictionaryPack> dictionary() const override { return std::nullopt; }
};
