/*
 * Reads and writes the JSON of the pack files and words the reasons for refusing one.
 * checkEnvelope() judges size, readability and version first; a record decoder then parses the
 * bytes again and copies the fields out through a Decoder, which holds on to the first error. Text
 * is checked only for presence and kind here, while length limits and unknown categories are left
 * to the sanitising step. encodeStylePack() writes the same keys that decodeStylePackRecord()
 * requires.
 */
#include "personalization/PackFiles.h"

#include "core/Localization.h"
#include "core/NumberText.h"
#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Counts 1048576 bytes to the megabyte, so the style pack's cap of 2097152 comes to 2.
QString megabytes(qint64 bytes)
{
    return NumberText::oneDecimal(double(bytes) / 1048576.0);
}

std::optional<qint64> integerOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // Whole numbers only: 2.0 passes, 2.5 does not. The bound lies just below 2^53, up to which a
    // double holds every integer exactly, so the conversion loses nothing.
    if (!std::isfinite(d) || std::floor(d) != d || std::abs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The record decoders: each step either fills its field or gives the error to report.
struct Decoder {
    // Once set, it makes require() return at once, so a caller can read several fields in a row,
    // check once at the end and still report the first failure.
    std::optional<PackError> error;

    bool ok() const { return !error.has_value(); }

    // The value under key, or campoMancante of the key when absent, null or of another kind.
    QJsonValue require(const QJsonObject& object, const QString& key, QJsonValue::Type type)
    {
        if (error)
            return {};
        const QJsonValue value = object.value(key);
        // An absent key yields the type Undefined, which no caller asks for, so one comparison
        // covers absent, null and wrong kind.
        if (value.type() != type) {
            error = PackError::missingField(key);
            return {};
        }
        return value;
    }
    QString text(const QJsonObject& object, const QString& key)
    {
        return require(object, key, QJsonValue::String).toString();
    }
    qint64 integer(const QJsonObject& object, const QString& key)
    {
        const QJsonValue value = require(object, key, QJsonValue::Double);
        if (error)
            return 0;
        const auto number = integerOf(value);
        // A fraction or an out-of-range number is reported like a missing field.
        if (!number)
            error = PackError::missingField(key);
        return number.value_or(0);
    }
    QDateTime date(const QJsonObject& object, const QString& key)
    {
        const QString textValue = text(object, key);
        if (error)
            return {};
        // Qt's ISO parser also takes looser forms, such as a date without a time, so the pattern
        // narrows them first. The zone is required: "2024-05-01T10:00:00" is refused, the same
        // text with "Z" or "+02:00" is not.
        static const QRegularExpression form(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
        const QDateTime parsed
            = form.match(textValue).hasMatch() ? QDateTime::fromString(textValue, Qt::ISODate) : QDateTime();
        // Month 13 fits the pattern but fails here. A bad date marks the file as unreadable
        // instead of naming the field.
        if (!parsed.isValid())
            error = PackError::notJSON();
        return parsed;
    }
};

const QString kVersion = QStringLiteral("version");
const QString kNome = QStringLiteral("nome");
const QString kAzienda = QStringLiteral("azienda");
const QString kCreatoIl = QStringLiteral("creatoIl");

// The fields both kinds of pack begin with, in their order.
template <class Pack> void readHeader(Decoder& d, const QJsonObject& object, Pack& pack)
{
    // After checkEnvelope() on the same bytes the version can only be 1, so narrowing to int loses
    // nothing.
    pack.version = int(d.integer(object, kVersion));
    pack.nome = d.text(object, kNome);
    pack.azienda = d.text(object, kAzienda);
    pack.creatoIl = d.date(object, kCreatoIl);
}

QString isoDate(const QDateTime& date)
{
    // The quoted letters are literals; the conversion to UTC is what makes the fixed Z true for a
    // date with another offset.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

QString PackError::message() const
{
    switch (kind) {
    case Kind::troppoGrande:
        return translate(QStringLiteral("Il file è troppo grande (%1 MB, il massimo è %2 MB).")
                             .arg(megabytes(bytes), megabytes(cap)),
            QStringLiteral("The file is too large (%1 MB, the maximum is %2 MB).")
                .arg(megabytes(bytes), megabytes(cap)));
    case Kind::versioneFutura:
        return translate(
            QStringLiteral("Il pacchetto è in formato versione %1: aggiorna Quenvale per importarlo.").arg(version),
            QStringLiteral("This package uses format version %1: update Quenvale to import it.").arg(version));
    case Kind::versioneNonValida:
        return translate(QStringLiteral("Il pacchetto dichiara una versione non valida (%1).").arg(version),
            QStringLiteral("The package declares an invalid version (%1).").arg(version));
    case Kind::campoMancante:
        return translate(QStringLiteral("Nel pacchetto manca il campo «%1».").arg(field),
            QStringLiteral("The package is missing the \"%1\" field.").arg(field));
    case Kind::nonEJSON:
        return translate(QStringLiteral("Il file non è un pacchetto Quenvale leggibile."),
            QStringLiteral("This file is not a readable Quenvale package."));
    case Kind::vuoto:
        return translate(QStringLiteral("Il pacchetto non contiene niente da importare."),
            QStringLiteral("The package has nothing to import."));
    }
    return {};
}

std::optional<PackError> PackDecoding::checkEnvelope(const QByteArray& bytes, qint64 cap)
{
    // A file of exactly cap bytes still passes.
    if (bytes.size() > cap)
        return PackError::tooLarge(bytes.size(), cap);
    const auto object = parseObject(bytes);
    if (!object)
        return PackError::notJSON();
    const QJsonValue value = object->value(kVersion);
    // An absent version is named as a missing field, while one of the wrong kind, such as a quoted
    // "1" or 1.5, makes the whole file unreadable.
    if (value.isUndefined() || value.isNull())
        return PackError::missingField(kVersion);
    const auto version = integerOf(value);
    if (!version)
        return PackError::notJSON();
    // 0 and negative numbers are invalid, 1 is accepted, and 2 or more counts as a newer format.
    if (*version < 1)
        return PackError::invalidVersion(*version);
    if (*version > 1)
        return PackError::futureVersion(*version);
    return std::nullopt;
}

PackResult<StylePack> PackDecoding::decodeStylePackRecord(const QByteArray& bytes)
{
    const auto object = parseObject(bytes);
    if (!object)
        return PackError::notJSON();
    Decoder d;
    StylePack pack;
    readHeader(d, *object, pack);
    // After a header error this gives an empty object, and d.ok() keeps the loop from running.
    const QJsonObject categories = d.require(*object, QStringLiteral("categorie"), QJsonValue::Object).toObject();
    // Every entry is decoded, whatever its key: the sanitising drops the unknown ones afterwards.
    for (auto it = categories.begin(); d.ok() && it != categories.end(); ++it) {
        if (!it.value().isObject()) {
            d.error = PackError::missingField(it.key());
            break;
        }
        const QJsonObject entry = it.value().toObject();
        StylePackCategory category;
        category.regole = d.text(entry, QStringLiteral("regole"));
        const QJsonArray lines = d.require(entry, QStringLiteral("anteprima"), QJsonValue::Array).toArray();
        for (qsizetype i = 0; d.ok() && i < lines.size(); ++i) {
            if (!lines[i].isObject()) {
                // A list position stands in for the field name, counted from 0: a bad third line
                // is reported as "2".
                d.error = PackError::missingField(QString::number(i));
                break;
            }
            const QJsonObject line = lines[i].toObject();
            PackLine packLine;
            packLine.chiParla = d.text(line, QStringLiteral("chiParla"));
            packLine.testo = d.text(line, QStringLiteral("testo"));
            category.anteprima.append(packLine);
        }
        // An entry cut short by an error is inserted too, but the check after the loop then
        // discards the whole pack.
        pack.categorie.insert(it.key(), category);
    }
    if (d.error)
        return *d.error;
    return pack;
}

PackResult<DictionaryPack> PackDecoding::decodeDictionaryPackRecord(const QByteArray& bytes)
{
    const auto object = parseObject(bytes);
    if (!object)
        return PackError::notJSON();
    Decoder d;
    DictionaryPack pack;
    readHeader(d, *object, pack);
    const QJsonArray terms = d.require(*object, QStringLiteral("termini"), QJsonValue::Array).toArray();
    for (qsizetype i = 0; d.ok() && i < terms.size(); ++i) {
        if (!terms[i].isString()) {
            // Named by its position from 0, as with the preview lines.
            d.error = PackError::missingField(QString::number(i));
            break;
        }
        pack.termini.append(terms[i].toString());
    }
    if (d.ok()) {
        // The note is optional: absent or null leaves it unset, a string is kept even when empty,
        // and another kind is an error.
        const QJsonValue note = object->value(QStringLiteral("nota"));
        if (note.isString())
            pack.nota = note.toString();
        else if (!note.isUndefined() && !note.isNull())
            d.error = PackError::missingField(QStringLiteral("nota"));
    }
    if (d.error)
        return *d.error;
    return pack;
}

QByteArray encodeStylePack(const StylePack& pack)
{
    // The pack is written as given, without any cleaning; StylePacks::install() sanitises it
    // before the call.
    QJsonObject categories;
    for (auto it = pack.categorie.begin(); it != pack.categorie.end(); ++it) {
        QJsonArray lines;
        for (const PackLine& line : it.value().anteprima)
            lines.append(
                QJsonObject { { QStringLiteral("chiParla"), line.chiParla }, { QStringLiteral("testo"), line.testo } });
        categories.insert(it.key(),
            QJsonObject { { QStringLiteral("regole"), it.value().regole }, { QStringLiteral("anteprima"), lines } });
    }
    const QJsonObject object { { kVersion, pack.version }, { kNome, pack.nome }, { kAzienda, pack.azienda },
        { kCreatoIl, isoDate(pack.creatoIl) }, { QStringLiteral("categorie"), categories } };
    return writeJson(object);
}
