#include "uikit/SlimScroller.h"

#include "uikit/QVTheme.h"

#include <QScrollBar>

void styleSlimScroller(QScrollBar* bar, const QWidget* schemeSource)
{
    const QColor thumb = QVTheme(QVTheme::schemeOf(schemeSource)).textAt(0.28);
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px;"
                       " margin: 0 1px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(thumb.name(QColor::HexArgb)));
}
