#include "support/TextFit.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace TextFit {
namespace {

// Hinting and anti-aliasing move ink by a pixel; less than this is not a fault a reader sees. Glyphs reach a
// little above and below their line box by design (accents, descenders), so the height has more room.
constexpr double tolerance = 1.0;

double verticalTolerance(const QRectF& ink)
{
    return std::max(2.0, ink.height() * 0.12);
}

struct Run {
    QPointer<QWidget> widget;
    QString text;
    QRectF ink;
    QRectF box;
    QPainterPath outline; // the glyphs' outlines, in the root's coordinates
};

// The glyphs' outlines as the text item lays them out from its origin, in visual order: the font metrics'
// tight box adds a right-to-left run's glyphs in logical order, which puts an Arabic-script word's ink a few
// pixels left of where it is drawn.
QPainterPath outlineOf(const QTextItem& item, const QPointF& origin)
{
    QPainterPath path;
    path.addText(origin, item.font(), item.text());
    return path;
}

// Where two texts' ink meets: their outlines inside the boxes they were drawn in, intersected. A box of
// outlines is not enough: a slanted word's box reaches over the period after it, whose glyph it never touches.
QRectF commonInk(const Run& a, const Run& b)
{
    QPainterPath boxA;
    boxA.addRect(a.box);
    QPainterPath boxB;
    boxB.addRect(b.box);
    return a.outline.intersected(boxA).intersected(b.outline.intersected(boxB)).boundingRect();
}

// Remembers which widget is painting: the paint event reaches the filter right before its paintEvent.
class PaintWatcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            current = static_cast<QWidget*>(watched);
        return false;
    }
    QPointer<QWidget> current;
};

QString pathOf(const QWidget* widget, const QWidget* root)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            part += QLatin1Char('#') + w->objectName();
        parts.prepend(part);
        if (w == root)
            break;
    }
    return parts.join(QStringLiteral(" > "));
}

// Whether the ink, inside its own widget, lies partly or wholly outside a scroll area's viewport the widget sits
// in, where that area scrolls: the reader scrolls it into view. Up or down always (the nearest area, as lists are
// read); sideways only where the area shows a scroller that way, else the text is cut for good.
bool scrolledAway(QWidget* widget, QWidget* root, const QRectF& ink)
{
    // Text that runs past its own widget is cut there, wherever the area is scrolled.
    const QRectF own(widget->mapTo(root, QPoint(0, 0)), QSizeF(widget->size()));
    if (!own.adjusted(-1, -1, 1, 1).contains(ink))
        return false;
    bool nearest = true;
    for (QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (!area || area->viewport() != w)
            continue;
        const QRectF viewport(w->mapTo(root, QPoint(0, 0)), QSizeF(w->size()));
        const bool vertical = ink.top() < viewport.top() || ink.bottom() > viewport.bottom();
        const bool sideways = ink.left() < viewport.left() || ink.right() > viewport.right();
        const QScrollBar* across = area->horizontalScrollBar();
        const bool scrollsSideways
            = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && across->maximum() > across->minimum();
        const QScrollBar* down = area->verticalScrollBar();
        const bool scrollsDown
            = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && down->maximum() > down->minimum();
        if ((vertical && (nearest || scrollsDown)) || (sideways && scrollsSideways))
            return true;
        nearest = false;
    }
    return false;
}

class Recorder final : public QPaintEngine {
public:
    Recorder(QWidget* root, PaintWatcher& watcher)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_root(root)
        , m_watcher(watcher)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { }
    void drawPath(const QPainterPath&) override { }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override { }
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        QPainter* p = painter();
        const QString text = item.text();
        if (!p || text.trimmed().isEmpty() || p->opacity() < 0.05 || p->pen().color().alpha() == 0)
            return;
        const QTransform toDevice = p->deviceTransform();
        const QPainterPath outline = toDevice.map(outlineOf(item, origin));
        const QRectF ink = outline.boundingRect();
        if (ink.isEmpty())
            return;
        QRectF box = systemClip().isEmpty() ? QRectF(QPointF(0, 0), QSizeF(m_root->size()))
                                            : QRectF(systemClip().boundingRect());
        if (p->hasClipping())
            box &= toDevice.mapRect(p->clipBoundingRect());
        m_runs.append({ m_watcher.current, text, ink, box, outline });
    }

    QList<Run> m_runs;

