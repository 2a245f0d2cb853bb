// The kit's scenes for the offscreen renderer: every component in fixed, settled states.
#include "uikit/UIShots.h"

#include "platform/Clipboard.h"
#include "uikit/ChangePopoverButton.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPopover.h"
#include "uikit/LanguageChoiceList.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVActionMenuView.h"
#include "uikit/QVBarColorRow.h"
#include "uikit/QVButton.h"
#include "uikit/QVCard.h"
#include "uikit/QVCheckBurst.h"
#include "uikit/QVConfetti.h"
#include "uikit/QVEyebrow.h"
#include "uikit/QVHeroImage.h"
#include "uikit/QVIconButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVMascot.h"
#include "uikit/QVMenuField.h"
#include "uikit/QVModalCard.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelPickerRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVPanelToggle.h"
#include "uikit/QVSharePicker.h"
#include "uikit/QVToastCenter.h"
#include "uikit/QVToastOverlay.h"
#include "uikit/ToastLook.h"
#include "uikit/QVToggle.h"
#include "uikit/StillClock.h"
#include "uikit/StillScheduler.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace UIShots {

namespace {

// The kit's pictures stand at one morning, and nothing scheduled runs (stillFrames()).
StillClock& stillTime()
{
    // Made on first use and alive to the end of the program, so widgets may keep a reference to
    // it. The scenes share it, so none of them may advance it, or later pictures would show
    // another time.
    static StillClock time(QDateTime(QDate(2025, 3, 14), QTime(9, 0)));
    return time;
}

KitText* plain(const QString& text, double points, QFont::Weight weight = QFont::Normal, double opacity = 1)
{
    // The colour is a function of the theme, so the same text suits light and dark. The opacity is
    // captured by value, as the function is used after this call has returned.
    return new KitText(
        text, KitPaint::systemFont(points, weight), [opacity](const QVTheme& t) { return t.textAt(opacity); });
}

QWidget* cardScene(ColorScheme)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The content has no margins of its own, so the layout's default ones do not add to the space
    // inside the card.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new QVEyebrow(QStringLiteral("Sviluppo")));
    column->addWidget(plain(QStringLiteral("Server locali"), 17, QFont::DemiBold));
    column->addWidget(
        plain(QStringLiteral("Riconoscimento e modello linguistico in esecuzione."), 13, QFont::Normal, 0.64));
    auto* field = new KitTextField(FieldLook::Kind::card, QStringLiteral("Indirizzo del server"));
    column->addWidget(field);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new QVButton(QStringLiteral("Riavvia"), { ButtonLook::Style::primary }));
    // The options are filled by position. A field inserted before the last one used here would
    // change what these buttons show without a compile error, as the flags are all plain booleans.
    row->addWidget(new QVButton(QStringLiteral("Ferma"), { ButtonLook::Style::ghost, false, true }));
    // The stretch takes the spare width, which keeps both buttons at their own size on the left.
    row->addStretch(1);
    column->addLayout(row);
    auto* card = new QVCard(content);
    card->setFixedWidth(420);
    return card;
}

