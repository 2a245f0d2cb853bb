#pragma once

#include "overlay/QVScreenBox.h"

#include <QList>
#include <QPointF>

#include <memory>

// What the bar home reads of the desktop: the screens (main screen first) with their display
// numbers, and the pointer, all in the y-up screen space. Tests give their own screens and pointer.
class OverlayDesktop {
public:
    struct Screen {
        QVScreenBox box;
        qint64 number = 0; // stable per output, never 0 for a real screen
    };
    virtual ~OverlayDesktop() = default;
    [[nodiscard]] virtual QList<Screen> screens() const = 0;
    [[nodiscard]] virtual QPointF pointer() const = 0;

    [[nodiscard]] QList<QVScreenBox> boxes() const;
    // Qt's screens and cursor.
    [[nodiscard]] static std::shared_ptr<OverlayDesktop> makeQt();
};
