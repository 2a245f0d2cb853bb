/*
 * Draws the dictionary section from a DictionaryModel and passes the user's actions back to it.
 * The constructor sets up the fixed header and scroll area, then rebuild() fills the body with new
 * widgets chosen by the model's filter, banner, pack and team state. A click calls the model, its
 * changed() signal queues another rebuild, and the new widgets read the new state, so nothing in
 * the body is updated in place. Text entry goes through presentTextSheet(), whose overlay is a
 * child of the view and not of the body, so an open sheet and its typed text survive a rebuild.
 */
#include "personalization/sections/DictionarySectionView.h"

#include "core/SettingChanges.h"
#include "core/AccountScope.h"
#include "core/Localization.h"
#include "uikit/KitControl.h"
#include "personalization/sections/PromoBanners.h"
#include "personalization/sections/SectionParts.h"
#include "platform/Text.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVM3Switch.h"
#include "uikit/QVModalCard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Callers hand this function itself to KitText instead of a finished colour, so the ink is worked
// out from whichever theme is passed in. It uses the same 0.64 strength as the label of an
// unselected FilterChip.
QColor secondaryInk(const QVTheme& t)
{
    return t.textAt(0.64);
}

// Returns a widget without a parent and writes its layout through out, which must not be null. The
// widget owns the layout, and the caller has to put the widget into another layout or box to give
// it an owner. Margins start at zero, so any inset is one the caller sets on the widget itself, as
// learnRow() and rowsBlock() do.
QWidget* hbox(int spacing, QHBoxLayout** out)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *out = layout;
    return widget;
}

// The vertical twin of hbox(), with the same ownership: the layout written to out lives as long as
// the returned widget.
QWidget* vbox(int spacing, QVBoxLayout** out)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    *out = layout;
    return widget;
}

// A filter chip: the label, and under it a 2 pt bar in the text colour when selected.
// A tab of the bar: Tab reaches it, the arrows go to its neighbours, Space and Return choose it.
class FilterChip final : public KitControl {
public:
    // Selection is fixed at construction. Choosing another filter doesn't repaint this chip; the
    // model changes and rebuild() makes a new row of chips with the right one marked.
    FilterChip(const QString& label, bool selected, std::function<void()> action)
        : KitControl(QAccessible::PageTab)
        , m_label(label)
        , m_selected(selected)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setArrows(Arrows::horizontal);
    }
    // Mouse release ends here as well, so pointer and keyboard activation share one path. An empty
    // action makes the press do nothing.
    void press() override
    {
        if (m_action)
            m_action();
    }
    [[nodiscard]] QString ownText() const override { return m_label; }
    // Reports the selection to assistive technology, which can't see the bar or the heavier weight
    // that show it on screen.
    void addAccessibleState(QAccessible::State& state) const override
    {
        state.selectable = true;
        state.selected = m_selected;
    }
    // Measures with the font that paintEvent() uses, so the wider DemiBold label of a selected
    // chip still fits. Width is rounded up with 1 to spare: a label measuring 40.3 gives 41 + 1 =
    // 42. Height is the text, a gap of 7 and the bar of 2: a text height of 17 gives 26.
    QSize sizeHint() const override
    {
        const QFontMetricsF m(font14());
        return { int(std::ceil(m.horizontalAdvance(m_label))) + 1, int(std::ceil(m.height() + 7 + 2)) };
    }

protected:
    // The label takes the top m.height() of the chip and the bar the last 2, which leaves the gap
    // of 7 from sizeHint() between them. With a height of 26 the bar covers 24 to 26. Antialiasing
    // is turned on only after the bar is filled, for the rounded focus ring, which is drawn last
    // so that it lies on top.
    void paintEvent(QPaintEvent*) override
    {
        const QVTheme theme(QVTheme::schemeOf(this));
        QPainter painter(this);
        painter.setFont(font14());
        painter.setPen(m_selected ? theme.text() : theme.textAt(0.64));
        const QFontMetricsF m(font14());
        painter.drawText(QRectF(0, 0, width(), m.height()), Qt::AlignCenter, m_label);
        if (m_selected)
            painter.fillRect(QRectF(0, height() - 2, width(), 2), theme.text());
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, KitPaint::rounded(QRectF(rect()), 4));
    }
    // Acts on release and only inside the chip, so the user can cancel by dragging off before
    // letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            press();
    }

