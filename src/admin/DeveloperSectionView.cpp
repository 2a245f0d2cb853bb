/*
 * Shows the overview of all users, with cards, a toolbar and a table, and one user's detail page,
 * as two pages of a stacked layout. What is shown comes from m_state: clicks and replies change
 * it, then call refresh, which rebuilds the status card, the cards and the detail page, or
 * refreshTable, which filters and sorts the table again. Loading starts when the view is shown or
 * the refresh button is pressed, and opening a user starts a separate request for that user's
 * sessions. Reply handlers write their result into m_state before refreshing.
 */
#include "admin/DeveloperSectionView.h"

#include "admin/AdminFormat.h"
#include "admin/AdminParts.h"
#include "admin/AdminUsersTable.h"
#include "insights/InsightsView.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVCard.h"

#include <QDateTime>
#include <future>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace AdminParts;
using DeveloperRows::Filter;
using DeveloperRows::SortField;

namespace {

// A user's insights on the program's desktop, or, without the store and the scheduler, on the screen's own Null
// roles: standing cards that hear no account switch (the screen says so in the log).
InsightsView::Services userInsights(const AdminServices& services)
{
    // Both are dereferenced for the program's services, so one without the other is not enough.
    if (services.defaults && services.scheduler)
        return InsightsView::Services::program(InsightsLoader::unread(), *services.defaults, *services.scheduler);
    InsightsView::Services bare;
    bare.sources = InsightsLoader::unread();
    return bare;
}

// Makes an empty widget and hands its column layout back through the reference; refresh later
// swaps the card inside and hides the holder when it has none.
QWidget* holderWidget(QVBoxLayout*& layout)
{
    auto* widget = new QWidget;
    layout = column(0, widget);
    return widget;
}

// A filter chip: a capsule, filled and in the accent when chosen, outlined otherwise.
class FilterChip final : public QWidget {
public:
    // The chip keeps no chosen flag of its own: it asks selected() at each painting, so whoever
    // changes the filter must also call update() on the chips.
    FilterChip(QString label, std::function<bool()> selected, std::function<void()> choose)
        : m_label(std::move(label))
        , m_selected(std::move(selected))
        , m_choose(std::move(choose))
    {
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // Measured in the heavier font of the chosen state, so the chip keeps its width when the
        // choice changes. The 20 leaves 10 pixels on either side of the label.
        const QFontMetrics metrics(KitPaint::systemFont(12, QFont::DemiBold));
        return { metrics.horizontalAdvance(m_label) + 20, metrics.height() + 12 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        const bool on = m_selected();
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres and keeps
        // it inside the widget.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (on) {
            QColor fill(127, 168, 204);
            fill.setAlphaF(theme.isDark() ? 0.20 : 0.16);
            painter.fillPath(KitPaint::capsule(shape), fill);
        } else {
            painter.setPen(QPen(theme.stroke(), 1));
            painter.drawPath(KitPaint::capsule(shape));
        }
        painter.setFont(KitPaint::systemFont(12, on ? QFont::DemiBold : QFont::Normal));
        painter.setPen(on ? theme.accent() : theme.textAt(0.64));
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Qt sends the release to the widget that was pressed, even outside it, so dragging off
        // the chip before letting go chooses nothing.
        if (rect().contains(event->position().toPoint()))
            m_choose();
    }

private:
    QString m_label;
    std::function<bool()> m_selected;
    std::function<void()> m_choose;
};

// The search field's frame: the page background in a rounded rectangle with a hairline border.
class SearchFrame final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        KitPaint::fillAndStroke(painter, KitPaint::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9),
            theme.background(), theme.stroke(), 1);
    }
};

// Without a subline no widget is added for it, so the tile does not reserve an empty line.
QWidget* statTileCard(const QString& value, const QString& label, const std::optional<QString>& subline)
{
    auto* stack = column(4);
    stack->addWidget(serif(value, 30, -0.5));
    stack->addWidget(mono(label, 11, inkAt(0.64), QFont::DemiBold, 1.1));
    if (subline)
        stack->addWidget(text(*subline, 10, inkAt(0.4)));
    auto* inner = widgetWith(stack);
    inner->setContentsMargins(16, 16, 16, 16);
    return new QVCard(inner);
}

