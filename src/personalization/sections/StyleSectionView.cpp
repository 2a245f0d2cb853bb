/*
 * Shows one style tab at a time and keeps it in step with the settings and the installed pack. The
 * constructor makes the lasting frame (header, tab bar, empty body), and rebuild fills the body
 * with either the cleanup page or a category page, each a banner over a column of cards. A user's
 * choice first goes to the settings or the pack store, then the members are updated, and then the
 * whole body is built anew; the cards never change in place. Most rebuilds wait for the event
 * loop, because the click that causes them comes from a widget they remove.
 */
#include "personalization/sections/StyleSectionView.h"

#include "core/SettingsKeys.h"

#include "core/Localization.h"
#include "core/Settings.h"
#include "personalization/PackStore.h"
#include "personalization/sections/SectionParts.h"
#include "personalization/sections/StyleData.h"
#include "personalization/sections/StylePackCreator.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/KitControl.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/QVUnderlineTabBar.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVHeroMessage.h"
#include "uikit/QVToastCenter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Kept for the whole process and apart from any section, so that the tab can be set before the
// first section is made.
std::optional<QString>& screenshotTabSlot()
{
    static std::optional<QString> tab;
    return tab;
}

QVSpeaker speakerOf(const QString& id)
{
    // The position of the id in kPackSpeakerIds becomes the enumerator's value, so the list and
    // QVSpeaker must keep the same order. The text goes through packSpeaker first, since the ids
    // come from pack lines.
    return QVSpeaker(kPackSpeakerIds.indexOf(packSpeaker(id)));
}

// A card the user picks: a rounded surface whose border marks the selection; a click anywhere selects it.
// Tab reaches it, Space and Return pick it; a screen reader hears the card's words and whether it is the one picked.
class PickCard final : public KitControl {
public:
    // The ink is a function of the theme rather than a colour, so each paint asks the theme then
    // in force. Whether the card is selected is fixed for its life: another choice makes new
    // cards.
    PickCard(QWidget* content, bool selected, QColor (*selectedInk)(const QVTheme&), std::function<void()> action)
        : KitControl(QAccessible::RadioButton)
        , m_selected(selected)
        , m_selectedInk(selectedInk)
        , m_action(std::move(action))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(22, 22, 22, 22);
        layout->addWidget(content);
        setCursor(Qt::PointingHandCursor);
        setArrows(Arrows::both);
    }
    void press() override
    {
        if (m_action)
            m_action();
    }
    [[nodiscard]] QString ownText() const override { return KitAccessibility::wordsOf(this); }
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.checkable = true;
        state.checked = m_selected;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = m_selected ? 2 : 1;
        // The outline is drawn half its width inside the edge, or the outer half of the stroke
        // would be clipped: a selected card, with a width of 2, is inset by 1, the others by 0.5.
        const QPainterPath shape
            = KitPaint::rounded(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 16);
        KitPaint::fillAndStroke(
            painter, shape, theme.surface(), m_selected ? m_selectedInk(theme) : theme.divider(), width);
        paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 16));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing the button after dragging off the card picks nothing.
        if (rect().contains(event->position().toPoint()))
            press();
    }

private:
    bool m_selected;
    QColor (*m_selectedInk)(const QVTheme&);
    std::function<void()> m_action;
};

