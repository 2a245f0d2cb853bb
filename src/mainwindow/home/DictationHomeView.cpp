/*
 * Shows the home page: the greeting and name prompt, the feedback card or the dictionary banner,
 * the searchable dictations and the statistics. A reload takes the records from the history or the
 * demo set, and the refresh methods derive what shows from those records, the query and a few row
 * states kept in the page. User actions change that state first and refresh afterwards. Since the
 * state lives outside the widgets, the whole page can be built again when the language changes.
 * The rows are built lazily, by their position among the shown records.
 */
#include "mainwindow/home/DictationHomeView.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "account/AuthSession.h"
#include "core/L10nState.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "history/InsightsComputation.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/home/CorrectionEditor.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeControls.h"
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeFeedbackCard.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeProblemReporting.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeRevealBox.h"
#include "mainwindow/home/HomeRules.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "mainwindow/home/HomeTransition.h"
#include "mainwindow/home/StatisticsColumn.h"
#include "mainwindow/MainSection.h"
#include "mainwindow/MainSectionRouting.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/DisplayFonts.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/KitTextField.h"
#include "uikit/LazyRowList.h"
#include "uikit/QVButton.h"
#include "uikit/QVMascot.h"
#include "uikit/QVTheme.h"
#include "uikit/QVToastCenter.h"
#include "uikit/ResourceBundle.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

#include <algorithm>
#include <tuple>

namespace {

// A rounded fill behind its children (the list, the search pill).
class RoundedFill final : public QWidget {
public:
    RoundedFill(double radius, std::function<QColor(const QVTheme&)> ink)
        : m_radius(radius)
        , m_ink(std::move(ink))
    {
    }
    // The ink is a function of the theme and is asked again at each paint, so a new colour scheme
    // needs no new ink. The explicit update is what makes a replaced ink show.
    void setInk(std::function<QColor(const QVTheme&)> ink)
    {
        m_ink = std::move(ink);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_ink(QVTheme(QVTheme::schemeOf(this))));
        painter.drawPath(KitPaint::rounded(QRectF(rect()), m_radius));
    }

private:
    double m_radius;
    std::function<QColor(const QVTheme&)> m_ink;
};

// The search field: Escape closes the search.
class SearchField final : public QLineEdit {
public:
    explicit SearchField(std::function<void()> escape)
        : m_escape(std::move(escape))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Returning without the base class leaves the event accepted, so Escape ends here and does
        // not travel on to a parent widget.
        if (event->key() == Qt::Key_Escape) {
            m_escape();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_escape;
};

// Makes a label whose colour comes from the theme at the given opacity. The opacity is captured by
// value, since the ink function is kept after this call returns.
KitText* textLine(const QString& text, const QFont& font, double opacity, bool wraps = false)
{
    auto* line = new KitText(
        text, font, [opacity](const QVTheme& t) { return t.textAt(opacity); }, wraps);
    // A wrapping text takes the height its width needs, never the height of its narrowest form.
    if (wraps)
        line->setMinimumSize(1, 1);
    return line;
}

} // namespace

