/*
 * Holds one JSON value behind accessors that answer with nullopt instead of failing, plus a
 * structural comparison and a compact writer. Text enters through fromJson, is looked up by key,
 * and leaves as plain text or as JSON again. Comparing and writing both walk nested arrays and
 * objects by recursion. Undefined is turned into null on construction, so the rest of the class
 * has one kind of "nothing" to handle.
 */
#include "agent/bridge/JSONValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {
bool equalValues(const QJsonValue& a, const QJsonValue& b)
{
    // Both sides go through double, so 1 equals 1.0, and integers beyond 2^53 that round to the
    // same double count as equal.
    if (a.isDouble() && b.isDouble())
        return a.toDouble() == b.toDouble();
    // Values of different types are unequal, so true does not match 1. The one exception is null
    // against undefined.
    if (a.type() != b.type()) {
        const bool aNull = a.isNull() || a.isUndefined();
        const bool bNull = b.isNull() || b.isUndefined();
        return aNull && bNull;
    }
    switch (a.type()) {
    case QJsonValue::Bool:
        return a.toBool() == b.toBool();
    case QJsonValue::String:
        return a.toString() == b.toString();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        // Order counts in arrays: [1,2] and [2,1] differ.
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!equalValues(x.at(i), y.at(i)))
                return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // With equal sizes, finding each key of x in y proves that the key sets match, so y needs
        // no pass of its own.
        if (x.size() != y.size())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            // contains() must come first: value() gives undefined for a missing key, and that
            // would compare equal to a null member.
            if (!y.contains(it.key()) || !equalValues(it.value(), y.value(it.key())))
                return false;
        }
        return true;
    }
    // Both sides are null or both undefined here, since differing types have already returned.
    default:
        return true;
    }
}

void appendJson(QByteArray& out, const QJsonValue& value);

void appendString(QByteArray& out, const QString& text)
{
    // QJsonDocument escapes exactly as JSON needs; reuse it through a one-element array.
    QByteArray encoded = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    // Drops the array's brackets and keeps the quotes: ["a"] becomes "a".
    out.append(encoded.mid(1, encoded.size() - 2));
}

void appendJson(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 the cast to qint64 is exact, so 3.0 is written as 3. Other finite numbers,
        // such as 2.5, take the shortest form that reads back the same. JSON has no infinity or
        // NaN, so these become null.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
            out.append(QByteArray::number(static_cast<qint64>(d)));
        else if (std::isfinite(d))
            out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        else
            out.append("null");
        break;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out.append('[');
        bool first = true;
        for (const QJsonValue& element : value.toArray()) {
            if (!first)
                out.append(',');
            first = false;
            appendJson(out, element);
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        out.append('{');
        bool first = true;
        const QJsonObject object = value.toObject();
        // QJsonObject iterates in key order, so the output does not depend on the order of
        // insertion.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            appendString(out, it.key());
            out.append(':');
            appendJson(out, it.value());
        }
        out.append('}');
        break;
    }
    default:
        out.append("null");
    }
}
} // namespace

QString jsonNumberText(double value)
{
    // The upper bound is exclusive because 2^63 does not fit in qint64 and casting it would be
    // undefined; -2^63 does fit. This range is wider than the one toJson uses for integers, which
    // ends at 2^53.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0
        && value < 9223372036854775808.0)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

JSONValue::JSONValue(const QJsonValue& value)
    : m_value(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value)
{
}

std::optional<JSONValue> JSONValue::fromJson(const QByteArray& text)
{
    // The document parser wants an array or object at the top: wrap the value in one.
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "\n]", &error);
    // The size test refuses texts that parse only thanks to the added brackets: "1,2" gives two
    // elements and an empty text gives none.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return JSONValue(document.array().at(0));
}

QByteArray JSONValue::toJson() const
{
    QByteArray out;
    appendJson(out, m_value);
    return out;
}

JSONValue::Type JSONValue::type() const
{
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return Type::boolean;
    case QJsonValue::Double:
        return Type::number;
    case QJsonValue::String:
        return Type::string;
    case QJsonValue::Array:
        return Type::array;
    case QJsonValue::Object:
        return Type::object;
    default:
        return Type::null;
    }
}

// A missing key gives nullopt, while a key holding null gives a JSONValue of type null, so callers
// can tell them apart.
std::optional<JSONValue> JSONValue::member(const QString& key) const
{
    if (!m_value.isObject())
        return std::nullopt;
    const QJsonObject object = m_value.toObject();
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return JSONValue(it.value());
}

std::optional<QString> JSONValue::stringValue() const
{
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return m_value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return jsonNumberText(m_value.toDouble());
    case QJsonValue::String:
        // An empty string is returned as it is, not as nullopt; firstString does its own test for
        // that.
        return m_value.toString();
    default:
        return std::nullopt;
    }
}

std::optional<QString> JSONValue::firstString(const QStringList& keys) const
{
    if (!m_value.isObject())
        return std::nullopt;
    // Members that are missing, empty or without a text form are passed over: with keys a, b the
    // object {"a":"","b":7} gives "7".
    for (const QString& key : keys) {
        const auto value = member(key);
        if (!value)
            continue;
        const auto text = value->stringValue();
        if (text && !text->isEmpty())
            return text;
    }
    return std::nullopt;
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    return equalValues(a.m_value, b.m_value);
}