// The stretch between the two texts pushes the value to the right edge, which lines up the values
// of several rows in a card.
QHBoxLayout* metricRow(const QString& label, const QString& value)
{
    auto* line = row(8);
    line->addWidget(text(label, 12, inkAt(0.64)));
    line->addStretch(1);
    line->addWidget(text(value, 12, accent(), QFont::DemiBold));
    return line;
}

// The fill function runs before this returns, so it may capture the caller's locals by reference,
// as topCountsCard does.
QWidget* listCard(const QString& title, const std::function<void(QVBoxLayout*)>& fill)
{
    auto* stack = column(4);
    stack->addWidget(mono(title, 11, inkAt(0.64), QFont::DemiBold, 1.1));
    fill(stack);
    auto* inner = widgetWith(stack);
    inner->setContentsMargins(16, 16, 16, 16);
    return new QVCard(inner);
}

QWidget* emptyMark()
{
    return text(AdminFormat::dash, 13, inkAt(0.4));
}

QWidget* topCountsCard(const QString& title, const QList<std::pair<QString, qint64>>& counts)
{
    return listCard(title, [&counts](QVBoxLayout* stack) {
        if (counts.isEmpty())
            stack->addWidget(emptyMark());
        // The counts arrive largest first, so these are the four most frequent; mid simply gives
        // fewer when the list is shorter.
        for (const auto& [name, count] : counts.mid(0, 4))
            stack->addLayout(metricRow(name, QString::number(count)));
    });
}

// The order here must match columnFields, which ties each column to its sort key. The user column
// has width 0 and no cell function: it takes the width left by the others, whose fixed widths add
// up to 410.
QList<AdminUsersTable::Column> developerColumns()
{
    using Cell = AdminUsersTable::Cell;
    return {
        { QStringLiteral("UTENTE"), 0, Qt::AlignLeft, {} },
        { QStringLiteral("ISCRITTO"), 100, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { AdminFormat::dateText(r.createdAt), 12, QFont::Normal, inkAt(0.64) };
            } },
        { QStringLiteral("ULTIMO ACC."), 104, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { AdminFormat::dateText(r.lastSeenAt), 12, QFont::Normal, inkAt(0.64) };
            } },
        { QStringLiteral("DETT."), 48, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { QString::number(r.dictationsTotal), 13, QFont::Normal, ink() };
            } },
        { QStringLiteral("TEMPO"), 60, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { AdminFormat::secondsAsMinutes(r.secondsTotal), 12, QFont::Normal, inkAt(0.64) };
            } },
        { QStringLiteral("GIORNI"), 50, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { QString::number(r.daysActive), 13, QFont::Normal, ink() };
            } },
        { QStringLiteral("TOP%"), 48, Qt::AlignRight,
            [](const AdminUserRow& r) {
                // A percent sign with no digit after it is not a placeholder, so a value of 5
                // gives "5%".
                return Cell { r.topPercent ? QStringLiteral("%1%").arg(*r.topPercent) : AdminFormat::dash, 13,
                    QFont::Medium, accent() };
            } },
    };
}

// The sort key of each table column, by position. A header click reads it from column to key and
// refreshTable searches it from key to column, so a column added or moved in developerColumns
// needs the same change here.
constexpr SortField columnFields[] = { SortField::user, SortField::created, SortField::lastSeen, SortField::dictations,
    SortField::seconds, SortField::days, SortField::top };

} // namespace

