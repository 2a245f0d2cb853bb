/*
 * Turns a QJsonValue into bytes by walking it recursively and appending to one QByteArray.
 * writeJson() starts writeValue() at depth 0; that function writes strings through writeString()
 * and fractional numbers through formatJsonNumber(), and calls itself one level deeper for array
 * elements and object members. The depth matters only for pretty output, where it sets the
 * indentation.
 */
#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace {
void writeString(QByteArray& out, const QString& text, const JsonStyle& style)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Plain char may be signed, so a UTF-8 byte such as 0xC3 would be negative and pass the <
        // 0x20 test below; as unsigned it is 195 and gets copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append(style.escapeSlashes ? "\\/" : "/"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (u < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
                out.append(buffer);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void indent(QByteArray& out, int depth)
{
    out.append(QByteArray(depth * 2, ' '));
}

// Expects the caller to have placed any line break and indentation before the value, so it indents
// only its children, at depth + 1, and its own closing bracket, at depth.
void writeValue(QByteArray& out, const QJsonValue& value, const JsonStyle& style, int depth)
{
    switch (value.type()) {
    // Undefined has no JSON form; writing null keeps the output parseable.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        return;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case QJsonValue::Double:
        // Integers stay exact beyond 2^53, where a double would round them.
        if (value.toVariant().typeId() == QMetaType::LongLong)
            out.append(QByteArray::number(value.toInteger()));
        else
            out.append(formatJsonNumber(value.toDouble()));
        return;
    case QJsonValue::String:
        writeString(out, value.toString(), style);
        return;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            if (style.pretty) {
                out.append('\n');
                indent(out, depth + 1);
            }
            writeValue(out, array.at(i), style, depth + 1);
        }
        if (style.pretty) {
            out.append('\n');
            indent(out, depth);
        }
        out.append(']');
        return;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out.append("{}");
            return;
        }
        QStringList keys = object.keys(); // QJsonObject keeps keys sorted already
        // Compares UTF-8 bytes, which can differ from the UTF-16 order of QJsonObject: U+FF5E (EF
        // BD 9E) comes before U+1F600 (F0 9F 98 80) here, but after its surrogate D83D there.
        if (style.sortedKeys)
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        out.append('{');
        bool first = true;
        for (const auto& key : keys) {
            if (!first)
                out.append(',');
            first = false;
            if (style.pretty) {
                out.append('\n');
                indent(out, depth + 1);
            }
            writeString(out, key, style);
            out.append(style.pretty ? " : " : ":");
            writeValue(out, object.value(key), style, depth + 1);
        }
        if (style.pretty) {
            out.append('\n');
            indent(out, depth);
        }
        out.append('}');
        return;
    }
    }
}
} // namespace

QByteArray formatJsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null"; // JSON has no form for these; callers leave such fields out
    // Below 1e15 the cast to qint64 is exact, and it avoids the exponent that std::to_chars picks
    // when that is shorter: 100000.0 prints as 100000, not 1e+05.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QByteArray::number(static_cast<qint64>(value));
    char buffer[64];
    // std::to_chars writes no terminating NUL, so the length must come from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray writeJson(const QJsonValue& value, const JsonStyle& style)
{
    QByteArray out;
    writeValue(out, value, style, 0);
    return out;
}

QByteArray writeJsonLine(const QJsonValue& value, bool sortedKeys, bool escapeSlashes)
{
    return writeJson(value, JsonStyle{false, sortedKeys, escapeSlashes});
}
