/*
 * Two rows of settings, each offering a pair of picture tiles: where the home sits, together with
 * the wave colour, and the dark or light look. The choice lives in the shared picker values and
 * the tiles only mirror it: a click writes the value, then refresh reads it back and marks the
 * tiles. A tile therefore never selects itself, and one whose value changes elsewhere shows it at
 * the next refresh. Tiles derive their height from their width and the main screen's proportions,
 * and captions are set again whenever the language changes.
 */
#include "onboarding/QVPickerRows.h"

#include "core/SettingsKeys.h"

#include "core/L10nState.h"
#include "core/L10nMark.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "onboarding/OnboardingKit.h"
#include "onboarding/QVAppWindowMini.h"
#include "onboarding/showcase/QVHomeMiniView.h"
#include "platform/UserDefaults.h"
#include "uikit/KitFocus.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVBarColorRow.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {
// heightForWidth reserves the caption's room with these two and paintEvent draws with them, so
// changing them here keeps both in step.
constexpr int captionHeight = 18;
constexpr int captionGap = 9;
constexpr double pictureRadius = 12;

// Both texts are read as UTF-8, which the accented letters in the Italian ones need.
QString text(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

// The tile's outline, a child painted over the picture.
class TileOutline final : public QWidget {
public:
    explicit TileOutline(QVChoiceTile* tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // The outline lies on top of the picture, so without this it would take the clicks meant
        // for the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme t(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = m_tile->selected();
        // QVChoiceTile::resizeEvent makes this widget 2 larger than the picture on each side.
        // Going back in by 2 puts the line on the picture's edge and leaves the thicker selected
        // stroke some room outside it.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        KitPaint::fillAndStroke(painter, KitPaint::rounded(box, pictureRadius), Qt::transparent,
            selected ? t.accent() : t.divider(), selected ? 2.5 : 1);
    }

private:
    QVChoiceTile* m_tile;
};

