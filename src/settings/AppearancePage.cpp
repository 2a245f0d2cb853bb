#include "settings/AppearancePage.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "settings/ChoiceTile.h"
#include "settings/RestingPresets.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsShowcase.h"
#include "settings/SettingsWidgets.h"
#include "uikit/QVBarColorRow.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

UserDefaults& store()
{
    return UserDefaults::standard();
}

QString stringKey(const QString& key, const QString& fallback)
{
    return store().stringValue(key).value_or(fallback);
}

double doubleKey(const QString& key, double fallback)
{
    return store().contains(key) ? store().doubleValue(key) : fallback;
}

// The two homes, each a tile with its picture, and the wave colour below them.
QWidget* homeSelectorRow(QWidget* page, std::function<void()> changed)
{
    auto* row = new QWidget;
    auto* layout = SettingsWidgets::column(row, 0);
    auto* tiles = new QWidget;
    auto* tileRow = SettingsWidgets::row(tiles, 12);
    tileRow->setContentsMargins(20, 16, 20, 4);
    const bool bar = AppearancePage::homeIsBar(store());
    const QString hex = restingBarColor();
    const bool dark = QVTheme::schemeOf(page) == ColorScheme::dark;
    const auto choose = [changed](const QString& home) {
        return [changed, home] {
            store().set(QStringLiteral("uiHome"), home);
            changed();
        };
    };
    tileRow->addWidget(new ChoiceTile(SettingsShowcase::QVHomeMiniPreview(QStringLiteral("bar"), hex, dark),
        translate(QStringLiteral("Barra in basso"), QStringLiteral("Bottom bar")), bar, choose(QStringLiteral("bar"))));
    tileRow->addWidget(new ChoiceTile(SettingsShowcase::QVHomeMiniPreview(QStringLiteral("notch"), hex, dark),
        QStringLiteral("Notch"), !bar, choose(QStringLiteral("notch"))));
    layout->addWidget(tiles);
    auto* colours = new QVBarColorRow(hex);
    colours->setTitle(translate(QStringLiteral("Colore dell'onda"), QStringLiteral("Wave colour")));
    QObject::connect(colours, &QVBarColorRow::chosen, colours, [changed](const QString& value) {
        store().set(QStringLiteral("restingBarColor"), value);
        changed();
    });
    layout->addWidget(colours);
    return row;
}

QWidget* themeSelectorRow(std::function<void()> changed)
{
    auto* tiles = new QWidget;
    auto* tileRow = SettingsWidgets::row(tiles, 12);
    tileRow->setContentsMargins(20, 16, 20, 16);
    const bool dark = defaultsBool(QStringLiteral("darkMode"), false);
    const auto choose = [changed](bool value) {
        return [value, changed] {
            if (defaultsBool(QStringLiteral("darkMode"), false) == value)
                return;
            store().set(QStringLiteral("darkMode"), value);
            SettingsHost::shared().applyAppearance(value);
            changed();
        };
    };
    const auto swatch = [](ColorScheme scheme) {
        auto* box
            = new SettingsWidgets::FilledBox([scheme](const QVTheme&) { return QVTheme(scheme).windowBackground(); },
                10, [](const QVTheme& t) { return t.stroke(); });
        box->setFixedSize(120, 72);
        return box;
    };
    tileRow->addWidget(new ChoiceTile(swatch(ColorScheme::dark),
        translate(QStringLiteral("Modalità scura"), QStringLiteral("Dark mode")), dark, choose(true)));
    tileRow->addWidget(new ChoiceTile(swatch(ColorScheme::light),
        translate(QStringLiteral("Modalità chiara"), QStringLiteral("Light mode")), !dark, choose(false)));
    tileRow->addStretch(1);
    return tiles;
}

QVPanelPickerRow* pickerRow(const QString& title, const QString& caption, const QVariant& selection,
    const MenuFieldLook::Options& options, std::function<void(const QVariant&)> picked)
{
    auto* row = new QVPanelPickerRow({ title, caption, {}, false }, selection, options);
    QObject::connect(row->menuField(), &QVMenuField::picked, row, [picked](const QVariant& v) { picked(v); });
    return row;
}

} // namespace

bool AppearancePage::writingAnimationOn(const UserDefaults& defaults)
{
    return defaults.stringValue(QStringLiteral("typingSpeed")).value_or(QStringLiteral("instant"))
        != QLatin1String("instant");
}

void AppearancePage::setWritingAnimation(bool on, UserDefaults& defaults)
{
    const QString current = defaults.stringValue(QStringLiteral("typingSpeed")).value_or(QStringLiteral("instant"));
    defaults.set(QStringLiteral("typingSpeed"),
        on ? (current == QLatin1String("natural") ? QStringLiteral("natural") : QStringLiteral("fast"))
           : QStringLiteral("instant"));
}

bool AppearancePage::homeIsBar(const UserDefaults& defaults)
{
    return defaults.stringValue(QStringLiteral("uiHome")).value_or(QStringLiteral("bar")) == QLatin1String("bar");
}