QWidget* buttonsScene(ColorScheme)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(14);
    using S = ButtonLook::Style;
    // One entry for each button in its normal state. The styles that come with a third flag appear
    // twice, once plain and once with it, so the two can be compared.
    const QList<std::pair<QString, QVButton::Options>> buttons = {
        { QStringLiteral("Continua"), { S::primary } },
        { QStringLiteral("Compatto"), { S::primary, true } },
        { QStringLiteral("Annulla"), { S::ghost } },
        { QStringLiteral("Elimina"), { S::ghost, false, true } },
        { QStringLiteral("Modifica"), { S::soft } },
        { QStringLiteral("Rimuovi"), { S::soft, false, true } },
        { QStringLiteral("Salva"), { S::dark } },
        { QStringLiteral("Condividi"), { S::share } },
    };
    // Four to a row: entry 5 goes to row 1, column 1. The eight entries fill rows 0 and 1 exactly,
    // and the buttons below are put in rows 2 and 3 by hand, so a ninth entry would land on the
    // disabled one.
    for (int i = 0; i < buttons.size(); ++i)
        layout->addWidget(new QVButton(buttons[i].first, buttons[i].second), i / 4, i % 4, Qt::AlignLeft);
    auto* disabled = new QVButton(QStringLiteral("Disattivato"), { S::primary });
    disabled->setEnabled(false);
    layout->addWidget(disabled, 2, 0, Qt::AlignLeft);
    auto* pressed = new QVButton(QStringLiteral("Premuto"), { S::ghost });
    // Sets the held state directly, as no mouse presses anything in a still picture.
    pressed->setPressed(true);
    layout->addWidget(pressed, 2, 1, Qt::AlignLeft);
    auto* wide = new QVButton(QStringLiteral("A tutta larghezza"), { S::primary, false, false, true });
    // Spans all four columns and has no alignment, so it fills them; AlignLeft keeps the other
    // buttons at their own width.
    layout->addWidget(wide, 3, 0, 1, 4);
    return grid;
}

QWidget* modalScene(ColorScheme)
{
    auto* field = new KitTextField(FieldLook::Kind::modal, QStringLiteral("Nome dell'audio"));
    // The field gets a text of its own, with an accented letter, so the card is pictured with a
    // name already filled in.
    field->setText(QStringLiteral("Riunione del lunedì"));
    auto* card = new QVModalCard({ QStringLiteral("Rinomina audio"),
                                     QStringLiteral("Il nuovo nome compare nell'elenco degli audio importati e nelle "
                                                    "esportazioni."),
                                     QStringLiteral("Rinomina"), QStringLiteral("Annulla") },
        500, field);
    return card;
}

// A host with the toast settled at its top centre.
QWidget* toastHost(const QString& text, QVToastCenter::Kind kind)
{
    auto* host = new QWidget;
    // The host has no layout and so no size hint of its own; the expanding policy lets it be
    // stretched to the space it is given.
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The centre is created without a parent and adopted on the next line, so it goes away with
    // the host. The overlay refers to the same centre, which makes the host the owner of both.
    auto* center = new QVToastCenter(stillTime(), stillFrames(), [] {});
    center->setParent(host);
    // The toast is shown before the overlay exists, so the overlay starts with it and needs no
    // later event to bring it up.
    center->showToast(text, kind);
    auto* overlay = new QVToastOverlay(*center, host);
    overlay->setStill(true);
    return host;
}

