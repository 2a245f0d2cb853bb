/*
 * Shows the admin dashboard: a users table and a speech quality page behind two tabs, filled by
 * two independent background requests. All that is shown derives from m_state; loads, tab clicks
 * and present change the state and then call refresh, which brings the widgets in line with it.
 * The users table is one lasting widget that is moved in and out of the tab area, while the other
 * contents are built anew at each refresh. Requests run on the thread pool and their results
 * change the state on the main thread. A window controller creates the view at first use and keeps
 * it across closings.
 */
#include "admin/AdminDashboardView.h"

#include "admin/AdminFormat.h"
#include "admin/AdminParts.h"
#include "admin/AdminUsersTable.h"
#include "uikit/KitPaint.h"
#include "uikit/QVButton.h"
#include "uikit/QVCard.h"
#include "uikit/WindowPlacement.h"
#include "uikit/QVEyebrow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace AdminParts;

namespace {

// The fixed red of a replaced term, the same in both schemes.
const QColor termRed(229, 72, 77);

// "Utenti" and "Qualità ASR" over a hairline; the selected title semibold with an ink underline.
class DashboardTabBar final : public QWidget {
public:
    // The bar stores no selection: it asks for the current tab at each paint and click, so the
    // owner must call update after changing it.
    DashboardTabBar(std::function<QString()> selected, std::function<void(const QString&)> choose)
        : m_selected(std::move(selected))
        , m_choose(std::move(choose))
    {
        // One text line, a 7 pixel gap and the 2 pixel underline; painting takes the same 9 pixels
        // off the height to place the titles.
        setFixedHeight(QFontMetrics(KitPaint::systemFont(14)).height() + 7 + 2);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QVTheme theme(QVTheme::schemeOf(this));
        // Titles are laid out from the left, each as wide as its text plus a 24 pixel gap.
        // mouseReleaseEvent repeats this walk, so a change to the gap or the fonts must be made in
        // both.
        int x = 0;
        for (const auto& [title, value] : tabs()) {
            const bool on = m_selected() == value;
            const QFont font = KitPaint::systemFont(14, on ? QFont::DemiBold : QFont::Normal);
            const int w = QFontMetrics(font).horizontalAdvance(title);
            painter.setFont(font);
            painter.setPen(on ? theme.text() : theme.textAt(0.64));
            painter.drawText(QRect(x, 0, w + 2, height() - 9), Qt::AlignLeft | Qt::AlignVCenter, title);
            if (on)
                painter.fillRect(QRect(x, height() - 2, w, 2), theme.text());
            x += w + 24;
        }
        // Drawn last, across the full width, so it also covers the lower pixel row of the
        // underline.
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        int x = 0;
        for (const auto& [title, value] : tabs()) {
            const bool on = m_selected() == value;
            // The width is measured with the weight the title was painted in, since semibold text
            // is wider and moves the titles after it.
            const int w
                = QFontMetrics(KitPaint::systemFont(14, on ? QFont::DemiBold : QFont::Normal)).horizontalAdvance(title);
            // The right edge is excluded: a title 40 pixels wide at 0 takes clicks from 0 up to
            // but not including 40, and the 24 pixels after it select nothing.
            if (event->position().x() >= x && event->position().x() < x + w) {
                m_choose(value);
                return;
            }
            x += w + 24;
        }
    }

private:
    // The second value of each pair is what m_state.tab holds. refresh compares it with "users"
    // and shows the quality page for other values, so a third tab needs a branch there too.
    static QList<std::pair<QString, QString>> tabs()
    {
        return { { QStringLiteral("Utenti"), QStringLiteral("users") },
            { QStringLiteral("Qualità ASR"), QStringLiteral("quality") } };
    }
    std::function<QString()> m_selected;
    std::function<void(const QString&)> m_choose;
};

// Without a footnote the line is left out altogether, not left blank.
QWidget* statCard(const QString& value, const QString& label, const std::optional<QString>& footnote)
{
    auto* stack = column(4);
    auto* big = serif(value, 30, -0.5);
    stack->addWidget(big);
    stack->addWidget(mono(label, 11, inkAt(0.64), QFont::DemiBold, 1.1));
    if (footnote)
        stack->addWidget(text(*footnote, 10, inkAt(0.4)));
    auto* inner = widgetWith(stack);
    inner->setContentsMargins(16, 16, 16, 16);
    return new QVCard(inner);
}

QWidget* versionCard(const QList<AdminInsights::VersionStat>& versions)
{
    auto* stack = column(6);
    stack->addWidget(mono(QStringLiteral("PER VERSIONE"), 11, inkAt(0.64), QFont::DemiBold, 1.1));
    if (versions.isEmpty())
        stack->addWidget(text(AdminFormat::dash, 13, inkAt(0.4)));
    // The first four versions in the order received; nothing is sorted here. mid copes with
    // shorter lists, so two versions give two lines.
    for (const auto& version : versions.mid(0, 4)) {
        auto* line = row(8);
        line->addWidget(text(version.version, 12, ink(), QFont::Medium));
        line->addStretch(1);
        line->addWidget(text(AdminFormat::twoDecimals(version.avgEditRatio), 12, accent(), QFont::DemiBold));
        stack->addLayout(line);
    }
    auto* inner = widgetWith(stack);
    inner->setContentsMargins(16, 16, 16, 16);
    return new QVCard(inner);
}

QWidget* listCard(const QList<QWidget*>& rows)
{
    auto* stack = column(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        stack->addWidget(rows[i]);
        // Lines go between rows only: three rows get two hairlines, and a single row gets none.
        if (i + 1 < rows.size())
            stack->addWidget(hairline());
    }
    return new QVCard(widgetWith(stack), QVCard::defaultRadius, 0);
}

QWidget* sectionHeading(const QString& title, const std::optional<QString>& subtitle)
{
    auto* stack = column(3);
    stack->addWidget(serif(title, 18, -0.3));
    if (subtitle)
        stack->addWidget(text(*subtitle, 12, inkAt(0.64), QFont::Normal, true));
    return widgetWith(stack);
}

QWidget* padded(QHBoxLayout* line)
{
    line->setContentsMargins(14, 9, 14, 9);
    return widgetWith(line);
}

// Each row reads as wrong term, arrow, right term, then how often and for how many users. At most
// 12 pairs are shown, in the order received, and callers leave the section out for an empty list.
QWidget* termSection(const QString& title, const QString& subtitle, const QList<AdminInsights::TermPair>& pairs)
{
    QList<QWidget*> rows;
    for (const auto& pair : pairs.mid(0, 12)) {
        auto* line = row(10);
        line->addWidget(new KitText(
            pair.from, KitPaint::monospacedFont(13, QFont::Normal), [](const QVTheme&) { return termRed; }));
        line->addWidget(symbol(QStringLiteral("arrow.right"), 10, inkAt(0.4)));
        line->addWidget(new KitText(pair.to, KitPaint::monospacedFont(13, QFont::Medium), accent()));
        line->addStretch(1);
        line->addWidget(text(QStringLiteral("%1×").arg(pair.count), 12, ink(), QFont::DemiBold));
        auto* users = text(QStringLiteral("%1 utenti").arg(pair.users), 11, inkAt(0.4));
        auto* usersFrame = row(0);
        usersFrame->addStretch(1);
        usersFrame->addWidget(users);
        auto* frame = widgetWith(usersFrame);
        // The fixed width with the stretch in front right-aligns the user counts and keeps the
        // column of occurrences before them in line, whether a row says 3 or 120 users.
        frame->setFixedWidth(66);
        line->addWidget(frame);
        rows.append(padded(line));
    }
    auto* stack = column(10);
    stack->addWidget(sectionHeading(title, subtitle));
    stack->addWidget(listCard(rows));
    return widgetWith(stack);
}

// Pushes the content to the right edge of a fixed width, so that values of different length line
// up from row to row.
QWidget* trailingFrame(QWidget* content, int width)
{
    auto* line = row(0);
    line->addStretch(1);
    line->addWidget(content);
    auto* frame = widgetWith(line);
    frame->setFixedWidth(width);
    return frame;
}

QWidget* appSection(const QList<AdminInsights::AppStat>& apps)
{
    QList<QWidget*> rows;
    // Up to ten apps, in the order received.
    for (const auto& app : apps.mid(0, 10)) {
        auto* line = row(10);
        line->addWidget(text(app.app, 13, ink(), QFont::Medium));
        line->addStretch(1);
        line->addWidget(text(QStringLiteral("%1 sess.").arg(app.sessions), 11, inkAt(0.4)));
        // An app without an average has no edit ratio to show and says so in words; a dash or a
        // zero could be read as a measured value.
        line->addWidget(
            trailingFrame(text(app.avgEditRatio ? QStringLiteral("edit ") + AdminFormat::twoDecimals(*app.avgEditRatio)
                                                : QStringLiteral("no reward"),
                              11, inkAt(0.64)),
                78));
        // The limit is inclusive: 50 is shown in the success colour, 49 in faded ink.
        const bool readable = app.readablePct >= 50;
        line->addWidget(trailingFrame(
            text(QStringLiteral("%1% AX").arg(app.readablePct), 11,
                readable ? Ink([](const QVTheme& t) { return t.success(); }) : inkAt(0.4), QFont::DemiBold),
            60));
        rows.append(padded(line));
    }
    auto* stack = column(10);
    stack->addWidget(sectionHeading(QStringLiteral("Qualità per app"), std::nullopt));
    stack->addWidget(listCard(rows));
    return widgetWith(stack);
}

// The lines of an opened user row, handed to the table as a function. Missing day, version and
// platform become a dash, so the list has the same nine lines for each user.
QList<Line> detailLines(const AdminUserRow& row)
{
    return { { QStringLiteral("Iscritto il"), AdminFormat::dateTimeText(row.createdAt) },
        { QStringLiteral("Ultimo accesso"), AdminFormat::dateTimeText(row.lastSeenAt) },
        { QStringLiteral("Dettature totali"), QString::number(row.dictationsTotal) },
        { QStringLiteral("Tempo dettato"), AdminFormat::secondsAsMinutes(row.secondsTotal) },
        { QStringLiteral("Giorni attivi"), QString::number(row.daysActive) },
        { QStringLiteral("Percentile d'uso"), AdminFormat::topText(row.topPercent) },
        { QStringLiteral("Ultimo ping"), row.lastPingDay.value_or(AdminFormat::dash) },
        { QStringLiteral("Versione"), row.lastVersion.value_or(AdminFormat::dash) },
        { QStringLiteral("Piattaforma"), row.lastPlatform.value_or(AdminFormat::dash) } };
}

QList<AdminUsersTable::Column> dashboardColumns()
{
    using Cell = AdminUsersTable::Cell;
    return {
        { QStringLiteral("UTENTE"), 0, Qt::AlignLeft, {} },
        { QStringLiteral("ULTIMO ACCESSO"), 130, Qt::AlignLeft,
            [](const AdminUserRow& r) {
                return Cell { AdminFormat::shortDateTimeText(r.lastSeenAt), 11, QFont::Normal, inkAt(0.64) };
            } },
        { QStringLiteral("DETT."), 52, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { QString::number(r.dictationsTotal), 13, QFont::Normal, ink() };
            } },
        { QStringLiteral("GIORNI"), 52, Qt::AlignRight,
            [](const AdminUserRow& r) {
                return Cell { QString::number(r.daysActive), 13, QFont::Normal, ink() };
            } },
        { QStringLiteral("TOP %"), 52, Qt::AlignRight,
            [](const AdminUserRow& r) {
                // A user without a rank gets a dash; a rank of 5 is shown as "5%".
                return Cell { r.topPercent ? QStringLiteral("%1%").arg(*r.topPercent) : AdminFormat::dash, 13,
                    QFont::Medium, accent() };
            } },
    };
}

} // namespace