DictationHomeView::DictationHomeView(
    DictationHomeServices services, std::optional<std::vector<TranscriptionRecord>> demoRecords, QWidget* parent)
    : QWidget(parent)
    , m_s(std::move(services))
    , m_demoRecords(std::move(demoRecords))
{
    // The empty roles are filled before the page is built, because building and refreshing use
    // them without checking. The history and the session have no such replacement and stay
    // optional, so the code that uses them tests them for null.
    if (!m_s.clock)
        m_s.clock = &Clock::system();
    // Its builder hands the scheduler; a page without one could never time a notice or a row.
    if (!m_s.scheduler)
        qFatal("DictationHomeView: no scheduler given");
    // The toast centre must be settled before the player and the reporter, whose Null forms take
    // it by reference.
    if (!m_s.toasts)
        m_s.toasts = &QVToastCenter::shared();
    if (!m_s.clipboard)
        m_s.clipboard = Clipboard::makeNull();
    if (!m_s.player)
        m_s.player = HomeAudioPlaying::makeNull(*m_s.toasts);
    if (!m_s.reporter)
        m_s.reporter = HomeProblemReporting::makeNull(*m_s.toasts);
    if (!m_s.feedback)
        m_s.feedback = HomeFeedbackSending::makeNull();
    if (!m_s.sections)
        m_s.sections = std::make_shared<NullMainSectionRouting>();
    if (!m_s.readings)
        m_s.readings = std::make_shared<NullHomeReadings>();
    if (!m_s.audio)
        m_s.audio = std::make_shared<NullHomeDictationAudio>();
    if (!m_s.savePanel)
        m_s.savePanel = std::make_shared<NullHomeSavePanel>();
    DisplayFonts::registerDisplayFonts();
    // Read before the page is built, since the first refresh of the top blocks already decides
    // whether the feedback card shows.
    m_feedbackDone = readSetting(*m_s.defaults, SettingsKeys::feedbackGiven);
    // Made before the page is built, because the first refresh reads its value to lay out the
    // search pill. 0 is the closed search and 1 the open one.
    m_searchMotion = std::make_unique<HomeTransition>(*m_s.clock, *m_s.scheduler, 0, [this] { applySearchLook(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new MainSectionScroll;
    layout->addWidget(m_scroll);
    buildPage();

    // A page that is not on screen reloads when it comes back.
    const auto reloadIfShown = [this] {
        if (isVisible())
            reload();
    };
    // The skipped reload is made up for by showEvent, which reloads on each showing. A hidden page
    // therefore does no work for changes to the account, the figures or the history.
    onAccountSwitched(*m_s.defaults, this, reloadIfShown, Qt::QueuedConnection);
    m_s.readings->onFiguresChanged(this, reloadIfShown);
    // Queued: a change made from one of the page's own rows must not rebuild the rows under it.
    if (m_s.history)
        connect(m_s.history, &TranscriptionHistoryStore::changed, this, reloadIfShown, Qt::QueuedConnection);
    // A change of session can alter the name, which only the header shows, so the records are not
    // loaded again.
    if (m_s.session)
        connect(m_s.session, &AuthSession::changed, this, [this] { refreshHeader(); });
    // The player takes a plain callback that Qt does not disconnect when the page goes, so the
    // callback checks a weak pointer that expires with the page.
    m_s.player->setOnChange([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            refreshRows();
    });
    // Texts are translated while the widgets are built, so a new language needs a new page. The
    // new statistics column starts without figures and has to be given them again; the records
    // need no reload.
    connect(&L10nState::shared(), &L10nState::langChanged, this, [this] {
        buildPage();
        refreshStatistics();
    });
}

DictationHomeView::~DictationHomeView()
{
    // The flag is shared with a count of a long history that may still be under way, and clearing
    // it tells that count its result is no longer wanted.
    if (m_figuresWanted)
        *m_figuresWanted = false;
    *m_alive = false;
    // The player is shared and may outlive the page. The weak pointer in the callback expires only
    // when the members are destroyed, after this body, so the callback is removed here as well.
    m_s.player->setOnChange({});
}

QDateTime DictationHomeView::now() const
{
    return m_s.clock->now();
}

void DictationHomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyThemeInk(m_searchField);
    reload();
}

// Building.

void DictationHomeView::buildPage()
{
    // Can run again on a page already in use: it makes new widgets, points the members at them,
    // and then refreshes them from the state that was kept.
    QWidget* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(22);
    columns->setAlignment(Qt::AlignTop);
    auto* main = new QWidget;
    m_mainColumn = new QVBoxLayout(main);
    m_mainColumn->setContentsMargins(0, 0, 0, 0);
    // The blocks between the header and the history bring their own gap, so it comes and goes with them.
    m_mainColumn->setSpacing(0);
    // refreshTopBlocks creates the card or the banner only while its pointer is null. Without this
    // reset a rebuilt page would take the old page's blocks for its own and show neither.
    m_feedbackCard = nullptr;
    m_banner = nullptr;
    m_cardBox = nullptr;
    m_bannerBox = nullptr;
    // The order of these items matters to refreshTopBlocks: the header is at position 0, and the
    // history and the stretch are the last two. The card and the banner are inserted between them
    // by position.
    m_mainColumn->addWidget(buildHeader());
    m_mainColumn->addWidget(buildHistorySection());
    // Held at the top by a stretch (always the last item), not by the layout's alignment: an aligned
    // layout takes the height of its blocks' hints, shorter than the rows' height for their width, and
    // squeezes the history.
    m_mainColumn->addStretch(1);
    // No alignment on the items: an aligned item would lose its height for the width it gets.
    columns->addWidget(main, 1);
    m_statistics = new StatisticsColumn;
    auto* side = new QVBoxLayout;
    side->addWidget(m_statistics);
    side->addStretch(1);
    columns->addLayout(side);
    // The old page is taken out once the members already point at the new widgets, so the
    // refreshes below do not touch the old ones.
    m_scroll->clearBlocks();
    m_scroll->addBlock(page);
    // During construction no records are loaded yet, so these calls lay out an empty page; the
    // reload in showEvent brings the dictations.
    refreshHeader();
    refreshTopBlocks();
    refreshHistory();
}

QWidget* DictationHomeView::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_welcome = new KitText(QString(), displayTitleFont(30), [](const QVTheme& t) { return t.text(); });
    m_welcome->setLetterSpacing(-0.6);
    column->addWidget(m_welcome);

    // The link and the editor share one row, and refreshHeader shows one or the other by
    // m_askingName. The whole row is hidden once the session has a first name.
    m_namePrompt = new QWidget;
    auto* prompt = new QHBoxLayout(m_namePrompt);
    prompt->setContentsMargins(0, 0, 0, 0);
    m_nameLink = new LinkButton(
        translate(QStringLiteral("Come ti chiami?"), QStringLiteral("What's your name?")),
        KitPaint::systemFont(13, QFont::Medium), [](const QVTheme& t) { return t.accent(); },
        [this] { setAskingName(true); });
    prompt->addWidget(m_nameLink);
    m_nameEditor = new QWidget;
    auto* editor = new QHBoxLayout(m_nameEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);
    m_nameField = new KitTextField(
        FieldLook::Kind::card, translate(QStringLiteral("Il tuo nome"), QStringLiteral("Your name")));
    m_nameField->setFixedWidth(200);
    // Puts back a half-typed name when the page is rebuilt for another language.
    m_nameField->setText(m_nameDraft);
    m_nameField->setOnSubmit([this] { commitName(); });
    // textEdited fires for the user's typing and not for setText, so refreshHeader can write the
    // draft into the field without coming back here.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { setNameDraft(text); });
    editor->addWidget(m_nameField);
    m_nameSave
        = new QVButton(translate(QStringLiteral("Salva"), QStringLiteral("Save")), { ButtonLook::Style::soft, true });
    m_nameSave->setAction([this] { commitName(); });
    editor->addWidget(m_nameSave);
    // Putting the question off closes the editor but keeps the draft, so opening it again shows
    // what was typed.
    editor->addWidget(new LinkButton(
        translate(QStringLiteral("Non ora"), QStringLiteral("Not now")), KitPaint::systemFont(12),
        [](const QVTheme& t) { return t.textAt(0.64); }, [this] { setAskingName(false); }));
    prompt->addWidget(m_nameEditor);
    prompt->addStretch(1);
    column->addWidget(m_namePrompt);
    return header;
}

QWidget* DictationHomeView::buildHistorySection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    // The main column has no spacing of its own, so the section brings the gap above it as its top
    // margin.
    column->setContentsMargins(0, HomeRevealBox::gap, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->setContentsMargins(0, 0, 0, 6);
    // The two labels lie on one another and cross-fade as the search opens and closes.
    auto* labels = new QGridLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    m_todayLabel = textLine(
        translate(QStringLiteral("OGGI"), QStringLiteral("TODAY")), KitPaint::systemFont(12, QFont::DemiBold), 0.64);
    m_searchLabel = textLine(
        translate(QStringLiteral("CERCA"), QStringLiteral("SEARCH")), KitPaint::systemFont(12, QFont::DemiBold), 0.64);
    for (KitText* label : { m_todayLabel, m_searchLabel }) {
        label->setLetterSpacing(1.2);
        labels->addWidget(label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    header->addLayout(labels);
    header->addStretch(1);

    // The fill, spacing and margins given here last only until the first applySearchLook, which
    // sets them from the position of the search motion.
    auto* pill = new RoundedFill(8, [](const QVTheme&) { return QColor(Qt::transparent); });
    m_searchPill = pill;
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(6, 5, 6, 5);
    pillRow->addWidget(new SymbolButton(QStringLiteral("magnifyingglass"), 13, 0.4,
        translate(QStringLiteral("Cerca nelle dettature"), QStringLiteral("Search dictations")),
        [this] { setSearching(true); }));
    // Escape and the close button take the same path, so both empty the query as well as closing
    // the field.
    auto* field = new SearchField([this] { closeSearch(); });
    m_searchField = field;
    field->setFrame(false);
    field->setFont(KitPaint::systemFont(13));
    field->setPlaceholderText(translate(QStringLiteral("Cerca nelle dettature"), QStringLiteral("Search dictations")));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // A search under way survives a rebuild: the query is kept in the page and written into the
    // new field.
    field->setText(m_query);
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text); });
    // The field takes ownership of the effect. The pointer is kept just to change the opacity as
    // the search opens and closes, and it must be renewed whenever the field is.
    m_fieldFade = new QGraphicsOpacityEffect(field);
    field->setGraphicsEffect(m_fieldFade);
    pillRow->addWidget(field);
    m_closeSearch = new SymbolButton(QStringLiteral("xmark.circle.fill"), 13, 0.4,
        translate(QStringLiteral("Chiudi la ricerca"), QStringLiteral("Close search")), [this] { closeSearch(); });
    m_closeFade = new QGraphicsOpacityEffect(m_closeSearch);
    m_closeSearch->setGraphicsEffect(m_closeFade);
    pillRow->addWidget(m_closeSearch);
    header->addWidget(pill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The empty state.
    m_emptyState = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 50, 0, 50);
    empty->setSpacing(12);
    // Without the mascot's image a microphone symbol takes its place. It is a button used as a
    // picture, with no label and an empty action.
    if (ResourceBundle::shared().mascotSize(QStringLiteral("dorme"))) {
        empty->addWidget(new QVMascot(QVMascotPose::dorme, 130), 0, Qt::AlignHCenter);
    } else {
        auto* mic = new SymbolButton(QStringLiteral("mic"), 34, 0.22, QString(), {});
        empty->addWidget(mic, 0, Qt::AlignHCenter);
    }
    // Centred lines that wrap in a narrow column (in the layout without alignment, which would drop the
    // height their width needs).
    for (const auto& [text, points, opacity] :
        { std::tuple { translate(QStringLiteral("Le tue dettature appariranno qui"),
                           QStringLiteral("Your dictations will show up here")),
              14, 0.64 },
            std::tuple { translate(QStringLiteral("Tieni premuto Alt (o Alt+Spazio) per dettare in qualsiasi app."),
                             QStringLiteral("Hold Alt (or Alt+Space) to dictate in any app.")),
                12, 0.4 } }) {
        KitText* line = textLine(text, KitPaint::systemFont(points), opacity, true);
        line->setHorizontalAlignment(Qt::AlignHCenter);
        empty->addWidget(line);
    }
    column->addWidget(m_emptyState);

    auto* list = new RoundedFill(14, [](const QVTheme& t) { return KitPaint::withOpacity(t.surface(), 0.5); });
    m_list = list;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // The list gets the page itself as its source and asks it for rows and heights by position, so
    // m_shown must be up to date before the list is told to measure.
    m_rows = new LazyRowList(*this, 2);
    listLayout->addWidget(m_rows);
    column->addWidget(list);

    m_noMatch = textLine(QString(), KitPaint::systemFont(13), 0.4, true);
    m_noMatchBlock = new QWidget;
    auto* noMatch = new QVBoxLayout(m_noMatchBlock);
    noMatch->setContentsMargins(0, 18, 0, 18);
    noMatch->addWidget(m_noMatch);
    column->addWidget(m_noMatchBlock);
    return section;
}