QWidget* toastScene(ColorScheme)
{
    return toastHost(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
}

QWidget* toastOffScene(ColorScheme)
{
    return toastHost(QStringLiteral("Quenvale è in pausa"), QVToastCenter::Kind::off);
}

// The toast half-way through replacing its text in place. Its time moves, so it is its own.
QWidget* toastCrossFadeScene(ColorScheme)
{
    // Starts at the same moment as the shared clock, but advancing it leaves the other scenes'
    // time alone.
    StillClock& time = keptStillClock(stillTime().now());
    auto* host = new QWidget;
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* center = new QVToastCenter(time, stillFrames(), [] {});
    center->setParent(host);
    center->showToast(QStringLiteral("Trascrizione copiata"), QVToastCenter::Kind::success);
    // The first text stands for a second before the next one arrives, so the second showToast()
    // finds a toast on show and replaces its text.
    time.advance(std::chrono::seconds(1));
    center->showToast(QStringLiteral("Esportazione non riuscita"), QVToastCenter::Kind::off);
    // Stops the clock half a fade after the second text came: a fade of 200 ms would be caught at
    // 100 ms. The overlay is built after the last step, so the first state it sees is this one.
    time.advance(ToastTextFade::textFade / 2);
    new QVToastOverlay(*center, host);
    return host;
}

QWidget* switchesScene(ColorScheme)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(18);
    // Counts all the switches, not the columns of one row: the quotient by 4 is the row and the
    // remainder the column. The seventh switch, at count 6, goes to row 1, column 2, and the
    // twelve calls fill three rows.
    int column = 0;
    auto add = [&](bool on, QVM3Switch::Options options, bool pressed, bool enabled) {
        auto* s = new QVM3Switch(on, options, stillTime(), stillFrames());
        s->setPressedForShot(pressed);
        s->setEnabled(enabled);
        layout->addWidget(s, column / 4, column % 4, Qt::AlignCenter);
        ++column;
    };
    using Size = SwitchLook::Size;
    // The first six come in pairs, off and then on: regular, regular with the second option, and
    // compact.
    add(false, { Size::regular }, false, true);
    add(true, { Size::regular }, false, true);
    add(false, { Size::regular, true }, false, true);
    add(true, { Size::regular, true }, false, true);
    add(false, { Size::compact }, false, true);
    add(true, { Size::compact }, false, true);
    // From here on the states are single ones: held down, with its own colour, and with the fifth
    // option on and off. The last two are disabled, again on and off.
    add(false, { Size::regular }, true, true);
    add(true, { Size::regular, false, QColor(229, 72, 77) }, false, true);
    add(true, { Size::regular, true, std::nullopt, false, true }, false, true);
    add(false, { Size::regular, true, std::nullopt, false, true }, false, true);
    add(true, { Size::regular }, false, false);
    add(false, { Size::regular }, false, false);
    return grid;
}

QWidget* toggleStyleScene(ColorScheme)
{
    auto* column = new QWidget;
    // The fixed width gives the toggles one common width, so the switch of a short label lines up
    // with that of a long one.
    column->setFixedWidth(320);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(6);
    using Size = QVToggleStyle::Size;
    layout->addWidget(
        new QVToggle(QStringLiteral("Suoni"), true, { Size::regular, true, std::nullopt }, stillFrames()));
    layout->addWidget(
        new QVToggle(QStringLiteral("Avvia all'accesso"), false, { Size::regular, true, std::nullopt }, stillFrames()));
    layout->addWidget(
        new QVToggle(QStringLiteral("Compatto"), true, { Size::compact, false, std::nullopt }, stillFrames()));
    layout->addWidget(
        new QVToggle(QStringLiteral("Con tinta"), true, { Size::regular, false, QColor(229, 72, 77) }, stillFrames()));
    // Kept in a variable because it is disabled after it is made; the toggles above go straight
    // into the layout.
    auto* disabled
        = new QVToggle(QStringLiteral("Non disponibile"), false, { Size::regular, false, std::nullopt }, stillFrames());
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    return column;
}

// The change button with its popover open below it, holding the dictation language list.
QWidget* changePopoverScene(ColorScheme scheme)
{
    auto* holder = new QWidget;
    // The holder has no layout. Its children are moved and sized by hand, and its rectangle later
    // serves as the visible area for the popover.
    holder->setFixedSize(420, 400);
    LanguageChoiceLook::Options options;
    // The codes are plain ASCII and are read as Latin-1. The names hold letters such as Č and â
    // and have to be read as UTF-8, or those letters would come out as several wrong ones.
    const char* const names[][2]
        = { { "it", "Italiano" }, { "en", "English" }, { "de", "Deutsch" }, { "fr", "Français" }, { "es", "Español" },
              { "pt", "Português" }, { "nl", "Nederlands" }, { "pl", "Polski" }, { "sv", "Svenska" }, { "da", "Dansk" },
              { "fi", "Suomi" }, { "no", "Norsk" }, { "cs", "Čeština" }, { "ro", "Română" } };
    for (const auto& name : names)
        options.append({ QString::fromLatin1(name[0]), QString::fromUtf8(name[1]) });
    // A maker of lists, not one list: the button gets the function and the popover below its own
    // list, as a widget can sit in only one parent. The options are captured by value, so it still
    // works after this function has returned.
    auto list = [options] {
        return new LanguageChoiceList(QStringLiteral("Lingua con cui detti"), options, QStringLiteral("it"),
            [](const QString&) {});
    };
    auto* change = new ChangePopoverButton(QStringLiteral("Modifica"), list, holder);
    change->move(170, 16);
    // With no layout to do it, the button is sized here. This has to come before placeFor(), which
    // uses its geometry as the anchor.
    change->resize(change->sizeHint());
    // The renderer draws no second window: the popover is laid into the scene where it would float.
    auto* popover = new KitPopover(
        change->button(), list(), ChangePopoverButton::contentPadding, ChangePopoverButton::popoverWidth);
    // Qt::Widget replaces the flags of a floating window, so the popover becomes an ordinary child
    // and appears with the holder. popUp() is not called, as it would place it by screen
    // coordinates and start watching for clicks.
    popover->setParent(holder, Qt::Widget);
    // The constructor took the scheme from the anchor. The scene's scheme is set on the popover
    // itself, because its paintEvent() reads it from there.
    QVTheme::setScheme(popover, scheme);
    // Both rectangles are in the holder's coordinates, the ones the popover is moved in now that
    // it is a child.
    popover->placeFor(QRectF(change->geometry()), QRectF(holder->rect()));
    return holder;
}

