#pragma once

#include <QByteArray>
#include <QJsonValue>

// Writes JSON with the exact bytes the program's stored files have always had:
// pretty: two-space indents and "key" : value; sortedKeys: keys in code-unit order;
// escapeSlashes: "/" written as "\/". Numbers print in their shortest round-trip form
// (integral values without a fraction). Non-ASCII text is written as UTF-8, unescaped.
struct JsonStyle {
    bool pretty = true;
    bool sortedKeys = true;
    bool escapeSlashes = true;
};

QByteArray writeJson(const QJsonValue& value, const JsonStyle& style = {});
// One compact line (no spaces), as for JSON-lines files.
QByteArray writeJsonLine(const QJsonValue& value, bool sortedKeys = true, bool escapeSlashes = true);
// The text form of one number as writeJson prints it.
QByteArray formatJsonNumber(double value);
