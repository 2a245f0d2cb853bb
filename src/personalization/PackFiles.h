#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The style pack (qvstyle) and dictionary pack (qvdict) file formats: UTF-8 JSON with a version envelope.
// Keys are the files' own Italian words.

struct PackLine {
    QString chiParla; // the lower-case identifier of a demo speaker
    QString testo;
    bool operator==(const PackLine&) const = default;
};

struct StylePackCategory {
    QString regole;
    QList<PackLine> anteprima;
    bool operator==(const StylePackCategory&) const = default;
};

struct StylePack {
    int version = 1;
    QString nome;
    QString azienda;
    QDateTime creatoIl;
    // Keyed by a style category's raw value.
    QMap<QString, StylePackCategory> categorie;
    bool operator==(const StylePack&) const = default;
};

struct DictionaryPack {
    int version = 1;
    QString nome;
    QString azienda;
    QDateTime creatoIl;
    QStringList termini;
    std::optional<QString> nota;
    bool operator==(const DictionaryPack&) const = default;
};

// Why a pack file is refused.
struct PackError {
    enum class Kind { troppoGrande, versioneFutura, versioneNonValida, campoMancante, nonEJSON, vuoto };
    Kind kind = Kind::nonEJSON;
    qint64 bytes = 0; // troppoGrande: the file's size
    qint64 cap = 0; // troppoGrande: the limit
    qint64 version = 0; // versioneFutura, versioneNonValida
    QString field; // campoMancante

    static PackError tooLarge(qint64 bytes, qint64 cap) { return { Kind::troppoGrande, bytes, cap, 0, {} }; }
    static PackError futureVersion(qint64 v) { return { Kind::versioneFutura, 0, 0, v, {} }; }
    static PackError invalidVersion(qint64 v) { return { Kind::versioneNonValida, 0, 0, v, {} }; }
    static PackError missingField(QString f) { return { Kind::campoMancante, 0, 0, 0, std::move(f) }; }
    static PackError notJSON() { return { Kind::nonEJSON, 0, 0, 0, {} }; }
    static PackError empty() { return { Kind::vuoto, 0, 0, 0, {} }; }

    // The user's message, in the interface language.
    [[nodiscard]] QString message() const;
    bool operator==(const PackError&) const = default;
};

template <class T> using PackResult = std::variant<T, PackError>;

inline constexpr qint64 kStylePackCap = 2097152;
inline constexpr qint64 kDictionaryPackCap = 1048576;

namespace PackDecoding {
// None when the file may be decoded in full; the size is checked before any parsing.
[[nodiscard]] std::optional<PackError> checkEnvelope(const QByteArray& bytes, qint64 cap);
// The whole record, every required key present and of its type, dates as ISO 8601 text; the first
// failing field in the record's order is the one reported. Run after checkEnvelope.
[[nodiscard]] PackResult<StylePack> decodeStylePackRecord(const QByteArray& bytes);
[[nodiscard]] PackResult<DictionaryPack> decodeDictionaryPackRecord(const QByteArray& bytes);
} // namespace PackDecoding

// A style pack as the program writes it: pretty printed, keys sorted, dates in UTC with "Z", "/" escaped.
[[nodiscard]] QByteArray encodeStylePack(const StylePack& pack);