// A menu field with its list open below it.
QWidget* menuFieldScene(ColorScheme scheme)
{
    auto* holder = new QWidget;
    holder->setFixedSize(360, 220);
    auto* field = new QVMenuField(
        { { QStringLiteral("it"), QStringLiteral("Italiano") }, { QStringLiteral("en"), QStringLiteral("English") },
            { QStringLiteral("auto"), QStringLiteral("Rileva automaticamente") } },
        QStringLiteral("en"), holder);
    field->resize(field->sizeHint());
    // Centred by its width, so the resize has to come first: a field 200 wide in the 360 of the
    // holder starts at x 80.
    field->move((holder->width() - field->width()) / 2, 16);
    // No padding and no fixed width: the list reaches the panel's edges and decides how wide it
    // is.
    auto* popover = new KitPopover(field, field->makeList(), 0, std::nullopt);
    popover->setParent(holder, Qt::Widget);
    QVTheme::setScheme(popover, scheme);
    popover->placeFor(QRectF(field->geometry()), QRectF(holder->rect()));
    return holder;
}

QWidget* hoverTipScene(ColorScheme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 44, 20, 20);
    layout->setSpacing(6);
    for (const char* name : { "play", "doc.on.doc", "flag" }) {
        // The name also decides the last option, which is true for "play" alone, so one button
        // shows that state beside two that do not.
        const QString symbol = QString::fromLatin1(name);
        layout->addWidget(new QVIconButton({ symbol, 26, 13, QStringLiteral("Play audio"), 7,
                                               std::chrono::milliseconds(500), symbol == QStringLiteral("play") },
            stillFrames()));
    }
    return row;
}

QWidget* actionMenuScene(ColorScheme)
{
    QList<QVActionMenuItem> items;
    // The flags default to false, so a plain entry gives only its title and icon. They are
    // positional: to disable an entry, the destructive flag has to be written out first, as for
    // "Extract audio" below.
    auto item = [](const char* title, const char* icon, bool destructive = false, bool disabled = false) {
        QVActionMenuItem i;
        i.title = QString::fromUtf8(title);
        i.icon = QString::fromLatin1(icon);
        i.destructive = destructive;
        i.disabled = disabled;
        return i;
    };
    items << item("Rename", "pencil") << item("Summarize again", "sparkles")
          << item("Extract audio", "square.and.arrow.down", false, true) << item("Delete", "trash", true);
    return new QVActionMenuView(items, {}, true, stillFrames());
}