// The photo banner of a style tab: title, lines, actions on the left, the applications' bubbles on the right.
class StyleBanner final : public QWidget {
public:
    struct Action {
        QString title;
        bool primary = false;
        std::function<void()> run;
    };
    StyleBanner(const QString& title, const QStringList& lines, const QList<StyleData::AppIcon>& icons,
        const QList<Action>& actions, const QString& photo)
        : m_photo(photo)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(28, 28, 28, 28);
        row->setSpacing(20);
        // The texts keep to 560 points at the leading edge; the rest of the row stays empty up to the icons.
        auto* texts = new QWidget;
        texts->setMaximumWidth(560);
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* heading = new QLabel(title);
        QFont font = displayTitleFont(26);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        heading->setFont(font);
        heading->setWordWrap(true);
        heading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        column->addWidget(heading);
        for (const QString& line : lines) {
            auto* label = new QLabel(line);
            label->setFont(KitPaint::systemFont(14));
            label->setWordWrap(true);
            label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,214); background: transparent;"));
            column->addWidget(label);
        }
        if (!actions.isEmpty()) {
            // The buttons go on as many lines as a narrow window needs, rather than widening the page.
            auto* buttonRow = new QWidget;
            auto* buttons = new QVWrap(16, buttonRow);
            buttons->setContentsMargins(0, 2, 0, 0);
            for (const Action& action : actions) {
                QFont buttonFont = KitPaint::systemFont(14, action.primary ? QFont::DemiBold : QFont::Medium);
                buttonFont.setUnderline(!action.primary);
                // The primary action is a filled button with dark text; the others are underlined
                // white text on no fill.
                auto* button = new ChipButton(action.title, buttonFont,
                    action.primary ? QColor(0x14, 0x15, 0x16) : QColor(Qt::white),
                    action.primary ? QColor(0xF4, 0xF0, 0xE7) : QColor(Qt::transparent));
                // The connection keeps its own copy of the action, as the list passed to the
                // constructor does not outlive it. With the button as context, the connection ends
                // when the button does.
                QObject::connect(button, &ChipButton::triggered, button, action.run);
                buttons->addWidget(button);
            }
            column->addWidget(buttonRow);
        }
        // The texts take their room first (up to their maximum), the empty stretch what is left.
        row->addWidget(texts, 1);
        row->addStretch(0);
        // Without icons there is no reserved area, and paintEvent then leaves out the plus bubble
        // too.
        if (!icons.isEmpty()) {
            m_icons = icons;
            auto* spacer = new QWidget;
            // Reserves the room that paintEvent draws in. The plus bubble adds one circle to the
            // icons, each 32 after the last: three icons need 46 + 3 * 32 = 142. A change to the
            // size or step there has to be made here as well.
            spacer->setFixedSize(int(46 + (icons.size()) * 32), 46);
            row->addWidget(spacer, 0, Qt::AlignVCenter);
            m_iconArea = spacer;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBannerBackdrop(
            painter, QRectF(rect()), { m_photo, QColor(0x2B, 0x2E, 0x2A), QColor(0x3A, 0x3D, 0x38), 0.66, 0.34, true });
        if (!m_iconArea)
            return;
        // Bubbles 46 across, each overlapping the one before by 14, then the plus bubble.
        const QPointF origin = m_iconArea->geometry().topLeft();
        for (qsizetype i = 0; i <= m_icons.size(); ++i) {
            const QRectF circle(origin.x() + double(i) * 32, origin.y(), 46, 46);
            // The loop runs one step past the last icon for the plus bubble, so this test must
            // guard each use of m_icons[i].
            const bool plus = i == m_icons.size();
            painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
            painter.setBrush(plus ? QColor(255, 255, 255, 41) : m_icons[i].tint);
            painter.drawEllipse(circle);
            KitPaint::symbol(painter, plus ? QStringLiteral("plus") : m_icons[i].symbol, circle.center(),
                plus ? 17 : 19, plus ? QColor(255, 255, 255, 230) : QColor(Qt::white));
        }
    }

private:
    QString m_photo;
    QList<StyleData::AppIcon> m_icons;
    QWidget* m_iconArea = nullptr;
};

// A card's face: a 200-point column with the title and the wrapping subtitle, then the conversation.
QWidget* cardFace(
    QWidget* title, const QFont& subtitleFont, const QString& subtitle, int spacing, QWidget* conversation)
{
    // The layouts make the title and the conversation children of the face, so the caller has a
    // single widget to place and own.
    auto* face = new QWidget;
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(30);
    auto* left = new QWidget;
    left->setFixedWidth(200);
    auto* texts = new QVBoxLayout(left);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(spacing);
    texts->addWidget(title);
    texts->addWidget(new KitText(
        subtitle, subtitleFont, [](const QVTheme& t) { return t.textAt(0.64); }, true));
    // Takes up the spare height, so the title and subtitle stay together at the top of the column.
    texts->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);
    row->addWidget(conversation, 1);
    return face;
}

QColor violetInk(const QVTheme& t)
{
    // A named function because PickCard takes a plain function pointer for its ink; the category
    // cards use this one.
    return t.violet();
}
} // namespace

void StyleSectionView::setScreenshotTab(const std::optional<QString>& tab)
{
    // Only the constructor reads the slot, so a section that already exists keeps its tab.
    screenshotTabSlot() = tab;
}

