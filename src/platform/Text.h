#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What the program asks of strings, in one place. Lengths and offsets of QString count UTF-16 units;
// "characters" below are user-perceived characters (extended grapheme clusters).
namespace Text {

// The grapheme clusters of a text, in order; concatenated they give the text back.
QStringList graphemes(const QString& text);
// UTF-16 offsets where each grapheme cluster starts, followed by the text's length.
std::vector<qsizetype> graphemeBoundaries(const QString& text);
// Number of grapheme clusters.
qsizetype graphemeCount(const QString& text);
// One code per grapheme cluster of the canonically composed text: the scalar itself when the cluster is one
// scalar, otherwise a value above U+10FFFF numbered through one table for the whole process. Equal codes mean
// canonically equal characters (and the reverse), so comparisons and edit distances can run on plain integers.
std::vector<char32_t> graphemeCodes(const QString& text);

// The first Unicode scalar of a string (0 for an empty one).
char32_t firstScalar(const QString& text);
// The scalar starting at a UTF-16 offset (a lone surrogate is returned as itself).
char32_t scalarAt(const QString& text, qsizetype index);

// Properties of one character, decided by its first scalar.
bool isWhitespace(char32_t c);
bool isLetter(char32_t c);
bool isNumber(char32_t c);
inline bool isLetterOrNumber(char32_t c)
{
    return isLetter(c) || isNumber(c);
}
bool isWhitespace(const QString& character);
bool isLetter(const QString& character);
bool isNumber(const QString& character);
bool isLetterOrNumber(const QString& character);
// A character is uppercase when lower-casing changes it and upper-casing does not (or its first scalar is Lu).
bool isUppercase(const QString& character);
bool isLowercase(const QString& character);
// Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
bool containsLineBreak(const QString& text);
bool containsWhitespace(const QString& text);

// Full, locale-independent case mappings (ß upper-cases to SS, İ lower-cases to i + U+0307).
QString toLower(const QString& text);
QString toUpper(const QString& text);
// The first character upper-cased, the rest unchanged.
QString capitalizeFirst(const QString& text);

// Normalised forms of the stream-safe text: a run of more than 30 combining marks (non-starters) is
// first broken by U+034F, so that normalising stays linear in the text's length.
QString nfc(const QString& text);
QString nfd(const QString& text);
// Diacritic-insensitive folding: decomposes, drops the non-spacing marks, recomposes (lunedì → lunedi).
QString foldDiacritics(const QString& text);

// Trims characters matching the predicate (by scalar) from both ends.
QString trimmed(const QString& text, bool (*strip)(char32_t));
// Trims Unicode white space (line breaks included) from both ends.
QString trimWhitespace(const QString& text);
// Trims spaces and tabs only.
QString trimSpacesAndTabs(const QString& text);
// Splits at runs of white space, dropping empty pieces.
QStringList splitOnWhitespace(const QString& text);

// Offsets: AT-SPI counts code points, the program UTF-16 units.
qsizetype utf16OffsetFromCodePoints(const QString& text, qsizetype codePointOffset);
qsizetype codePointOffsetFromUtf16(const QString& text, qsizetype utf16Offset);
// The UTF-16 offset at which grapheme number index starts (the text's length past the end).
qsizetype utf16OffsetOfGrapheme(const QString& text, qsizetype index);
// The longest prefix of whole characters whose UTF-16 length is at most limit.
[[nodiscard]] QString prefixFittingUTF16(const QString& text, qsizetype limit);

} // namespace Text
