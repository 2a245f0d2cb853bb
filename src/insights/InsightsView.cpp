/*
 * Builds the insights screen and decides when its cards are rebuilt and how they move. Figures
 * come in through reload(), from fixed data, given records or the background loader, and setData()
 * stores them in m_data; rebuildContent() then makes the cards of the selected tab anew. Motion
 * depends on the clock alone: motion() turns the stored start times into a pose, and the ticker
 * hands it to the cards through pushMotion() until it settles. In screenshot mode, which a missing
 * scheduler also turns on, the cards stand in place and the ticker is never started.
 */
#include "insights/InsightsView.h"

#include "core/SettingChanges.h"
#include "core/AccountScope.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "uikit/InterfaceDirection.h"
#include "core/Settings.h"
#include "history/InsightsComputation.h"
#include "history/LifetimeStatsStore.h"
#include "history/LifetimeSyncer.h"
#include "insights/DesktopAppIcons.h"
#include "insights/DialogHighlightsPresenter.h"
#include "insights/DesktopAppNames.h"
#include "insights/HighlightsData.h"
#include "insights/InsightsCardRow.h"
#include "insights/InsightsHeader.h"
#include "insights/InsightsTabBar.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/DisplayFonts.h"
#include "uikit/FrameTicker.h"
#include "uikit/QVTheme.h"
#include "uikit/SlimScroller.h"

#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

InsightsView::Services InsightsView::Services::program(
    InsightsLoader::Sources sources, UserDefaults& defaults, Scheduler& scheduler)
{
    Services s;
    s.sources = std::move(sources);
    s.clock = &Clock::system();
    s.scheduler = &scheduler;
    s.defaults = &defaults;
    s.firstWeekday = QLocale().firstDayOfWeek();
    s.appNames = std::make_shared<DesktopAppNames>(&defaults);
    s.appIcons = std::make_shared<DesktopAppIcons>();
    s.highlights = std::make_shared<DialogHighlightsPresenter>(defaults, scheduler);
    // Being present is enough: an empty value turns the mode on too.
    s.screenshotMode = qEnvironmentVariableIsSet("QUENVALE_UI_SHOTS");
    SlotAudit::check(s.slotInventory());
    return s;
}

SlotInventory InsightsView::Services::slotInventory() const
{
    // A structured binding of every member: a member added must be named here. zone, firstWeekday and
    // screenshotMode are values, not slots.
    const auto& [sources, clock, scheduler, defaults, zone, firstWeekday, appNames, appIcons, highlights,
        screenshotMode]
        = *this;
    return SlotInventory("InsightsView::Services")
        .role("sources", sources)
        .slot("clock", clock)
        .slot("scheduler", scheduler)
        .slot("defaults", defaults)
        .role("appNames", appNames)
        .role("appIcons", appIcons)
        .role("highlights", highlights);
}