// One wave colour: the colour (black when unreadable), a divider outline, an accent ring when chosen.
class Swatch final : public QAbstractButton {
public:
    // The swatch keeps no selected flag; it asks the function on each paint, so a plain update()
    // is enough after the colour changes.
    Swatch(QString hex, std::function<bool()> selected, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_hex(std::move(hex))
        , m_selected(std::move(selected))
    {
        // The circle is 24 across, which leaves 5 on each side. The ring reaches 15.5 plus half
        // its 2.5 line, 16.75 from the centre, and so just fits in the 17 available.
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme t(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        painter.setPen(QPen(t.divider(), 1));
        painter.setBrush(colorFromHex(m_hex).value_or(QColor(Qt::black)));
        painter.drawEllipse(c, 12, 12);
        if (m_selected()) {
            // Without this the ring's ellipse would be filled with the swatch colour and cover the
            // divider outline.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(t.accent(), 2.5));
            painter.drawEllipse(c, 15.5, 15.5);
        }
    }

private:
    QString m_hex;
    std::function<bool()> m_selected;
};

} // namespace

double mainScreenAspect()
{
    // An offscreen render (the screenshots, the checks) has only a square stand-in screen: the pictures take
    // the shape of a laptop screen there, as they do with no screen at all.
    const QScreen* screen = QGuiApplication::platformName() == QLatin1String("offscreen")
        ? nullptr
        : QGuiApplication::primaryScreen();
    const QRect frame = screen ? screen->geometry() : QRect(0, 0, 1512, 982);
    return frame.height() > 1 ? double(frame.width()) / frame.height() : 1.54;
}

// MARK: tile

QVChoiceTile::QVChoiceTile(
    QWidget* preview, const QString& label, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_preview(preview)
    , m_label(label)
    , m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    KitFocus::adoptButton(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The tile becomes the picture's parent and so deletes it. The pointer must not be null, as it
    // is used without a check.
    m_preview->setParent(this);
    // Clicks on the picture fall through to the tile, which is the button.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture draws itself clipped to the tile's rounded corners (smooth, where a mask would be jagged).
    m_preview->setProperty(QVAppWindowMini::clipRadiusProperty, pictureRadius);
    m_outline = new TileOutline(this);
    // The click only runs the action, which may be empty. The tile's own look changes when its
    // owner calls setSelected.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void QVChoiceTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
    // The outline is a separate widget that reads selected() as it paints, so it is asked to
    // repaint along with the caption and the shadow.
    m_outline->update();
}

// The size hints don't depend on the label, so a repaint is enough and the layout need not be
// asked again.
void QVChoiceTile::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

// Leaves shadowRoom free at the left, top and right. With 308 left between the sides and an aspect
// of 1.54 the picture is 200 high. A tile narrower than its margins gets an empty picture, not a
// negative one.
QRectF QVChoiceTile::pictureRect() const
{
    const double w = std::max(0, width() - 2 * shadowRoom);
    return QRectF(shadowRoom, shadowRoom, w, w / mainScreenAspect());
}

// Must agree with pictureRect and the caption in paintEvent: the picture rounded up, the room
// above it, the gap, the caption and 2 spare. A picture 200 high needs 229 plus shadowRoom.
int QVChoiceTile::heightForWidth(int width) const
{
    const double w = std::max(0, width - 2 * shadowRoom);
    return int(std::ceil(w / mainScreenAspect())) + shadowRoom + captionGap + captionHeight + 2;
}

QSize QVChoiceTile::sizeHint() const
{
    return QSize(260, heightForWidth(260));
}

QSize QVChoiceTile::minimumSizeHint() const
{
    return QSize(120, heightForWidth(120));
}

void QVChoiceTile::resizeEvent(QResizeEvent*)
{
    // The picture's height is usually fractional; the aligned rectangle grows to the whole pixels
    // that cover it, so no strip of the tile shows at its edge.
    const QRect picture = pictureRect().toAlignedRect();
    m_preview->setGeometry(picture);
    // The 2 on each side are taken off again in TileOutline::paintEvent; change both together.
    m_outline->setGeometry(picture.adjusted(-2, -2, 2, 2));
    m_outline->raise();
}

void QVChoiceTile::paintEvent(QPaintEvent*)
{
    const QVTheme t(QVTheme::schemeOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF picture = pictureRect();
    // Painted on the tile itself, so the picture, a child, covers all of it but the part that
    // spills outside.
    if (m_selected)
        KitPaint::shadow(painter, KitPaint::rounded(picture, pictureRadius), KitPaint::withOpacity(t.accent(), 0.28), 7,
            QPointF(0, 2));
    // The caption: the mark and the label, centred under the picture.
    const QFont font = KitPaint::systemFont(13, m_selected ? QFont::DemiBold : QFont::Medium);
    const double labelWidth = QFontMetricsF(font).horizontalAdvance(m_label);
    const double markSize = 14;
    // Mark, gap and label are centred as one block: a label 80 wide makes a total of 100, which
    // starts at 80 in a tile 260 wide.
    const double total = markSize + 6 + labelWidth;
    const double top = picture.bottom() + captionGap;
    const double left = (width() - total) / 2;
    OnboardingPaint::symbol(painter, m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
        QPointF(left + markSize / 2, top + captionHeight / 2.0), 12, m_selected ? t.accent() : t.textAt(0.4));
    painter.setFont(font);
    painter.setPen(m_selected ? t.text() : t.textAt(0.64));
    painter.drawText(
        QRectF(left + markSize + 6, top, labelWidth + 2, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    // Around the picture, which covers whatever is drawn under it, in the room kept for the shadow.
    if (KitFocus::ringShown(this))
        KitFocus::paintRing(painter, KitPaint::rounded(picture.adjusted(-4, -4, 4, 4), pictureRadius + 4), t);
}

// MARK: home row

QVHomeSelectorRow::QVHomeSelectorRow(const UserDefaults& defaults, std::shared_ptr<QVPickerValue<QString>> uiHome,
    std::shared_ptr<QVPickerValue<QString>> colorHex, const NotchedScreen& screens, Scheduler& scheduler,
    QWidget* parent)
    : QWidget(parent)
    , m_uiHome(std::move(uiHome))
    , m_colorHex(std::move(colorHex))
{
    auto* column = new QVBoxLayout(this);
    // The tiles keep shadowRoom around their pictures themselves, so it is taken off the margin
    // here and the pictures still start at 20. The header and the wave section add it back to line
    // up with them.
    column->setContentsMargins(20 - QVChoiceTile::shadowRoom, 15, 20 - QVChoiceTile::shadowRoom, 15);
    column->setSpacing(14);
    auto* header = new QVBoxLayout;
    header->setContentsMargins(QVChoiceTile::shadowRoom, 0, 0, 0);
    header->setSpacing(5);
    auto* title = new KitText({}, KitPaint::systemFont(14, QFont::Medium), [](const QVTheme& t) { return t.text(); });
    auto* subtitle = new KitText(
        {}, KitPaint::systemFont(12), [](const QVTheme& t) { return t.textAt(0.64); }, true);
    header->addWidget(title);
    header->addWidget(subtitle);
    column->addLayout(header);

    const QString hex = m_colorHex->get();
    // The pictures start in the light variant whatever the scheme; the refresh() at the end of the
    // constructor gives them the real one. The tiles take them over, and the pointers are kept
    // only to update them.
    m_barPicture = QVHomeMiniPreview::make(defaults, QVHomeMode::bar, hex, false, scheduler);
    m_notchPicture = QVHomeMiniPreview::make(defaults, QVHomeMode::notch, hex, false, scheduler);
    m_bar = new QVChoiceTile(m_barPicture, {}, false, [this] { selectHome(QStringLiteral("bar")); });
    m_bar->setObjectName(QStringLiteral("home-tile-bar"));
    m_notch = new QVChoiceTile(m_notchPicture, {}, false, [this] { selectHome(QStringLiteral("notch")); });
    m_notch->setObjectName(QStringLiteral("home-tile-notch"));
    auto* tiles = new QHBoxLayout;
    // Two neighbouring tiles each add their shadowRoom to this spacing, which makes 14 between the
    // pictures.
    tiles->setSpacing(14 - 2 * QVChoiceTile::shadowRoom);
    tiles->addWidget(m_bar, 1, Qt::AlignTop);
    tiles->addWidget(m_notch, 1, Qt::AlignTop);
    // Where no notch home exists the notch's tile and its word stay out; the bar keeps its half of the row.
    if (!notchHomeExists(screens)) {
        // The tile is hidden, not left out, so retranslate and refresh can use m_notch without a
        // null check.
        m_notch->hide();
        tiles->addStretch(1);
    }
    column->addLayout(tiles);

    auto* wave = new QVBoxLayout;
    wave->setContentsMargins(QVChoiceTile::shadowRoom, 0, 0, 0);
    wave->setSpacing(8);
    auto* caption
        = new KitText({}, KitPaint::systemFont(12, QFont::Medium), [](const QVTheme& t) { return t.textAt(0.64); });
    wave->addWidget(caption);
    auto* swatchRow = new QHBoxLayout;
    // Each swatch has 5 free around its circle; pulling the row back by 5 lines the first circle
    // up with the caption.
    swatchRow->setContentsMargins(-5, 0, 0, 0);
    swatchRow->setSpacing(12 - 10); // 12 between the circles; each swatch keeps 5 around its circle for the ring
    for (const auto& option : QVBarColorRow::options()) {
        // The lambda reads the value at paint time and ignores case, so a stored "#aabbcc" marks
        // the option "#AABBCC".
        auto* swatch = new Swatch(
            option.hex, [this, hex = option.hex] { return m_colorHex->get().compare(hex, Qt::CaseInsensitive) == 0; });
        swatch->setToolTip(option.name);
        swatch->setAccessibleName(option.name);
        // mid(1) drops the leading #, so "#AABBCC" gives the name "swatch-aabbcc".
        swatch->setObjectName(QStringLiteral("swatch-") + option.hex.mid(1).toLower());
        connect(swatch, &QAbstractButton::clicked, this, [this, hex = option.hex] { selectColor(hex); });
        swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatchRow->addStretch(1);
    wave->addLayout(swatchRow);
    column->addLayout(wave);

    // The label pointers are captured by value because the lambda outlives the constructor in the
    // connection below. The labels are children of this row, and the connection ends with the row.
    const auto texts = [title, subtitle, caption] {
        title->setText(text("Dove vive Quenvale", QV_L10N("Where Quenvale lives")));
        subtitle->setText(
            // There is no camera notch on these screens: the notch home sits at the top centre.
            text("Nella barra in basso o in alto, al centro dello schermo.",
                QV_L10N("In the bar at the bottom or at the top centre of the screen.")));
        caption->setText(text("Colore dell'onda", QV_L10N("Wave colour")));
    };
    texts();
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this, texts] {
        texts();
        retranslate();
    });
    // These two come last because they need both tiles, both pictures and all swatches in place.
    retranslate();
    refresh();
}

void QVHomeSelectorRow::retranslate()
{
    m_bar->setLabel(text("Barra in basso", QV_L10N("Bottom bar")));
    m_notch->setLabel(text("Notch", QV_L10N("Notch")));
}

bool QVHomeSelectorRow::swatchSelected(int index) const
{
    const auto& options = QVBarColorRow::options();
    // An index outside the options gives false before the list is read.
    return index >= 0 && index < options.size()
        && m_colorHex->get().compare(options[index].hex, Qt::CaseInsensitive) == 0;
}

void QVHomeSelectorRow::selectHome(const QString& home)
{
    // Choosing the current home again neither writes nor signals.
    if (m_uiHome->get() == home)
        return;
    // The value is written before the signal, so a listener that reads it finds the new home.
    m_uiHome->set(home);
    Q_EMIT homeChanged(home);
    refresh();
}

void QVHomeSelectorRow::selectColor(const QString& hex)
{
    // Unlike the home, a colour is written even when it is the current one, and no signal is sent
    // from here.
    m_colorHex->set(hex);
    refresh();
}

void QVHomeSelectorRow::refresh()
{
    const QString home = m_uiHome->get();
    // Each tile is compared on its own, so a stored value that is neither word leaves both
    // unselected.
    m_bar->setSelected(home == QLatin1String("bar"));
    m_notch->setSelected(home == QLatin1String("notch"));
    // A new wave colour shows at once in both pictures.
    const QString hex = m_colorHex->get();
    // The scheme is read at every call, so the pictures take the look the row has at that moment.
    const bool dark = QVTheme::schemeOf(this) == ColorScheme::dark;
    QVHomeMiniPreview::update(m_barPicture, QVHomeMode::bar, hex, dark);
    QVHomeMiniPreview::update(m_notchPicture, QVHomeMode::notch, hex, dark);
    for (QAbstractButton* swatch : m_swatches)
        swatch->update();
}

// MARK: theme row

QVThemeSelectorRow::QVThemeSelectorRow(
    std::shared_ptr<QVPickerValue<bool>> darkMode, std::function<void(bool dark)> applyAppearance, QWidget* parent)
    : QWidget(parent)
    , m_darkMode(std::move(darkMode))
    , m_applyAppearance(std::move(applyAppearance))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20 - QVChoiceTile::shadowRoom, 15, 20 - QVChoiceTile::shadowRoom, 15);
    row->setSpacing(14 - 2 * QVChoiceTile::shadowRoom);
    // Each picture gets its own fixed theme, so it keeps its colours whichever look the
    // application has.
    m_dark = new QVChoiceTile(new QVAppWindowMini(QVTheme(ColorScheme::dark)), {}, false, [this] { setDark(true); });
    m_dark->setObjectName(QStringLiteral("theme-tile-dark"));
    m_light = new QVChoiceTile(new QVAppWindowMini(QVTheme(ColorScheme::light)), {}, false, [this] { setDark(false); });
    m_light->setObjectName(QStringLiteral("theme-tile-light"));
    row->addWidget(m_dark, 1, Qt::AlignTop);
    row->addWidget(m_light, 1, Qt::AlignTop);
    const auto texts = [this] {
        m_dark->setLabel(text("Modalità scura", QV_L10N("Dark mode")));
        m_light->setLabel(text("Modalità chiara", QV_L10N("Light mode")));
    };
    texts();
    connect(&L10nState::shared(), &L10nState::langChanged, this, texts);
    refresh();
}

void QVThemeSelectorRow::setDark(bool dark)
{
    // Also keeps a click on the chosen tile from applying the appearance again.
    if (m_darkMode->get() == dark)
        return;
    m_darkMode->set(dark);
    Q_EMIT darkModeChanged(dark);
    // The look follows what the value holds now, as it was written.
    if (m_applyAppearance)
        m_applyAppearance(m_darkMode->get());
    refresh();
}

void QVThemeSelectorRow::refresh()
{
    // Both tiles are set from one read, so exactly one of them is selected.
    const bool dark = m_darkMode->get();
    m_dark->setSelected(dark);
    m_light->setSelected(!dark);
}