// Refreshing what shows.

QString DictationHomeView::welcomeText() const
{
    // The line depends on the name and on whether there are any dictations, so the header has to
    // be refreshed after a load as well as after a change of session.
    return HomeRules::welcomeLine(m_s.session ? m_s.session->firstName() : std::nullopt, m_records.empty());
}

bool DictationHomeView::namePromptShown() const
{
    // A missing session, a missing name and an empty name all count as not knowing the name, and
    // the prompt shows.
    const auto name = m_s.session ? m_s.session->firstName() : std::nullopt;
    return !name || name->isEmpty();
}

void DictationHomeView::refreshHeader()
{
    m_welcome->setText(welcomeText());
    m_namePrompt->setVisible(namePromptShown());
    m_nameLink->setVisible(!m_askingName);
    // Read before the visibility changes, because the focus belongs to the moment the editor
    // appears. This method also runs at each keystroke in the name field, where taking the focus
    // again would be wrong.
    const bool wasShown = m_nameEditor->isVisible();
    m_nameEditor->setVisible(m_askingName);
    // Written only when it differs: setText moves the cursor to the end and clears the undo
    // history, which would disturb someone editing the middle of the name. While typing, the draft
    // already equals the field.
    if (m_nameField->text() != m_nameDraft)
        m_nameField->setText(m_nameDraft);
    m_nameSave->setEnabled(HomeRules::canSaveName(m_nameDraft));
    // The editor takes the focus when it comes on screen.
    if (m_askingName && !wasShown && isVisible())
        m_nameField->setFocus(Qt::OtherFocusReason);
}