// Builds the fixed frame once: header, tab bar and an empty holder for the tab's content. The
// refresh at the end uses the summary, button, tab bar, table and holder, so it has to stay after
// their creation.
AdminDashboardView::AdminDashboardView(AdminServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setMinimumSize(820, 560);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* outer = column(0, this);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* stack = column(20, page);
    stack->setContentsMargins(24, 24, 24, 24);
    scroll->setWidget(page);
    // setWidget turns the page's own fill on: the view paints the window background under it.
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Header: eyebrow, title and summary on the left; the refresh button at the top right.
    auto* titles = column(6);
    titles->addWidget(new QVEyebrow(QStringLiteral("Dashboard admin")), 0, Qt::AlignLeft);
    titles->addWidget(serif(QStringLiteral("Tutti gli utenti"), 26, -0.3));
    m_summary = text(summaryText(), 12, inkAt(0.64));
    titles->addWidget(m_summary);
    auto* header = row(12);
    auto* titleBlock = widgetWith(titles);
    titleBlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(titleBlock, 1);
    m_refresh = new QVButton(QStringLiteral("Aggiorna"), { ButtonLook::Style::primary, false, false, false });
    m_refresh->setAction([this] { reload(); });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    stack->addWidget(widgetWith(header));

    // The first callback reads m_state at call time, so the bar follows a state replaced by
    // present as well.
    m_tabBar = new DashboardTabBar([this] { return m_state.tab; }, [this](const QString& tab) { selectTab(tab); });
    stack->addWidget(m_tabBar);

    m_table = new AdminUsersTable(dashboardColumns(), {}, detailLines);
    // The click reports the row, but only its id is kept, so a row stays open when a reload brings
    // new data for the same user.
    connect(m_table, &AdminUsersTable::rowClicked, this, [this](const AdminUserRow& row) { toggleExpanded(row.id); });
    // The card and the table are the same widget under two names. It starts hidden and outside the
    // holder until refresh finds rows to show.
    m_tableCard = m_table;
    m_tableCard->hide();
    m_tabHolder = column(0);
    stack->addLayout(m_tabHolder);
    stack->addStretch(1);
    refresh();
}

