#pragma once

#include "platform/AtomicFile.h"

#include <QString>

class QImage;

// Screenshots and icon sheets the developer modes save: encoded in memory, then written whole through the
// file layer, so a full disk fails the save instead of leaving an empty picture that passes for one.
namespace PngFile {

[[nodiscard]] bool write(const QImage& image, const QString& path, FileError& error);

} // namespace PngFile
