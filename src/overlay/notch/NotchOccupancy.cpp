/*
 * Decides whether another program's window covers the notch, and how far down it reaches.
 * occupancy() answers from a hold if one is active, else from a recent cached answer, else through
 * evaluate(), which asks the reader and passes its windows to blockingWindow. takeHold and
 * releaseHold must be paired: while holds remain, the answer frozen by the first one is returned,
 * whatever happens on screen. The cache and the hold count are changed without locking, so calls
 * belong on one thread.
 */
#include "overlay/notch/NotchOccupancy.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {
const QStringList& neverOccupying()
{
    static const QStringList names { QStringLiteral("Window Server"), QStringLiteral("WindowServer"),
        QStringLiteral("Dock"), QStringLiteral("SystemUIServer"), QStringLiteral("Control Center"),
        QStringLiteral("ControlCenter"), QStringLiteral("Centro di Controllo"), QStringLiteral("Centro di controllo"),
        QStringLiteral("Notification Center"), QStringLiteral("NotificationCenter"), QStringLiteral("Centro Notifiche"),
        QStringLiteral("Centro notifiche"), QStringLiteral("Spotlight"), QStringLiteral("TextInputMenuAgent"),
        QStringLiteral("Wallpaper"), QStringLiteral("universalAccessAuthWarn"), QStringLiteral("Screenshot"),
        QStringLiteral("Schermata"), QStringLiteral("Quenvale") };
    return names;
}

bool isNotchUtility(const QString& owner)
{
    static const QStringList words { QStringLiteral("notch"), QStringLiteral("alcove"), QStringLiteral("dynamicisland"),
        QStringLiteral("dynamic island"), QStringLiteral("mediamate"), QStringLiteral("boring"),
        QStringLiteral("island") };
    const QString lower = owner.toLower();
    return std::any_of(words.cbegin(), words.cend(), [&](const QString& w) { return lower.contains(w); });
}
} // namespace

// A null reader becomes the Null one, so m_reader can be used without a check.
NotchOccupancy::NotchOccupancy(std::shared_ptr<NotchBandReader> reader, qint32 ownPID)
    : m_reader(reader ? std::move(reader) : std::make_shared<NullNotchBandReader>())
    , m_ownPID(ownPID)
{
}

qint32 NotchOccupancy::currentPID()
{
    return qint32(QCoreApplication::applicationPid());
}

void NotchOccupancy::setReader(std::shared_ptr<NotchBandReader> reader)
{
    m_reader = reader ? std::move(reader) : std::make_shared<NullNotchBandReader>();
    // An answer from the old reader must not be served for the new one.
    forgetCachedAnswer();
}

SlotInventory NotchOccupancy::slotInventory() const
{
    return SlotInventory("NotchOccupancy").role("reader", m_reader);
}

NotchOccupancy& NotchOccupancy::shared()
{
    static NotchOccupancy instance;
    return instance;
}

NotchOccupancy::Answer NotchOccupancy::occupancy()
{
    if (m_holds > 0)
        return { m_heldBusy, m_heldBottom };
    const QDateTime current = m_reader->now();
    if (m_cachedAt && m_cachedAt->msecsTo(current) < kCacheMs)
        return { m_cachedBusy, m_cachedBottom };
    const Answer answer = evaluate();
    m_cachedBusy = answer.busy;
    m_cachedBottom = answer.bottom;
    m_cachedAt = current;
    return answer;
}

NotchOccupancy::Answer NotchOccupancy::evaluate()
{
    // Neither early return touches m_lastLogged, so switching the setting off and on does not
    // repeat a log line for an unchanged state.
    if (!m_reader->enabled())
        return {};
    const auto band = m_reader->band();
    if (!band)
        return {};
    const auto window = blockingWindow(m_reader->windows(), m_ownPID, band->notch, band->screen);
    const bool busy = window.has_value();
    if (m_lastLogged != busy) {
        m_lastLogged = busy;
        qv::log(busy ? QStringLiteral("NOTCH occupata da «%1» (fascia fino a y=%2): card staccata")
                           .arg(window->owner, QString::asprintf("%.0f", window->frame.y()))
                     : QStringLiteral("NOTCH libera: card attaccata alla tacca"));
    }
    if (busy)
        return { true, window->frame.y() };
    return {};
}

void NotchOccupancy::takeHold()
{
    if (m_holds == 0) {
        // Read before the count rises, as occupancy() would otherwise return the held fields that
        // are about to be filled.
        const Answer reading = occupancy();
        m_heldBusy = reading.busy;
        m_heldBottom = reading.bottom;
    }
    ++m_holds;
}

void NotchOccupancy::releaseHold()
{
    // An extra release leaves the count at 0; a negative count would make the next takeHold skip
    // its reading.
    m_holds = std::max(m_holds - 1, 0);
}

std::optional<NotchWindowInfo> NotchOccupancy::blockingWindow(
    const std::vector<NotchWindowInfo>& windows, qint32 ownPID, const QRectF& notch, const QRectF& screen)
{
    if (!(notch.width() > 1 && notch.height() > 0))
        return std::nullopt;
    const double screenTop = screen.y() + screen.height();
    std::optional<NotchWindowInfo> lowest;
    for (const NotchWindowInfo& w : windows) {
        if (w.pid == ownPID)
            continue;
        // Dropping the spaces lets a spaced name match a list entry written as one word.
        QString compact = w.owner;
        compact.remove(QLatin1Char(' '));
        if (neverOccupying().contains(w.owner) || neverOccupying().contains(compact))
            continue;
        if (!(w.alpha > 0.05) || !(w.layer > 19) || !(w.frame.width() > 1 && w.frame.height() > 1))
            continue;
        // Screen-space rectangles (y upward): QRectF's intersection test needs no orientation.
        if (!w.frame.intersects(screen))
            continue;
        // With the screen's top at 900, a window's top edge must reach 897 or higher.
        if (w.frame.y() + w.frame.height() < screenTop - 3)
            continue;
        // On a screen 1000 wide, a window wider than 900 is skipped unless its owner's name marks
        // it as a notch utility.
        if (w.frame.width() > 0.9 * screen.width() && !isNotchUtility(w.owner))
            continue;
        // Negative when the two lie apart. For a notch from 650 to 850, a window reaching past 850
        // counts if it starts at 740, with an overlap of 110, but not at 760, with 90.
        const double overlap
            = std::min(notch.x() + notch.width(), w.frame.x() + w.frame.width()) - std::max(notch.x(), w.frame.x());
        if (overlap < notch.width() / 2)
            continue;
        // The window with the lowest bottom edge sets the answer's bottom; on a tie the earlier
        // one stays.
        if (!lowest || w.frame.y() < lowest->frame.y())
            lowest = w;
    }
    return lowest;
}
