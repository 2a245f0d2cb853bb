/*
 * Builds a banner from a Content value: a title in mixed faces, a subtitle, an optional row of
 * actions and an optional close cross, over a picture or a gradient. Clicks in the children come
 * back through callbacks, which the banner passes on as its own signals without acting on them.
 * The column lays out the texts and the actions, while the close control stands outside it and is
 * placed on each resize. Painting takes the picture from a cache that all banners share.
 */
#include "uikit/blocks/MainPromoBanner.h"

#include "uikit/blocks/BannerPillButton.h"
#include "uikit/DisplayFonts.h"
#include "uikit/InterfaceDirection.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVTheme.h"
#include "uikit/ResourceBundle.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace {

// The title's pieces as one flowing paragraph, each in its face.
class ComposedTitle final : public QWidget {
public:
    explicit ComposedTitle(const QList<MainPromoBanner::TitlePart>& parts)
    {
        DisplayFonts::registerDisplayFonts();
        // The default margin would indent the title against the subtitle and add to every size
        // measured here.
        m_document.setDocumentMargin(0);
        QTextCursor cursor(&m_document);
        // The paragraph reads in the interface language's direction, whatever its first word's script.
        QTextBlockFormat block;
        block.setLayoutDirection(interfaceDirection());
        // Set while the document is still empty: text inserted afterwards goes on in this block
        // and keeps its direction.
        cursor.setBlockFormat(block);
        for (const auto& part : parts) {
            QTextCharFormat format;
            QFont font = part.italic ? displayItalicFont(28) : displayTitleFont(28);
            font.setLetterSpacing(QFont::AbsoluteSpacing, -0.84);
            format.setFont(font);
            format.setForeground(Qt::white);
            cursor.insertText(part.text, format);
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        m_document.setTextWidth(width);
        return int(std::ceil(m_document.size().height()));
    }
    QSize sizeHint() const override
    {
        // A width of -1 turns wrapping off, so the hint is the title's full length on one line.
        m_document.setTextWidth(-1);
        const QSizeF ideal = m_document.size();
        return QSize(int(std::ceil(ideal.width())), int(std::ceil(ideal.height())));
    }
    // The minimum height follows the current width: at 300 wide it is the height of the title
    // wrapped at 300. With no width yet it is measured at 400, since wrapping at 0 would give a
    // needlessly tall title.
    QSize minimumSizeHint() const override { return QSize(40, heightForWidth(width() > 0 ? width() : 400)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A layout may have measured other widths since the last painting, and the document keeps
        // the last one set. Without this the lines could break for a width the widget does not
        // have.
        m_document.setTextWidth(width());
        m_document.drawContents(&painter);
    }

private:
    // Mutable because the const measuring methods lay it out again. Whoever uses it sets the width
    // first and counts on none left from before.
    mutable QTextDocument m_document;
};

// The secondary action as an underlined white link.
class BannerLink final : public QWidget {
public:
    BannerLink(const QString& text, std::function<void()> action)
        : m_text(text)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font14());
        // An advance of 101.3 gives 102 + 2 = 104. The underline is missing from this font but
        // does not change the advance.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 2, int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = font14();
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed, even when the pointer has left it,
        // so the bounds check is what lets the user drop a click by moving away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    static QFont font14() { return KitPaint::systemFont(14, QFont::Medium); }
    QString m_text;
    std::function<void()> m_action;
};

// The close control: a white cross without chrome, 8 points of room around it.
class BannerCloseButton final : public QWidget {
public:
    explicit BannerCloseButton(std::function<void()> action)
        : m_action(std::move(action))
    {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        KitPaint::symbol(
            painter, QStringLiteral("xmark"), QRectF(rect()).center(), 12, rgba8(255, 255, 255, 0.85), 0.7);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

// Created at first use and never emptied, so a picture stays in memory until the program ends.
// There is no lock: it is meant for the thread that paints the widgets.
std::map<QString, std::optional<QImage>>& pictureCache()
{
    static std::map<QString, std::optional<QImage>> cache;
    return cache;
}
int lookups = 0;

} // namespace

std::optional<QImage> MainPromoBanner::backgroundPicture(const QString& name)
{
    auto& cache = pictureCache();
    if (const auto found = cache.find(name); found != cache.end())
        return found->second;
    // Counts misses, not calls: asking twice for one name adds 1. A picture that was not found is
    // stored as an empty optional, so it is not looked for again at every painting.
    ++lookups;
    std::optional<QImage> image = ResourceBundle::shared().onboardingImage(name);
    cache.emplace(name, image);
    return image;
}

int MainPromoBanner::pictureLookups()
{
    return lookups;
}

MainPromoBanner::MainPromoBanner(Content content, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    // Its texts are in the interface language of its making: it reads in that language's direction.
    setLayoutDirection(interfaceDirection());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    const int p = int(padding);
    column->setContentsMargins(p, p, p, p);
    column->setSpacing(14);
    column->addWidget(new ComposedTitle(m_content.titleParts));
    auto* subtitle = new KitText(
        m_content.subtitle, KitPaint::systemFont(14), [](const QVTheme&) { return rgba8(255, 255, 255, 0.86); }, true);
    subtitle->setMaximumWidth(520);
    subtitle->setMinimumSize(1, 1); // its height follows its width, not its narrowest form
    column->addWidget(subtitle); // no alignment: it keeps its height for the width it gets
    // With neither action there is no row, and so no extra spacing under the subtitle.
    if (hasActionRow()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        if (m_content.primary) {
            m_primary = new BannerPillButton(*m_content.primary);
            // The button becomes the banner's child and is deleted with it, so the captured
            // pointer stays valid for as long as the button can call it.
            m_primary->setAction([this] { Q_EMIT primaryTriggered(); });
            row->addWidget(m_primary);
        }
        if (m_content.secondary) {
            if (m_content.secondaryLink) {
                m_secondary = new BannerLink(*m_content.secondary, [this] { Q_EMIT secondaryTriggered(); });
            } else {
                // In this form the constructor attaches no callback; secondaryTriggered is wired
                // to the link alone.
                m_secondary = new KitText(*m_content.secondary, KitPaint::systemFont(14, QFont::Medium),
                    [](const QVTheme&) { return rgba8(255, 255, 255, 0.9); });
            }
            row->addWidget(m_secondary);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    if (m_content.closable) {
        m_close = new BannerCloseButton([this] { Q_EMIT closeRequested(); });
        // A child outside the column, so it takes no room from the title and can lie over it;
        // raise() keeps it on top, where it gets the clicks.
        m_close->setParent(this);
        m_close->raise();
    }
}

bool MainPromoBanner::hasActionRow() const
{
    return m_content.primary.has_value() || m_content.secondary.has_value();
}

QString MainPromoBanner::composedTitle() const
{
    // Joined in list order with nothing between the parts, as the painted paragraph is.
    QString title;
    for (const auto& part : m_content.titleParts)
        title += part.text;
    return title;
}

// No layout moves the close control, so every change of width has to place it here. At 860 wide it
// goes to x = 860 - 10 - 28 = 822, or to 10 when the banner reads from right to left.
void MainPromoBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // 10 points in from the top and trailing edges, to the symbol's 8 points of room.
    if (m_close)
        m_close->move(layoutDirection() == Qt::RightToLeft ? 10 : width() - 10 - m_close->width(), 10);
}

void MainPromoBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    // Set before anything is painted, so picture, gradient and scrim all get the rounded corners.
    painter.setClipPath(KitPaint::rounded(bounds, radius));
    // A null image has no size and would make the scale below divide by zero; it gets the
    // gradient, like a missing one.
    if (const auto picture = backgroundPicture(m_content.bgImage); picture && !picture->isNull()) {
        // Fill the banner keeping the picture's proportions; the overflow is clipped.
        const QSizeF size = picture->deviceIndependentSize();
        // The larger ratio covers both sides. For a picture of 1000 by 500 in a banner of 860 by
        // 300 the ratios are 0.86 and 0.6: it is drawn 860 by 430, and 65 are cut off at the top
        // and at the bottom.
        const double scale = std::max(bounds.width() / size.width(), bounds.height() / size.height());
        const QSizeF drawn = size * scale;
        const QRectF target(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
        painter.drawImage(target, *picture);
    } else {
        QLinearGradient ground(bounds.topLeft(), bounds.topRight());
        ground.setColorAt(0, rgba8(43, 46, 42));
        ground.setColorAt(1, rgba8(58, 61, 56));
        painter.fillRect(bounds, ground);
    }
    // Laid over picture and gradient alike to darken the ground behind the white texts. It runs
    // from left to right in either reading direction, with an opacity of 0.46 in the middle.
    QLinearGradient scrim(bounds.topLeft(), bounds.topRight());
    scrim.setColorAt(0, rgba8(0, 0, 0, 0.62));
    scrim.setColorAt(1, rgba8(0, 0, 0, 0.30));
    painter.fillRect(bounds, scrim);
}