bool DictationHomeView::feedbackCardShown() const
{
    // The finished flag is held in the page, while the dismissal is read from the settings on each
    // call. The demo page leaves the card out whatever the settings say.
    return !demoMode() && !m_feedbackDone && !readSetting(*m_s.defaults, SettingsKeys::homeFeedbackDismissed);
}

bool DictationHomeView::bannerShown() const
{
    // The banner waits for the card to go, so the two are not wanted at the same time. When the
    // card finishes, one call of refreshTopBlocks closes it and opens the banner.
    return m_showBanner && !feedbackCardShown();
}

void DictationHomeView::refreshTopBlocks(std::optional<HomeMotion::Curve> curve)
{
    // Compares what should show with what is there and acts on a difference, so repeated calls
    // change nothing. A pointer that is set means its block is present and not leaving.
    if (feedbackCardShown() && !m_feedbackCard) {
        m_feedbackCard = new HomeFeedbackCard(
            *m_s.feedback, *m_s.scheduler, *m_s.defaults, [this, alive = std::weak_ptr<bool>(m_alive)] {
                // The card may finish after it left (a send that ends later): the flag is only set again.
                if (alive.expired())
                    return;
                m_feedbackDone = true;
                refreshTopBlocks(HomeMotion::standard);
            });
        // The card sits in a box that opens and closes its height, and the box goes in at position
        // 1, straight after the header.
        m_cardBox = new HomeRevealBox(m_feedbackCard, *m_s.clock, *m_s.scheduler);
        m_mainColumn->insertWidget(1, m_cardBox);
        m_cardBox->open(curve);
    } else if (!feedbackCardShown() && m_feedbackCard) {
        // The box deletes itself, and the card with it, once it has closed.
        m_feedbackCard = nullptr;
        m_cardBox->leave(curve);
    }
    if (bannerShown() && !m_banner) {
        MainPromoBanner::Content content;
        content.titleParts = { { translate(QStringLiteral("Il "), QStringLiteral("Your ")), false },
            { translate(QStringLiteral("Dizionario"), QStringLiteral("Dictionary")), true },
            { translate(QStringLiteral(" condiviso col tuo team"), QStringLiteral(", shared with your team")),
                false } };
        content.subtitle = translate(
            QStringLiteral(
                "Nomi propri, brand e gergo tecnico: aggiungili una volta e condividili con il team, Quenvale "
                "li scriverà esattamente così."),
            QStringLiteral("Names, brands and technical jargon: add them once and share them with your team, Quenvale "
                           "will write them exactly like this."));
        content.primary = translate(QStringLiteral("Provalo"), QStringLiteral("Try it"));
        content.secondary = translate(QStringLiteral("Come funziona"), QStringLiteral("How it works"));
        content.bgImage = QStringLiteral("ill-speaking");
        content.closable = true;
        m_banner = new MainPromoBanner(content);
        connect(m_banner, &MainPromoBanner::primaryTriggered, this, &DictationHomeView::openDictionarySection);
        connect(m_banner, &MainPromoBanner::closeRequested, this, &DictationHomeView::hideBanner);
        // The place is counted from the end, since a card that is still closing may stand before
        // it. With header, closing card, history and stretch there are 4 items, and 4 - 2 = 2 puts
        // the banner between the card and the history; without a card, 3 - 2 = 1 puts it after the
        // header.
        m_bannerBox = new HomeRevealBox(m_banner, *m_s.clock, *m_s.scheduler);
        // Just above the history: where a leaving card was, it shows in its place.
        m_mainColumn->insertWidget(m_mainColumn->count() - 2, m_bannerBox);
        m_bannerBox->open(curve);
    } else if (!bannerShown() && m_banner) {
        // Cleared at once although the box is still closing, so that a refresh in the meantime
        // does not ask it to leave a second time.
        m_banner = nullptr;
        m_bannerBox->leave(curve);
    }
}

