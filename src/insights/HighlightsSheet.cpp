/*
 * Lays out and paints a fixed-size sheet in which the preview and the share button are child
 * widgets, while the title, the close cross and the swatches are drawn by hand. closeRect and
 * swatchRect compute their places on demand, and painting and mouse handling both ask them, so
 * what is drawn and what answers stay in step. chooseColour is the one path for a new colour and
 * updates the member, the stored setting and the preview together.
 */
#include "insights/HighlightsSheet.h"

#include "core/Localization.h"
#include "insights/HighlightsCardView.h"
#include "insights/HighlightsSharing.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {
constexpr double sheetPadding = 24;
constexpr double sheetSpacing = 18;
constexpr double swatchSide = 22;

QFont sheetTitleFont()
{
    QFont font = displayTitleFont(24);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    return font;
}

double titleRowHeight()
{
    // Measured from the font in use, then rounded up so that the rows below start on a whole
    // pixel.
    return std::ceil(QFontMetricsF(sheetTitleFont()).height());
}
} // namespace

HighlightsSheet::HighlightsSheet(
    HighlightsData data, std::function<void()> onClose, UserDefaults& defaults, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_data(std::move(data))
    , m_onClose(std::move(onClose))
    , m_defaults(defaults)
    , m_colour(HighlightsCardColors::stored(defaults))
{
    // The fonts are registered before anything is measured, because the title's height enters
    // sizeHint.
    DisplayFonts::registerDisplayFonts();
    m_preview = new HighlightsCardView(m_data, m_colour, scheduler, std::nullopt, scala, this);
    m_share = new QVButton(translate(QStringLiteral("Condividi"), QStringLiteral("Share")),
        { ButtonLook::Style::dark, false, false, false }, this);
    // An empty function makes setShareAction install its default.
    setShareAction({});
    setFixedWidth(int(std::ceil(sheetWidth)));
    // sizeHint asks the share button for its height, so the button must exist by now.
    setFixedHeight(sizeHint().height());
}

void HighlightsSheet::setShareAction(std::function<void(const HighlightsData&, HighlightsCardColor)> share)
{
    // A guarded pointer: were the button gone, shareHighlights would get null and turn to the
    // active window.
    QPointer<QVButton> anchor(m_share);
    if (!share) {
        share = [anchor](const HighlightsData& data, HighlightsCardColor colour) {
            HighlightsSharing::shareHighlights(data, colour, std::nullopt, anchor.data());
        };
    }
    // Data and colour are read at each press, so a colour chosen later is shared without setting
    // the action again.
    m_share->setAction([this, share = std::move(share)] { share(m_data, m_colour); });
}

QSize HighlightsSheet::sizeHint() const
{
    const double height = sheetPadding + titleRowHeight() + sheetSpacing + HighlightsCardView::cardHeight * scala
        + sheetSpacing + m_share->sizeHint().height() + sheetPadding;
    // A 640-point card at 0.78 is 499.2 wide; with 24 on both sides that makes 547.2, rounded up
    // to 548.
    return { int(std::ceil(sheetWidth)), int(std::ceil(height)) };
}

double HighlightsSheet::controlsTop() const
{
    // The same sum as the upper part of sizeHint; if only one of them changes, the bottom row
    // loses its padding.
    return sheetPadding + titleRowHeight() + sheetSpacing + HighlightsCardView::cardHeight * scala + sheetSpacing;
}

QRectF HighlightsSheet::closeRect() const
{
    // A square of 24 centred on the title row; in a sheet 548 wide it starts at 548 - 24 - 24 =
    // 500.
    return { width() - sheetPadding - 24, sheetPadding + (titleRowHeight() - 24) / 2, 24, 24 };
}

QRectF HighlightsSheet::swatchRect(int index) const
{
    const QFont caption = KitPaint::systemFont(12);
    // The caption is measured in the UI language, so the swatches move with its length; each one
    // starts 34 (22 + 12) after the one before.
    const double x = sheetPadding
        + QFontMetricsF(caption).horizontalAdvance(translate(QStringLiteral("Colore"), QStringLiteral("Colour"))) + 12
        + index * (swatchSide + 12);
    const double rowHeight = m_share->sizeHint().height();
    return { x, controlsTop() + (rowHeight - swatchSide) / 2, swatchSide, swatchSide };
}

void HighlightsSheet::chooseColour(HighlightsCardColor colour)
{
    m_colour = colour;
    HighlightsCardColors::save(m_defaults, colour);
    m_preview->setColour(colour);
    // The ring around the chosen swatch is painted by the sheet, not by the preview, so the sheet
    // must repaint too.
    update();
}

void HighlightsSheet::resizeEvent(QResizeEvent*)
{
    m_preview->move(int(sheetPadding), int(sheetPadding + titleRowHeight() + sheetSpacing));
    const QSize button = m_share->sizeHint();
    m_share->setGeometry(
        int(width() - sheetPadding - button.width()), int(controlsTop()), button.width(), button.height());
}

void HighlightsSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The icons pop in shortly after the sheet appears.
    m_preview->setAnimate(false);
    QPointer<HighlightsCardView> preview(m_preview);
    // With the sheet as its context, the timer is dropped if the sheet is destroyed within the 120
    // ms.
    QTimer::singleShot(120, this, [preview] {
        if (preview)
            preview->setAnimate(true);
    });
}

void HighlightsSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    painter.fillRect(rect(), theme.windowBackground());

    painter.setFont(sheetTitleFont());
    painter.setPen(theme.text());
    painter.drawText(QRectF(sheetPadding, sheetPadding, width(), titleRowHeight()), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Highlights"));
    KitPaint::symbol(painter, QStringLiteral("xmark"), closeRect().center(), 12, theme.textAt(0.64), 0.6);

    // The preview's rounded frame and its shadow.
    const QRectF preview(m_preview->geometry());
    // Drawn by the sheet because a child widget cannot paint outside its own rectangle; the
    // preview is then painted on top.
    KitPaint::shadow(painter, KitPaint::rounded(preview, 18), rgba8(0, 0, 0, 0.14), 14, QPointF(0, 6));

    const double rowHeight = m_share->sizeHint().height();
    painter.setFont(KitPaint::systemFont(12));
    painter.setPen(theme.textAt(0.64));
    painter.drawText(QRectF(sheetPadding, controlsTop(), 200, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
        translate(QStringLiteral("Colore"), QStringLiteral("Colour")));
    const QList<HighlightsCardColor>& cases = HighlightsCardColors::allCases();
    for (int i = 0; i < cases.size(); ++i) {
        const QRectF swatch = swatchRect(i);
        const bool chosen = cases.at(i) == m_colour;
        painter.setBrush(HighlightsCardColors::color(cases.at(i)));
        painter.setPen(
            QPen(theme.textAt(chosen ? 0.9 : 0.12), chosen ? 2 : 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // Half a pixel inwards, a stroke of width 1 stays exactly inside the swatch's rectangle.
        painter.drawEllipse(swatch.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void HighlightsSheet::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (closeRect().contains(at)) {
        if (m_onClose)
            m_onClose();
        return;
    }
    const QList<HighlightsCardColor>& cases = HighlightsCardColors::allCases();
    for (int i = 0; i < cases.size(); ++i) {
        if (swatchRect(i).contains(at)) {
            chooseColour(cases.at(i));
            return;
        }
    }
}

bool HighlightsSheet::event(QEvent* event)
{
    // The swatches are not widgets, so their tooltips have to be found by position here.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QList<HighlightsCardColor>& cases = HighlightsCardColors::allCases();
        for (int i = 0; i < cases.size(); ++i) {
            if (swatchRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), HighlightsCardColors::displayName(cases.at(i)), this);
                return true;
            }
        }
        // Away from the swatches, a tooltip still showing is taken down, and returning true keeps
        // QWidget from handling the event again.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
