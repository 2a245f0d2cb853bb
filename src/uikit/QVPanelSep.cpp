/*
 * Paints a line one unit high in the theme's divider colour, stretching with the row.
 */
#include "uikit/QVPanelSep.h"

#include "uikit/PanelMetrics.h"
#include "uikit/QVTheme.h"

#include <QPainter>

QVPanelSep::QVPanelSep(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QVPanelSep::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int inset = int(PanelMetrics::separatorInset);
    // The inset is taken off both sides: at 20, a width of 720 leaves a line of 680.
    painter.fillRect(QRect(inset, 0, width() - 2 * inset, 1), QVTheme(QVTheme::schemeOf(this)).divider());
}