std::vector<TranscriptionRecord> DictationHomeView::visibleRecords() const
{
    // The index is built for the first query that is not blank and then kept, so the following
    // keystrokes reuse it and a page where nobody searches does not pay for it.
    if (!m_searchIndex && !Text::trimWhitespace(m_query).isEmpty())
        m_searchIndex = HistorySearch::index(m_records);
    // Stands in for the index when none has been built. That can happen only with a blank query,
    // here on the demo page, because the step above builds the index for any other query.
    static const std::vector<HistorySearch::Entry> none;
    // At rest a user's own history shows today's dictations; the demo shows its records whatever their dates.
    const bool resting = Text::trimWhitespace(m_query).isEmpty();
    // The current time is moved to the page's zone before its date is taken. With a zone two hours
    // ahead of UTC, 23:30 UTC on the 10th is 01:30 on the 11th, so "today" is the 11th.
    const std::vector<size_t> positions = resting && !m_demoRecords
        ? HistorySearch::today(m_records, m_s.zone, now().toTimeZone(m_s.zone).date())
        : HistorySearch::visible(m_records, m_searchIndex ? *m_searchIndex : none, m_query);
    // The positions refer to m_records, and the records are copied out in the order the search
    // gave, so the result stays valid when m_records is replaced.
    std::vector<TranscriptionRecord> shown;
    for (size_t i : positions)
        shown.push_back(m_records[i]);
    return shown;
}

void DictationHomeView::refreshHistory()
{
    // The controls take clicks by the state at once; their look follows the spring.
    m_searchField->setAttribute(Qt::WA_TransparentForMouseEvents, !m_searching);
    m_closeSearch->setAttribute(Qt::WA_TransparentForMouseEvents, !m_searching);
    // As with the name, the field is written only when it differs, so the cursor stays where the
    // user is typing.
    if (m_searchField->text() != m_query)
        m_searchField->setText(m_query);
    applySearchLook();
    refreshRows();
}

