#include "uikit/QVPanelPage.h"

#include "uikit/DisplayFonts.h"
#include "uikit/KitText.h"
#include "uikit/PanelMetrics.h"
#include "uikit/QVTheme.h"
#include "uikit/ScrollFollowsFocus.h"
#include "uikit/SlimScroller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The column paints the page background, so the whole scrolled area is the window colour.
class PageColumn final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).settingsWindowColor());
    }
};
} // namespace

QVPanelPage::QVPanelPage(const QString& title, QWidget* trailing, QWidget* parent)
    : QScrollArea(parent)
    , m_column(new PageColumn)
    , m_layout(new QVBoxLayout(m_column))
{
    using namespace PanelMetrics;
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // Tab goes from control to control; the page itself is no stop (a screen reader would find nothing to read).
    setFocusPolicy(Qt::NoFocus);
    // Narrower than its rows' smallest width (a small screen, a large scale) the page scrolls sideways too.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_layout->setContentsMargins(int(pageLeft), int(pageTop), int(pageRight), int(pageBottom));
    m_layout->setSpacing(int(pageSpacing));
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    QFont titleFont = displayTitleFont(titlePoints);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, int(headerBottom));
    header->addWidget(new KitText(title, titleFont, [](const QVTheme& t) { return t.text(); }), 0, Qt::AlignBottom);
    if (trailing) {
        header->addStretch(1);
        header->addWidget(trailing, 0, Qt::AlignBottom);
    }
    m_layout->addLayout(header);
    setWidget(m_column);
    keepSlimScroller(this);
    ScrollFollowsFocus::install();
}

void QVPanelPage::addContent(QWidget* widget)
{
    m_layout->addWidget(widget);
}

void QVPanelPage::paintEvent(QPaintEvent* event)
{
    QScrollArea::paintEvent(event);
}
