/*
 * Builds the sign-in, home choice and survey pages of the onboarding and handles what the user
 * does on them. Each page builder creates its widgets from m_state and appends closures to
 * m_refreshers; handlers change m_state first and then run the refreshers, which bring the widgets
 * in line with it. The refreshers hold plain widget pointers, so they may run only while the
 * widgets they captured exist. Settings, sign-in and the effects outside the page go through
 * m_host, and setStep() or advance() leaves a step once its answers have been handed over.
 */
#include "onboarding/OnboardingView.h"

#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/DesktopLanguage.h"
#include "core/Localization.h"
#include "uikit/InterfaceDirection.h"
#include "core/Settings.h"
#include "onboarding/MockupViews.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingKit.h"
#include "onboarding/OnboardingStepParts.h"
#include "uikit/QVBrandLogo.h"
#include "onboarding/TestMicrophone.h"
#include "onboarding/showcase/QVAppDock.h"
#include "onboarding/QVPickerRows.h"
#include "onboarding/showcase/QVHomeMiniView.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/ChangePopoverButton.h"
#include "uikit/KitControl.h"
#include "uikit/KitPaint.h"
#include "uikit/KitPopover.h"
#include "uikit/QVCheckBurst.h"
#include "uikit/QVConfetti.h"
#include "uikit/QVMascot.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace QVOnbPalette;
using namespace OnbStepParts;
using Step = OnboardingFlow::Step;

// MARK: sign-up

void OnboardingView::startSignIn()
{
    // Preview mode goes straight to the next step without opening a browser.
    if (onboardingPreviewMode()) {
        setStep(Step::chooseHome);
        return;
    }
    // The waiting state is set and shown before the host is asked to open the browser, so a
    // session change that arrives during that call already finds the wait in progress. The reason
    // of an earlier failed try is cleared at the same time.
    m_state.waitingForBrowser = true;
    m_state.signInProblem.clear();
    for (const auto& refresh : m_refreshers)
        refresh();
    m_host->openSignIn();
}

void OnboardingView::sessionChanged()
{
    // Session changes matter on the sign-up step alone; without this check a later one would throw
    // the user back to the home choice.
    if (m_state.step != Step::signUp)
        return;
    const QString keyringNotice = m_host->keyringNotice().value_or(QString());
    // Handled before the session itself, because the notice can appear or go away while the user
    // is still signed out.
    if (keyringNotice != m_state.keyringNotice) {
        m_state.keyringNotice = keyringNotice;
        for (const auto& refresh : m_refreshers)
            refresh();
    }
    if (!m_host->signedIn()) {
        // A return from the browser that could not sign in ends the wait with its reason.
        const std::optional<QString> problem = m_host->signInProblem();
        // Being signed out is no failure by itself: the page changes only if a sign-in was under
        // way and the host gives a reason. Otherwise the wait goes on.
        if (!m_state.waitingForBrowser || !problem)
            return;
        m_state.waitingForBrowser = false;
        m_state.signInProblem = *problem;
        for (const auto& refresh : m_refreshers)
            refresh();
        return;
    }
    // From here on the user is signed in. The wait and any old problem are cleared before leaving,
    // also for the preview, which stays on this page.
    m_state.waitingForBrowser = false;
    m_state.signInProblem.clear();
    for (const auto& refresh : m_refreshers)
        refresh();
    if (onboardingPreviewMode())
        return;
    qv::log(QStringLiteral("onboarding: accesso completato, si prosegue"));
    if (m_loginOnly) {
        if (!m_doneCalled && m_onDone) {
            // The flag is set before the callback runs, so a further session change, even one
            // raised from inside the callback, does not report completion twice.
            m_doneCalled = true;
            m_onDone();
        }
        return;
    }
    setStep(Step::chooseHome);
}