// services is moved into m_s, so m_animate has to read the mode from there, which works because
// m_s is declared before it. Missing services are replaced before the code below needs them: now()
// uses the clock, the first cards the names and icons.
InsightsView::InsightsView(
    std::optional<std::vector<TranscriptionRecord>> injectedRecords, bool embedded, Services services, QWidget* parent)
    : QWidget(parent)
    , m_s(std::move(services))
    , m_injectedRecords(std::move(injectedRecords))
    , m_embedded(embedded)
    , m_animate(m_s.screenshotMode)
{
    if (!m_s.clock)
        m_s.clock = &Clock::system();
    if (!m_s.scheduler) {
        // Nothing timed without a scheduler: the cards stand in place, as in the screenshot mode.
        qv::log(QStringLiteral("insights: senza scheduler, le schede restano ferme al loro posto"));
        // In this mode setAnimate() and replayEntrance() return early and setData() moves no
        // figures, so neither the absent scheduler nor the ticker, which is not made without one,
        // is ever used.
        m_s.screenshotMode = true;
        m_animate = true;
    }
    if (!m_s.appNames) {
        m_s.appNames = std::make_shared<NullAppNames>();
        qv::log(QStringLiteral("insights: senza nomi delle app, solo quelli noti"));
    }
    if (!m_s.appIcons) {
        m_s.appIcons = std::make_shared<NullAppIconSource>();
        qv::log(QStringLiteral("insights: senza icone delle app"));
    }
    if (!m_s.highlights)
        m_s.highlights = std::make_shared<NullHighlightsPresenter>();
    DisplayFonts::registerDisplayFonts();
    // The statistics of no records, so that the first rebuildContent() has something to draw
    // before any load.
    m_data = computeInsights({}, std::nullopt, m_s.zone, now());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page's controls are the stops; the area itself has nothing to say to a keyboard or a screen reader.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Narrower than its cards' smallest row (a small screen, a large scale) the page scrolls sideways too.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    keepSlimScroller(m_scroll);
    outer->addWidget(m_scroll);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    m_stack = new QVBoxLayout(page);
    m_stack->setSpacing(22);
    if (embedded)
        m_stack->setContentsMargins(30, 8, 30, 40);
    else
        m_stack->setContentsMargins(26, 26, 26, 26);
    m_header = new InsightsHeader(embedded);
    m_header->setOnShare([this] { openHighlights(); });
    m_tabBar = new InsightsTabBar;
    m_tabBar->setOnSelect([this](const QString& id) { selectTab(id); });
    m_stack->addWidget(m_header);
    m_stack->addWidget(m_tabBar);
    m_stack->addStretch(1);
    m_scroll->setWidget(page);
    // The scroll area fills its page with the palette; the screen paints its own background.
    page->setAutoFillBackground(false);

    // The pose is pushed before the check, so the settled one is shown before the ticker stops.
    // setAnimate(true) and setData() start it again.
    if (m_s.scheduler)
        m_ticker = std::make_unique<FrameTicker>(*m_s.clock, *m_s.scheduler, [this](std::chrono::milliseconds) {
            pushMotion();
            if (motion().settled())
                m_ticker->stop();
        });
    rebuildContent();

    // Queued, so the reload runs from the event loop once the code that announced the switch has
    // returned. A switch replays the entrance; a change of figures, below, does not.
    if (m_s.defaults)
        onAccountSwitched(
            *m_s.defaults, this, [this] { reload(true); }, Qt::QueuedConnection);
    else
        qv::log(QStringLiteral("insights: senza impostazioni, il cambio di account non ricarica la schermata"));
    if (m_s.sources)
        m_s.sources->onFiguresChanged(this, [this] { reload(false); });
    applyDirection();
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        applyDirection();
        m_tabBar->update();
        m_header->update();
        rebuildContent();
    });
}

void InsightsView::applyDirection()
{
    // Arabic and Urdu read from the right: the header, the tabs and the cards' order mirror.
    setLayoutDirection(interfaceDirection());
}

InsightsView::~InsightsView()
{
    *m_alive = false;
}

// The data is kept in m_fixedData as well as shown, so every later reload(), such as the one in
// showEvent(), comes back to the same figures.
InsightsView* InsightsView::withData(InsightsData data, bool embedded, Services services, QWidget* parent)
{
    auto* view = new InsightsView(std::nullopt, embedded, std::move(services), parent);
    view->m_fixedData = data;
    view->setData(std::move(data));
    return view;
}

QDateTime InsightsView::now() const
{
    return m_s.clock->now();
}

bool InsightsView::isVoiceLocked() const
{
    return InsightsCards::isVoiceLocked(m_data);
}

// Gives the seconds since the entrance began and since the figures last changed: 250 ms make 0.25.
// Both stop at settleSeconds, so a screen left open keeps its final pose, and figures that have
// not changed yet count as settled. Until m_animate is set the cards wait in the start pose.
InsightsMotion InsightsView::motion() const
{
    if (m_s.screenshotMode)
        return InsightsMotion::inPlace();
    if (!m_animate)
        return InsightsMotion::startPose();
    const auto since = [this](std::chrono::milliseconds at) {
        return std::min(double((m_s.clock->uptime() - at).count()) / 1000.0, InsightsMotion::settleSeconds);
    };
    return { true, since(m_animateSince),
        m_figuresChangedAt ? since(*m_figuresChangedAt) : InsightsMotion::settleSeconds };
}

