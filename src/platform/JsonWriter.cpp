#include "platform/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace {
// The prefix of a string value that stands for a number read by parseJsonKeepingNumbers. A string
// of the file that begins with U+0000 (only possible as an escape) gets a second U+0000 in front
// while parsed, so no text of the file can pass for a kept number; writing drops it again.
const QString keptNumberMark = QStringLiteral("\u0000#");
const QString doubledNul = QStringLiteral("\u0000\u0000");

// A string as the file had it: the doubled U+0000 of parseJsonKeepingNumbers undone.
QString keptText(const QString& text, const JsonStyle& style)
{
    return style.keepNumberText && text.startsWith(doubledNul) ? text.mid(1) : text;
}

// Whether text is one JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumberText(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < n && text[i] == '-')
        ++i;
    if (i < n && text[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

void writeString(QByteArray& out, const QString& text, const JsonStyle& style)
{
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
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

void writeValue(QByteArray& out, const QJsonValue& value, const JsonStyle& style, int depth)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        return;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        return;
    case QJsonValue::Double:
        // Integers held as integers print whole (a double would round those above 2^53).
        if (const QVariant held = value.toVariant(); held.typeId() == QMetaType::LongLong)
            out.append(QByteArray::number(held.toLongLong()));
        else
            out.append(formatJsonNumber(value.toDouble()));
        return;
    case QJsonValue::String: {
        const QString text = value.toString();
        if (style.keepNumberText && text.startsWith(keptNumberMark)) {
            const QByteArray number = QStringView(text).mid(keptNumberMark.size()).toLatin1();
            if (isJsonNumberText(number)) {
                out.append(number);
                return;
            }
        }
        writeString(out, keptText(text, style), style);
        return;
    }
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
            writeString(out, keptText(key, style), style);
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
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QByteArray::number(static_cast<qint64>(value));
    char buffer[64];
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

QJsonDocument parseJsonKeepingNumbers(const QByteArray& json, QJsonParseError* error)
{
    QByteArray marked;
    marked.reserve(json.size() + json.size() / 4);
    qsizetype i = 0;
    const qsizetype n = json.size();
    while (i < n) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype start = i++;
            while (i < n && json[i] != '"')
                i += json[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, n);
            const QByteArrayView token(json.constData() + start, i - start);
            if (token.size() >= 7 && token.sliced(1, 6).compare("\\u0000", Qt::CaseInsensitive) == 0)
                marked.append("\"\\u0000").append(token.sliced(1));
            else
                marked.append(token);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const qsizetype start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(json[i])) || json[i] == '-' || json[i] == '+'
                       || json[i] == '.' || json[i] == 'e' || json[i] == 'E'))
                ++i;
            const QByteArrayView number(json.constData() + start, i - start);
            if (isJsonNumberText(number))
                marked.append("\"\\u0000#").append(number).append('"');
            else
                marked.append(number); // not a number: the parser reports it
        } else {
            marked.append(c);
            ++i;
        }
    }
    return QJsonDocument::fromJson(marked, error);
}
