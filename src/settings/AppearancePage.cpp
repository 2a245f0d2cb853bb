/*
 * Builds the appearance page from the stored settings: each control starts from the value read at
 * build time and writes its change straight back. Which rows exist depends on the chosen home, so
 * a change of home or theme builds a fresh page instead of patching the old one. That rebuild is
 * put off to the next event-loop turn, because it starts inside a signal from a row that is about
 * to be deleted. Two static helpers translate between the writing-animation switch and the typing
 * speed stored as text.
 */
#include "settings/AppearancePage.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "onboarding/QVPickerRows.h"
#include "platform/UserDefaults.h"
#include "settings/RestingPresets.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsWidgets.h"
#include "settings/StoredPickerValue.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where the indicator lives and its wave colour, bound to the defaults. A new home changes which rows
// the page holds, so it redraws the page; a new colour shows in the row's own pictures.
QWidget* homeSelectorRow(const SettingsHost& host, std::function<void()> changed)
{
    // The row gets two stored values, the home and the bar colour, but only homeChanged is
    // connected below, so picking a colour does not rebuild the page. The host's notched screen is
    // dereferenced here and must not be null.
    auto* row = new QVHomeSelectorRow(host.defaults(),
        std::make_shared<StoredPickerValue<QString, const char*>>(host.defaults(), SettingsKeys::uiHome),
        std::make_shared<StoredPickerValue<QString, const char*>>(host.defaults(), SettingsKeys::restingBarColor),
        *host.notchedScreen(), host.scheduler());
    QObject::connect(row, &QVHomeSelectorRow::homeChanged, row, [changed] { changed(); });
    return row;
}

// The dark or the light interface; the look is applied by the program's host.
QWidget* themeSelectorRow(SettingsHost& host, std::function<void()> changed)
{
    // The lambda keeps a reference to the host, which must outlive the row. It passes the look on
    // through the host's signal, separately from the rebuild that the connection below asks for.
    auto* row = new QVThemeSelectorRow(
        std::make_shared<StoredPickerValue<bool, bool>>(host.defaults(), SettingsKeys::darkMode),
        [&host](bool dark) { Q_EMIT host.appearanceChanged(dark); });
    QObject::connect(row, &QVThemeSelectorRow::darkModeChanged, row, [changed] { changed(); });
    return row;
}

// Shared by the menu rows of this page. The stored value goes in as a QVariant and the picked one
// comes back as a QVariant, so each caller converts it to the type of its own key before writing.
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
    return readSetting(defaults, SettingsKeys::typingSpeed) != QLatin1String("instant");
}

void AppearancePage::setWritingAnimation(bool on, UserDefaults& defaults)
{
    // The old speed is read first because turning on must not overwrite "natural". Turning off
    // does forget it: "natural" becomes "instant", and turning on again then gives "fast".
    const QString current = readSetting(defaults, SettingsKeys::typingSpeed);
    writeSetting(defaults, SettingsKeys::typingSpeed,
        on ? (current == QLatin1String("natural") ? QStringLiteral("natural") : QStringLiteral("fast"))
           : QStringLiteral("instant"));
}

bool AppearancePage::homeIsBar(const UserDefaults& defaults)
{
    return readSetting(defaults, SettingsKeys::uiHome) == QLatin1String("bar");
}

AppearancePage::AppearancePage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_layout(SettingsWidgets::column(this, 0))
{
    rebuild();
}

void AppearancePage::rebuild()
{
    // On the first call there is no page yet. Later the old one is hidden at once, so that it
    // never shows beside its successor, and deleted through the event loop, since events for its
    // rows may still be under way.
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    // Replaces the pointer to the old page, which from here on is reached only by its pending
    // deletion.
    m_page = buildPage();
    m_layout->addWidget(m_page);
}

