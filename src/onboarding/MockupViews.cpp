/*
 * Draws the onboarding's animated illustrations with QPainter. A fixed table of mock applications
 * feeds frameAt, which turns elapsed milliseconds into a frame: which application, how many parts
 * are revealed, how many characters are typed. The carousel widget keeps no animation state of its
 * own: a timer asks for repaints, and each paint computes its frame from the clock, draws it and
 * records what it drew. The background widget is still, and repaints its two washes when the scene
 * changes.
 */
#include "onboarding/MockupViews.h"

#include "onboarding/OnboardingKit.h"
#include "uikit/KitPaint.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

namespace MockupCarousel {

namespace {
struct App {
    QString key;
    QString title;
    QColor chrome;
    QColor accent;
    QString phrase;
    int parts; // revealable parts before typing starts
};

// The list is a function-local static that is not changed after it is built, so references to its
// entries stay valid; frameAt and paintEvent rely on that. Its order is the carousel's order.
const QList<App>& apps()
{
    static const QList<App> list {
        { QStringLiteral("claude"), QStringLiteral("Assistant"), QColor(0xF5, 0xEF, 0xE6), QColor(0xC9, 0x6B, 0x45),
            QStringLiteral("Refactor the parser and keep the tests green"), 4 },
        { QStringLiteral("chatgpt"), QStringLiteral("Chat"), QColor(0xFF, 0xFF, 0xFF), QColor(0x10, 0xA3, 0x7F),
            QStringLiteral("Summarise this article in three points"), 4 },
        { QStringLiteral("whatsapp"), QStringLiteral("Messages"), QColor(0xD9, 0xD4, 0xCD), QColor(0x0B, 0x5D, 0x54),
            QStringLiteral("On my way, see you in ten minutes!"), 5 },
        { QStringLiteral("gmail"), QStringLiteral("Mail"), QColor(0xF6, 0xF8, 0xFC), QColor(0xD9, 0x3F, 0x33),
            QStringLiteral("Thanks for the update, the draft looks great"), 4 },
        { QStringLiteral("obsidian"), QStringLiteral("Notes"), QColor(0x26, 0x26, 0x2B), QColor(0x8B, 0x6C, 0xEF),
            QStringLiteral("Ideas for the launch: short demo, clear pricing"), 3 },
        { QStringLiteral("notes"), QStringLiteral("Notes"), QColor(0xFE, 0xFB, 0xEE), QColor(0xE0, 0xB1, 0x2B),
            QStringLiteral("Buy bread, call Marta, book the train"), 3 },
    };
    return list;
}

} // namespace

// Built from apps(), so an index into this list is also an index into that one, which frameAt
// depends on.
const QStringList& appKeys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (const App& app : apps())
            k.append(app.key);
        return k;
    }();
    return keys;
}

// Pure arithmetic on its arguments. With ms = 12000 and dwell = 5200 the index is 2 and the local
// time 1600, so the third application shows 1600 / 350 = 4 of its 5 parts and no text yet, since
// its typing starts at 5 * 350 + 400 = 2150.
Frame frameAt(qint64 ms, qint64 dwell, const std::optional<QString>& only)
{
    // The lower bound also keeps a zero dwell out of the division and the remainder below.
    dwell = std::max<qint64>(dwell, 1000);
    // An unknown key gives indexOf's -1, which the max on the next line turns into the first
    // application.
    const qint64 index = only ? appKeys().indexOf(*only) : (ms / dwell) % appKeys().size();
    const App& app = apps().at(std::max<qint64>(index, 0));
    // Within one showing: a part every 350 ms, then a character every 60 ms; a held application starts
    // over every 5 s so that it keeps moving.
    const qint64 cycle = only ? 5000 : dwell;
    const qint64 local = ms % cycle;
    Frame frame;
    frame.app = app.key;
    frame.phrase = app.phrase;
    frame.revealed = int(std::min<qint64>(local / 350, app.parts));
    const qint64 typingStart = qint64(app.parts) * 350 + 400;
    // Before typingStart the difference is negative and clamps to 0; past the end of the phrase it
    // stays at the full length.
    frame.typed = int(std::clamp<qint64>((local - typingStart) / 60, 0, app.phrase.size()));
    return frame;
}

} // namespace MockupCarousel

QVMockupCarousel::QVMockupCarousel(qint64 dwell, std::optional<QString> only, QWidget* parent)
    : QWidget(parent)
    , m_dwell(dwell)
    , m_only(std::move(only))
    , m_start(QDateTime::currentMSecsSinceEpoch())
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(33);
    // update() has several overloads; qOverload<> picks the one without arguments.
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// In screenshot mode the fixed time falls late enough in the 5000 ms cycle: (4900 - 1800) / 60 =
// 51 characters, clamped to the 44 of the first phrase.
MockupCarousel::Frame QVMockupCarousel::frame() const
{
    // The still frame of the screenshot mode: the first application, fully typed.
    if (uiShotsMode())
        return MockupCarousel::frameAt(4900, 9000, m_only.value_or(MockupCarousel::appKeys().first()));
    return MockupCarousel::frameAt(QDateTime::currentMSecsSinceEpoch() - m_start, m_dwell, m_only);
}

void QVMockupCarousel::showEvent(QShowEvent*)
{
    if (!uiShotsMode())
        m_timer->start();
}

