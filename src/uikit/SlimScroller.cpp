/*
 * Gives scroll bars a style sheet whose thumb colour is computed from a widget's scheme. The
 * colour is written into the sheet as text and can't follow a later scheme change by itself, so
 * keepSlimScroller() puts a follower on the area, which rebuilds both sheets when the scheme
 * differs from the one last used.
 */
#include "uikit/SlimScroller.h"

#include "uikit/QVTheme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include <optional>

namespace {

class SchemeFollower final : public QObject {
public:
    explicit SchemeFollower(QAbstractScrollArea* area)
        : QObject(area)
        , m_area(area)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_area)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
            // An empty optional differs from every value, so the first of these events always
            // styles the bars; later ones do so only on a real change.
            if (const ColorScheme scheme = QVTheme::schemeOf(m_area); scheme != m_scheme) {
                // Stored before styling, so an event that styling may send back to the area finds
                // the scheme unchanged and doesn't style again.
                m_scheme = scheme;
                styleSlimScroller(m_area->verticalScrollBar(), m_area);
                styleSlimScroller(m_area->horizontalScrollBar(), m_area);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QAbstractScrollArea* m_area;
    // The scheme the scroller was last drawn for.
    std::optional<ColorScheme> m_scheme;
};

} // namespace

void styleSlimScroller(QScrollBar* bar, const QWidget* schemeSource)
{
    const QColor thumb = QVTheme(QVTheme::schemeOf(schemeSource)).textAt(0.28);
    // The 8px bar less 1px of margin on each side leaves a 6px thumb, which the 3px radius rounds
    // fully at its ends. One arg() fills both %1 marks, and HexArgb keeps the colour's alpha.
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px;"
                       " margin: 0 1px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"
                       "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px;"
                       " margin: 1px 0; }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                       "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
            .arg(thumb.name(QColor::HexArgb)));
}

void keepSlimScroller(QAbstractScrollArea* area)
{
    // The area owns the follower as its parent. Nothing is styled by this call itself: the bars
    // change at the next event the follower reacts to.
    area->installEventFilter(new SchemeFollower(area));
}