QString AdminDashboardView::summaryText() const
{
    return AdminFormat::summaryLine(m_state.rows.size(), m_state.usage, m_state.generatedAt);
}

void AdminDashboardView::showEvent(QShowEvent* event)
{
    // Loading starts when the view is first shown, not when it is built, and each later showing
    // checks again whether something is missing.
    QWidget::showEvent(event);
    loadIfNeeded();
}

void AdminDashboardView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).windowBackground());
}

// Decides what a showing has to fetch. Screenshot mode asks for nothing, so the state given to
// present stays as it is.
void AdminDashboardView::loadIfNeeded()
{
    if (m_services.screenshotMode)
        return;
    // After a failed overview this branch is skipped, so showing the view again does not retry it;
    // the refresh button does. Insights that failed are still missing and are asked for again by
    // the second branch. An overview that came back without users is fetched anew at each showing.
    if (m_state.rows.isEmpty() && !m_state.errorText && !m_state.loading)
        reload();
    else if (!m_state.insights && !m_state.insightsLoading)
        reloadInsights();
}

void AdminDashboardView::reload()
{
    // Insights already held are not fetched again here. This comes before the token check because
    // reloadInsights makes its own and returns quietly when nobody is signed in.
    if (!m_state.insights && !m_state.insightsLoading)
        reloadInsights();
    const std::optional<QString> token = m_services.account->token();
    if (!token || token->isEmpty()) {
        m_state.errorText = notSignedIn;
        m_state.loading = false;
        refresh();
        return;
    }
    // The old rows stay in the state during the load. With the error cleared, usersTab goes on
    // showing them instead of a placeholder.
    m_state.loading = true;
    m_state.errorText.reset();
    refresh();
    // The first function runs on a pool thread and therefore captures copies, not this. The second
    // runs on the main thread, and only while the view still exists, so it may use the members.
    runAdminRequest<AdminOutcome<AdminOverviewResponse>>(
        this, [requests = m_services.requests, token = *token] { return requests->overview(token); },
        [this](AdminOutcome<AdminOverviewResponse> outcome) {
            if (auto* response = std::get_if<AdminOverviewResponse>(&outcome)) {
                m_state.rows = std::move(response->users);
                m_state.usage = response->usage;
                m_state.generatedAt = AdminFormat::dateOfMs(response->generatedAt);
            } else {
                // The earlier rows are kept on failure, though usersTab puts the error in front of
                // them until a reload clears it.
                m_state.errorText = adminErrorText(std::get<AdminError>(outcome));
            }
            m_state.loading = false;
            refresh();
        });
}

