/*
 * Builds sample widgets that show the real indicator next to a painted text field, one scene per
 * look. Each scene holds a factory that makes a fresh TextLine for the colour scheme it is given;
 * the constructor lays out the caret and the view, and paintEvent() draws the field around them.
 * render() passes the whole list to the screenshot renderer.
 */
#include "overlay/caret/CaretScenes.h"

#include "overlay/OverlayFonts.h"
#include "overlay/caret/CaretIndicatorView.h"
#include "platform/Clock.h"

#include <QFontMetricsF>
#include <QPainter>

#include <functional>

namespace {
constexpr double kHeight = 70;

// A text field with a typed line and the caret after it; the indicator sits right of the caret.
class TextLine final : public QWidget {
public:
    // look is called during construction and not stored, so a reference is enough.
    TextLine(ColorScheme scheme, double width, double pixelSize, const std::function<void(CaretIndicatorView&)>& look,
        const UserDefaults& defaults, Scheduler& scheduler)
        : m_theme(scheme)
    {
        setFixedSize(int(width), int(kHeight));
        // The size must be set before the metrics are taken, since the caret's place and height
        // come from them.
        m_font = OverlayFonts::sized(m_font, pixelSize);
        const QFontMetricsF metrics(m_font);
        // The 24 is the left edge of the text in paintEvent(), and both centre on kHeight / 2;
        // change them together or the caret leaves the line.
        m_caret
            = QRectF(24 + metrics.horizontalAdvance(m_text), kHeight / 2 - metrics.height() / 2, 1.5, metrics.height());
        // The parent widget owns the view and deletes it.
        auto* view = new CaretIndicatorView(this, defaults, Clock::system(), scheduler);
        view->setLineHeight(std::clamp(metrics.height(), 14.0, 40.0));
        // A start slightly in the past shows the indicator already under way.
        view->setStartedAt(QDateTime::currentDateTime().addMSecs(-300));
        view->setLevelProvider([] { return 0.7f; });
        // Must come before contentSize(), since it sets the phase, words and bars-only state the
        // view is sized for.
        look(*view);
        const QSize size = view->contentSize();
        // The gap of 2 matches the one CaretLocator::place() counts when it checks the room for
        // the label.
        view->setGeometry(
            int(m_caret.right() + 2), int(m_caret.center().y() - size.height() / 2.0), size.width(), size.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), m_theme.background());
        p.setPen(m_theme.stroke());
        p.setBrush(m_theme.surface());
        p.drawRoundedRect(QRectF(12, 12, width() - 24, kHeight - 24), 8, 8);
        p.setFont(m_font);
        p.setPen(m_theme.text());
        p.drawText(QRectF(24, 12, width() - 48, kHeight - 24), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        p.fillRect(m_caret, m_theme.accent());
    }

private:
    QVTheme m_theme;
    QFont m_font;
    QString m_text = QStringLiteral("Dear Ada, the");
    QRectF m_caret;
};

// The field is as wide as a line of that size needs to leave the indicator room on its right.
UIShots::Scene scene(const UserDefaults& defaults, Scheduler& scheduler, const QString& name, double pixelSize,
    std::function<void(CaretIndicatorView&)> look)
{
    const double width = pixelSize > 20 ? 600 : 440;
    // The factory runs after this function has returned, so width, size and look are captured by
    // value; defaults and scheduler are references to objects that outlive the scenes.
    return { name, width, kHeight,
        [&defaults, &scheduler, width, pixelSize, look = std::move(look)](ColorScheme scheme) -> QWidget* {
            return new TextLine(scheme, width, pixelSize, look, defaults, scheduler);
        } };
}
} // namespace

namespace CaretScenes {

// The 17 pixel scenes get the 440 wide field, the 29 pixel one the 600 wide field.
QList<UIShots::Scene> scenes(const UserDefaults& defaults, Scheduler& scheduler)
{
    return {
        scene(defaults, scheduler, QStringLiteral("caret-listening"), 17,
            [](CaretIndicatorView& v) { v.setPhase(CaretIndicatorPhase::listening); }),
        scene(defaults, scheduler, QStringLiteral("caret-writing-words"), 17,
            [](CaretIndicatorView& v) {
                v.setPhase(CaretIndicatorPhase::writing);
                v.setWords(12);
            }),
        scene(defaults, scheduler, QStringLiteral("caret-bars-only"), 17,
            [](CaretIndicatorView& v) {
                v.setPhase(CaretIndicatorPhase::listening);
                v.setBarsOnly(true);
            }),
        scene(defaults, scheduler, QStringLiteral("caret-large-text"), 29,
            [](CaretIndicatorView& v) {
                v.setPhase(CaretIndicatorPhase::writing);
                v.setWords(1);
            }),
    };
}

int render(const QString& directory, const UserDefaults& defaults, Scheduler& scheduler)
{
    return UIShots::renderScenes(scenes(defaults, scheduler), directory);
}

} // namespace CaretScenes