QWidget* OnboardingView::signInPage()
{
    auto* button = primary(
        tr2("Accedi dal browser", "Sign in from your browser"), [this] { startSignIn(); }, 380);
    button->setObjectName(QStringLiteral("sign-in"));
    auto* note = label(tr2("Si apre la pagina di Quenvale nel browser. Appena hai finito, torna qui: l'onboarding "
                           "riprende da solo.",
                           "The Quenvale sign-in page opens in your browser. As soon as you're done, come back here — "
                           "the onboarding picks up on its own."),
        13, QFont::Normal, ink62(), Qt::AlignLeft, true);
    fit(note, 380);
    auto* waiting = new QWidget;
    {
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The page is cream: the bars take the text's ink, never the capsule's white.
        auto* spinner = new QVOnbWaveform(5, ink62());
        spinner->setObjectName(QStringLiteral("sign-in-waiting"));
        row->addWidget(spinner);
        row->addWidget(
            label(tr2("In attesa dell'accesso…", "Waiting for you to sign in…"), 13, QFont::Normal, ink40()));
        row->addStretch(1);
    }
    // The row gets its state twice: once here, since the page may be built while a sign-in is
    // already waiting, and again through the refresher on later changes. The keyring and problem
    // labels below follow the same pattern.
    waiting->setVisible(m_state.waitingForBrowser);
    m_refreshers.append([this, waiting] { waiting->setVisible(m_state.waitingForBrowser); });
    // The keyring's unlock prompt opens in a window of its own: the page says why the sign-in waits on it.
    m_state.keyringNotice = m_host->keyringNotice().value_or(QString());
    auto* keyring = label(m_state.keyringNotice, 13, QFont::Normal, ink62(), Qt::AlignLeft, true);
    keyring->setObjectName(QStringLiteral("sign-in-keyring"));
    fit(keyring, 380);
    keyring->setVisible(!m_state.keyringNotice.isEmpty());
    m_refreshers.append([this, keyring] {
        setLabelText(keyring, m_state.keyringNotice);
        keyring->setVisible(!m_state.keyringNotice.isEmpty());
    });
    auto* problem = label(m_state.signInProblem, 13, QFont::Normal, QColor(196, 43, 28), Qt::AlignLeft, true);
    problem->setObjectName(QStringLiteral("sign-in-problem"));
    fit(problem, 380);
    problem->setVisible(!m_state.signInProblem.isEmpty());
    m_refreshers.append([this, problem] {
        setLabelText(problem, m_state.signInProblem);
        problem->setVisible(!m_state.signInProblem.isEmpty());
    });
    // An environment variable can replace the base address that both legal links are built on.
    const QString site
        = QStringLiteral("%1").arg(qEnvironmentVariable("QUENVALE_SITE_BASE", QStringLiteral("https://quenvale.app")));
    auto link = [](const QString& url, const QString& text) {
        return QStringLiteral("<a href=\"%1\" style=\"color: rgba(20,21,22,0.62); text-decoration: underline\">%2</a>")
            .arg(url, text.toHtmlEscaped());
    };
    auto plain = [](const QString& text) {
        return QStringLiteral("<span style=\"color: rgba(20,21,22,0.40)\">%1</span>").arg(text.toHtmlEscaped());
    };
    auto* terms = label(plain(tr2("Continuando accetti i ", "By continuing you accept the "))
            + link(site + QStringLiteral("/terms.html"), tr2("Termini di Servizio", "Terms of Service"))
            + plain(tr2(" e la ", " and the "))
            + link(site + QStringLiteral("/privacy.html"), QStringLiteral("Privacy Policy"))
            + plain(QStringLiteral(".")),
        12, QFont::Normal, ink40(), Qt::AlignLeft, true);
    terms->setTextFormat(Qt::RichText);
    fit(terms, 380);
    // The links open in the default browser, never inside the window.
    terms->setOpenExternalLinks(false);
    // Tab reaches the links, Return opens the one with the focus.
    terms->setTextInteractionFlags(Qt::TextBrowserInteraction);
    terms->setFocusPolicy(Qt::StrongFocus);
    // The label's text is markup; a screen reader gets the sentence without the tags.
    terms->setAccessibleName(QTextDocumentFragment::fromHtml(terms->text()).toPlainText());
    connect(terms, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });

    auto* left = column(
        { { new QVBrandLogo(30, [](const QVTheme&) { return true; }), 0 },
            { label(tr2("Iniziamo", "Let's get started"), 40, QFont::Bold, ink()), 26 },
            { label(
                  tr2("Scrivi più veloce in ogni app usando la voce.", "Write faster in every app, just by speaking."),
                  18, QFont::Normal, ink62(), Qt::AlignLeft, true, 440),
                12 },
            { button, 34 }, { note, 12 }, { waiting, 12 }, { keyring, 8 }, { problem, 8 }, { terms, 16 } },
        0, Qt::AlignLeft);
    auto* showcase = new QWidget;
    auto* right = new QVBoxLayout(showcase);
    right->setContentsMargins(0, 10, 0, 0);
    right->setSpacing(24);
    // The longest showing needs 4 * 350 + 400 + 44 * 60 = 4440 ms to finish typing, so a dwell of
    // 5200 ms leaves the full phrase on screen for about 760 ms. A shorter dwell can cut phrases
    // off.
    right->addWidget(new QVMockupCarousel(5200), 0, Qt::AlignHCenter);
    right->addWidget(new QVDictationShowcase, 0, Qt::AlignHCenter);
    auto* dock = new QVAppDock(defaultDockApps(), {}, 54, {}, nullptr, Clock::system(), m_host->scheduler());
    right->addWidget(dock, 0, Qt::AlignHCenter);
    return splitLayout(left, showcase);
}