void InsightsView::reload(bool replay, std::function<void()> then)
{
    // Each call takes a new number, even one that finishes at once, so a load still on the queue
    // finds itself out of date and is dropped.
    const quint64 generation = ++m_loadGeneration;
    auto finish = [this, replay, then = std::move(then)](InsightsData data) {
        setData(std::move(data));
        if (replay)
            replayEntrance();
        else
            setAnimate(true);
        Q_EMIT reloaded();
        if (then)
            then();
    };
    if (m_fixedData) {
        finish(*m_fixedData);
        return;
    }
    if (m_injectedRecords) {
        finish(computeInsights(*m_injectedRecords, std::nullopt, m_s.zone, now()));
        return;
    }
    // The history's word tables take a moment: they are read and computed on the loader's queue,
    // and only the newest load is shown.
    InsightsLoader::load(
        m_s.sources, this, m_s.zone, now(), [this, generation, finish = std::move(finish)](InsightsData data) {
            if (generation == m_loadGeneration)
                finish(std::move(data));
        });
}

// Goes through false on purpose: setAnimate(true) takes a new start time only when m_animate
// changes. The zero delay leaves the new cards in their start pose until the scheduler runs the
// call.
void InsightsView::replayEntrance()
{
    if (m_s.screenshotMode)
        return;
    ++m_token;
    rebuildContent();
    setAnimate(false);
    // The call may come after the view is gone; the weak pointer has then expired together with
    // m_alive, and this is not touched.
    std::weak_ptr<bool> alive = m_alive;
    m_s.scheduler->schedule(std::chrono::milliseconds(0), [this, alive] {
        if (!alive.expired())
            setAnimate(true);
    });
}

void InsightsView::setAnimate(bool animate)
{
    if (m_s.screenshotMode || animate == m_animate)
        return;
    m_animate = animate;
    if (animate) {
        m_animateSince = m_s.clock->uptime();
        m_ticker->start();
    } else {
        m_ticker->stop();
    }
    pushMotion();
}

// m_tab has to change before the rebuild, which picks the cards by it. Selecting the tab already
// shown returns early, so its entrance is not replayed.
void InsightsView::selectTab(const QString& id)
{
    if (id == m_tab)
        return;
    m_tab = id;
    m_tabBar->setSelected(id);
    // The replay rebuilds the content; the screenshot mode has no replay and only rebuilds.
    if (m_s.screenshotMode)
        rebuildContent();
    else
        replayEntrance();
}

// The sheet is built from m_data only after the reload, so it shows the newest figures. The flag
// is set before present() and cleared by the closing callback, which keeps a second sheet from
// opening over the first.
void InsightsView::openHighlights()
{
    reload(false, [this] {
        if (m_highlightsOpen)
            return;
        m_highlightsOpen = true;
        std::weak_ptr<bool> alive = m_alive;
        m_s.highlights->present(*this, HighlightsData(m_data), [this, alive] {
            if (!alive.expired())
                m_highlightsOpen = false;
        });
    });
}

void InsightsView::setData(InsightsData data)
{
    m_data = std::move(data);
    // Cards that have already been let go stay in place and only their figures move. The order
    // below counts: rebuildContent() needs the old m_figuresChangedAt to work out where the
    // figures stand now, so the new time is stored after it, and pushMotion() then brings the new
    // cards up to that time.
    const bool inPlace = m_animate && !m_s.screenshotMode;
    rebuildContent(inPlace);
    if (inPlace) {
        m_figuresChangedAt = m_s.clock->uptime();
        m_ticker->start();
        pushMotion();
    }
}

QString InsightsView::nameOf(const QString& bundleID) const
{
    return m_s.appNames->nameOf(bundleID);
}

