#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// One JSON value as a hook payload carries it, with lenient accessors. Equality is structural:
// numbers compare as doubles, objects as unordered maps.
class JSONValue final {
public:
    enum class Type { boolean, number, string, array, object, null };

    JSONValue() = default;
    explicit JSONValue(const QJsonValue& value);
    static JSONValue null() { return JSONValue(); }

    // Decodes one JSON text (any value at the top); nullopt when it is not JSON.
    [[nodiscard]] static std::optional<JSONValue> fromJson(const QByteArray& text);
    // Compact JSON; whole numbers below 2^53 in magnitude are written as integers.
    [[nodiscard]] QByteArray toJson() const;

    [[nodiscard]] Type type() const;
    [[nodiscard]] bool isNull() const { return type() == Type::null; }
    [[nodiscard]] bool isObject() const { return m_value.isObject(); }
    [[nodiscard]] bool isArray() const { return m_value.isArray(); }
    [[nodiscard]] const QJsonValue& raw() const { return m_value; }

    // The member under key when this is an object holding it.
    [[nodiscard]] std::optional<JSONValue> member(const QString& key) const;
    // The text of a bool, number or string; nothing for arrays, objects and null.
    [[nodiscard]] std::optional<QString> stringValue() const;
    // The first non-empty stringValue among the members under keys, in order.
    [[nodiscard]] std::optional<QString> firstString(const QStringList& keys) const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    QJsonValue m_value { QJsonValue::Null };
};

// The text of a number as stringValue gives it: whole numbers in the 64-bit range as integers,
// others in their shortest round-trip decimal form.
QString jsonNumberText(double value);