// MARK: home choice

void OnboardingView::pickHome(bool enabled, const QString& value)
{
    // The click handler is attached to the disabled card too, so this check is what keeps an
    // unavailable home from being chosen.
    if (!enabled)
        return;
    m_state.homeChoice = value;
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::confirmHome()
{
    // While the check mark plays the choice is already confirmed; a second confirmation would
    // write it again and start a second timer.
    if (m_state.showCheck)
        return;
    // The choice is stored before the home is activated and before any animation, so leaving
    // during the check mark does not lose it.
    writeSetting(m_host->defaults(), SettingsKeys::uiHome, m_state.homeChoice);
    if (m_host->hasDelegate())
        m_host->activateHome(m_state.homeChoice);
    // In quiet mode there is no check mark and no delay: the step advances within this call.
    if (quiet()) {
        advance();
        return;
    }
    m_state.showCheck = true;
    for (const auto& refresh : m_refreshers)
        refresh();
    QPointer<OnboardingView> weak(this);
    // Passing this as the context drops the timer if the view is destroyed first; the weak pointer
    // guards the call as well.
    QTimer::singleShot(1050, this, [weak] {
        if (weak)
            weak->endHomeCheck();
    });
}

void OnboardingView::endHomeCheck()
{
    m_state.showCheck = false;
    // The step may have changed during the 1050 ms of the check mark. Advancing without this test
    // would then skip a step the user has not answered.
    if (m_state.step == Step::chooseHome)
        advance();
}

QWidget* OnboardingView::chooseHomePage()
{
    const bool hasNotch = m_host->hasNotchedScreen();
    const QString hex = restingBarColor(m_host->defaults());
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addSpacing(24);
    layout->addWidget(
        label(tr2("Dove vive Quenvale?", "Where does Quenvale live?"), 36, QFont::Bold, ink(), Qt::AlignHCenter));
    layout->addSpacing(10);
    layout->addWidget(label(tr2("Scegli dove appare la dettatura: la barra in basso o la notch dello schermo.",
                                "Choose where dictation shows up: the bar at the bottom or the screen's notch."),
                          16, QFont::Normal, ink62(), Qt::AlignHCenter, true),
        0, Qt::AlignHCenter);
    layout->addSpacing(30);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(22);
    cards->addStretch(1);
    const double previewWidth = 330;
    // The previews take the shape of the main screen: at an aspect of 1.6 the height is 330 / 1.6
    // = 206.25, cut to 206.
    const int previewHeight = int(previewWidth / mainScreenAspect());
    for (const QString& value : { QStringLiteral("bar"), QStringLiteral("notch") }) {
        // The bar can always be chosen; the notch needs a screen that has one.
        const bool enabled = value == QLatin1String("bar") || hasNotch;
        auto* card = new QWidget;
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->setSpacing(10);
        auto* frame = new Framed(14, Qt::transparent, ink12(), 1);
        frame->setFixedSize(int(previewWidth), previewHeight);
        frame->setObjectName(QStringLiteral("home-") + value);
        auto* preview = QVHomeMiniPreview::make(m_host->defaults(),
            value == QLatin1String("bar") ? QVHomeMode::bar : QVHomeMode::notch, hex, false, m_host->scheduler(),
            frame);
        // The 3 px inset on each side leaves room for the frame's border, which grows from 1 to 3
        // px when the card is selected.
        preview->setGeometry(3, 3, int(previewWidth) - 6, previewHeight - 6);
        // The preview and the veil let the mouse through, so that a click anywhere on the card
        // reaches the frame's handler.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!enabled) {
            auto* veil = new Framed(14, KitPaint::withOpacity(cream(), 0.5), Qt::transparent, 0, frame);
            veil->setGeometry(frame->rect());
            veil->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        frame->setOnClick([this, enabled, value] { pickHome(enabled, value); });
        cardLayout->addWidget(frame, 0, Qt::AlignHCenter);
        auto* caption = new QHBoxLayout;
        caption->setSpacing(6);
        caption->addStretch(1);
        auto* mark = new SymbolView(QStringLiteral("circle"), 13, ink40());
        caption->addWidget(mark);
        auto* text = label(value == QLatin1String("bar") ? tr2("Barra in basso", "Bottom bar") : tr2("Notch", "Notch"),
            15, QFont::Medium, enabled ? ink() : ink40());
        caption->addWidget(text);
        caption->addStretch(1);
        cardLayout->addLayout(caption);
        if (!enabled)
            cardLayout->addWidget(label(tr2("Solo su schermi con notch", "Screens with a notch only"), 12,
                QFont::Normal, ink40(), Qt::AlignHCenter));
        if (!enabled) {
            // Dims the whole card, caption included, on top of the veil that covers the preview.
            // The card takes ownership of the effect.
            auto* dim = new QGraphicsOpacityEffect(card);
            dim->setOpacity(0.6);
            card->setGraphicsEffect(dim);
        }
        // The captures are copies, since the loop's variables are gone by the time a refresher
        // runs. Each card compares its own value with the one choice in the state, so selecting
        // one card deselects the other.
        m_refreshers.append([this, frame, mark, text, value] {
            const bool selected = m_state.homeChoice == value;
            frame->setLook(Qt::transparent, selected ? accent() : ink12(), selected ? 3 : 1);
            mark->set(selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                selected ? accent() : ink40());
            text->setFont(KitPaint::systemFont(15, selected ? QFont::DemiBold : QFont::Medium));
        });
        cards->addWidget(card, 0, Qt::AlignTop);
    }
    cards->addStretch(1);
    layout->addLayout(cards);
    layout->addSpacing(30);
    auto* confirm = primary(
        tr2("Conferma", "Confirm"), [this] { confirmHome(); }, 320);
    confirm->setObjectName(QStringLiteral("confirm-home"));
    layout->addWidget(confirm, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addStretch(1);
    // The burst is a child of the page but not in its layout, so it floats above the cards and has
    // to be placed by hand.
    auto* burst = new QVCheckBurst(QColor::fromRgbF(0.2f, 0.78f, 0.35f), Clock::system(), m_host->scheduler(), page);
    burst->setFixedSize(160, 160);
    burst->hide();
    m_refreshers.append([this, page, burst, confirm] {
        confirm->setEnabled(!m_state.showCheck);
        // Centred again on every refresh, because the page has no final size while it is being
        // built. On a page 900 px wide the left edge lands at (900 - 160) / 2 = 370.
        burst->move((page->width() - burst->width()) / 2, (page->height() - burst->height()) / 2);
        burst->setVisible(m_state.showCheck);
        burst->raise();
    });
    // The cards were created in their unselected look; this first run marks the stored choice.
    for (const auto& refresh : m_refreshers)
        refresh();
    return page;
}

// MARK: name, survey and language

void OnboardingView::toggleDiscovery(const QString& labelText)
{
    m_state.discovery = OnboardingFlow::toggledDiscovery(m_state.discovery, labelText);
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::setUserName(const QString& name)
{
    m_state.userName = name;
    // Updates the button alone instead of running the refreshers, which would touch every row and
    // chip at each keystroke.
    refreshSurveyButton();
}

void OnboardingView::setProfession(const QString& profession)
{
    m_state.profession = profession;
}

void OnboardingView::refreshSurveyButton()
{
    // The button is enabled only while the trimmed name has characters left, the same condition
    // submitSurvey() tests. The null check covers a name set before there is a button.
    if (m_surveyContinue)
        m_surveyContinue->setEnabled(!OnboardingFlow::trimmedAnswer(m_state.userName).isEmpty());
}

// Hands over the answers and moves on, with advance() last so that everything is passed on before
// the step is left. An empty name stops it before anything is stored; the profession, the source
// and the language may be missing.
void OnboardingView::submitSurvey()
{
    const QString name = OnboardingFlow::trimmedAnswer(m_state.userName);
    if (name.isEmpty())
        return;
    // Until this call the picked language lives in m_state alone, so a pick that is changed or
    // taken back on the page does not go through here.
    OnboardingFlow::commitPickedLanguage(m_host->defaults(), m_state.pickedLanguage);
    const QString profession = OnboardingFlow::trimmedAnswer(m_state.profession);
    OnboardingFlow::storeDiscovery(m_state.discovery, m_host->defaults());
    m_host->saveSurveyProfile(name, profession);
    if (!quiet() && m_host->hasDelegate())
        m_host->showGreeting(name);
    advance();
}

void OnboardingView::pickLanguage(const QString& code)
{
    // A code that is not in the table changes nothing, and the row found here also supplies the
    // flag for the host.
    const auto row = OnboardingFlow::languageRow(code);
    if (!row)
        return;
    const bool wasPicked = m_state.pickedLanguage == code;
    // At most one language is picked. A click on another row replaces the pick, while a second
    // click on the same row clears it, and the host's flag follows in both cases.
    m_state.pickedLanguage = wasPicked ? std::nullopt : std::optional(code);
    if (m_host->hasDelegate()) {
        m_host->setOnboardingFlag(wasPicked ? std::nullopt : std::optional(row->flag));
        // The text needs a home that is already active to appear in; the flag above is passed on
        // regardless.
        if (m_host->homeActivated() && !quiet())
            m_host->showHomeText(homeTitleLanguage(), false);
    }
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::noteLanguageListHeight(double contentHeight, double boxHeight)
{
    // Kept in the state, where languageColumn() reads it to decide whether the list needs its
    // fade.
    m_state.languageListOverflows = OnboardingFlow::languageListOverflows(contentHeight, boxHeight);
}

namespace {
// The list box of the language picker: its lower end fades while the rows overflow it.
class FadingScroll final : public QScrollArea {
public:
    // Tab goes from control to control; the step's scroll area is no stop.
    FadingScroll() { setFocusPolicy(Qt::NoFocus); }
    std::function<bool()> overflows;

protected:
    void paintEvent(QPaintEvent* event) override { QScrollArea::paintEvent(event); }
};

// A strip laid over the end of the list. Both stops are the page's cream and differ in opacity
// alone, from 0 to 0.88, so the rows seem to sink into the page instead of turning grey.
class FadeVeil final : public QWidget {
public:
    explicit FadeVeil(QWidget* parent)
        : QWidget(parent)
    {
        // The strip covers rows that can be clicked; clicks and the wheel have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, KitPaint::withOpacity(cream(), 0));
        g.setColorAt(1, KitPaint::withOpacity(cream(), 0.88));
        p.fillRect(rect(), g);
    }
};
} // namespace

// The survey: the name, the profession and where the user heard of us.
QWidget* OnboardingView::surveyColumn()
{
    auto field = [](const QString& placeholder, const QString& value, std::function<void(const QString&)> changed) {
        auto* edit = new QLineEdit(value);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(placeholder); // the words a screen reader reads once the field holds text
        edit->setFont(KitPaint::systemFont(15));
        edit->setMaximumWidth(380);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #EFEADF; color: #141516; border: 1px solid "
                                           "rgba(20,21,22,0.12); border-radius: 10px; padding: 12px 14px; }"));
        // Connected after the starting value is in place, so filling the field does not count as
        // an edit. Using the field itself as the context ends the connection with it.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
            [changed = std::move(changed)](const QString& text) { changed(text); });
        return edit;
    };
    auto* name = field(tr2("Il tuo nome", "Your name"), m_state.userName, [this](const QString& t) { setUserName(t); });
    name->setObjectName(QStringLiteral("survey-name"));
    auto* profession = field(tr2("La tua professione", "Your profession"), m_state.profession,
        [this](const QString& t) { setProfession(t); });
    auto* chips = new FlowChips(OnboardingFlow::discoverySources(), [this](const QString& l) { toggleDiscovery(l); });
    m_refreshers.append([this, chips] {
        // The state holds a single source as text, empty for none, while the chips expect a set:
        // it gets zero entries or one.
        chips->setSelected(m_state.discovery.isEmpty() ? QSet<QString>() : QSet<QString> { m_state.discovery });
    });
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { submitSurvey(); }, 380);
    next->setObjectName(QStringLiteral("survey-continue"));
    // Remembered so that refreshSurveyButton() can reach the button while the name is being typed.
    m_surveyContinue = next;
    auto* left = column(
        { { label(tr2("Facciamo\nconoscenza", "Let's get\nto know you"), 36, QFont::Bold, ink()), 0 },
            { label(tr2("Come ti chiami?", "What's your name?"), 14, QFont::DemiBold, ink()), 26 }, { name, 8 },
            { label(tr2("Che lavoro fai?", "What do you do?"), 14, QFont::DemiBold, ink()), 18 }, { profession, 8 },
            { label(
                  tr2("Come hai conosciuto Quenvale?", "How did you hear about Quenvale?"), 14, QFont::DemiBold, ink()),
                18 },
            { chips, 10 }, { next, 28 } },
        0, Qt::AlignLeft);
    // With the maximum of 380 set in the field helper, this minimum pins both fields to exactly
    // 380 px. The casts give the braced list a single element type, which the loop needs.
    for (QWidget* w : { static_cast<QWidget*>(name), static_cast<QWidget*>(profession), next })
        w->setMinimumWidth(380);
    return left;
}