private:
    // The weight depends on the selection, so measuring and painting must both take the font from
    // here or the label could be cut off.
    QFont font14() const { return KitPaint::systemFont(14, m_selected ? QFont::DemiBold : QFont::Normal); }
    QString m_label;
    bool m_selected;
    std::function<void()> m_action;
};

// The automatic terms' sparkle, drawn (no emoji face is sure to be installed): a four-pointed star and a small one.
class SparkleMark final : public QWidget {
public:
    SparkleMark() { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xE6, 0xB8, 0x00));
        // Draws a star with its tips at distance r above, right, below and left of c. Each side is
        // a curve whose control point is the centre itself, which pulls the side inwards and gives
        // the concave sparkle shape.
        const auto star = [&painter](QPointF c, double r) {
            QPainterPath path;
            path.moveTo(c.x(), c.y() - r);
            path.quadTo(c, QPointF(c.x() + r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() + r));
            path.quadTo(c, QPointF(c.x() - r, c.y()));
            path.quadTo(c, QPointF(c.x(), c.y() - r));
            painter.drawPath(path);
        };
        // Both stars fit the fixed 14 by 14 size: the large one spans 0 to 12 across and 2 to 14
        // down, the small one 9 to 14 across and 0.5 to 5.5 down. Changing a centre or radius
        // means checking these bounds, since painting is clipped to the widget.
        star(QPointF(6, 8), 6);
        star(QPointF(11.5, 3), 2.5);
    }
};

// The bar behind the chips: a 1 pt divider along the bottom edge.
class FilterBar final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), QVTheme(QVTheme::schemeOf(this)).divider());
    }
};
} // namespace