// Runs at the steps of the search motion and from refreshHistory. It works everything out from the
// current position of the motion, so it may be called at any moment, even halfway through an
// opening or a closing.
void DictationHomeView::applySearchLook()
{
    const HomeMotion::SearchPillLook look = HomeMotion::searchPill(m_searchMotion->value());
    const double search = look.searchLabelOpacity;
    // The two opacities add up to 0.64 throughout the cross-fade: at a search value of 0.25 the
    // search label has 0.16 and the today label 0.48. A label that has faded out completely is
    // hidden.
    m_searchLabel->setInk([search](const QVTheme& t) { return t.textAt(0.64 * search); });
    m_todayLabel->setInk([search](const QVTheme& t) { return t.textAt(0.64 * (1 - search)); });
    m_searchLabel->setVisible(search > 0);
    m_todayLabel->setVisible(search < 1);
    // The cast, like the one on the layout below, relies on what buildHistorySection made. If the
    // pill or its layout becomes another type there, both casts must change too.
    auto* pill = static_cast<RoundedFill*>(m_searchPill);
    const double fill = look.fillOpacity;
    pill->setInk([fill](const QVTheme& t) { return KitPaint::withOpacity(t.surface(), fill); });
    auto* pillRow = static_cast<QHBoxLayout*>(pill->layout());
    pillRow->setSpacing(look.spacing);
    pillRow->setContentsMargins(look.sidePadding, 5, look.sidePadding, 5);
    // While opening, m_searching shows the field even at width 0, so that it is on screen when it
    // is given the focus. While closing, m_searching is already false and the remaining width
    // keeps the field visible until the motion ends.
    const bool shown = m_searching || look.fieldWidth > 0;
    m_searchField->setFixedWidth(look.fieldWidth);
    m_searchField->setVisible(shown);
    m_fieldFade->setOpacity(look.controlsOpacity);
    // At full opacity the effect is switched off and the field is painted directly, without going
    // through it.
    m_fieldFade->setEnabled(look.controlsOpacity < 1);
    m_closeSearch->setFixedWidth(look.closeWidth);
    m_closeSearch->setVisible(shown);
    m_closeFade->setOpacity(look.controlsOpacity);
    m_closeFade->setEnabled(look.controlsOpacity < 1);
}

void DictationHomeView::refreshRows()
{
    const std::vector<TranscriptionRecord> shown = visibleRecords();
    // The empty state, the list and the no-match line exclude one another. With 40 dictations,
    // none from today and no query, all three are hidden and only the TODAY header remains.
    m_emptyState->setVisible(m_records.empty());
    m_list->setVisible(!m_records.empty() && !shown.empty());
    // A query that finds nothing says so; a day without dictations leaves TODAY empty.
    const bool noMatch = !m_records.empty() && shown.empty() && !Text::trimWhitespace(m_query).isEmpty();
    m_noMatchBlock->setVisible(noMatch);
    if (noMatch)
        m_noMatch->setText(HomeRules::noMatchLine(m_query));

    // Rows are identified by their position: a new dictation shows at position 0 and the rest move down.
    // A row's height at rest follows its title and its bar: while none of these changes, only the built
    // rows (whose state may have changed) are measured again.
    std::vector<RestingLook> looks;
    looks.reserve(shown.size());
    // A look holds what decides a row's height at rest, in order of position. A new dictation
    // shifts the ids and makes the lists differ, while starting playback leaves them equal.
    for (const TranscriptionRecord& record : shown)
        looks.push_back({ record.id, record.displayTitle(),
            HomeRowActions::firstSlot(
                HomeRowActions::conditionsFor(record, m_retrying.contains(record.id), demoMode())) });
    const bool sameHeights = looks == m_shownLooks;
    // Set before the rows get their models and before the list measures, because rowModel and
    // rowHeight both read m_shown.
    m_shown = shown;
    m_shownLooks = std::move(looks);
    for (int index : m_rows->builtIndexes()) {
        // After the list has shrunk, rows may still be built for positions that are gone. Going
        // from 5 records to 2, the rows at 2, 3 and 4 are skipped here, and the list measures
        // again because the looks differ.
        if (index < int(m_shown.size()))
            static_cast<HistoryRowView*>(m_rows->builtRow(index))->setModel(rowModel(index));
    }
    if (sameHeights)
        m_rows->rowsResized();
    else
        m_rows->remeasure();
}

HistoryRowView* DictationHomeView::buildRow(int index)
{
    // A row stands for a position, not for one record, and setModel can give it another record
    // later. The signals are therefore connected once, and handlers such as the hover one learn
    // from the signal which record is meant.
    auto* row = new HistoryRowView(*this, *m_s.clock, *m_s.scheduler);
    connect(row, &HistoryRowView::copyRequested, this, &DictationHomeView::copyTranscript);
    connect(row, &HistoryRowView::correctRequested, this, &DictationHomeView::openCorrectionEditor);
    connect(row, &HistoryRowView::reportRequested, this, &DictationHomeView::startReport);
    connect(row, &HistoryRowView::playbackToggled, this, &DictationHomeView::togglePlayback);
    connect(row, &HistoryRowView::hoverChanged, this, [this](bool inside, const QString& id) {
        for (const auto& record : m_records) {
            if (record.id == id) {
                rowHoverChanged(inside, record);
                return;
            }
        }
        // Reached when the record is no longer loaded. The pointer's leaving must still clear the
        // hover, or the id would stay set; its entering an unknown record is ignored.
        if (!inside && m_hoveredRow == id) {
            m_hoveredRow.reset();
            refreshRows();
        }
    });
    connect(row, &HistoryRowView::hoveringActionChanged, this, &DictationHomeView::setHoveringRowAction);
    // The draft is stored without a refresh, as the row already shows what was typed. The next
    // model given to the row carries it back.
    connect(row, &HistoryRowView::draftChanged, this, [this](const QString& draft) { m_editDraft = draft; });
    connect(row, &HistoryRowView::correctionCancelled, this, &DictationHomeView::cancelCorrection);
    connect(row, &HistoryRowView::correctionSaved, this, &DictationHomeView::saveCorrection);
    row->setModel(rowModel(index));
    return row;
}