QWidget* AppearancePage::buildPage()
{
    auto* page = new QVPanelPage(translate(QStringLiteral("Aspetto"), QStringLiteral("Appearance")));
    // A change made inside a row's own event redraws the page one turn later.
    const auto changed = [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); };
    // Read once for the whole build, so the rows here and the resting-bar group further down agree
    // about the home.
    const bool bar = homeIsBar(m_host.defaults());

    auto* first = new QVPanelGroup(translate(QStringLiteral("Barra di dettatura"), QStringLiteral("Dictation bar")));
    // Every change callback in this build that affects which page is drawn goes through changed.
    // Its timer has the page as context, so a rebuild still waiting when the page is destroyed
    // does not run.
    first->addRow(homeSelectorRow(m_host, changed));
    // The row that keeps the bar always shown has a meaning only when the home is the bar; for
    // another home it is left out, and its stored value is not touched.
    if (bar) {
        first->addRow(new QVPanelSep);
        first->addRow(new QVPanelToggle(translate(QStringLiteral("Mostra sempre la barra Quenvale"),
                                            QStringLiteral("Show Quenvale Bar at all times")),
            {}, false, readSetting(m_host.defaults(), SettingsKeys::overlayEnabled), m_host.scheduler(),
            [&defaults = m_host.defaults()](bool on) { writeSetting(defaults, SettingsKeys::overlayEnabled, on); }));
    }
    first->addRow(new QVPanelSep);
    // Offered for every home, so it stands between the two bar-only blocks and outside their
    // conditions.
    first->addRow(new QVPanelToggle(translate(QStringLiteral("Onda al cursore"), QStringLiteral("Cursor wave")),
        translate(QStringLiteral("Mentre ascolto e mentre scrivo, accanto al punto in cui comparirà il testo: onda, "
                                 "parola e secondi. Se l'app non dice dov'è il cursore, l'indicatore va nella barra."),
            QStringLiteral("While listening and while writing, next to the spot where the text will appear: wave, word "
                           "and seconds. If the app won't say where the cursor is, the indicator moves into the bar.")),
        false, readSetting(m_host.defaults(), SettingsKeys::caretIndicator), m_host.scheduler(),
        [&defaults = m_host.defaults()](bool on) { writeSetting(defaults, SettingsKeys::caretIndicator, on); }));
    if (bar) {
        first->addRow(new QVPanelSep);
        // The first item of each pair is the value stored, the second the label shown. The stored
        // words stay the same in both languages, so changing the interface language does not
        // disturb the setting; picking "Top (horizontal)" writes "top".
        first->addRow(pickerRow(translate(QStringLiteral("Posizione"), QStringLiteral("Position")), {},
            readSetting(m_host.defaults(), SettingsKeys::overlayPosition),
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
            [&defaults = m_host.defaults()](
                const QVariant& v) { writeSetting(defaults, SettingsKeys::overlayPosition, v.toString()); }));
        first->addRow(new QVPanelSep);
        first->addRow(pickerRow(translate(QStringLiteral("Dimensione"), QStringLiteral("Size")), {},
            readSetting(m_host.defaults(), SettingsKeys::overlayScale),
            {
                { 0.33, translate(QStringLiteral("Minuscola"), QStringLiteral("Tiny")) },
                { 0.66, translate(QStringLiteral("Piccola"), QStringLiteral("Small")) },
                { 1.0, translate(QStringLiteral("Media"), QStringLiteral("Medium")) },
                { 1.15, translate(QStringLiteral("Grande"), QStringLiteral("Large")) },
            },
            [&defaults = m_host.defaults()](
                const QVariant& v) { writeSetting(defaults, SettingsKeys::overlayScale, v.toDouble()); }));
    }
    page->addContent(first);

    if (bar) {
        auto* resting = new QVPanelGroup(translate(QStringLiteral("Barra a riposo"), QStringLiteral("Resting bar")));
        // The list is built from the presets themselves, so a preset added there appears in this
        // menu without a change here. The id is what comes back when one is picked; the name is
        // only shown.
        MenuFieldLook::Options styles;
        for (const auto& preset : RestingPresets::presets())
            styles.append({ preset.id, preset.name });
        // The selection is worked out from the current settings by nearestPreset() rather than
        // read from a key of its own, and a pick is handed to applyPreset() instead of being
        // written here.
        resting->addRow(pickerRow(translate(QStringLiteral("Stile della barra"), QStringLiteral("Bar style")),
            translate(QStringLiteral("Quanto si fa notare quando non stai dettando."),
                QStringLiteral("How much it stands out when you're not dictating.")),
            RestingPresets::nearestPreset(m_host.defaults()), styles,
            [&defaults = m_host.defaults()](
                const QVariant& v) { RestingPresets::applyPreset(v.toString(), defaults); }));
        page->addContent(resting);
    }

    auto* theme = new QVPanelGroup(translate(QStringLiteral("Tema"), QStringLiteral("Theme")));
    // A theme change asks for the same deferred rebuild as a change of home, so the rows are
    // created anew after it.
    theme->addRow(themeSelectorRow(m_host, changed));
    page->addContent(theme);

    auto* writing = new QVPanelGroup;
    // The switch sits on top of a text setting: its start value and its callback both go through
    // the static helpers, which keep "natural" and "fast" as two forms of on.
    writing->addRow(
        new QVPanelToggle(translate(QStringLiteral("Animazione di scrittura"), QStringLiteral("Writing animation")), {},
            false, writingAnimationOn(m_host.defaults()), m_host.scheduler(),
            [&defaults = m_host.defaults()](bool on) { setWritingAnimation(on, defaults); }));
    page->addContent(writing);
    return page;
}