// The order of the steps matters. The forced tab is written before the tab bar is made, since the
// bar starts from what tab() reads, and m_tone is loaded before the first rebuild, since the cards
// compare themselves with it. The pack view must not be null: resolving a tone dereferences it
// without a check.
StyleSectionView::StyleSectionView(std::shared_ptr<const StylePackView> pack,
    std::shared_ptr<const InstalledPacks> installed, UserDefaults& defaults, Scheduler& scheduler,
    StylePackCreator::Transform rewrite, QWidget* parent)
    : QWidget(parent)
    , m_stylePack(std::move(pack))
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_rewrite(std::move(rewrite))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MainSectionScroll(this);
    layout->addWidget(m_scroll);
    m_scroll->addBlock(new MainPageHeader(translate(QStringLiteral("Stile"), QStringLiteral("Style")), false));
    // The forced tab goes into the settings like a user's choice, so tab() needs no special case,
    // but it also replaces the stored tab.
    if (screenshotTabSlot())
        writeSetting(m_defaults, SettingsKeys::styleActiveTab, *screenshotTabSlot());
    m_tabs = new QVUnderlineTabBar(StyleData::tabs(), tab(), Clock::system(), scheduler);
    connect(m_tabs, &QVUnderlineTabBar::tabChosen, this, &StyleSectionView::setTab);
    m_scroll->addBlock(m_tabs);
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(MainSectionScroll::spacing);
    m_scroll->addBlock(m_body);
    // Puts the Null object in place of a missing source, so that style() can be called below
    // without a check.
    if (!installed) {
        qv::log(QStringLiteral("stile: nessun pacchetto installato da mostrare"));
        installed = std::make_shared<NullInstalledPacks>();
    }
    // The section keeps its own value of the pack and does not hold on to the source; from here
    // on, importPackFile and removePack are what change it.
    m_pack = installed->style();
    reloadTone();
    rebuild();
}

QString StyleSectionView::tab() const
{
    // The setting is the only record of the current tab; no member mirrors it.
    return readSetting(m_defaults, SettingsKeys::styleActiveTab);
}