// The languages the user may speak, one row each, in a list that fades at its end while it overflows.
QWidget* OnboardingView::languageColumn()
{
    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(5);
    // The order of the rows depends on the app's current language and is fixed when the page is
    // built.
    for (const auto& row : OnboardingFlow::languageRowsInDisplayOrder(appLanguage(m_host->defaults()))) {
        auto* rowView = new Framed(10, sand(), ink12(), 1);
        rowView->setObjectName(QStringLiteral("language-") + row.code);
        rowView->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(rowView);
        h->setContentsMargins(11, 6, 11, 6);
        h->setSpacing(12);
        auto* flag = flagBadge(row.flag);
        h->addWidget(flag);
        auto* nameLabel = label(row.name, 14, QFont::Normal, ink());
        h->addWidget(nameLabel);
        h->addStretch(1);
        h->addSpacing(6);
        auto* native = label(row.native, 13, QFont::Normal, ink62());
        // A name in another script reaches past its advance (the Arabic one by a few pixels, drawn by a
        // fallback font): room on both sides so that its ink stays in the row.
        native->setContentsMargins(3, 0, 3, 0);
        h->addWidget(native);
        auto* check
            = new SymbolView(QStringLiteral("checkmark.circle.fill"), 15, QColor::fromRgbF(0.16f, 0.72f, 0.35f));
        h->addWidget(check);
        rowView->setOnClick([this, code = row.code] { pickLanguage(code); });
        // The code is copied into the closure, because the row reference belongs to the loop. The
        // refresher also hides the check mark, which starts out visible on each row.
        m_refreshers.append([this, rowView, nameLabel, check, code = row.code] {
            const bool picked = m_state.pickedLanguage == code;
            rowView->setLook(picked ? KitPaint::withOpacity(ink(), 0.06) : sand(),
                picked ? KitPaint::withOpacity(ink(), 0.35) : ink12(), picked ? 1.5 : 1);
            nameLabel->setFont(KitPaint::systemFont(14, picked ? QFont::DemiBold : QFont::Normal));
            check->setVisible(picked);
        });
        rowsLayout->addWidget(rowView);
    }
    auto* scroll = new FadingScroll;
    scroll->setFixedSize(340, 430);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without scroll bars, the fade at the lower end is the visible hint that more rows follow.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    rows->adjustSize();
    // The rows are compared by the height they ask for, not the one they have: the scroll area
    // resizes them to fit its viewport, so their actual height says little about an overflow.
    noteLanguageListHeight(rows->sizeHint().height(), 430);
    if (m_state.languageListOverflows) {
        // A child of the scroll area rather than of the rows, so it stays at the lower end while
        // the rows scroll beneath it.
        auto* veil = new FadeVeil(scroll);
        // The strip covers the last 14 percent: 430 * 0.86 = 369.8 is cut to 369, and the height
        // 430 - 369 = 61 ends exactly at the lower edge.
        veil->setGeometry(0, int(430 * 0.86), 340, 430 - int(430 * 0.86));
    }
    auto* right
        = column({ { label(tr2("In che lingua parli?", "What language do you speak?"), 20, QFont::Bold, ink()), 0 },
                     { label(tr2("Scegline una: la vedrai comparire nella tua barra.",
                                 "Pick one: you'll see it appear in your bar."),
                           14, QFont::Normal, ink62()),
                         14 },
                     { scroll, 14 } },
            0, Qt::AlignLeft);
    return right;
}

QWidget* OnboardingView::nameSurveyPage()
{
    QWidget* left = surveyColumn();
    QWidget* right = languageColumn();
    // Both columns must exist before this run, as each has added its own refreshers. It restores
    // the picked language and source when the user comes back to the page.
    for (const auto& refresh : m_refreshers)
        refresh();
    // The button has no refresher of its own, so its first state is set here from the stored name.
    refreshSurveyButton();
    return splitLayout(left, right);
}