// Fetches the quality figures. No refresh is made at the start, because the page picks its
// placeholder from the missing figures and not from the loading flag.
void AdminDashboardView::reloadInsights()
{
    const std::optional<QString> token = m_services.account->token();
    if (!token || token->isEmpty())
        return;
    // Stops loadIfNeeded and reload from sending a second request while this one is under way.
    m_state.insightsLoading = true;
    runAdminRequest<AdminOutcome<AdminInsights>>(
        this, [requests = m_services.requests, token = *token] { return requests->insights(token); },
        [this](AdminOutcome<AdminInsights> outcome) {
            m_state.insightsLoading = false;
            if (auto* insights = std::get_if<AdminInsights>(&outcome)) {
                m_state.insights = std::move(*insights);
                // An earlier error is cleared only by a success, so its card stays up during a
                // retry.
                m_state.insightsError.reset();
            } else {
                m_state.insightsError = adminErrorText(std::get<AdminError>(outcome));
            }
            refresh();
        });
}

void AdminDashboardView::selectTab(const QString& tab)
{
    m_state.tab = tab;
    refresh();
}

void AdminDashboardView::toggleExpanded(const QString& id)
{
    // remove returns false when the id was not in the set, which makes this a toggle: a first
    // click opens the row, the next closes it. Only the table is updated, without rebuilding the
    // tab's content.
    if (!m_state.expanded.remove(id))
        m_state.expanded.insert(id);
    m_table->setExpanded(m_state.expanded);
    Q_EMIT stateChanged();
}

