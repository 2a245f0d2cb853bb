#include "platform/UserDefaults.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kDateTag = QStringLiteral("$date");

// Dates have no JSON form: they are kept as {"$date": ISO-8601 with milliseconds}.
QJsonValue toJson(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return QJsonObject{{kDateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    if (value.typeId() == QMetaType::QVariantMap) {
        QJsonObject object;
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QJsonArray array;
        for (const auto& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    return QJsonValue::fromVariant(value);
}

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        const auto object = value.toObject();
        if (object.size() == 1 && object.contains(kDateTag))
            return QDateTime::fromString(object.value(kDateTag).toString(), Qt::ISODateWithMs);
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Array: {
        QVariantList list;
        for (const auto& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)) && std::abs(d) < 9.0e15)
            return QVariant::fromValue(qint64(d));
        return d;
    }
    default:
        return value.toVariant();
    }
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Leading numeric prefix of a string ("12abc" reads 12), as the settings store has always read text numbers.
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const auto match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}
} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults* defaults = new UserDefaults(configDirectory() + QStringLiteral("/defaults.json"));
    return *defaults;
}

void UserDefaults::load()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    QString error;
    const auto bytes = readWholeFile(m_filePath, &error);
    QJsonParseError parseError{};
    const auto document = bytes ? QJsonDocument::fromJson(*bytes, &parseError) : QJsonDocument();
    if (!bytes || !document.isObject()) {
        // Never overwrite settings we could not read: keep them aside and start empty.
        const QString kept = moveAsideBadFile(m_filePath);
        qv::log(QStringLiteral("defaults: file illeggibile (%1), copia in %2")
                    .arg(bytes ? parseError.errorString() : error, kept));
        return;
    }
    m_values = fromJson(document.object()).toMap();
}

void UserDefaults::save()
{
    QJsonObject object;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    QString error;
    if (!writeFileAtomically(m_filePath, QJsonDocument(object).toJson(QJsonDocument::Indented), &error))
        qv::log(QStringLiteral("defaults: scrittura fallita: ") + error);
}

bool UserDefaults::contains(const QString& key) const
{
    std::shared_lock lock(m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    std::shared_lock lock(m_mutex);
    return m_values.value(key);
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Normalise through JSON so a read returns what a restart would.
        m_values.insert(key, fromJson(toJson(value)));
        save();
    }
    Q_EMIT changed(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_values.remove(key))
            return;
        save();
    }
    Q_EMIT changed(key);
}

void UserDefaults::removeAll()
{
    QStringList removed;
    {
        std::lock_guard lock(m_mutex);
        removed = m_values.keys();
        m_values.clear();
        save();
    }
    for (const auto& key : removed)
        Q_EMIT changed(key);
}

QStringList UserDefaults::keys() const
{
    std::shared_lock lock(m_mutex);
    return m_values.keys();
}

bool UserDefaults::toBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        return leadingNumber(text) != 0.0;
    }
    return false;
}

qint64 UserDefaults::toInteger(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumber(value))
        return qint64(value.toDouble());
    if (value.typeId() == QMetaType::QString)
        return qint64(leadingNumber(value.toString()));
    return 0;
}

double UserDefaults::toDouble(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0.0;
}

bool UserDefaults::boolValue(const QString& key) const { return toBool(object(key)); }
qint64 UserDefaults::integerValue(const QString& key) const { return toInteger(object(key)); }
double UserDefaults::doubleValue(const QString& key) const { return toDouble(object(key)); }

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value))
        return value.toString();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const auto& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}