HistoryRowView::Model DictationHomeView::rowModel(int index) const
{
    // The index must lie within m_shown, which is not checked here; refreshRows checks it before
    // asking for a model.
    const TranscriptionRecord& record = m_shown[size_t(index)];
    HistoryRowView::Model model;
    model.record = record;
    model.time = HomeRules::rowTime(record.timestamp, m_s.zone);
    model.hovered = m_hoveredRow == record.id;
    model.editing = m_editingRow == record.id;
    model.playing = m_s.player->playingID() == record.id;
    model.hoveringRowAction = m_hoveringRowAction;
    model.conditions = HomeRowActions::conditionsFor(record, m_retrying.contains(record.id), demoMode());
    // A row being corrected leaves its notice out of the model; the notice itself is kept and can
    // show once the editing ends.
    if (m_rowNotice && m_rowNotice->id == record.id && !model.editing)
        model.notice = m_rowNotice->kind;
    // The page has a single draft, which goes into each model; the editing flag says which row it
    // belongs to.
    model.editDraft = m_editDraft;
    model.noticeCurve = m_noticeCurve;
    model.playCurve = m_playCurve;
    return model;
}

int DictationHomeView::rowHeight(int index, int width) const
{
    // A built row knows its height, mid-change included; the others are at rest.
    if (auto* row = static_cast<HistoryRowView*>(m_rows->builtRow(index)))
        return row->heightForWidth(width);
    const TranscriptionRecord& record = m_shown[size_t(index)];
    // Uses the same record and conditions as the looks in refreshRows. If the resting height came
    // to depend on something more, the looks would have to include it, or a changed height would
    // not be measured.
    return HistoryRowView::restingHeight(
        record, HomeRowActions::conditionsFor(record, m_retrying.contains(record.id), demoMode()), width);
}

void DictationHomeView::refreshRowsAlong(HomeMotion::Curve noticeCurve)
{
    // The curve is set for this one refresh, so the models made in it carry it, and cleared
    // afterwards so that a later, unrelated refresh does not move a notice along it.
    m_noticeCurve = noticeCurve;
    refreshRows();
    m_noticeCurve.reset();
}

HomeRevealBox* DictationHomeView::feedbackCardBox() const
{
    // Null before a card was first built and again after the closed box has deleted itself. While
    // the card is leaving, the box can still be reached here.
    return m_cardBox.data();
}

HomeRevealBox* DictationHomeView::bannerBox() const
{
    return m_bannerBox.data();
}

bool DictationHomeView::isAnimating() const
{
    if (m_searchMotion->isRunning())
        return true;
    // Looks through the widget tree instead of the card and banner pointers, so a box that is
    // still closing after its pointer was cleared counts too.
    for (const HomeRevealBox* box : findChildren<HomeRevealBox*>()) {
        if (box->motion().isRunning())
            return true;
    }
    const QList<HistoryRowView*> rows = rowViews();
    return std::any_of(rows.begin(), rows.end(), [](const HistoryRowView* row) { return row->isAnimating(); });
}

void DictationHomeView::settleMotion()
{
    // Takes the same three sources of motion as isAnimating: the search, the reveal boxes and the
    // built rows. A new kind of motion on the page belongs in both methods.
    m_searchMotion->settle();
    for (HomeRevealBox* box : findChildren<HomeRevealBox*>())
        box->settle();
    for (HistoryRowView* row : rowViews())
        row->settleMotion();
}

QList<HistoryRowView*> DictationHomeView::rowViews() const
{
    QList<HistoryRowView*> built;
    // The cast holds because buildRow makes nothing but HistoryRowView. Rows the list has not
    // built are missing from the result.
    for (QWidget* row : m_rows->builtRows())
        built.append(static_cast<HistoryRowView*>(row));
    return built;
}

// Loading.

void DictationHomeView::reload()
{
    if (m_demoRecords) {
        // Few records, and a still of the page shows its figures at once.
        m_records = *m_demoRecords;
        // The old index describes the records just replaced, so it is dropped and built again at
        // the next query.
        m_searchIndex.reset();
        m_figures = HomeStatistics::figures(m_records, std::nullopt, m_s.zone, now());
        m_figuresReady = true;
    } else {
        std::vector<TranscriptionRecord> stored
            = m_s.history ? m_s.history->records() : std::vector<TranscriptionRecord>();
        // The exchange stores the newly sorted records and hands back the former ones, which the
        // reindexing needs next to the old index to see what can be kept.
        std::vector<TranscriptionRecord> before = std::exchange(m_records,
            HistorySearch::sortedNewestFirst(std::vector<TranscriptionRecord>(stored.rbegin(), stored.rend())));
        // A search already made keeps what it folded: the next keystroke after a new dictation stays quick.
        if (m_searchIndex)
            m_searchIndex = HistorySearch::reindex(m_records, before, *m_searchIndex);
        std::optional<LifetimeStats> local = m_s.readings->localStats();
        const QString remote = m_s.readings->remoteCacheFile();
        // A history up to this size is counted on the spot and shows its figures in this same
        // pass. An earlier, longer count is called off first, so that it cannot finish later and
        // replace the newer figures, for example after most of the history was deleted.
        if (stored.size() <= kCountedAtOnce) {
            if (m_figuresWanted)
                *m_figuresWanted = false; // a longer history's counting, now out of date
            m_figures = figuresOf(stored, std::move(local), remote, m_s.zone, now());
            m_figuresReady = true;
        } else {
            // The stored records are moved away and must not be read after this; the page keeps
            // its own sorted copy in m_records.
            countFigures(std::move(stored), std::move(local), remote);
        }
    }
    if (m_welcome)
        refreshHeader();
    refreshHistory();
    refreshStatistics();
}

