#include "audios/views/AudioRow.h"

#include "uikit/KitPaint.h"
#include "uikit/QVTheme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void wrapAtWordsElseAnywhere(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
}

int lineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

// The title: at most two lines, the second elided.
class RowTitle final : public QWidget {
public:
    explicit RowTitle(QString text)
        : m_text(std::move(text))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFont font = AudioRow::titleFont();
        painter.setFont(font);
        painter.setPen(QVTheme(QVTheme::schemeOf(this)).text());
        const int step = lineHeight(font);
        const int most = std::clamp(height() / std::max(step, 1), 1, AudioRow::maxTitleLines);
        const Qt::Alignment align = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        int y = 0;
        for (const QString& line : KitPaint::wrappedLines(m_text, font, width(), most)) {
            painter.drawText(QRect(0, y, width(), step), int(align | Qt::AlignVCenter), line);
            y += step;
        }
    }

private:
    QString m_text;
};

} // namespace

AudioRow::AudioRow(
    QWidget* play, const QString& title, QWidget* meta, QList<QWidget*> buttons, std::function<void()> onTap)
    : KitControl(QAccessible::ListItem)
    , m_play(play)
    , m_title(new RowTitle(title))
    , m_meta(meta)
    , m_buttons(std::move(buttons))
    , m_onTap(std::move(onTap))
    , m_titleText(title)
{
    setAttribute(Qt::WA_Hover);
    setArrows(Arrows::vertical);
    // A row that opens nothing is read through its buttons; Tab passes it by.
    if (!m_onTap)
        setFocusPolicy(Qt::NoFocus);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    for (QWidget* part : { m_play, m_title, m_meta })
        part->setParent(this);
    for (QWidget* button : std::as_const(m_buttons))
        button->setParent(this);
    // A screen reader hears which audio the play button and the row's buttons act on.
    for (QWidget* control : QList<QWidget*> { m_play } + m_buttons)
        KitAccessibility::nameFromLabel(control, title);
}

qsizetype AudioRow::stopIndex(const QWidget* widget) const
{
    const QList<const QWidget*> stops
        = QList<const QWidget*> { this, m_play } + QList<const QWidget*>(m_buttons.begin(), m_buttons.end());
    for (qsizetype i = 0; i < stops.size(); ++i)
        if (widget && (stops[i] == widget || (i > 0 && stops[i]->isAncestorOf(widget))))
            return i;
    return -1;
}

QWidget* AudioRow::stop(qsizetype index)
{
    const QList<QWidget*> stops = QList<QWidget*> { this, m_play } + m_buttons;
    if (index < 0 || index >= stops.size())
        return nullptr;
    // A holder (the menu button) gives the focus to its own button.
    QWidget* widget = stops[index];
    if (widget->focusPolicy() == Qt::NoFocus)
        if (auto* inner = widget->findChild<KitControl*>())
            return inner;
    return widget;
}

QFont AudioRow::titleFont()
{
    return KitPaint::systemFont(14, QFont::Medium);
}

QFont AudioRow::metaFont()
{
    return KitPaint::systemFont(12);
}

int AudioRow::titleWidth(int rowWidth, int buttons)
{
    // Play, gap, text column, gap, a spacer of at least 12, gap, the buttons with gaps between them.
    const int buttonsWidth = buttons * buttonSize + std::max(buttons - 1, 0) * spacing;
    return rowWidth - 2 * horizontalPadding - playSize - spacing - spacing - minimumGap
        - (buttons > 0 ? spacing + buttonsWidth : 0);
}

double AudioRow::titleNaturalWidth(const QString& title)
{
    // Kept for the run (the section's page is made anew each time it opens), per font: a language with
    // other fonts measures again. Dropped whole past a bound no list of imports reaches.
    static QHash<QString, double> known;
    static QString knownFont;
    const QFont font = titleFont();
    if (const QString key = font.key(); key != knownFont || known.size() > 50000) {
        known.clear();
        knownFont = key;
    }
    if (const auto found = known.constFind(title); found != known.constEnd())
        return *found;
    QTextLayout layout(title, font);
    wrapAtWordsElseAnywhere(layout);
    layout.beginLayout();
    double width = 0;
    if (QTextLine line = layout.createLine(); line.isValid()) {
        line.setLineWidth(std::numeric_limits<int>::max() / 256.0);
        width = line.textStart() + line.textLength() < title.size() ? std::numeric_limits<double>::infinity()
                                                                    : line.naturalTextWidth();
    }
    layout.endLayout();
    known.insert(title, width);
    return width;
}

AudioRow::Heights AudioRow::Heights::at(int rowWidth, int buttons)
{
    // A title that does not fit on one line takes the most lines (the last one elided).
    static_assert(maxTitleLines == 2, "the lines of a longer title would need its wrapping at each width");
    const int title = lineHeight(titleFont());
    const int rest = lineGap + lineHeight(metaFont());
    const auto height = [&](int lines) { return 2 * verticalPadding + std::max(playSize, lines * title + rest); };
    return { rowWidth, std::max(AudioRow::titleWidth(rowWidth, buttons), 1), height(1), height(maxTitleLines) };
}

void AudioRow::resizeEvent(QResizeEvent*)
{
    const int buttons = int(m_buttons.size());
    const int textWidth = std::max(titleWidth(width(), buttons), 1);
    // The height the list gave the row tells how many lines its title has room for.
    const int inner = height() - 2 * verticalPadding;
    const int lines = std::clamp(
        (inner - lineGap - lineHeight(metaFont())) / std::max(lineHeight(titleFont()), 1), 1, maxTitleLines);
    const int textsHeight = lines * lineHeight(titleFont()) + lineGap + lineHeight(metaFont());
    const int textTop = verticalPadding + std::max(0, (inner - textsHeight) / 2);
    // Placed left to right, then mirrored for a right-to-left language.
    const auto place = [this](QWidget* part, const QRect& box) {
        part->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
    };
    int x = horizontalPadding;
    place(m_play, QRect(x, (height() - playSize) / 2, playSize, playSize));
    x += playSize + spacing;
    place(m_title, QRect(x, textTop, textWidth, lines * lineHeight(titleFont())));
    place(m_meta, QRect(x, textTop + lines * lineHeight(titleFont()) + lineGap, textWidth, lineHeight(metaFont())));
    x = width() - horizontalPadding - buttons * buttonSize - std::max(buttons - 1, 0) * spacing;
    for (QWidget* button : std::as_const(m_buttons)) {
        place(button, QRect(x, (height() - buttonSize) / 2, buttonSize, buttonSize));
        x += buttonSize + spacing;
    }
}

void AudioRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    QColor fill = theme.windowBackground();
    fill.setAlphaF(0.6);
    painter.setBrush(fill);
    painter.setPen(QPen(theme.divider(), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 14));
}

void AudioRow::press()
{
    if (m_onTap)
        m_onTap();
}

void AudioRow::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(bool(m_onTap));
}

void AudioRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}