void StyleSectionView::setTab(const QString& id)
{
    // Written first, because reloadTone, showSelection and the later rebuild all learn the tab by
    // reading the setting back.
    writeSetting(m_defaults, SettingsKeys::styleActiveTab, id);
    reloadTone();
    m_tabs->showSelection(tab());
    // The section is the timer's context, so a pending rebuild is dropped if the section is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void StyleSectionView::reloadTone()
{
    // On a tab that is not a style category, such as the cleanup one, m_tone keeps its last value;
    // cleanupContent does not look at it.
    if (const auto category = styleCategoryFromRaw(tab()))
        m_tone = styleTone(m_defaults, *category, *m_stylePack);
}

// Does nothing when the current tab is not a style category, as there would be no category to
// store the tone under. Otherwise the tone is kept per category, so the same card can be picked on
// one tab and not on another.
void StyleSectionView::selectTone(const QString& id)
{
    const auto category = styleCategoryFromRaw(tab());
    if (!category)
        return;
    // What is shown and stored is the tone resolved against the pack view, not the id as it came
    // from the card.
    m_tone = resolveStyleTone(id, *m_stylePack);
    setStyleTone(m_defaults, *category, m_tone);
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void StyleSectionView::selectLevel(const QString& id)
{
    // No member holds the level: cleanupContent reads it back from the settings when the body is
    // rebuilt.
    writeSetting(m_defaults, SettingsKeys::cleanupLevel, id);
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Serves both importing and replacing. The dialog is opened without blocking, so this returns
// before a file is chosen and the work goes on in importPackFile. Cancelling sends no
// fileSelected: the pack stays, and only the earlier error is gone.
void StyleSectionView::beginPackImport()
{
    m_packError.reset();
    auto* dialog = new QFileDialog(
        this, translate(QStringLiteral("Importa pacchetto di stile"), QStringLiteral("Import style package")));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({ QStringLiteral("*.qvstyle *.json"), QStringLiteral("*") });
    // Nothing else deletes the dialog while the section lives; without this, each import would
    // leave one more child behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { importPackFile(path); });
    dialog->open();
    // Takes the old error row off the page while the dialog is open. The button that led here is
    // part of the removed body, and it outlives this call because rebuild deletes widgets later.
    rebuild();
}

void StyleSectionView::importPackFile(const QString& path)
{
    m_packError.reset();
    // The outcome holds either the installed pack or the text of the error. An error leaves m_pack
    // as it was, so a failed replacement still shows the previous pack, with the error row under
    // the banner.
    auto outcome = StylePacks::installFromFile(path);
    if (auto* pack = std::get_if<StylePack>(&outcome)) {
        m_pack = *pack;
        QVToastCenter::shared().showToast(
            translate(QStringLiteral("Pacchetto «") + pack->nome + QStringLiteral("» importato"),
                QStringLiteral("Package \"") + pack->nome + QStringLiteral("\" imported")),
            QVToastCenter::Kind::success);
    } else {
        m_packError = std::get<QString>(outcome);
    }
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

QWidget* StyleSectionView::creatorSheet() const
{
    // The pointer is a QPointer, so it reads as null once the sheet is destroyed, by whatever
    // path.
    return m_creator ? m_creator->sheet() : nullptr;
}

void StyleSectionView::openCreator()
{
    // One creator at a time: a second request leaves the open sheet, and what was typed in it,
    // untouched.
    if (m_creator)
        return;
    auto* creator = new StylePackCreator(
        [this] {
            // The creator calls this from inside the sheet, so the sheet is deleted later rather
            // than under the running code. The pointer is cleared at once, which lets openCreator
            // make a new sheet before the old one is actually gone.
            if (m_creator)
                m_creator->deleteLater();
            m_creator = nullptr;
        },
        m_rewrite);
    m_creator = new SheetOverlay(creator, this);
    m_creator->show();
}

void StyleSectionView::removePack()
{
    StylePacks::remove(m_defaults);
    m_pack.reset();
    // Comes after the removal, so that the tone shown is resolved again from the settings and the
    // pack view as the removal left them.
    reloadTone();
    QVToastCenter::shared().showToast(translate(QStringLiteral("Pacchetto rimosso"), QStringLiteral("Package removed")),
        QVToastCenter::Kind::success);
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

void StyleSectionView::rebuild()
{
    // A layout item does not own its widget, so each needs its own deletion. The item can go at
    // once; the widget waits for the event loop, since one of its children may be the sender of
    // the signal being handled.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Any tab other than "cleanup" gets the category page, including a stored id that is no known
    // category.
    m_bodyLayout->addWidget(tab() == QStringLiteral("cleanup") ? cleanupContent() : contextContent());
}

QWidget* StyleSectionView::cleanupContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(MainSectionScroll::spacing);
    column->addWidget(new StyleBanner(translate(QStringLiteral("La pulizia automatica vale per tutte le tue dettature"),
                                          QStringLiteral("Automatic cleanup applies to every dictation")),
        { translate(QStringLiteral("Scegli il livello di pulizia applicato ogni volta, in tutte le app."),
              QStringLiteral("Choose the level of cleanup applied every time, in every app.")),
            translate(QStringLiteral(
                          "La dettatura originale non va mai persa: puoi annullare la modifica AI dalla cronologia."),
                QStringLiteral("Your original dictation is never lost: you can undo the AI edit from the history.")) },
        {}, {}, QStringLiteral("ill-privacy-folder")));
    auto* cards = new QVBoxLayout;
    cards->setSpacing(14);
    const QString level = readSetting(m_defaults, SettingsKeys::cleanupLevel);
    for (const StyleData::Tone& card : StyleData::cleanupLevels()) {
        // If the stored level matches no card, none is marked and all of them show the short
        // conversation.
        const bool selected = card.id == level;
        auto* title = new KitText(card.title, displayTitleFont(26), textInk);
        title->setLetterSpacing(-0.4);
        // Each card shows the same message as its own level would write it, followed by a fixed
        // reply.
        QList<QVHeroConversation::Line> lines { { QVSpeaker::mireva, card.body },
            { QVSpeaker::kip,
                translate(
                    QStringLiteral("Sì, ci sono. Ci vediamo là."), QStringLiteral("Yes, I’m in. See you there.")) } };
        if (selected) {
            const QStringList exchange = StyleData::cleanupExchange();
            // The reply above was kip's, so the exchange starts again from mireva: exchange[0] is
            // hers, exchange[1] is kip's, and so on.
            for (qsizetype i = 0; i < exchange.size(); ++i)
                lines.append({ i % 2 == 0 ? QVSpeaker::mireva : QVSpeaker::kip, exchange[i] });
        }
        QWidget* face = cardFace(title, KitPaint::systemFont(14), card.subtitle, 6,
            new QVHeroConversation(lines, selected ? 1.15 : 1.7, int(lines.size()), 17, std::nullopt, nullptr,
                Clock::system(), m_scheduler));
        // Copied because the action outlives the loop, while card refers to a list that ends with
        // it.
        const QString id = card.id;
        cards->addWidget(new PickCard(face, selected, textInk, [this, id] { selectLevel(id); }));
    }
    column->addLayout(cards);
    return content;
}

QWidget* StyleSectionView::contextContent()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(MainSectionScroll::spacing);
    // An unknown tab shows the page of "other". The cards then appear, but selectTone, which
    // checks the tab itself, ignores a pick.
    const QString categoryRaw = styleCategoryFromRaw(tab()) ? tab() : QStringLiteral("other");
    const StyleData::Context context = StyleData::context(categoryRaw);
    QStringList lines { translate(
        QStringLiteral("Lo stile viene applicato automaticamente quando detti in queste app."),
        QStringLiteral("This style is applied automatically when you dictate in these apps.")) };
    if (m_pack)
        lines.append(translate(QStringLiteral("Il pacchetto «") + m_pack->nome
                + QStringLiteral("» è importato: lo trovi come ultima card in ognuna delle quattro categorie."),
            QStringLiteral("The \"") + m_pack->nome
                + QStringLiteral(
                    "\" package is imported: you'll find it as the last card in each of the four categories.")));
    // Creating a package is offered in both cases and is the only primary button. Without a pack
    // there are two actions, create and import; with one there are three, create, replace and
    // remove.
    QList<StyleBanner::Action> actions {
        { translate(QStringLiteral("Crea un pacchetto di stile"), QStringLiteral("Create a style package")), true,
            [this] { openCreator(); } }
    };
    if (!m_pack) {
        actions.append({ translate(QStringLiteral("Importa un pacchetto"), QStringLiteral("Import a package")), false,
            [this] { beginPackImport(); } });
    } else {
        actions.append({ translate(QStringLiteral("Sostituisci il pacchetto"), QStringLiteral("Replace the package")),
            false, [this] { beginPackImport(); } });
        actions.append({ translate(QStringLiteral("Rimuovi il pacchetto"), QStringLiteral("Remove the package")), false,
            [this] { removePack(); } });
    }
    column->addWidget(new StyleBanner(context.bannerTitle, lines, context.icons, actions, QStringLiteral("setup-bg")));
    // The error lives in a member rather than in the row, so it survives rebuilds and tab changes
    // until it is closed, another import starts or the section goes away.
    if (m_packError) {
        auto* error = new ErrorRow(*m_packError);
        connect(error, &ErrorRow::closeRequested, this, [this] {
            m_packError.reset();
            // Deferred because the row that sent the signal is part of the body being replaced.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        column->addWidget(error);
    }
    auto* cards = new QVBoxLayout;
    cards->setSpacing(14);
    for (const StyleCardModel& card : StyleCardModel::cards(categoryRaw, m_pack)) {
        // Matches by raw value, so a card's id must be the raw value of the tone it stands for; a
        // tone without a card leaves all of them unmarked.
        const bool selected = rawValue(m_tone) == card.id;
        QList<QVHeroConversation::Line> conversation;
        for (const PackLine& line : card.base)
            conversation.append({ speakerOf(line.chiParla), line.testo });
        // Only the selected card shows the further lines. The count passed to the conversation
        // below stays that of the base lines: with two base and four further lines, it receives
        // six lines and a count of 2.
        if (selected)
            for (const PackLine& line : card.more)
                conversation.append({ speakerOf(line.chiParla), line.testo });
        QWidget* face = cardFace(new KitText(card.title, KitPaint::systemFont(16, QFont::Medium), textInk, true),
            KitPaint::systemFont(15), card.subtitle, 2,
            new QVHeroConversation(conversation, selected ? 1.15 : 1.7, int(card.base.size()), 17, std::nullopt,
                nullptr, Clock::system(), m_scheduler));
        const QString id = card.id;
        cards->addWidget(new PickCard(face, selected, violetInk, [this, id] { selectTone(id); }));
    }
    column->addLayout(cards);
    return content;
}
