#pragma once

#include <QImage>
#include <QString>

#include <optional>

// QR codes drawn with libqrencode.
namespace QRCodeImage {

// The code of the message's UTF-8 bytes at a correction level ("L", "M", "Q", "H"), one pixel per
// module, dark modules black on white, no margin; none when the code cannot be made.
[[nodiscard]] std::optional<QImage> qrCodeImage(const QString& message, const QString& level);
// The code at level H, s pixels per module, with the logo (logoModules modules high) in solid black
// at its centre inside a white moat of at least clearModules: every module whose square, widened by
// the moat, touches the logo's opaque pixels (alpha 41 or more) is white. Without a usable logo, the
// plain code. A logo too large for the code to survive it (more than a fifth of the modules with
// its moat, or reaching the finder patterns) is drawn smaller.
[[nodiscard]] std::optional<QImage> qrCodeWithLogo(const QString& message, const std::optional<QImage>& logo,
    int pixelsPerModule, int logoModules, double clearModules);

} // namespace QRCodeImage