AppearancePage::AppearancePage(QWidget* parent)
    : QWidget(parent)
    , m_layout(SettingsWidgets::column(this, 0))
{
    rebuild();
}

void AppearancePage::rebuild()
{
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = buildPage();
    m_layout->addWidget(m_page);
}

QWidget* AppearancePage::buildPage()
{
    auto* page = new QVPanelPage(translate(QStringLiteral("Aspetto"), QStringLiteral("Appearance")));
    // A change made inside a row's own event redraws the page one turn later.
    const auto changed = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };
    const bool bar = homeIsBar(store());

    auto* first = new QVPanelGroup(translate(QStringLiteral("Barra di dettatura"), QStringLiteral("Dictation bar")));
    first->addRow(homeSelectorRow(this, changed));
    if (bar) {
        first->addRow(new QVPanelSep);
        first->addRow(new QVPanelToggle(translate(QStringLiteral("Mostra sempre la barra Quenvale"),
                                            QStringLiteral("Show Quenvale Bar at all times")),
            {}, false, defaultsBool(QStringLiteral("overlayEnabled"), true),
            [](bool on) { store().set(QStringLiteral("overlayEnabled"), on); }));
    }
    first->addRow(new QVPanelSep);
    first->addRow(new QVPanelToggle(translate(QStringLiteral("Onda al cursore"), QStringLiteral("Cursor wave")),
        translate(QStringLiteral("Mentre ascolto e mentre scrivo, accanto al punto in cui comparirà il testo: onda, "
                                 "parola e secondi. Se l'app non dice dov'è il cursore, l'indicatore va nella barra."),
            QStringLiteral("While listening and while writing, next to the spot where the text will appear: wave, word "
                           "and seconds. If the app won't say where the cursor is, the indicator moves into the bar.")),
        false, defaultsBool(QStringLiteral("caretIndicator"), true),
        [](bool on) { store().set(QStringLiteral("caretIndicator"), on); }));
    if (bar) {
        first->addRow(new QVPanelSep);
        first->addRow(pickerRow(translate(QStringLiteral("Posizione"), QStringLiteral("Position")), {},
            stringKey(QStringLiteral("overlayPosition"), QStringLiteral("bottom")),
            {
                { QStringLiteral("bottom"),
                    translate(QStringLiteral("In basso (orizzontale)"), QStringLiteral("Bottom (horizontal)")) },
                { QStringLiteral("top"),
                    translate(QStringLiteral("In alto (orizzontale)"), QStringLiteral("Top (horizontal)")) },
                { QStringLiteral("right"),
                    translate(QStringLiteral("Bordo destro (verticale)"), QStringLiteral("Right edge (vertical)")) },
                { QStringLiteral("left"),
                    translate(QStringLiteral("Bordo sinistro (verticale)"), QStringLiteral("Left edge (vertical)")) },
            },
            [](const QVariant& v) { store().set(QStringLiteral("overlayPosition"), v.toString()); }));
        first->addRow(new QVPanelSep);
        first->addRow(pickerRow(translate(QStringLiteral("Dimensione"), QStringLiteral("Size")), {},
            doubleKey(QStringLiteral("overlayScale"), 1.0),
            {
                { 0.33, translate(QStringLiteral("Minuscola"), QStringLiteral("Tiny")) },
                { 0.66, translate(QStringLiteral("Piccola"), QStringLiteral("Small")) },
                { 1.0, translate(QStringLiteral("Media"), QStringLiteral("Medium")) },
                { 1.15, translate(QStringLiteral("Grande"), QStringLiteral("Large")) },
            },
            [](const QVariant& v) { store().set(QStringLiteral("overlayScale"), v.toDouble()); }));
    }
    page->addContent(first);

    if (bar) {
        auto* resting = new QVPanelGroup(translate(QStringLiteral("Barra a riposo"), QStringLiteral("Resting bar")));
        MenuFieldLook::Options styles;
        for (const auto& preset : RestingPresets::presets())
            styles.append({ preset.id, preset.name });
        resting->addRow(pickerRow(translate(QStringLiteral("Stile della barra"), QStringLiteral("Bar style")),
            translate(QStringLiteral("Quanto si fa notare quando non stai dettando."),
                QStringLiteral("How much it stands out when you're not dictating.")),
            RestingPresets::nearestPreset(store()), styles,
            [](const QVariant& v) { RestingPresets::applyPreset(v.toString(), store()); }));
        page->addContent(resting);
    }

    auto* theme = new QVPanelGroup(translate(QStringLiteral("Tema"), QStringLiteral("Theme")));
    theme->addRow(themeSelectorRow(changed));
    page->addContent(theme);

    auto* writing = new QVPanelGroup;
    writing->addRow(
        new QVPanelToggle(translate(QStringLiteral("Animazione di scrittura"), QStringLiteral("Writing animation")), {},
            false, writingAnimationOn(store()), [](bool on) { setWritingAnimation(on, store()); }));
    page->addContent(writing);
    return page;
}