// Builds the lasting frame first, then connects to the model, loads it and draws. The model keeps
// using defaults, so that object has to outlive this view.
DictionarySectionView::DictionarySectionView(UserDefaults& defaults, Scheduler& scheduler, DictionaryModel::Roles roles,
    std::optional<QStringList> demoTerms, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_model(std::make_unique<DictionaryModel>(defaults, std::move(roles), std::move(demoTerms)))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MainSectionScroll(this);
    layout->addWidget(m_scroll);
    auto* add = new QVButton(translate(QStringLiteral("Aggiungi nuovo"), QStringLiteral("Add new")),
        { ButtonLook::Style::dark, false, false, false });
    add->setAction([this] { openAddSheet(); });
    m_scroll->addBlock(
        new MainPageHeader(translate(QStringLiteral("Dizionario"), QStringLiteral("Dictionary")), false, add));
    // The body stays for the life of the view and only its contents are replaced, so the header
    // and the scroll area are not recreated when the model changes.
    m_body = vbox(MainSectionScroll::spacing, &m_bodyLayout);
    m_scroll->addBlock(m_body);

    // The rebuild waits for the next turn of the event loop because changed() can be emitted from
    // inside a click on a chip, switch or button that rebuild() is about to discard. With this as
    // the context of the timer, a rebuild still pending when the view is destroyed is dropped.
    connect(
        m_model.get(), &DictionaryModel::changed, this, [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
    // Loading comes after the connection, so a changed() emitted during or after load() is heard.
    // The direct rebuild() below gives the view its first content without waiting for such a
    // signal.
    m_model->load();
    rebuild();
}

// The members go before the QWidget base deletes the child widgets, so the model is already gone
// by then. A child's destructor must therefore not call back into it.
DictionarySectionView::~DictionarySectionView() = default;

// Null while no sheet is open, so callers have to check the result.
QWidget* DictionarySectionView::sheet() const
{
    return m_sheet ? m_sheet->sheet() : nullptr;
}

// Empties the body and fills it again from the model's present state: filter chips, learning
// switch, banner if shown, the team panel or pack card for those filters, then the rows. State
// held only by a body widget is lost here, so anything that must last belongs in the model.
void DictionarySectionView::rebuild()
{
    // takeAt() hands the layout item to the caller, and deleting the item doesn't delete its
    // widget, so the two are released separately. The widget goes through deleteLater() so that
    // events already under way for it can finish.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_bodyLayout->addWidget(filterBar());
    m_bodyLayout->addWidget(learnRow());
    // A picked chip opens the same add sheet as the header button, only with the word filled in,
    // so the word is not stored until the user confirms.
    if (m_model->showBanner()) {
        SectionPromoBanner* banner = makeDictionaryPromoBanner(m_model->bannerChips());
        connect(banner, &SectionPromoBanner::addRequested, this, [this] { openAddSheet(); });
        connect(banner, &SectionPromoBanner::wordPicked, this, [this](const QString& word) { openAddSheet(word); });
        connect(banner, &SectionPromoBanner::closeRequested, this, [this] { m_model->closeBanner(); });
        m_bodyLayout->addWidget(banner);
    }
    // The team panel appears whatever state the team is in, since it also explains how to sign in
    // or join. The pack card needs an installed pack because packCard() dereferences it without a
    // check of its own. With the other filters the rows follow the banner directly.
    if (m_model->filter() == QStringLiteral("team"))
        m_bodyLayout->addWidget(teamPanel());
    else if (m_model->filter() == QStringLiteral("pack") && m_model->pack())
        m_bodyLayout->addWidget(packCard());
    // rowsBlock() returns null when there is nothing to list and no empty text to show, and a null
    // widget must not reach the layout.
    if (QWidget* rows = rowsBlock())
        m_bodyLayout->addWidget(rows);
}

QWidget* DictionarySectionView::filterBar()
{
    auto* bar = new FilterBar;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    // The id is captured by value because the loop variable refers to a temporary list that is
    // gone by the time the chip is pressed. Comparing it with the model's filter marks the current
    // chip.
    for (const QString& id : m_model->filterIds())
        row->addWidget(new FilterChip(
            m_model->filterLabel(id), id == m_model->filter(), [this, id] { m_model->selectFilter(id); }));
    row->addStretch(1);
    return bar;
}

// The switch takes its position from historyEnabled() on each build and reports a toggle through
// setHistoryEnabled(), so the setting itself is kept by the model and not by the switch.
QWidget* DictionarySectionView::learnRow()
{
    QHBoxLayout* row = nullptr;
    QWidget* widget = hbox(14, &row);
    widget->setContentsMargins(0, 12, 0, 12);
    QVBoxLayout* texts = nullptr;
    QWidget* column = vbox(2, &texts);
    texts->addWidget(new KitText(
        translate(QStringLiteral("Impara nuovi termini dal mio uso"), QStringLiteral("Learn new terms from my usage")),
        KitPaint::systemFont(14), textInk));
    texts->addWidget(new KitText(
        translate(
            QStringLiteral("Quenvale aggiunge da solo i termini che detti spesso, e li trovi qui con la stellina."),
            QStringLiteral(
                "Quenvale adds the terms you dictate often by itself: you'll find them here with a sparkle.")),
        KitPaint::systemFont(12), secondaryInk, true));
    row->addWidget(column, 1);
    row->addSpacing(12);
    QVM3Switch::Options options;
    options.pill = true;
    auto* toggle = new QVM3Switch(m_model->historyEnabled(), options, m_scheduler);
    // The visible label is a separate KitText, so the switch needs the same words as its own
    // accessible name.
    toggle->setAccessibleName(
        translate(QStringLiteral("Impara nuovi termini dal mio uso"), QStringLiteral("Learn new terms from my usage")));
    connect(toggle, &QVM3Switch::toggled, this, [this](bool on) { m_model->setHistoryEnabled(on); });
    row->addWidget(toggle);
    return widget;
}

// Requires an installed pack. The reference points into the model and is used only while the card
// is being built; the button captures the view alone, so removing the pack leaves no callback
// holding a stale reference.
QWidget* DictionarySectionView::packCard()
{
    const DictionaryPack& pack = *m_model->pack();
    QVBoxLayout* column = nullptr;
    QWidget* content = vbox(10, &column);
    QHBoxLayout* top = nullptr;
    QWidget* topRow = hbox(10, &top);
    QVBoxLayout* texts = nullptr;
    QWidget* textColumn = vbox(3, &texts);
    // The separator appears only with a second part: nome "Legal" and azienda "Acme" give "Legal ·
    // Acme", while an empty azienda gives just "Legal".
    const QString title = pack.azienda.isEmpty() ? pack.nome : pack.nome + QStringLiteral(" · ") + pack.azienda;
    texts->addWidget(new KitText(title, KitPaint::systemFont(15, QFont::Medium), textInk));
    const QString count = QString::number(pack.termini.size());
    texts->addWidget(
        new KitText(translate(count + QStringLiteral(" termini · da un pacchetto importato, i tuoi restano separati"),
                        count + QStringLiteral(" terms · from an imported package, your own words stay separate")),
            KitPaint::systemFont(12), secondaryInk));
    top->addWidget(textColumn, 1);
    auto* remove = new QVButton(translate(QStringLiteral("Rimuovi"), QStringLiteral("Remove")),
        { ButtonLook::Style::ghost, true, false, false });
    remove->setAction([this] { m_model->removePack(); });
    top->addWidget(remove);
    column->addWidget(topRow);
    // The note can be absent or present but empty. Both cases add no line, which avoids a blank
    // gap at the foot of the card.
    if (pack.nota && !pack.nota->isEmpty())
        column->addWidget(new KitText(*pack.nota, KitPaint::systemFont(12.5), secondaryInk, true));
    return new RoundedBox(
        content, 16, 14, [](const QVTheme& t) { return t.surface(); }, [](const QVTheme& t) { return t.divider(); });
}

namespace {
// Gives the team states one common look, the same surface and divider colours as the pack card,
// with only the padding left to the caller.
QWidget* teamCard(QWidget* content, int padding)
{
    return new RoundedBox(
        content, padding, 14, [](const QVTheme& t) { return t.surface(); },
        [](const QVTheme& t) { return t.divider(); });
}
} // namespace

// Shows one card for the current panel state. An error goes above it in every state, so a failed
// create or join stays visible over the invitation, and closing the row tells the model to dismiss
// the error instead of merely hiding the widget.
QWidget* DictionarySectionView::teamPanel()
{
    using State = DictionaryModel::PanelState;
    QVBoxLayout* column = nullptr;
    QWidget* panel = vbox(12, &column);
    if (const auto& error = m_model->teamError()) {
        auto* row = new ErrorRow(*error);
        connect(row, &ErrorRow::closeRequested, this, [this] { m_model->dismissTeamError(); });
        column->addWidget(row);
    }
    switch (m_model->panelState()) {
    case State::signedOut:
    // Both states show a single paragraph in the same card, so they share a branch and differ only
    // in the text.
    case State::checking: {
        const QString text = m_model->panelState() == State::checking
            ? translate(QStringLiteral("Sto controllando…"), QStringLiteral("Checking…"))
            : translate(
                QStringLiteral("Il dizionario di team è condiviso fra i membri di un team: accedi al tuo account per "
                               "crearne uno o entrare in uno esistente."),
                QStringLiteral(
                    "The team dictionary is shared between the members of a team: sign in to your account to "
                    "create one or join an existing one."));
        column->addWidget(teamCard(new KitText(text, KitPaint::systemFont(13), secondaryInk, true), 16));
        break;
    }
    case State::noTeam:
        column->addWidget(teamCard(noTeamInvitation(), 18));
        break;
    case State::member:
        column->addWidget(teamCard(teamMembership(), 16));
        break;
    }
    return panel;
}

// What a team dictionary is for, with the ways to create one or join one.
QWidget* DictionarySectionView::noTeamInvitation()
{
    QVBoxLayout* intro = nullptr;
    QWidget* content = vbox(14, &intro);
    auto* title = new KitText(translate(QStringLiteral("Un dizionario per tutta la squadra"),
                                  QStringLiteral("One dictionary for the whole team")),
        displayTitleFont(20), textInk);
    title->setLetterSpacing(-0.3);
    intro->addWidget(title);
    intro->addWidget(new KitText(
        translate(QStringLiteral("I nomi dei clienti, il gergo interno, i prodotti: scritti una volta e uguali "
                                 "per tutti. Chi aggiunge un termine lo aggiunge per l'intero team."),
            QStringLiteral("Client names, in-house jargon, product names: written once and the same for "
                           "everyone. Whoever adds a term adds it for the whole team.")),
        KitPaint::systemFont(13), secondaryInk, true));
    QHBoxLayout* buttons = nullptr;
    QWidget* buttonRow = hbox(10, &buttons);
    auto* create = new QVButton(translate(QStringLiteral("Crea un team"), QStringLiteral("Create a team")),
        { ButtonLook::Style::dark, false, false, false });
    // The button only opens the sheet; the request is sent by the model once the sheet is
    // confirmed.
    create->setAction([this] { openCreateTeamSheet(); });
    auto* join = new QVButton(translate(QStringLiteral("Entra con un codice"), QStringLiteral("Join with a code")),
        { ButtonLook::Style::ghost, true, false, false });
    join->setAction([this] { openJoinTeamSheet(); });
    buttons->addWidget(create);
    buttons->addWidget(join);
    buttons->addStretch(1);
    intro->addWidget(buttonRow);
    return content;
}

// The user's team: its name and size, its invite code, and the ways to add a word or leave.
QWidget* DictionarySectionView::teamMembership()
{
    // Relies on the model holding a team whenever panelState() is member, since the optional is
    // dereferenced unchecked. The reference serves only for building the card.
    const auto& team = *m_model->team();
    QVBoxLayout* rows = nullptr;
    QWidget* content = vbox(12, &rows);
    QHBoxLayout* top = nullptr;
    QWidget* topRow = hbox(10, &top);
    QVBoxLayout* texts = nullptr;
    QWidget* textColumn = vbox(3, &texts);
    texts->addWidget(new KitText(team.name, KitPaint::systemFont(15, QFont::Medium), textInk));
    // The member count comes with the team, while the term count is the size of the separately
    // held teamTerms() list, so the second number follows what the model has fetched.
    const QString members = QString::number(team.members);
    const QString terms = QString::number(m_model->teamTerms().size());
    texts->addWidget(
        new KitText(translate(members + QStringLiteral(" membri · ") + terms + QStringLiteral(" termini condivisi"),
                        members + QStringLiteral(" members · ") + terms + QStringLiteral(" shared terms")),
            KitPaint::systemFont(12), secondaryInk));
    top->addWidget(textColumn, 1);
    auto* add = new QVButton(translate(QStringLiteral("Aggiungi termine"), QStringLiteral("Add word")),
        { ButtonLook::Style::ghost, true, false, false });
    add->setAction([this] { openTeamAddSheet(); });
    auto* leave = new QVButton(translate(QStringLiteral("Esci dal team"), QStringLiteral("Leave team")),
        { ButtonLook::Style::ghost, true, false, false });
    leave->setAction([this] { m_model->leaveTeamAction(); });
    // Leaving is blocked while another team operation runs. The add button stays enabled because
    // its sheet makes the same teamBusy() check before it accepts a confirmation.
    leave->setEnabled(!m_model->teamBusy());
    top->addWidget(add);
    top->addWidget(leave);
    rows->addWidget(topRow);
    QHBoxLayout* codeRow = nullptr;
    QWidget* codeWidget = hbox(10, &codeRow);
    codeRow->addWidget(new KitText(translate(QStringLiteral("Codice di invito"), QStringLiteral("Invite code")),
        KitPaint::systemFont(12), secondaryInk));
    auto* code = new KitText(team.inviteCode, KitPaint::monospacedFont(14, QFont::DemiBold), textInk);
    code->setLetterSpacing(1.5);
    auto* codeBox = new RoundedBox(code, 0, 8, [](const QVTheme& t) { return t.background(); });
    // RoundedBox takes a single padding, so the uneven inset of 10 at the sides and 5 above and
    // below is set on its layout afterwards.
    codeBox->layout()->setContentsMargins(10, 5, 10, 5);
    codeRow->addWidget(codeBox);
    auto* copy = new QVButton(
        translate(QStringLiteral("Copia"), QStringLiteral("Copy")), { ButtonLook::Style::ghost, true, false, false });
    copy->setAction([this] { m_model->copyInviteCode(); });
    codeRow->addWidget(copy);
    codeRow->addStretch(1);
    rows->addWidget(codeWidget);
    return content;
}

// Builds one line per row in the model's order, or the empty text, or returns null if the model
// wants neither. Filtering is done in rows(), so this method doesn't look at the filter.
QWidget* DictionarySectionView::rowsBlock()
{
    const QList<DictionaryModel::Row> rows = m_model->rows();
    if (rows.isEmpty()) {
        if (!m_model->showsEmptyState())
            return nullptr;
        auto* empty = new KitText(m_model->emptyText(), KitPaint::systemFont(13), secondaryInk, true);
        empty->setContentsMargins(0, 30, 0, 30);
        return empty;
    }
    QVBoxLayout* column = nullptr;
    QWidget* list = vbox(2, &column);
    for (const DictionaryModel::Row& row : rows) {
        QHBoxLayout* line = nullptr;
        QWidget* widget = hbox(8, &line);
        widget->setContentsMargins(4, 14, 4, 14);
        line->addWidget(new KitText(row.term, KitPaint::systemFont(15), textInk));
        // The mark after the term tells where it comes from. Personal terms carry none, being the
        // plain case; pack terms show the pack's nome, so they can be told apart from the team's.
        switch (row.source) {
        case DictionaryModel::Source::personale:
            break;
        case DictionaryModel::Source::team:
            line->addWidget(sourcePill(QStringLiteral("Team")));
            break;
        case DictionaryModel::Source::pacchetto:
            line->addWidget(sourcePill(m_model->pack() ? m_model->pack()->nome : QString()));
            break;
        case DictionaryModel::Source::automatico:
            line->addWidget(new SparkleMark);
            break;
        }
        line->addStretch(1);
        // Only personal and team terms can be removed one by one. Pack terms go together through
        // the card's button, and automatic ones have no button here.
        if (row.source == DictionaryModel::Source::personale || row.source == DictionaryModel::Source::team) {
            auto* remove = new InkSymbolButton(
                QStringLiteral("xmark.circle.fill"), 15, [](const QVTheme& t) { return t.textAt(0.4); });
            remove->setAccessibleName(translate(QStringLiteral("Rimuovi"), QStringLiteral("Remove")));
            remove->setLabelText(row.term);
            // The row is copied into the callback because the list it comes from is local and ends
            // with this method. The copy carries the source too, which removeRow() receives along
            // with the term.
            connect(remove, &InkSymbolButton::triggered, this, [this, row] { m_model->removeRow(row); });
            // Only team rows wait for a running team operation. With teamBusy() true, a team row's
            // button is disabled while a personal row's still works.
            remove->setEnabled(row.source != DictionaryModel::Source::team || !m_model->teamBusy());
            line->addWidget(remove);
        }
        column->addWidget(widget);
    }
    return list;
}

// Shows a one-field sheet over the view. canConfirm decides whether the text is acceptable, and
// submit receives it once, after the sheet has been closed. Both are kept in the card's callbacks,
// so whatever they capture must live as long as the sheet.
void DictionarySectionView::presentTextSheet(const QString& title, const QString& subtitle, const QString& confirm,
    const QString& placeholder, const QString& initial, std::function<bool(const QString&)> canConfirm,
    std::function<void(const QString&)> submit)
{
    // Any sheet already open is closed first, so m_sheet refers to the one on show.
    closeSheet();
    auto* field = new KitTextField(FieldLook::Kind::modal, placeholder);
    field->setText(initial);
    field->setFocusWhenShown(true);
    auto* card = new QVModalCard(
        { title, subtitle, confirm, translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")) }, 500, field);
    const auto refresh = [card, field, canConfirm] { card->setConfirmDisabled(!canConfirm(field->text())); };
    connect(field, &QLineEdit::textChanged, card, refresh);
    // The initial text was set before textChanged was connected, so the first check has to be made
    // by hand. An empty field can then start with confirmation disabled, and a word picked from
    // the banner can be confirmed at once if canConfirm accepts it.
    refresh();
    card->setOnCancel([this] { closeSheet(); });
    // Checks again because the button was last refreshed when the text changed, and the answer may
    // depend on more than the text: a team operation may have started since. The text is read
    // before the sheet closes, and submit runs last, when m_sheet is already null, so it could
    // open another sheet.
    card->setOnConfirm([this, field, canConfirm, submit] {
        if (!canConfirm(field->text()))
            return;
        const QString text = field->text();
        closeSheet();
        submit(text);
    });
    // Submitting from the field triggers the confirm button, so it passes through the same check
    // and the same closing steps as a click.
    field->setOnSubmit([card] { card->confirmButton()->trigger(); });
    m_sheet = new SheetOverlay(card, this);
    m_sheet->show();
}

// Does nothing when no sheet is open. Deletion is deferred because the card's own cancel and
// confirm callbacks call this, and they must not be destroyed while running. Clearing m_sheet at
// once lets sheet() report that it is closed before the overlay is really gone.
void DictionarySectionView::closeSheet()
{
    if (m_sheet)
        m_sheet->deleteLater();
    m_sheet = nullptr;
}

// The word only fills the field in advance, and the user can still edit it. canAdd() is asked on
// each edit and again on confirmation, so the model's rules decide what is accepted.
void DictionarySectionView::openAddSheet(const QString& word)
{
    presentTextSheet(
        translate(QStringLiteral("Aggiungi al dizionario"), QStringLiteral("Add to dictionary")),
        translate(QStringLiteral("Nomi propri, brand, gergo tecnico: Quenvale li scriverà esattamente così."),
            QStringLiteral("Names, brands, technical jargon: Quenvale will write them exactly like this.")),
        translate(QStringLiteral("Aggiungi termine"), QStringLiteral("Add word")),
        translate(QStringLiteral("Scrivi una nuova parola"), QStringLiteral("Add a new word")), word,
        [this](const QString& text) { return m_model->canAdd(text); },
        [this](const QString& text) { m_model->addWord(text); });
}

// Clears the previous team error before a new attempt, so an old failure isn't taken for the
// result of this one. Trimming is used only to refuse blank input: two spaces can't be confirmed,
// while " Studio " can and reaches submitCreateTeam() with its spaces.
void DictionarySectionView::openCreateTeamSheet()
{
    m_model->clearTeamError();
    presentTextSheet(
        translate(QStringLiteral("Crea un team"), QStringLiteral("Create a team")),
        translate(QStringLiteral("Un dizionario solo, condiviso da tutti. Chi entra col codice vede subito i termini, "
                                 "e i suoi arrivano a te."),
            QStringLiteral("One dictionary, shared by everyone. Whoever joins with the code sees the terms right away, "
                           "and theirs reach you.")),
        translate(QStringLiteral("Crea il team"), QStringLiteral("Create team")),
        translate(QStringLiteral("Nome del team (es. «Studio Girasole»)"),
            QStringLiteral("Team name (e.g. \"Girasole Studio\")")),
        {}, [this](const QString& text) { return !Text::trimSpacesAndTabs(text).isEmpty() && !m_model->teamBusy(); },
        [this](const QString& text) { m_model->submitCreateTeam(text); });
}

// Follows the same steps as creating a team. The sheet mentions eight characters, but the check
// here only asks for text that isn't blank, so a code of another length is still passed to the
// model.
void DictionarySectionView::openJoinTeamSheet()
{
    m_model->clearTeamError();
    presentTextSheet(
        translate(QStringLiteral("Entra in un team"), QStringLiteral("Join a team")),
        translate(QStringLiteral("Fatti mandare il codice di invito da chi ha creato il team: sono otto caratteri."),
            QStringLiteral("Ask whoever created the team for the invite code: it's eight characters.")),
        translate(QStringLiteral("Entra"), QStringLiteral("Join")),
        translate(QStringLiteral("Codice di invito"), QStringLiteral("Invite code")), {},
        [this](const QString& text) { return !Text::trimSpacesAndTabs(text).isEmpty() && !m_model->teamBusy(); },
        [this](const QString& text) { m_model->submitJoinTeam(text); });
}

// Unlike openAddSheet(), this doesn't ask canAdd(): non-blank text is enough while no team
// operation is running. The word goes to submitTeamTerm(), separate from the personal terms.
void DictionarySectionView::openTeamAddSheet()
{
    m_model->clearTeamError();
    presentTextSheet(
        translate(QStringLiteral("Aggiungi al dizionario del team"), QStringLiteral("Add to the team dictionary")),
        translate(QStringLiteral("Lo vedranno tutti i membri del team alla prossima sincronizzazione."),
            QStringLiteral("Everyone in the team will see it at the next sync.")),
        translate(QStringLiteral("Aggiungi termine"), QStringLiteral("Add word")),
        translate(QStringLiteral("Scrivi una nuova parola"), QStringLiteral("Add a new word")), {},
        [this](const QString& text) { return !Text::trimSpacesAndTabs(text).isEmpty() && !m_model->teamBusy(); },
        [this](const QString& text) { m_model->submitTeamTerm(text); });
}