// Replaces the whole state at once and shows it, without sending a request.
void AdminDashboardView::present(State state)
{
    m_state = std::move(state);
    refresh();
}

// The one path from state to widgets. It can be called repeatedly with the same state, and must
// run after a change to the state that the header or the tab content depends on.
void AdminDashboardView::refresh()
{
    m_summary->setText(summaryText());
    m_refresh->setLabel(m_state.loading ? QStringLiteral("Aggiorno…") : QStringLiteral("Aggiorna"));
    m_refresh->setEnabled(!m_state.loading);
    m_tabBar->update();
    // Unchanged rows are not set again, so a tab switch or a finished insights request does not
    // refill the table.
    if (m_table->rows() != m_state.rows)
        m_table->setRows(m_state.rows);
    m_table->setExpanded(m_state.expanded);
    // The table is taken out first and m_tabContent cleared. Otherwise a refresh that stays on the
    // users tab would treat the table as the old content below and delete it.
    if (m_tabContent == m_tableCard) {
        m_tabHolder->removeWidget(m_tableCard);
        m_tableCard->hide();
        m_tabContent = nullptr;
    }
    // Both functions may return a newly built widget, so each is called at most once per refresh
    // and its result has to be placed.
    QWidget* next = m_state.tab == QLatin1String("users") ? usersTab() : qualityTab();
    if (next == m_tableCard) {
        if (m_tabContent) {
            m_tabHolder->removeWidget(m_tabContent);
            // Hiding takes the old content off the screen at once; deleteLater frees it when
            // control is back in the event loop.
            m_tabContent->hide();
            m_tabContent->deleteLater();
        }
        m_tabContent = m_tableCard;
        m_tabHolder->addWidget(m_tableCard);
        m_tableCard->show();
    } else {
        replaceChild(m_tabHolder, m_tabContent, next);
    }
    Q_EMIT stateChanged();
}

// The order of the tests sets the priority: first load, error, rows, nothing found. With 40 rows
// held, a reload in progress still shows the table, while a failed one shows the error card. The
// result is either the lasting table or a new card.
QWidget* AdminDashboardView::usersTab()
{
    if (m_state.loading && m_state.rows.isEmpty())
        return placeholderCard(QStringLiteral("hourglass"), QStringLiteral("Carico gli utenti…"));
    if (m_state.errorText)
        return errorCard(*m_state.errorText);
    if (!m_state.rows.isEmpty())
        return m_tableCard;
    return placeholderCard(QStringLiteral("person.slash"), QStringLiteral("Nessun utente da mostrare."));
}