// Builds the overview page with its blocks from top to bottom; a detail page is made by refresh
// when a user is selected. The services are kept for later, and account, requests and hints are
// used when an action needs them.
DeveloperSectionView::DeveloperSectionView(AdminServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pages = new QStackedLayout(this);
    m_overview = new MainSectionScroll;
    m_pages->addWidget(m_overview);

    m_refresh = new QVButton(QStringLiteral("Aggiorna"), { ButtonLook::Style::primary, false, false, false });
    m_refresh->setAction([this] { loadOverview(); });
    m_overview->addBlock(new MainPageHeader(QStringLiteral("Developer"), false, m_refresh));

    // The resting bar's hint cards, brought onto the desktop to look at them.
    auto* panel = column(10);
    panel->addWidget(text(QStringLiteral("Riquadri della barra a riposo"), 13, ink(), QFont::DemiBold));
    auto* buttons = row(10);
    // Each word serves as the button's label, as the end of its object name ("hint-benvenuto") and
    // as the argument that picks the card to show.
    for (const QString& word : { QStringLiteral("benvenuto"), QStringLiteral("disconnesso") }) {
        auto* button = new QVButton(word, { ButtonLook::Style::primary, false, false, false });
        button->setObjectName(QStringLiteral("hint-") + word);
        button->setAction([this, word] { m_services.hints->show(word); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    panel->addLayout(buttons);
    panel->addWidget(text(QStringLiteral("La finestra si nasconde: il riquadro esce dalla barra, sul desktop."), 11,
        inkAt(0.64), QFont::Normal, true));
    panel->setContentsMargins(0, 0, 0, 6);
    m_overview->addBlock(widgetWith(panel));

    // Two empty holders fix the places of the status card and of the figure cards above the
    // toolbar, so refresh can swap their contents without touching the order of the blocks.
    m_overview->addBlock(holderWidget(m_statusHolder));
    m_overview->addBlock(holderWidget(m_cardsHolder));

    // Toolbar: search, filter chips, the overview's date.
    auto* toolbar = row(10);
    auto* search = new SearchFrame;
    auto* searchLine = row(6, search);
    searchLine->setContentsMargins(10, 7, 10, 7);
    searchLine->addWidget(symbol(QStringLiteral("magnifyingglass"), 12, inkAt(0.4)));
    m_searchField = new QLineEdit;
    // The field gives up its own frame, focus ring and background, since SearchFrame around it
    // paints the border and the fill.
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(QStringLiteral("Cerca per email o nome…"));
    m_searchField->setFont(KitPaint::systemFont(13));
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchField->setStyleSheet(QStringLiteral("background: transparent;"));
    // Text set by the program also arrives here; setSearch returns at once when the text is
    // already stored, so the two do not call each other endlessly.
    connect(m_searchField, &QLineEdit::textChanged, this, &DeveloperSectionView::setSearch);
    searchLine->addWidget(m_searchField, 1);
    search->setFixedWidth(240);
    toolbar->addWidget(search);
    for (const auto& [filter, label] : { std::pair { Filter::all, QStringLiteral("Tutti") },
             std::pair { Filter::active7, QStringLiteral("Attivi 7g") } }) {
        // The chip reads m_state.filter through its first function and changes it through the
        // second; m_chips keeps it so that setFilter can repaint it.
        auto* chip = new FilterChip(
            label, [this, filter] { return m_state.filter == filter; }, [this, filter] { setFilter(filter); });
        m_chips.append(chip);
        toolbar->addWidget(chip);
    }
    toolbar->addStretch(1);
    m_dateLabel = text(QString(), 11, inkAt(0.4));
    toolbar->addWidget(m_dateLabel);
    m_toolbar = widgetWith(toolbar);
    m_overview->addBlock(m_toolbar);

    // The look, in order: e-mail at 14 points, the name beside it, the client line at 11 points, a
    // chevron at the end, and the text for an empty result.
    m_table = new AdminUsersTable(
        developerColumns(), { 14, true, 11, true, QStringLiteral("Nessun utente per questo filtro.") });
    // The signal gives the column's position, which is also its index in columnFields.
    connect(m_table, &AdminUsersTable::headerClicked, this, [this](int column) { toggleSort(columnFields[column]); });
    connect(m_table, &AdminUsersTable::rowClicked, this, &DeveloperSectionView::openUser);
    // The card is the table itself; this second pointer is the one refresh uses to show or hide
    // it.
    m_tableCard = m_table;
    m_overview->addBlock(m_tableCard);
    // Brings the new widgets in line with the starting state. It needs all of them, so it comes
    // last, and it sends no request: loading waits for the first show event.
    refresh();
}

void DeveloperSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadIfNeeded();
}

// Decides whether showing the page should start a load. Rows already there, a load under way or an
// error on display prevent it, so a failed load is not repeated at each show and waits for the
// refresh button. A reply with no users leaves the rows empty, and the next show asks again.
void DeveloperSectionView::loadIfNeeded()
{
    if (m_services.screenshotMode || !m_state.rows.isEmpty() || m_state.errorText || m_state.loading)
        return;
    loadOverview();
}

void DeveloperSectionView::loadOverview()
{
    const std::optional<QString> token = m_services.account->token();
    if (!token || token->isEmpty()) {
        // Rows from an earlier load stay in m_state, but refresh shows the error card in their
        // place.
        m_state.errorText = notSignedIn;
        refresh();
        return;
    }
    // Set before the refresh, which then disables the button, and loadIfNeeded starts nothing
    // meanwhile. Clearing the old error lets earlier rows stay visible while the new ones load.
    m_state.loading = true;
    m_state.errorText.reset();
    refresh();
    // Carries both results to the reply handler as one value. The overview keeps its error for the
    // page to show, while failed insights become an empty optional.
    struct Both {
        AdminOutcome<AdminOverviewResponse> overview;
        std::optional<AdminInsights> insights;
    };
    // The two requests run side by side; a failed insights request just leaves the quality card empty.
    runAdminRequest<Both>(
        this,
        [requests = m_services.requests, token = *token] {
            // The result slot and the promise are shared with the pool task, so they live as long
            // as either side still uses them.
            auto insights = std::make_shared<std::optional<AdminInsights>>();
            auto done = std::make_shared<std::promise<void>>();
            auto finished = done->get_future();
            runOnPool([requests, token, insights, done] {
                auto outcome = requests->insights(token);
                if (auto* value = std::get_if<AdminInsights>(&outcome))
                    *insights = std::move(*value);
                // Fulfilled after the result is stored and whether or not the request succeeded,
                // because the other side waits for it before reading the slot without a lock.
                done->set_value();
            });
            // The overview is requested right here while the insights run on the pool, so the wait
            // below lasts just for what the insights still need.
            Both both { requests->overview(token), std::nullopt };
            finished.wait();
            both.insights = std::move(*insights);
            return both;
        },
        [this](Both both) {
            m_state.loading = false;
            // Success replaces rows, usage, date and insights together, so the cards do not mix
            // two loads; insights that failed this time also clear the earlier ones.
            if (auto* response = std::get_if<AdminOverviewResponse>(&both.overview)) {
                m_state.rows = std::move(response->users);
                m_state.usage = response->usage;
                m_state.generatedAt = AdminFormat::dateOfMs(response->generatedAt);
                m_state.insights = std::move(both.insights);
            } else {
                // The earlier rows and figures are kept. The error card covers them, and the next
                // attempt shows them again as soon as it clears the error.
                m_state.errorText = developerErrorText(std::get<AdminError>(both.overview));
            }
            refresh();
        });
}

// Selects a user, clears what the previous one left behind, and asks for the sessions. The last
// refresh opens the page at once, with the figures of the row and a waiting card until the reply
// comes.
void DeveloperSectionView::openUser(const AdminUserRow& row)
{
    // A copy of the row, so the detail page does not depend on the table's list, which is replaced
    // at each refresh.
    m_state.selectedUser = row;
    m_state.userSessions.clear();
    // Assumed until the reply says otherwise; detailPage looks at loading and error first, so the
    // assumption does not show early.
    m_state.userConsent = true;
    m_state.userError.reset();
    if (!m_services.screenshotMode) {
        const std::optional<QString> token = m_services.account->token();
        if (!token || token->isEmpty()) {
            m_state.userError = QStringLiteral("Sessione non valida.");
        } else {
            m_state.userLoading = true;
            runAdminRequest<AdminOutcome<AdminUserSessionsResponse>>(
                this,
                [requests = m_services.requests, id = row.id, token = *token] {
                    return requests->userSessions(id, token);
                },
                [this, id = row.id](AdminOutcome<AdminUserSessionsResponse> outcome) {
                    // A reply for a user no longer shown is dropped: it must not fill another user's page.
                    if (!m_state.selectedUser || m_state.selectedUser->id != id)
                        return;
                    m_state.userLoading = false;
                    if (auto* response = std::get_if<AdminUserSessionsResponse>(&outcome)) {
                        m_state.userSessions = std::move(response->sessions);
                        m_state.userConsent = response->consent;
                    } else {
                        m_state.userError = developerErrorText(std::get<AdminError>(outcome));
                    }
                    refresh();
                });
        }
    }
    refresh();
}

void DeveloperSectionView::back()
{
    // Clearing the selection makes refresh return to the overview and makes the reply handler drop
    // an answer still on its way.
    m_state.selectedUser.reset();
    // The reply of the user just left is dropped when it comes, so nothing is loading any more.
    m_state.userLoading = false;
    refresh();
    // Covers a detail page opened while the overview had no rows: returning to it starts the load
    // that is still due.
    loadIfNeeded();
}

void DeveloperSectionView::setSearch(const QString& text)
{
    if (m_state.search == text)
        return;
    // Stored before the field is touched: setText emits textChanged, which calls this method
    // again, and the check above then ends that inner call.
    m_state.search = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    // The figure cards count all loaded users whatever the search, so refreshing the table is
    // enough.
    refreshTable();
}

void DeveloperSectionView::setFilter(Filter filter)
{
    m_state.filter = filter;
    // The chips look up the filter while painting, so a repaint moves the highlight from the old
    // one to the new one.
    for (QWidget* chip : std::as_const(m_chips))
        chip->update();
    refreshTable();
}

void DeveloperSectionView::toggleSort(SortField field)
{
    // From last seen descending, a click on the dictations column gives dictations descending, and
    // a second click turns it ascending.
    const auto next = DeveloperRows::toggleSort({ m_state.sort, m_state.ascending }, field);
    m_state.sort = next.sort;
    m_state.ascending = next.ascending;
    refreshTable();
}

QList<AdminUserRow> DeveloperSectionView::visibleRows() const
{
    // The clock is read at each call, so the seven-day window moves on with every refresh of the
    // table.
    return DeveloperRows::visibleRows(m_state.rows, m_state.filter, m_state.search, m_state.sort, m_state.ascending,
        double(QDateTime::currentMSecsSinceEpoch()));
}

void DeveloperSectionView::present(State state)
{
    m_state = std::move(state);
    // The state is already replaced, so the textChanged this causes finds the same search text in
    // setSearch and changes nothing.
    m_searchField->setText(m_state.search);
    refresh();
}

void DeveloperSectionView::refreshTable()
{
    m_table->setRows(visibleRows());
    // The position of the sort key is the column to mark; dictations, for example, gives 3. Each
    // SortField value is in the array, so the search does not run off its end.
    const auto column
        = std::find(std::begin(columnFields), std::end(columnFields), m_state.sort) - std::begin(columnFields);
    m_table->setSortMark(int(column), m_state.ascending);
    Q_EMIT stateChanged();
}

// Brings the whole view in line with m_state, and can be called after any change to it. The status
// card is decided first, because its presence hides the cards, the toolbar and the table.
void DeveloperSectionView::refresh()
{
    m_refresh->setLabel(m_state.loading ? QStringLiteral("Aggiorno…") : QStringLiteral("Aggiorna"));
    m_refresh->setEnabled(!m_state.loading);
    // The first case that fits wins, so an error goes before loading. With rows present and no
    // error the status stays null even during a reload, and the old table remains visible.
    QWidget* status = nullptr;
    if (m_services.screenshotMode)
        status = placeholderCard(QStringLiteral("hammer"),
            QStringLiteral("Anteprima Developer — i dati di tutti gli utenti si caricano dal server all'apertura."));
    else if (m_state.errorText)
        status = errorCard(*m_state.errorText);
    else if (m_state.loading && m_state.rows.isEmpty())
        status = placeholderCard(QStringLiteral("hourglass"), QStringLiteral("Carico gli utenti…"));
    else if (m_state.rows.isEmpty())
        status = placeholderCard(QStringLiteral("person.slash"), QStringLiteral("Nessun utente da mostrare."));
    replaceChild(m_statusHolder, m_status, status);
    // A hidden holder takes no room in its layout, so no gap is left where the status card would
    // be.
    m_status ? m_statusHolder->parentWidget()->show() : m_statusHolder->parentWidget()->hide();
    // The cards are built just when no status is shown, which also means that there is at least
    // one row to count.
    replaceChild(m_cardsHolder, m_cards, status ? nullptr : overviewCards());
    m_cardsHolder->parentWidget()->setVisible(!status);
    m_toolbar->setVisible(!status);
    m_tableCard->setVisible(!status);
    m_dateLabel->setText(m_state.generatedAt
            ? QStringLiteral("agg. ") + AdminFormat::dateText(double(m_state.generatedAt->toMSecsSinceEpoch()))
            : QString());
    refreshTable();

    // The detail page is not updated in place: each refresh drops the old one and builds another,
    // so its scroll position starts again from the top.
    if (m_detailScroll) {
        m_pages->removeWidget(m_detailScroll);
        // Deletion waits for the event loop because refresh can be running from the back link
        // inside this very page, through back(); deleting it now would destroy the widget whose
        // click is still being handled.
        m_detailScroll->deleteLater();
        m_detailScroll = nullptr;
    }
    if (m_state.selectedUser) {
        // The cast holds because detailPage creates a MainSectionScroll and returns it as a plain
        // QWidget.
        m_detailScroll = static_cast<MainSectionScroll*>(detailPage());
        m_pages->addWidget(m_detailScroll);
        // A stacked layout can make current just a widget it already contains, so the page is
        // added first.
        m_pages->setCurrentWidget(m_detailScroll);
    } else {
        m_pages->setCurrentWidget(m_overview);
    }
    Q_EMIT stateChanged();
}

QWidget* DeveloperSectionView::overviewCards() const
{
    qint64 dictations = 0;
    qint64 seconds = 0;
    // The totals run over all loaded users, not over the filtered rows of the table.
    for (const AdminUserRow& row : m_state.rows) {
        dictations += row.dictationsTotal;
        seconds += row.secondsTotal;
    }
    auto* block = column(14);
    auto* first = row(14);
    // Each card of a row gets the same stretch of 1, so the three share the width evenly. The line
    // with the active users is left out when the reply carried no usage.
    first->addWidget(
        statTileCard(QString::number(m_state.rows.size()), QStringLiteral("UTENTI TOTALI"),
            m_state.usage ? std::optional<QString>(QStringLiteral("%1 attivi").arg(m_state.usage->activeUsers))
                          : std::nullopt),
        1);
    first->addWidget(statTileCard(AdminFormat::groupedNumberText(dictations), QStringLiteral("DETTATURE TOTALI"),
                         QStringLiteral("tempo ") + AdminFormat::secondsAsMinutes(seconds)),
        1);
    first->addWidget(
        listCard(QStringLiteral("DISTRIBUZIONE USO"),
            [usage = m_state.usage](QVBoxLayout* stack) {
                // With no active user the percentiles would describe nobody, so a dash stands in
                // for the whole list.
                if (!usage || usage->activeUsers < 1) {
                    stack->addWidget(emptyMark());
                    return;
                }
                stack->addLayout(
                    metricRow(QStringLiteral("mediana"), AdminFormat::secondsAsMinutes(usage->p50Seconds)));
                stack->addLayout(metricRow(QStringLiteral("p90"), AdminFormat::secondsAsMinutes(usage->p90Seconds)));
                stack->addLayout(metricRow(QStringLiteral("p99"), AdminFormat::secondsAsMinutes(usage->p99Seconds)));
                stack->addWidget(text(QStringLiteral("su %1 attivi").arg(usage->activeUsers), 10, inkAt(0.4)));
            }),
        1);
    auto* second = row(14);
    second->addWidget(
        listCard(QStringLiteral("QUALITÀ ASR GLOBALE"),
            [insights = m_state.insights](QVBoxLayout* stack) {
                // Empty when the insights request failed; the other cards do not depend on it.
                if (!insights) {
                    stack->addWidget(emptyMark());
                    return;
                }
                const auto& totals = insights->totals;
                // The average can be missing on its own, in which case this row shows a dash and
                // the rows below keep their numbers.
                stack->addLayout(metricRow(QStringLiteral("edit ratio"),
                    totals.avgEditRatio ? AdminFormat::twoDecimals(*totals.avgEditRatio) : AdminFormat::dash));
                stack->addLayout(
                    metricRow(QStringLiteral("reward leggibile"), QStringLiteral("%1%").arg(totals.rewardReadablePct)));
                stack->addLayout(metricRow(QStringLiteral("sessioni"), QString::number(totals.sessions)));
            }),
        1);
    second->addWidget(topCountsCard(QStringLiteral("PIATTAFORME"), DeveloperRows::platformCounts(m_state.rows)), 1);
    second->addWidget(topCountsCard(QStringLiteral("VERSIONI CLIENT"), DeveloperRows::versionCounts(m_state.rows)), 1);
    block->addLayout(first);
    block->addLayout(second);
    return widgetWith(block);
}

QWidget* DeveloperSectionView::detailPage()
{
    // Needs a selected user: refresh checks for one before calling. The reference points into
    // m_state, and the texts are taken from it while the page is built.
    const AdminUserRow& user = *m_state.selectedUser;
    auto* page = new MainSectionScroll;
    auto* backLine = row(6);
    backLine->addWidget(symbol(QStringLiteral("chevron.left"), 12, accent()));
    backLine->addWidget(text(QStringLiteral("Tutti gli utenti"), 13, accent(), QFont::Medium));
    auto* backLink = new ClickArea([this] { back(); });
    backLink->setLayout(backLine);
    backLink->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    page->addBlock(backLink);

    auto* header = column(2);
    auto* email = serif(user.email, 28, -0.5);
    header->addWidget(email);
    // An empty name is treated like a missing one, so no blank line appears under the e-mail.
    if (user.name && !user.name->isEmpty())
        header->addWidget(text(*user.name, 14, inkAt(0.64)));
    page->addBlock(widgetWith(header));

    // These figures come from the row of the overview, so they are shown without waiting for the
    // sessions and stay even when that request fails.
    page->addBlock(figuresPanel({ { QStringLiteral("Iscritto il"), AdminFormat::dateTimeText(user.createdAt) },
        { QStringLiteral("Ultimo accesso"), AdminFormat::dateTimeText(user.lastSeenAt) },
        { QStringLiteral("Dettature totali"), QString::number(user.dictationsTotal) },
        { QStringLiteral("Tempo dettato"), AdminFormat::secondsAsMinutes(user.secondsTotal) },
        { QStringLiteral("Giorni attivi"), QString::number(user.daysActive) },
        { QStringLiteral("Percentile d'uso"), AdminFormat::topText(user.topPercent) },
        { QStringLiteral("Versione"), user.lastVersion.value_or(AdminFormat::dash) },
        { QStringLiteral("Piattaforma"), user.lastPlatform.value_or(AdminFormat::dash) } }));

    // One block follows the figures, chosen by the first case that fits: preview, loading, error,
    // then consent. The consent is tested last because it means something after a successful reply
    // alone.
    if (m_services.screenshotMode) {
        page->addBlock(placeholderCard(
            QStringLiteral("hammer"), QStringLiteral("Anteprima: gli Insights dell'utente si caricano dal server.")));
    } else if (m_state.userLoading) {
        page->addBlock(placeholderCard(QStringLiteral("hourglass"), QStringLiteral("Carico le sessioni dell'utente…")));
    } else if (m_state.userError) {
        page->addBlock(errorCard(*m_state.userError));
    } else if (m_state.userConsent) {
        page->addBlock(serif(QStringLiteral("Insights di ") + user.email, 20, -0.3));
        page->addBlock(text(QStringLiteral("Ultimi 90 giorni (ritenzione della sincronizzazione). WPM, ritmo e durata "
                                           "restano vuoti: il server non conserva la durata."),
            12, inkAt(0.4), QFont::Normal, true));
        // Built anew with the page, from the sessions turned into records; an empty list of
        // sessions still gives the insights view, not an error.
        auto* insights = new InsightsView(
            DeveloperRows::adminSessionRecords(m_state.userSessions), true, userInsights(m_services));
        insights->setMinimumHeight(620);
        page->addBlock(insights);
    } else {
        // Reached when the reply reports no consent: a card explains why there are no insights,
        // under the figures that remain available.
        auto* heading = row(8);
        heading->addWidget(symbol(QStringLiteral("lock.shield"), 15, accent()));
        heading->addWidget(text(QStringLiteral("Sincronizzazione non attiva"), 14, ink(), QFont::DemiBold));
        heading->addStretch(1);
        auto* stack = column(6);
        stack->addLayout(heading);
        stack->addWidget(text(QStringLiteral("Questo utente non ha attivato la sincronizzazione: disponibili solo gli "
                                             "aggregati d'uso qui sopra."),
            13, inkAt(0.64), QFont::Normal, true));
        page->addBlock(new QVCard(widgetWith(stack)));
    }
    return page;
}

// Collects the texts of the page in front, leaving the other page out. Just KitText labels count,
// so what a chip paints by itself or what stands in the search field is not listed.
QStringList DeveloperSectionView::shownTexts() const
{
    QStringList texts;
    const QWidget* page = m_pages->currentWidget();
    for (const KitText* label : page->findChildren<KitText*>())
        if (label->isVisibleTo(page))
            texts.append(label->text());
    return texts;
}
