#pragma once

#include "insights/HighlightsData.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

#include <optional>

class QWidget;

// The highlights card as a PNG and the ways to share it: save a copy where the user chooses, copy
// the image to the clipboard, or open it with the desktop's viewer (xdg-open).
namespace HighlightsSharing {

// The card at 640 × 400 points (twice as many pixels), icons in place, in its own fixed colours.
[[nodiscard]] QImage renderHighlightsImage(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang = std::nullopt);
// The same encoded as PNG; none when it cannot be drawn or encoded.
[[nodiscard]] std::optional<QByteArray> renderHighlightsPNG(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang = std::nullopt);

// "Quenvale-Highlights-2026-03-05.png".
[[nodiscard]] QString shareFileName(const QDate& day);
// This process's own folder for shared images: made once in the temporary folder with a random
// name and mode 0700 (made again when it vanished); none when it cannot be made.
[[nodiscard]] std::optional<QString> privateShareFolder(QString* error = nullptr);
// Writes the PNG into the private folder under the day's name, mode 0600, replacing that day's
// earlier image; the path, or none (the reason in error).
[[nodiscard]] std::optional<QString> writeShareFile(const QByteArray& png, const QDate& day, QString* error = nullptr);

// Renders and writes the day's image, logging a failure; the file, or none.
[[nodiscard]] std::optional<QString> prepareShare(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang, const QDate& day);

// The three ways out; each logs what it did and answers whether it worked.
bool saveCopy(const QString& sharedFile, const QString& destination);
// The same, and the outcome said in a toast where the user looks.
bool saveCopyAndSay(const QString& sharedFile, const QString& destination);
bool copyImageToClipboard(const QString& sharedFile);
bool openWithDesktop(const QString& sharedFile);

// Renders, writes and offers the three ways in a menu under the anchor (else at the active
// window's centre; nothing without either).
void shareHighlights(
    const HighlightsData& data, HighlightsCardColor colour, const std::optional<QString>& lang, QWidget* anchor);

} // namespace HighlightsSharing
