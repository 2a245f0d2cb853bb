#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

// Writes JSON with the exact bytes the program's stored files have always had:
// pretty: two-space indents and "key" : value; sortedKeys: keys in code-unit order;
// escapeSlashes: "/" written as "\/". Numbers print in their shortest round-trip form
// (integral values without a fraction). Non-ASCII text is written as UTF-8, unescaped.
struct JsonStyle {
    bool pretty = true;
    bool sortedKeys = true;
    bool escapeSlashes = true;
    // Numbers read by parseJsonKeepingNumbers are written back with the text they were read with.
    bool keepNumberText = false;
};

QByteArray writeJson(const QJsonValue& value, const JsonStyle& style = {});
// One compact line (no spaces), as for JSON-lines files.
QByteArray writeJsonLine(const QJsonValue& value, bool sortedKeys = true, bool escapeSlashes = true);
// The text form of one number as writeJson prints it.
QByteArray formatJsonNumber(double value);

// Parses JSON keeping the text of every number as it was read ("1.0", "1e20", "-0.0",
// "12345678901234567"): each number becomes a string value carrying its text, which writeJson
// with keepNumberText writes back as that same number. For files the program edits without reading
// their numbers (a user's settings), so the numbers it did not produce come back exactly. Numbers
// the program inserts are ordinary values. A null document (error set) when the text is not JSON.
QJsonDocument parseJsonKeepingNumbers(const QByteArray& json, QJsonParseError* error = nullptr);