// Builds the quality page anew from the state. An error is tested first, so it hides figures from
// an earlier success, and figures not yet there count as loading.
QWidget* AdminDashboardView::qualityTab() const
{
    if (m_state.insightsError)
        return errorCard(*m_state.insightsError);
    if (!m_state.insights)
        return placeholderCard(QStringLiteral("hourglass"), QStringLiteral("Carico la qualità ASR…"));
    const AdminInsights& insights = *m_state.insights;
    auto* stack = column(20);
    auto* figures = row(14);
    // The four cards have the same stretch factor and so share the row's width by equal weight.
    figures->addWidget(
        statCard(QString::number(insights.totals.sessions), QStringLiteral("SESSIONI ANALIZZATE"), {}), 1);
    figures->addWidget(statCard(insights.totals.avgEditRatio ? AdminFormat::twoDecimals(*insights.totals.avgEditRatio)
                                                             : AdminFormat::dash,
                           QStringLiteral("EDIT RATIO MEDIO"), QStringLiteral("0 = perfetto · 1 = riscritto")),
        1);
    figures->addWidget(
        statCard(QStringLiteral("%1%").arg(insights.totals.rewardReadablePct), QStringLiteral("REWARD LEGGIBILE"),
            QStringLiteral("%1 sessioni con segnale").arg(insights.totals.withReward)),
        1);
    figures->addWidget(versionCard(insights.byVersion), 1);
    stack->addLayout(figures);
    // A section with no entries is left out with its heading, so an answer without terms or apps
    // shows the four figures alone.
    if (!insights.problematicTerms.isEmpty())
        stack->addWidget(termSection(QStringLiteral("Termini che whisper sbaglia di più"),
            QStringLiteral("Errori grezzo→finale su tutti gli utenti: candidati diretti al glossario."),
            insights.problematicTerms));
    if (!insights.userFixes.isEmpty())
        stack->addWidget(termSection(QStringLiteral("Correzioni che gli utenti fanno ancora"),
            QStringLiteral("Dopo l'inserimento (final→corretto): i buchi più preziosi da chiudere."),
            insights.userFixes));
    if (!insights.byApp.isEmpty())
        stack->addWidget(appSection(insights.byApp));
    return widgetWith(stack);
}

// Gives the visible content as plain strings. For the table these are the e-mails of all rows in
// the state, including those scrolled out of view; for other content, the text of each KitText
// inside it.
QStringList AdminDashboardView::shownTexts() const
{
    QStringList texts;
    if (m_tabContent == m_tableCard)
        for (const AdminUserRow& row : m_state.rows)
            texts.append(row.email);
    else if (m_tabContent)
        for (const KitText* label : m_tabContent->findChildren<KitText*>())
            texts.append(label->text());
    return texts;
}

AdminDashboardWindowController::AdminDashboardWindowController(AdminServices services)
    : m_services(std::move(services))
{
}

AdminDashboardWindowController::~AdminDashboardWindowController()
{
    // The view is the window itself, so this one delete covers both pointers. Before the first
    // show there is nothing to delete, and deleting null does nothing.
    delete m_window;
}

void AdminDashboardWindowController::show()
{
    // Built at the first call only; later calls bring the same window forward with its data,
    // selected tab and open rows.
    if (!m_window) {
        m_view = new AdminDashboardView(m_services);
        m_window = m_view;
        m_window->setWindowTitle(QStringLiteral("Dashboard admin Quenvale"));
        // Closing only hides the window. If it deleted itself, the view and the state it has
        // loaded would be lost each time.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_window->resize(940, 720);
        m_window->setMinimumSize(820, 560);
        // Comes after the resize, so that the placement works with the intended 940 by 720 size.
        fitAndCentre(m_window);
    }
    bringWindowToFront(m_window);
}