QWidget* settingsScene(ColorScheme)
{
    auto* page = new QVPanelPage(
        QStringLiteral("Generali"), new QVButton(QStringLiteral("Ripristina"), { ButtonLook::Style::soft }));
    auto* group = new QVPanelGroup(QStringLiteral("Dettatura"));
    group->addRow(new QVPanelToggle(QStringLiteral("Suoni"),
        QStringLiteral("Un breve suono all'inizio e alla fine di ogni dettatura."), true, true, stillFrames()));
    // A separator is a row like the others and is added by hand, so a row put in later needs its
    // own separator before it.
    group->addRow(new QVPanelSep);
    group->addRow(new QVPanelToggle(QStringLiteral("Avvia all'accesso"), {}, false, false, stillFrames()));
    group->addRow(new QVPanelSep);
    const MenuFieldLook::Options languages
        = { { QStringLiteral("it"), QStringLiteral("Italiano") }, { QStringLiteral("en"), QStringLiteral("English") } };
    group->addRow(new QVPanelPickerRow(
        { QStringLiteral("Lingua"), {}, QStringLiteral("gearshape"), false }, QStringLiteral("it"), languages));
    group->addRow(new QVPanelSep);
    // The maker returns an empty widget, as the popover is not opened in this picture and only the
    // button shows.
    group->addRow(new QVPanelRow({ QStringLiteral("Lingua con cui detti"), QStringLiteral("Italiano"), {}, false },
        new ChangePopoverButton(QStringLiteral("Modifica"), [] { return new QWidget; })));
    page->addContent(group);
    page->addContent(PanelTexts::caption(QStringLiteral("La lingua vale per le nuove dettature.")));
    // A group without a title, beside the titled one above, so the page shows both kinds.
    auto* second = new QVPanelGroup;
    second->addRow(new QVBarColorRow(QStringLiteral("#1b1c1e")));
    second->addRow(new QVPanelSep);
    auto* field = new KitTextField(FieldLook::Kind::panel, QStringLiteral("Nome"));
    // A fixed width keeps the field from stretching or shrinking with the row it stands in.
    field->setFixedWidth(240);
    second->addRow(new QVPanelRow({ QStringLiteral("Nome"), {}, {}, false }, field));
    page->addContent(second);
    page->addContent(PanelTexts::footnote(QStringLiteral("Le impostazioni si salvano da sole.")));
    page->addContent(PanelTexts::footerLinks(QStringLiteral("Quenvale 0.1"), QStringLiteral("Privacy")));
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return page;
}

QWidget* celebrationScene(ColorScheme)
{
    auto* holder = new QWidget;
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid serves to stack, not to line up: both widgets go into cell 0, 0 and share its whole
    // area. The burst is added last and so lies over the confetti.
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* confetti = new QVConfetti(stillTime(), stillFrames());
    // Each animation is frozen at a moment of its own, 2.0 here and 0.9 for the burst, so the
    // picture does not depend on when it is taken.
    confetti->freezeAt(2.0);
    auto* burst = new QVCheckBurst(QColor::fromRgbF(0.2f, 0.78f, 0.35f), stillTime(), stillFrames());
    burst->freezeAt(0.9);
    layout->addWidget(confetti, 0, 0);
    layout->addWidget(burst, 0, 0);
    return holder;
}

QWidget* mascotScene(ColorScheme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    // The row follows allMascotPoses(), so a pose added there appears here without a change; each
    // takes 96 and the spacing of 16.
    for (QVMascotPose pose : allMascotPoses())
        layout->addWidget(new QVMascot(pose, 96));
    return row;
}

QWidget* shareScene(ColorScheme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(16);
    // Nothing is clicked in a picture: the pickers copy to no clipboard.
    layout->addWidget(new QVSharePicker(Clipboard::makeNull(), QStringLiteral("https://quenvale.app/r/abc"),
        QStringLiteral("Condividi link"), stillFrames()));
    // The second picker is made without a link, so the picture holds both cases side by side.
    layout->addWidget(
        new QVSharePicker(Clipboard::makeNull(), {}, QStringLiteral("Niente da condividere"), stillFrames()));
    return row;
}