private:
    QWidget* m_root;
    PaintWatcher& m_watcher;
};

class RecordingDevice final : public QPaintDevice {
public:
    RecordingDevice(QSize size, Recorder* engine)
        : m_size(size)
        , m_engine(engine)
        , m_sample(1, 1, QImage::Format_ARGB32_Premultiplied)
    {
    }
    ~RecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / m_sample.logicalDpiX());
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / m_sample.logicalDpiY());
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_sample.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_sample.logicalDpiY();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize m_size;
    Recorder* m_engine;
    QImage m_sample; // the dots per inch widgets are laid out with
};

bool covers(const QRectF& outer, const QRectF& inner)
{
    const double v = verticalTolerance(inner);
    return inner.left() >= outer.left() - tolerance && inner.right() <= outer.right() + tolerance
        && inner.top() >= outer.top() - v && inner.bottom() <= outer.bottom() + v;
}

// Two runs of one line of one widget (a word in another font, a fallback script, a quotation mark): their
// ink may touch where one ends and the next begins, which is kerning, not an overlap.
bool neighboursOnALine(const QRectF& a, const QRectF& b)
{
    const double sameLine = std::min(a.height(), b.height()) / 2;
    const double common = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    return std::abs(a.center().y() - b.center().y()) < sameLine && common < 0.3 * std::min(a.width(), b.width());
}

// Arabic-script letters join and reach under their neighbours by design (a final yeh runs back under the
// word before it): runs of one widget in that script are one piece of writing.
bool joinedScript(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

} // namespace

namespace {

QList<Run> record(QWidget* root)
{
    PaintWatcher watcher;
    Recorder recorder(root, watcher);
    RecordingDevice device(root->size(), &recorder);
    qApp->installEventFilter(&watcher);
    root->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    qApp->removeEventFilter(&watcher);
    return recorder.m_runs;
}

} // namespace

QList<Shown> texts(QWidget* root)
{
    QList<Shown> out;
    for (const Run& run : record(root))
        out.append({ run.widget ? run.widget.data() : root, run.text, run.ink });
    return out;
}

QList<Fault> check(QWidget* root)
{
    QList<Fault> faults;
    QList<Run> shown;
    for (const Run& run : record(root)) {
        QWidget* widget = run.widget ? run.widget.data() : root;
        if (scrolledAway(widget, root, run.ink))
            continue; // scrolled away or partly: the reader scrolls it into view
        const QString path = pathOf(widget, root);
        if (!covers(run.box, run.ink))
            faults.append({ Fault::Kind::cut, path, run.text, run.ink, run.box, {} });
        shown.append(run);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const Run& a = shown[i];
            const Run& b = shown[j];
            if (a.widget == b.widget
                && (a.text == b.text || neighboursOnALine(a.ink, b.ink) || joinedScript(a.text)
                    || joinedScript(b.text)))
                continue; // the same words drawn twice on purpose (a shadow, an emboss), a line's runs, joined letters
            const QRectF common = (a.ink & a.box) & (b.ink & b.box);
            if (common.width() <= tolerance || common.height() <= tolerance)
                continue;
            const QRectF meeting = commonInk(a, b);
            if (meeting.width() > tolerance && meeting.height() > tolerance)
                faults.append({ Fault::Kind::overlap, pathOf(a.widget ? a.widget.data() : root, root), a.text, a.ink,
                    b.ink, b.text });
        }
    }
    return faults;
}

QString describe(const QList<Fault>& faults)
{
    QStringList lines;
    const auto rect = [](const QRectF& r) {
        return QStringLiteral("[%1,%2 %3×%4]")
            .arg(r.x(), 0, 'f', 1)
            .arg(r.y(), 0, 'f', 1)
            .arg(r.width(), 0, 'f', 1)
            .arg(r.height(), 0, 'f', 1);
    };
    for (const Fault& f : faults) {
        if (f.kind == Fault::Kind::cut)
            lines << QStringLiteral("cut: \"%1\" ink %2 box %3 in %4").arg(f.text, rect(f.ink), rect(f.box), f.widget);
        else
            lines << QStringLiteral("overlap: \"%1\" %2 over \"%3\" %4 in %5")
                         .arg(f.text, rect(f.ink), f.other, rect(f.box), f.widget);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace TextFit