// Stopping the timer saves repaints while hidden. The start time is left alone, so on the next
// show the carousel is where the clock puts it, not where it stopped.
void QVMockupCarousel::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void QVMockupCarousel::paintEvent(QPaintEvent*)
{
    using namespace MockupCarousel;
    const Frame f = frame();
    // The trailing return type makes the lambda return a reference into the static list instead of
    // a copy of the entry.
    const auto& app = [&]() -> const auto&
    {
        for (const auto& a : apps())
            if (a.key == f.app)
                return a;
        return apps().first();
    }
    ();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF window = QRectF(rect()).adjusted(24, 12, -24, -36);
    const QPainterPath shape = KitPaint::rounded(window, 14);
    KitPaint::shadow(p, shape, KitPaint::withOpacity(Qt::black, 0.14), 14, QPointF(0, 8));
    // Picks light or dark inks from the chrome colour: 0x26262B has a lightness of about 0.16 and
    // counts as dark.
    const bool dark = app.chrome.lightnessF() < 0.4;
    p.fillPath(shape, app.chrome);
    p.save();
    // Set after the shadow, which has to fall outside the window, and before the bar, whose square
    // corners it rounds off.
    p.setClipPath(shape);
    // Title bar with the application's name and its window buttons, as a Linux desktop draws them.
    const QRectF bar(window.left(), window.top(), window.width(), 36);
    p.fillRect(bar, dark ? app.chrome.lighter(130) : app.chrome.darker(104));
    const QColor titleInk = dark ? QColor(0xEE, 0xEE, 0xEE) : QVOnbPalette::ink62();
    KitPaint::paintWindowButtons(p, bar, 12, titleInk);
    p.setPen(titleInk);
    p.setFont(KitPaint::systemFont(13, QFont::DemiBold));
    p.drawText(bar, Qt::AlignCenter, app.title);
    // Earlier messages appear one by one.
    const QColor line = dark ? KitPaint::withOpacity(Qt::white, 0.16) : KitPaint::withOpacity(Qt::black, 0.08);
    double y = bar.bottom() + 24;
    // The last part is the composer, so an application with 5 parts gets at most 4 bubbles. They
    // start at y = 72 and step by 54, so the fourth ends at 274, above the field's top at 314.
    for (int i = 0; i < std::min(f.revealed, app.parts - 1); ++i) {
        const bool mine = i % 2 == 1;
        const double w = window.width() * (0.38 + 0.08 * (i % 3));
        const QRectF bubble(mine ? window.right() - 24 - w : window.left() + 24, y, w, 40);
        p.fillPath(KitPaint::rounded(bubble, 12), mine ? KitPaint::withOpacity(app.accent, 0.85) : line);
        y += 54;
    }
    // The composer where the dictation types itself.
    if (f.revealed >= app.parts) {
        const QRectF field(window.left() + 24, window.bottom() - 78, window.width() - 48, 50);
        KitPaint::fillAndStroke(p, KitPaint::rounded(field, 14), dark ? app.chrome.lighter(150) : Qt::white,
            KitPaint::withOpacity(app.accent, 0.6), 1.5);
        p.setFont(KitPaint::systemFont(16));
        p.setPen(dark ? QColor(0xF2, 0xF2, 0xF2) : QVOnbPalette::ink());
        const QString typed = f.phrase.left(f.typed);
        const QRectF textRect = field.adjusted(16, 0, -16, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, typed);
        // Measured with the painter's current font, so the composer's font must be set before this
        // line for the caret to sit right after the text.
        const double caretX = textRect.left() + QFontMetricsF(p.font()).horizontalAdvance(typed) + 2;
        p.fillRect(QRectF(caretX, field.center().y() - 10, 2, 20), app.accent);
    }
    p.restore();
    // What was drawn: the parts and characters that reached the screen in this paint.
    MockupCarousel::Frame drawn = f;
    drawn.app = app.key;
    drawn.revealed = std::min(f.revealed, app.parts);
    // Typed characters count only when the composer was drawn; until then painted() reports 0.
    drawn.typed = f.revealed >= app.parts ? int(f.phrase.left(f.typed).size()) : 0;
    m_painted = drawn;
}

QVFlowBackground::QVFlowBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QVFlowBackground::setScene(int scene)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives 4 and
    // 7 gives 2, so the value is always a valid row of the places table.
    m_scene = ((scene % 5) + 5) % 5;
    update();
}

void QVFlowBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QVOnbPalette::cream());
    // Two soft washes whose places follow the scene, so each step feels a little different.
    static const QPointF places[5][2] = {
        { { 0.15, 0.2 }, { 0.85, 0.85 } },
        { { 0.8, 0.15 }, { 0.2, 0.9 } },
        { { 0.5, 0.1 }, { 0.9, 0.7 } },
        { { 0.1, 0.75 }, { 0.75, 0.2 } },
        { { 0.3, 0.9 }, { 0.95, 0.35 } },
    };
    const QColor washes[2] = { KitPaint::withOpacity(QVOnbPalette::accent(), 0.18), QColor(0xF1, 0xDB, 0xC4, 110) };
    for (int i = 0; i < 2; ++i) {
        // The places are fractions of the widget's size, so the washes keep their relative
        // position when it is resized.
        const QPointF c(places[m_scene][i].x() * width(), places[m_scene][i].y() * height());
        const double r = std::max(width(), height()) * 0.45;
        QRadialGradient g(c, r);
        g.setColorAt(0, washes[i]);
        g.setColorAt(1, Qt::transparent);
        // Filling the whole widget is harmless: beyond the radius the gradient stays at its last,
        // transparent stop.
        p.fillRect(rect(), g);
    }
}