QWidget* heroScene(ColorScheme)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(24);
    layout->addWidget(new QVHeroImage(QStringLiteral("quenvale"), 128, 64, QStringLiteral("mic")));
    // A missing icon: the symbol at 80 % of the size.
    layout->addWidget(
        new QVHeroImage(QStringLiteral("non-esiste"), 128, 64, QStringLiteral("mic"), QColor(91, 196, 228)));
    return row;
}

// Each interactive control as the keyboard leaves it: the focus ring the kit draws for all of them.
QWidget* keyboardFocusScene(ColorScheme)
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(18);
    // Gathers the controls as they are placed, so the rings can be set in one pass at the end and
    // a control added later is not forgotten.
    QList<KitControl*> focused;
    auto add = [&](KitControl* control, int row, int column) {
        layout->addWidget(control, row, column, Qt::AlignCenter);
        focused.append(control);
    };
    add(new QVM3Switch(false, { SwitchLook::Size::regular }, stillTime(), stillFrames()), 0, 0);
    add(new QVM3Switch(
            true, { SwitchLook::Size::regular, false, std::nullopt, false, true }, stillTime(), stillFrames()),
        0, 1);
    add(new QVIconButton(
            { QStringLiteral("doc.on.doc"), 26, 13, QStringLiteral("Copia"), 7, std::chrono::milliseconds(500), false },
            stillFrames()),
        0, 2);
    using S = ButtonLook::Style;
    add(new QVButton(QStringLiteral("Continua"), { S::primary }), 1, 0);
    add(new QVButton(QStringLiteral("Annulla"), { S::ghost }), 1, 1);
    add(new QVButton(QStringLiteral("Salva"), { S::dark }), 1, 2);
    add(new QVMenuField({ { QStringLiteral("it"), QStringLiteral("Italiano") },
                            { QStringLiteral("en"), QStringLiteral("English") } },
            QStringLiteral("it")),
        2, 0);
    add(new QVButton(QStringLiteral("Modifica"), { S::soft }), 2, 1);
    // Real focus could show the ring on one control at a time, as only one widget holds it; the
    // setter puts it on all eight at once.
    for (KitControl* control : focused)
        control->setFocusRingForShot(true);
    return grid;
}

} // namespace

const QList<Scene>& kitScenes()
{
    // Built on the first call and kept to the end of the program, so the returned reference stays
    // good. The entries hold functions, and no widget is made until one is called. The scene
    // functions are local to this file, so a new scene can be drawn only once it is listed here.
    static const QList<Scene> scenes = {
        { QStringLiteral("card"), 520, 320, cardScene },
        { QStringLiteral("buttons"), 640, 260, buttonsScene },
        { QStringLiteral("modal-card"), 600, 320, modalScene },
        { QStringLiteral("toast"), 600, 120, toastScene },
        { QStringLiteral("toast-off"), 600, 120, toastOffScene },
        { QStringLiteral("toast-crossfade"), 600, 120, toastCrossFadeScene },
        { QStringLiteral("switches"), 420, 200, switchesScene },
        { QStringLiteral("toggle-style"), 400, 260, toggleStyleScene },
        { QStringLiteral("change-popover"), 460, 440, changePopoverScene },
        { QStringLiteral("menu-field"), 400, 240, menuFieldScene },
        { QStringLiteral("hover-tip"), 300, 120, hoverTipScene },
        { QStringLiteral("action-menu"), 320, 260, actionMenuScene },
        { QStringLiteral("settings-page"), 940, 640, settingsScene },
        { QStringLiteral("celebration"), 360, 260, celebrationScene },
        { QStringLiteral("mascot"), 860, 160, mascotScene },
        { QStringLiteral("share-picker"), 520, 100, shareScene },
        { QStringLiteral("hero-image"), 240, 120, heroScene },
        { QStringLiteral("keyboard-focus"), 420, 220, keyboardFocusScene },
    };
    return scenes;
}

} // namespace UIShots