void DictationHomeView::applyShotPreset(const HomeShotPreset& preset)
{
    if (preset.state == HomeShotPreset::State::none)
        return;
    const std::vector<TranscriptionRecord> rows = visibleRecords();
    // The row is counted among the records that show, from 0, so with 3 of them the valid values
    // are 0 to 2. Anything else leaves the page as it is.
    if (preset.row < 0 || preset.row >= int(rows.size()))
        return;
    const TranscriptionRecord& record = rows[size_t(preset.row)];
    switch (preset.state) {
    case HomeShotPreset::State::editing:
        // The draft is filled along with the editing row, so the editor opens with the record's
        // final text and not with a draft left from another row.
        m_editDraft = record.finalText;
        m_editingRow = record.id;
        break;
    case HomeShotPreset::State::noticeLearned:
        m_rowNotice = HomeRowNotice { record.id, HomeRowNotice::Kind::learned };
        break;
    case HomeShotPreset::State::noticeForgotten:
        m_rowNotice = HomeRowNotice { record.id, HomeRowNotice::Kind::forgotten };
        break;
    case HomeShotPreset::State::none:
        break;
    }
    // The refresh may set rows moving towards the new state, so the motion is settled after it and
    // the page stands in its final look.
    refreshRows();
    settleMotion();
}

// Header.

void DictationHomeView::setAskingName(bool asking)
{
    m_askingName = asking;
    refreshHeader();
}

void DictationHomeView::setNameDraft(const QString& draft)
{
    // The refresh follows each edit because the Save button is enabled by what the draft holds.
    m_nameDraft = draft;
    refreshHeader();
}

void DictationHomeView::commitName()
{
    // Enter in the field comes here even while the Save button is disabled, so the check is made
    // again.
    if (!HomeRules::canSaveName(m_nameDraft))
        return;
    // Copied before the draft is cleared, since the saving below happens later.
    const QString typed = m_nameDraft;
    m_askingName = false;
    m_nameDraft.clear();
    refreshHeader();
    // The session trims it again, stores it and announces the change, which redraws the greeting.
    QPointer<AuthSession> session = m_s.session;
    // Saving is scheduled instead of called, so this handler of the field or the button is done
    // with the header before the session announces the change. The task holds the typed name and a
    // guarded pointer but not the page. If the session is missing or gone by then, nothing is
    // saved.
    m_s.scheduler->schedule(std::chrono::milliseconds(0), [session, typed] {
        if (session)
            session->saveName(typed);
    });
}

void DictationHomeView::hideBanner()
{
    // Held in the page and not in the settings here. A rebuild for another language still respects
    // it, because the refresh asks bannerShown again.
    m_showBanner = false;
    refreshTopBlocks(HomeMotion::standard);
}

void DictationHomeView::openDictionarySection()
{
    m_s.sections->openSection(MainSection::dictionary);
}

// Search.

void DictationHomeView::setSearching(bool searching)
{
    // Asking for the present state does nothing, so a click on the magnifying glass during a
    // search neither restarts the motion nor moves the focus.
    if (m_searching == searching)
        return;
    // Set before the motion starts, because applySearchLook reads it to decide whether the field
    // shows.
    m_searching = searching;
    m_searchMotion->moveTo(searching ? 1 : 0, HomeMotion::searchSpring);
    // Makes the field visible and lets it take clicks before it is given the focus below.
    refreshHistory();
    // Opening gives the field the focus at once, outside the spring.
    if (searching)
        m_searchField->setFocus(Qt::OtherFocusReason);
}

void DictationHomeView::setQuery(const QString& query)
{
    // Refreshing the rows is enough here: the field already holds the text, and the index is
    // brought in by visibleRecords when the query needs it.
    m_query = query;
    refreshRows();
}

void DictationHomeView::closeSearch()
{
    // The text goes at once, then the field closes with the spring and lets the focus go.
    m_query.clear();
    // Needed in addition to the refresh in setSearching, which returns early when the search is
    // already closed. It empties the field and brings back the resting list before the closing
    // starts.
    refreshHistory();
    setSearching(false);
    m_searchField->clearFocus();
}