// The order of the calls is the order of m_cards, by which rebuildContent() pairs old and new
// cards. The motion is set at once, so a card made in the middle of an entrance joins it at the
// present moment.
InsightsCardView* InsightsView::card(CardContent content, int position, bool bare)
{
    auto* view = new InsightsCardView(std::move(content), position, m_s.appIcons, bare);
    view->setMotion(motion());
    m_cards.append(view);
    return view;
}

void InsightsView::rebuildContent(bool carryFigures)
{
    QList<QList<double>> shown; // per card, the big figures as they stand now
    if (carryFigures) {
        const InsightsMotion now = motion();
        for (const InsightsCardView* view : std::as_const(m_cards)) {
            QList<double> figures;
            for (const CardItem* item : view->content().all(CardItem::Kind::bigNumber)) {
                const double start = item->from.value_or(item->value);
                // A change that comes in the middle of a move goes on from the number on show:
                // with valueChange() at 0.5, a figure going from 100 to 200 stands at 150. One
                // without a start counts as its value.
                figures.append(start + (item->value - start) * now.valueChange());
            }
            shown.append(figures);
        }
    }
    m_cards.clear();
    // deleteLater() waits for the event loop, so the old content is hidden now and does not show
    // beside the new one.
    if (m_content) {
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
        m_content->hide();
    }
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    using namespace InsightsCards;
    if (m_tab == QStringLiteral("usage")) {
        // The day is that of the chosen zone: 23:30 UTC on 1 March is already 2 March at UTC+1.
        const QDate today = now().toTimeZone(m_s.zone).date();
        auto* first = card(speedCard(m_data), 0);
        auto* second = card(fixesCard(m_data), 1);
        auto* third = card(totalWordsCard(m_data, today.isValid() ? today.dayOfYear() : 1), 2);
        column->addWidget(new InsightsCardRow({ first, second, third }));
        auto* apps = card(appsCard(m_data, [this](const QString& id) { return nameOf(id); }), 3);
        auto* streak = card(streakCard(m_data, today, m_s.firstWeekday), 4);
        column->addWidget(new InsightsCardRow({ apps, streak }));
    } else {
        if (InsightsCards::isVoiceLocked(m_data)) {
            const bool displayFace = m_embedded && DisplayFonts::faceName(0).has_value();
            column->addWidget(card(unlockBanner(m_data, displayFace), 0, true));
        }
        auto* speed = card(dictationSpeedCard(m_data), 0);
        auto* length = card(averageLengthCard(m_data), 1);
        auto* words = card(wordsPerDictationCard(m_data), 2);
        column->addWidget(new InsightsCardRow({ speed, length, words }));
        auto* fluency = card(fluencyCard(m_data), 3);
        auto* pace = card(paceCard(m_data), 4);
        column->addWidget(new InsightsCardRow({ fluency, pace }));
    }
    // Cards pair by their place in m_cards and big figures by their order within a card. The
    // bounds cover differing counts: a figure with no partner gets no start value. Without
    // carryFigures, shown is empty and the loop does nothing.
    for (int i = 0; i < std::min(m_cards.size(), shown.size()); ++i) {
        CardContent content = m_cards.at(i)->content();
        int figure = 0;
        for (CardItem& item : content.items) {
            if (item.kind == CardItem::Kind::bigNumber && figure < shown.at(i).size())
                item.from = shown.at(i).at(figure++);
        }
        m_cards.at(i)->setContent(std::move(content));
    }
    // Place 2 is below the header and the tab bar and above the stretch.
    m_stack->insertWidget(2, m_content);
}

void InsightsView::pushMotion()
{
    const InsightsMotion now = motion();
    for (InsightsCardView* view : m_cards)
        view->setMotion(now);
}

void InsightsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload(true);
}

// An embedded screen paints nothing here, so its host's background shows through.
void InsightsView::paintEvent(QPaintEvent*)
{
    if (m_embedded)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).windowBackground());
}
