/*
 * Makes the texts, buttons, layouts and painted shapes that the settings pages are put together
 * from. Colours are handed on as functions of the theme, and the painted widgets look up their
 * scheme in each paint, so they follow a scheme change at their next repaint. The factories give
 * their widgets no parent: the caller has to place them in a layout or under a parent.
 */
#include "settings/SettingsWidgets.h"

#include "settings/SettingsColors.h"
#include "uikit/KitPaint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace SettingsWidgets {

KitText* text(const QString& text, double points, QFont::Weight weight, KitText::Ink ink, bool wraps)
{
    // An empty ink is replaced before it is handed on, so a caller that names no colour gets the
    // theme's plain text colour.
    if (!ink)
        ink = [](const QVTheme& t) { return t.text(); };
    return new KitText(text, KitPaint::systemFont(points, weight), std::move(ink), wraps);
}

KitText* quietText(const QString& value, double points, bool wraps)
{
    return text(
        value, points, QFont::Normal, [](const QVTheme& t) { return t.textAt(0.64); }, wraps);
}

KitText* dangerText(const QString& value, double points, bool wraps)
{
    // This red takes nothing from the theme, so the ink ignores its argument.
    return text(
        value, points, QFont::Normal, [](const QVTheme&) { return settingsDangerRed(); }, wraps);
}

QVButton* softButton(const QString& label, std::function<void()> action, bool danger)
{
    QVButton::Options options;
    options.style = ButtonLook::Style::soft;
    options.danger = danger;
    auto* button = new QVButton(label, options);
    button->setAction(std::move(action));
    return button;
}

QVButton* darkButton(const QString& label, std::function<void()> action)
{
    QVButton::Options options;
    options.style = ButtonLook::Style::dark;
    auto* button = new QVButton(label, options);
    button->setAction(std::move(action));
    return button;
}

namespace {
class BusyMark final : public QWidget {
public:
    BusyMark() { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        QPen pen(theme.textAt(0.25), 2);
        p.setPen(pen);
        // The pen is 2 wide and centred on the path, so the ring covers 1 to 15 and stays inside
        // the 16-pixel widget.
        p.drawEllipse(QRectF(2, 2, 12, 12));
        pen.setColor(theme.textAt(0.7));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // starts at the top (90) and runs 110 degrees clockwise, ending at -20.
        p.drawArc(QRectF(2, 2, 12, 12), 90 * 16, -110 * 16);
    }
};
} // namespace

QWidget* busyMark()
{
    return new BusyMark;
}

QHBoxLayout* row(QWidget* owner, int spacing)
{
    // A non-null owner gets this as its layout, so it must not have one already.
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

FilledBox::FilledBox(Fill fill, double radius, Fill stroke, QWidget* parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_stroke(std::move(stroke))
    , m_radius(radius)
{
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVTheme theme(QVTheme::schemeOf(this));
    // Half a pixel in on each side keeps the 1-wide outline whole: at a width of 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The fill is called unchecked and must be set; an empty stroke means no outline.
    KitPaint::fillAndStroke(p, KitPaint::rounded(box, m_radius), m_fill(theme),
        m_stroke ? m_stroke(theme) : QColor(Qt::transparent), m_stroke ? 1 : 0);
}

} // namespace SettingsWidgets
