/*
 * Turns Qt's screens, the caret and the pointer into the plain records that the notch geometry
 * works on. Nothing is kept between calls. The developer switch is applied last in current(), so
 * hasNotchedScreen() judges the same list that other callers get.
 */
#include "overlay/notch/NotchScreens.h"

#include "overlay/ScreenHelpers.h"
#include "overlay/ScreenSpace.h"
#include "overlay/notch/NotchGeometry.h"
#include "overlay/notch/NotchScreenSwitch.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace NotchScreens {

std::vector<NotchScreen> current()
{
    const ScreenSpace space = ScreenSpace::current();
    std::vector<NotchScreen> screens;
    for (const QScreen* screen : ScreenSpace::orderedScreens()) {
        NotchScreen s;
        s.id = screen->name();
        s.frame = space.boxOf(screen).frame;
        s.scale = screen->devicePixelRatio();
        screens.push_back(s);
    }
    return NotchScreenSwitch::apply(std::move(screens), qEnvironmentVariable(NotchScreenSwitch::kVariable));
}

NotchGeometry::ScreenClues currentClues(const QDateTime& now)
{
    NotchGeometry::ScreenClues clues;
    if (const auto caret = lastCaretPoint())
        clues.lastCaret = NotchGeometry::CaretMark { caret->point, caret->at };
    clues.now = now;
    // Without a QGuiApplication there is no cursor to ask for, so the pointer clue stays as it was
    // built.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        clues.pointer = ScreenSpace::current().fromQt(QPointF(QCursor::pos()));
    clues.mainScreen = 0;
    return clues;
}

bool hasNotchedScreen()
{
    return NotchGeometry::notchedScreen(current(), 0).has_value();
}

} // namespace NotchScreens
