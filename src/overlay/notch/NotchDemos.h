#pragma once

#include "platform/Clock.h"

#include <QRectF>
#include <QString>

#include <memory>

class HomeChoice;
class NotchDemoEnd;
class NotchOverlay;

// Developer modes that show the notch wings alone, to check their look and the smoothness of their
// animations: QUENVALE_GREET_DEMO ("1", or "carico" with a heavy frame) and QUENVALE_NOTCH_DEMO ("1",
// or "hover"), lasting QUENVALE_HUD_DEMO_SECONDS (6 s). They end the process themselves.
namespace NotchDemos {

struct Host {
    NotchOverlay& overlay;
    Clock& clock;
    Scheduler& scheduler;
    // Empty roles get their Null (logged): the bar home, and a verdict only logged.
    std::shared_ptr<const HomeChoice> home;
    std::shared_ptr<NotchDemoEnd> end;
    double firstScreenTop = 0; // top edge of the first screen, y upward
};

// Starts the demo the environment asks for; false when none is asked for.
bool startFromEnvironment(const Host& host);
void greetingDemo(const Host& host, bool loading);
void notchDemo(const Host& host, bool hover, double seconds);

// A number of seconds, 6 when absent or not a number.
[[nodiscard]] double demoSeconds(const QString& value);
// The rectangle to record, top-left origin: the wings with 40 pt of margin left, right and below.
[[nodiscard]] QRectF captureRect(const QRectF& expanded, double firstScreenTop);

} // namespace NotchDemos
