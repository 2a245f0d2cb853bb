#include "onboarding/OnboardingView.h"

#include "core/SettingChanges.h"
#include "core/SettingsKeys.h"

#include "core/AccountScope.h"
#include "core/DesktopLanguage.h"
#include "core/Localization.h"
#include "uikit/InterfaceDirection.h"
#include "core/Settings.h"
#include "onboarding/MockupViews.h"
#include "onboarding/OnboardingHost.h"
#include "onboarding/OnboardingKit.h"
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
using Step = OnboardingFlow::Step;

namespace {
constexpr int windowWidth = 1200;
constexpr int windowHeight = 786;

QString tr2(const char* italian, const char* english)
{
    return translate(QString::fromUtf8(italian), QString::fromUtf8(english));
}

QLabel* fit(QLabel* text, int width);

// How far the text's letters reach past its words' advances, on either side. A line may end at any word and a
// label lays its lines out to its box's edges: an Arabic word's last letter sweeping out on its left, or a
// Bengali vowel sign on its right, would be cut by the box without this room.
double inkOverhang(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    double room = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // The glyphs' own ink boxes, never their outlines: a colour emoji (a language row's flag) has none, and
        // asking Qt 6.4 for them spoils that font's glyphs for every later drawing, which then leaves an empty slot.
        const QRectF ink = metrics.tightBoundingRect(word);
        if (!ink.isEmpty())
            room = std::max({ room, -ink.left(), ink.right() - metrics.horizontalAdvance(word) });
    }
    return room;
}

// Gives the label's lines the room their letters need inside its box, for the text it holds now.
void keepInkRoom(QLabel* l)
{
    const bool rich
        = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    const QString words = rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    const int room = int(std::ceil(inkOverhang(l->font(), words)));
    // Qt sets a wrapped line that reads from the right up to a space's width past its box's left edge, as if its
    // trailing space stood at the line's visible end. The label may have no parent yet: the interface's direction.
    const int drift = l->wordWrap() && interfaceDirection() == Qt::RightToLeft
        ? int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(QLatin1Char(' '))))
        : 0;
    l->setContentsMargins(room + drift, 0, room, 0);
}

// Puts the text on a label of the steps; a wrapping one takes the height its lines need at its width.
void setLabelText(QLabel* l, const QString& text)
{
    // A text whose first word is Latin (the program's name) still reads from the right in an interface that
    // does: a right-to-left mark leads it.
    const bool marked = interfaceDirection() == Qt::RightToLeft && !text.isEmpty() && !text.isRightToLeft();
    l->setText(marked ? QChar(0x200F) + text : text);
    if (l->wordWrap() && l->minimumWidth() == l->maximumWidth())
        fit(l, l->minimumWidth());
    else
        keepInkRoom(l);
}

// A text of the steps; a wrapping one is laid out at the width (the centred pages' 760 pt by default).
QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color,
    Qt::Alignment alignment = Qt::AlignLeft, bool wrap = false, int width = 760)
{
    auto* l = new QLabel;
    l->setFont(KitPaint::systemFont(points, weight));
    setLabelText(l, text);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    l->setAlignment(alignment | Qt::AlignVCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    if (wrap)
        fit(l, width);
    return l;
}

// A widget that paints a rounded outline (and fill) behind its children. One that acts on a click is a button for
// the keyboard and screen readers too, named by the words it holds.
class Framed final : public KitControl {
public:
    Framed(double radius, QColor fill, QColor stroke, double width, QWidget* parent = nullptr)
        : KitControl(QAccessible::Button, parent)
        , m_radius(radius)
        , m_fill(std::move(fill))
        , m_stroke(std::move(stroke))
        , m_width(width)
    {
        setFocusPolicy(Qt::NoFocus);
    }
    void setLook(QColor fill, QColor stroke, double width)
    {
        m_fill = std::move(fill);
        m_stroke = std::move(stroke);
        m_width = width;
        update();
    }
    void setOnClick(std::function<void()> onClick)
    {
        m_onClick = std::move(onClick);
        setFocusPolicy(m_onClick ? Qt::StrongFocus : Qt::NoFocus);
    }
    void press() override
    {
        if (m_onClick)
            m_onClick();
    }
    [[nodiscard]] QString ownText() const override { return KitAccessibility::wordsOf(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = m_width;
        KitPaint::fillAndStroke(
            p, KitPaint::rounded(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), m_radius), m_fill, m_stroke, w);
        paintFocusRing(p, KitPaint::rounded(QRectF(rect()), m_radius));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Without an action it is only a frame: the click belongs to what lies under it.
        if (!m_onClick) {
            event->ignore();
            return;
        }
        if (rect().contains(event->position().toPoint()))
            press();
    }

private:
    double m_radius;
    QColor m_fill;
    QColor m_stroke;
    double m_width;
    std::function<void()> m_onClick;
};

// A symbol of the kit as a fixed-size widget.
class SymbolView final : public QWidget {
public:
    SymbolView(QString name, double size, QColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_name(std::move(name))
        , m_size(size)
        , m_color(std::move(color))
    {
        setFixedSize(int(size + 4), int(size + 4));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(QString name, QColor color)
    {
        m_name = std::move(name);
        m_color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        OnboardingPaint::symbol(p, m_name, QPointF(width() / 2.0, height() / 2.0), m_size, m_color);
    }

private:
    QString m_name;
    double m_size;
    QColor m_color;
};

// A wrapping text at a width, as tall as its lines need (layouts do not ask an aligned text for that).
QLabel* fit(QLabel* text, int width)
{
    text->setWordWrap(true);
    keepInkRoom(text);
    text->setFixedWidth(width);
    text->setFixedHeight(std::max(0, text->heightForWidth(width)));
    return text;
}

QWidget* image(const QString& name, int height)
{
    const auto picture = cachedOnboardingImage(name);
    if (!picture)
        return nullptr;
    auto* view = new QLabel;
    const double ratio = picture->height() > 0 ? double(picture->width()) / picture->height() : 1.0;
    const QSize size(int(height * ratio), height);
    QImage scaled = picture->scaled(size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(2);
    view->setPixmap(QPixmap::fromImage(scaled));
    view->setFixedSize(size);
    view->setAttribute(Qt::WA_TranslucentBackground);
    return view;
}

QWidget* column(std::initializer_list<std::pair<QWidget*, int>> items, int spacing, Qt::Alignment alignment)
{
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto& [widget, above] : items) {
        if (!widget)
            continue;
        if (above > 0)
            layout->addSpacing(above);
        layout->addWidget(widget, 0, alignment);
    }
    return box;
}

// The flag of a language row: the emoji where a font draws it, else its two letters on a small badge.
QLabel* flagBadge(const QString& flag)
{
    static const QString emoji = [] {
        for (const QString& family : QFontDatabase::families())
            if (family.contains(QLatin1String("Emoji"), Qt::CaseInsensitive))
                return family;
        return QString();
    }();
    if (!emoji.isEmpty()) {
        auto* view = label(flag, 21, QFont::Normal, ink());
        // The pair of regional letters is drawn as one flag only by the emoji font itself: the text font's
        // fallback takes each letter apart and draws nothing.
        QFont font = view->font();
        font.setFamilies({ emoji });
        view->setFont(font);
        view->setFixedSize(25, 24);
        return view;
    }
    QString letters;
    for (const char32_t c : flag.toUcs4())
        letters += QChar(char16_t(u'A' + (c - 0x1F1E6)));
    auto* view = label(letters, 9, QFont::Bold, ink62(), Qt::AlignHCenter);
    view->setFixedSize(25, 18);
    view->setStyleSheet(QStringLiteral("background: rgba(20,21,22,0.08); border-radius: 5px;"));
    return view;
}

QString homeTitleLanguage()
{
    return tr2("Scegli la tua lingua 🌍", "Choose your language 🌍");
}

} // namespace

OnboardingView::OnboardingView(std::shared_ptr<OnboardingHost> host, std::function<void()> onDone, Step step,
    bool loginOnly, bool resumed, QWidget* parent)
    : QWidget(parent)
    , m_host(host ? std::move(host) : OnboardingHost::makeNull())
    , m_onDone(std::move(onDone))
    , m_loginOnly(loginOnly)
    , m_mic(new MicLevelMonitor(m_host->microphoneCapture(), this))
    , m_ptt(new OnbPushToTalk(this))
{
    setFixedSize(windowWidth, windowHeight);
    m_state.spokenLanguages = OnboardingFlow::initialSpokenLanguages();
    m_state.homeChoice = readSetting(SettingsKeys::uiHome);
    m_state.step = stepShown(step);
    const auto ax = m_host->accessibility();
    m_state.axGranted = ax.granted;
    m_state.axReason = ax.reason;
    const auto mic = m_host->microphone();
    m_state.micGranted = mic.granted;
    m_state.micReason = mic.reason;
    // The full onboarding starts in the desktop's language (English when it is none of the twelve), unless
    // it is picked up again; the language step lets the user change it.
    if (!loginOnly && !resumed && !uiShotsMode())
        setAppLanguage(desktopInterfaceLanguage());
    followInterfaceDirection(this);

    m_background = new QVFlowBackground(this);
    m_background->setGeometry(rect());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stepper = new QVOnbStepper({}, 0, 0, this);
    layout->addWidget(m_stepper);
    layout->addStretch(1);

    m_axTimer = new QTimer(this);
    m_axTimer->setInterval(1000);
    connect(m_axTimer, &QTimer::timeout, this, &OnboardingView::pollAccessibility);
    m_axTimer->start();
    connect(m_ptt, &OnbPushToTalk::isDownChanged, this, &OnboardingView::micTestKeyChanged);
    connect(
        m_mic, &MicLevelMonitor::levelChanged, this, [this](float level) { m_testPeak = std::max(m_testPeak, level); });
    connect(m_host.get(), &OnboardingHost::signedInChanged, this, &OnboardingView::sessionChanged);
    onAccountSwitched(this, [this] { sessionChanged(); }, Qt::QueuedConnection);
    rebuildBody();
    enterStep();
}

OnboardingView::~OnboardingView()
{
    // The microphone test's end runs with the view too, so real dictation never stays suspended.
    if (m_state.step == Step::testMic)
        leaveStep(Step::testMic);
}

void OnboardingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_state.step == Step::testMic)
        leaveStep(Step::testMic);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_state.step == Step::testMic && !m_ptt->watching())
        enterStep();
}

bool OnboardingView::quiet() const
{
    return onboardingPreviewMode() || uiShotsMode();
}

// MARK: navigation

void OnboardingView::advance()
{
    if (m_state.step == Step::nameSurvey)
        OnboardingFlow::commitPickedLanguage(m_state.pickedLanguage);
    if (m_state.step == Step::controlData)
        OnboardingFlow::applyDataSharingChoice(
            m_state.improveConsent, UserDefaults::standard(), QDateTime::currentDateTimeUtc());
    if (m_state.step == Step::done) {
        if (m_doneCalled)
            return;
        m_doneCalled = true;
        if (m_onDone)
            m_onDone();
        return;
    }
    if (const auto next = OnboardingFlow::nextStep(m_state.step))
        setStep(*next);
}

void OnboardingView::goBack()
{
    setStep(OnboardingFlow::previousStep(m_state.step));
}

// The home is chosen only where a notch home exists: elsewhere the bar is the home, and the step that would speak
// of a notch is passed (the previews and the screenshots still draw it).
Step OnboardingView::stepShown(Step step)
{
    if (step != Step::chooseHome || m_host->hasNotchedScreen() || quiet())
        return step;
    m_state.homeChoice = QStringLiteral("bar");
    writeSetting(SettingsKeys::uiHome, m_state.homeChoice);
    if (m_host->hasDelegate())
        m_host->activateHome(m_state.homeChoice);
    return Step::nameSurvey;
}

void OnboardingView::setStep(Step step)
{
    step = stepShown(step);
    if (step == m_state.step)
        return;
    const Step previous = m_state.step;
    leaveStep(previous);
    m_state.step = step;
    qv::log(QStringLiteral("onboarding: passo %1").arg(int(step)));
    if (!m_loginOnly && !quiet())
        OnboardingFlow::rememberStep(UserDefaults::standard(), step);
    rebuildBody();
    syncHomeText();
    enterStep();
    Q_EMIT stepChanged(step);
}

void OnboardingView::pollAccessibility()
{
    if (m_state.step != Step::trustPrivacy && m_state.step != Step::shortcutPick)
        return;
    const auto ax = m_host->accessibility();
    if (ax.granted == m_state.axGranted && ax.reason == m_state.axReason)
        return;
    m_state.axGranted = ax.granted;
    m_state.axReason = ax.reason;
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::syncHomeText()
{
    if (quiet() || !m_host->hasDelegate())
        return;
    switch (OnboardingFlow::homeCallFor(m_state.step)) {
    case OnboardingFlow::HomeCall::languageTitle:
        m_host->showHomeText(homeTitleLanguage(), false);
        break;
    case OnboardingFlow::HomeCall::reset:
        m_host->resetHome();
        break;
    case OnboardingFlow::HomeCall::resetForMicTest:
        m_host->resetHomeForMicTest();
        break;
    case OnboardingFlow::HomeCall::doneTitle:
        m_host->showHomeText(tr2("Fatto", "You're done"), true);
        break;
    case OnboardingFlow::HomeCall::none:
        break;
    }
}

void OnboardingView::enterStep()
{
    switch (m_state.step) {
    case Step::signUp:
        // Already signed in: the step moves on as soon as it is shown.
        if (m_host->signedIn() && !onboardingPreviewMode())
            QTimer::singleShot(0, this, [this] {
                if (m_state.step != Step::signUp || !m_host->signedIn())
                    return;
                if (m_loginOnly) {
                    if (!m_doneCalled && m_onDone) {
                        m_doneCalled = true;
                        m_onDone();
                    }
                } else {
                    setStep(Step::chooseHome);
                }
            });
        break;
    case Step::chooseHome:
        if (!m_host->hasNotchedScreen())
            m_state.homeChoice = QStringLiteral("bar");
        for (const auto& refresh : m_refreshers)
            refresh();
        break;
    case Step::testMic:
        if (!uiShotsMode())
            m_ptt->start();
        setHomeNotListening();
        break;
    case Step::done:
        if (!quiet() && m_host->hasDelegate())
            m_host->showHomeText(tr2("Fatto", "You're done"), true);
        break;
    default:
        break;
    }
}

void OnboardingView::leaveStep(Step step)
{
    if (step == Step::testMic) {
        m_ptt->stop();
        m_mic->stop();
        setHomeNotListening();
    }
}

void OnboardingView::setHomeNotListening()
{
    if (m_host->hasDelegate())
        m_host->setHomeListening(false, false, [] { return 0.0f; });
}

void OnboardingView::rebuildBody()
{
    m_refreshers.clear();
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_stepper->set(OnboardingFlow::stepperTitles(), int(OnboardingFlow::phaseOf(m_state.step)),
        OnboardingFlow::stepperFraction(m_state.step));
    m_background->setScene(OnboardingFlow::backgroundScene(m_state.step));
    QWidget* body = nullptr;
    switch (m_state.step) {
    case Step::signUp:
        body = signInPage();
        break;
    case Step::chooseHome:
        body = chooseHomePage();
        break;
    case Step::nameSurvey:
        body = nameSurveyPage();
        break;
    case Step::controlData:
        body = consentPage();
        break;
    case Step::trustPrivacy:
        body = trustPage();
        break;
    case Step::shortcutPick:
        body = shortcutPage();
        break;
    case Step::testMic:
        body = testMicPage();
        break;
    case Step::done:
        body = donePage();
        break;
    }
    body->setParent(this);
    body->setObjectName(QStringLiteral("onboarding-step-%1").arg(int(m_state.step)));
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    delete layout->takeAt(1); // the stretch or the previous body's item
    layout->insertWidget(1, body, 1);
    body->show();
    m_body = body;
}

// MARK: frames

QWidget* OnboardingView::singleColumn(QWidget* header, QWidget* middle, QWidget* bottom)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(40, 26, 40, 0);
    top->addWidget(new QVOnbBackLink([this] { goBack(); }));
    top->addStretch(1);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addSpacing(24);
    layout->addWidget(header, 0, Qt::AlignHCenter);
    if (middle) {
        layout->addSpacing(40);
        layout->addWidget(middle, 0, Qt::AlignHCenter);
    }
    layout->addSpacing(24);
    layout->addStretch(1);
    if (bottom)
        layout->addWidget(bottom, 0, Qt::AlignHCenter);
    layout->addSpacing(34);
    return page;
}

QWidget* OnboardingView::splitLayout(QWidget* left, QWidget* right)
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* leftColumn = new QWidget;
    leftColumn->setFixedWidth(int(windowWidth * 0.46));
    auto* leftLayout = new QVBoxLayout(leftColumn);
    leftLayout->setContentsMargins(56, 44, 56, 44);
    leftLayout->setSpacing(0);
    leftLayout->addSpacing(20);
    leftLayout->addStretch(1);
    leftLayout->addWidget(left);
    leftLayout->addStretch(1);
    row->addWidget(leftColumn);
    auto* rightColumn = new QWidget;
    auto* rightLayout = new QVBoxLayout(rightColumn);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(right, 0, Qt::AlignCenter);
    row->addWidget(rightColumn, 1);
    return page;
}

// The primary button stretches to its widest ("at most" a width) in every column it stands in.
static QWidget* primary(const QString& title, std::function<void()> action, int width)
{
    auto* button = new QVOnbPrimaryButton(title, std::move(action));
    button->setFixedWidth(width);
    return button;
}

// MARK: sign-up

void OnboardingView::startSignIn()
{
    if (onboardingPreviewMode()) {
        setStep(Step::chooseHome);
        return;
    }
    m_state.waitingForBrowser = true;
    m_state.signInProblem.clear();
    for (const auto& refresh : m_refreshers)
        refresh();
    m_host->openSignIn();
}

void OnboardingView::sessionChanged()
{
    if (m_state.step != Step::signUp)
        return;
    const QString keyringNotice = m_host->keyringNotice().value_or(QString());
    if (keyringNotice != m_state.keyringNotice) {
        m_state.keyringNotice = keyringNotice;
        for (const auto& refresh : m_refreshers)
            refresh();
    }
    if (!m_host->signedIn()) {
        // A return from the browser that could not sign in ends the wait with its reason.
        const std::optional<QString> problem = m_host->signInProblem();
        if (!m_state.waitingForBrowser || !problem)
            return;
        m_state.waitingForBrowser = false;
        m_state.signInProblem = *problem;
        for (const auto& refresh : m_refreshers)
            refresh();
        return;
    }
    m_state.waitingForBrowser = false;
    m_state.signInProblem.clear();
    for (const auto& refresh : m_refreshers)
        refresh();
    if (onboardingPreviewMode())
        return;
    qv::log(QStringLiteral("onboarding: accesso completato, si prosegue"));
    if (m_loginOnly) {
        if (!m_doneCalled && m_onDone) {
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
    right->addWidget(new QVMockupCarousel(5200), 0, Qt::AlignHCenter);
    right->addWidget(new QVDictationShowcase, 0, Qt::AlignHCenter);
    auto* dock = new QVAppDock(defaultDockApps(), {}, 54);
    right->addWidget(dock, 0, Qt::AlignHCenter);
    return splitLayout(left, showcase);
}

// MARK: home choice

void OnboardingView::pickHome(bool enabled, const QString& value)
{
    if (!enabled)
        return;
    m_state.homeChoice = value;
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::confirmHome()
{
    if (m_state.showCheck)
        return;
    writeSetting(SettingsKeys::uiHome, m_state.homeChoice);
    if (m_host->hasDelegate())
        m_host->activateHome(m_state.homeChoice);
    if (quiet()) {
        advance();
        return;
    }
    m_state.showCheck = true;
    for (const auto& refresh : m_refreshers)
        refresh();
    QPointer<OnboardingView> weak(this);
    QTimer::singleShot(1050, this, [weak] {
        if (weak)
            weak->endHomeCheck();
    });
}

void OnboardingView::endHomeCheck()
{
    m_state.showCheck = false;
    if (m_state.step == Step::chooseHome)
        advance();
}

QWidget* OnboardingView::chooseHomePage()
{
    const bool hasNotch = m_host->hasNotchedScreen();
    const QString hex = restingBarColor();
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
    const int previewHeight = int(previewWidth / mainScreenAspect());
    for (const QString& value : { QStringLiteral("bar"), QStringLiteral("notch") }) {
        const bool enabled = value == QLatin1String("bar") || hasNotch;
        auto* card = new QWidget;
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->setSpacing(10);
        auto* frame = new Framed(14, Qt::transparent, ink12(), 1);
        frame->setFixedSize(int(previewWidth), previewHeight);
        frame->setObjectName(QStringLiteral("home-") + value);
        auto* preview = QVHomeMiniPreview::make(
            value == QLatin1String("bar") ? QVHomeMode::bar : QVHomeMode::notch, hex, false, frame);
        preview->setGeometry(3, 3, int(previewWidth) - 6, previewHeight - 6);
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
            auto* dim = new QGraphicsOpacityEffect(card);
            dim->setOpacity(0.6);
            card->setGraphicsEffect(dim);
        }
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
    auto* burst = new QVCheckBurst(QColor::fromRgbF(0.2f, 0.78f, 0.35f), page);
    burst->setFixedSize(160, 160);
    burst->hide();
    m_refreshers.append([this, page, burst, confirm] {
        confirm->setEnabled(!m_state.showCheck);
        burst->move((page->width() - burst->width()) / 2, (page->height() - burst->height()) / 2);
        burst->setVisible(m_state.showCheck);
        burst->raise();
    });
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
    refreshSurveyButton();
}

void OnboardingView::setProfession(const QString& profession)
{
    m_state.profession = profession;
}

void OnboardingView::refreshSurveyButton()
{
    if (m_surveyContinue)
        m_surveyContinue->setEnabled(!OnboardingFlow::trimmedAnswer(m_state.userName).isEmpty());
}

void OnboardingView::submitSurvey()
{
    const QString name = OnboardingFlow::trimmedAnswer(m_state.userName);
    if (name.isEmpty())
        return;
    OnboardingFlow::commitPickedLanguage(m_state.pickedLanguage);
    const QString profession = OnboardingFlow::trimmedAnswer(m_state.profession);
    OnboardingFlow::storeDiscovery(m_state.discovery, UserDefaults::standard());
    m_host->saveSurveyProfile(name, profession);
    if (!quiet() && m_host->hasDelegate())
        m_host->showGreeting(name);
    advance();
}

void OnboardingView::pickLanguage(const QString& code)
{
    const auto row = OnboardingFlow::languageRow(code);
    if (!row)
        return;
    const bool wasPicked = m_state.pickedLanguage == code;
    m_state.pickedLanguage = wasPicked ? std::nullopt : std::optional(code);
    if (m_host->hasDelegate()) {
        m_host->setOnboardingFlag(wasPicked ? std::nullopt : std::optional(row->flag));
        if (m_host->homeActivated() && !quiet())
            m_host->showHomeText(homeTitleLanguage(), false);
    }
    for (const auto& refresh : m_refreshers)
        refresh();
}

void OnboardingView::noteLanguageListHeight(double contentHeight, double boxHeight)
{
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

class FadeVeil final : public QWidget {
public:
    explicit FadeVeil(QWidget* parent)
        : QWidget(parent)
    {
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

QWidget* OnboardingView::nameSurveyPage()
{
    // Survey (left).
    auto field = [](const QString& placeholder, const QString& value, std::function<void(const QString&)> changed) {
        auto* edit = new QLineEdit(value);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(placeholder); // the words a screen reader reads once the field holds text
        edit->setFont(KitPaint::systemFont(15));
        edit->setMaximumWidth(380);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #EFEADF; color: #141516; border: 1px solid "
                                           "rgba(20,21,22,0.12); border-radius: 10px; padding: 12px 14px; }"));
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
        chips->setSelected(m_state.discovery.isEmpty() ? QSet<QString>() : QSet<QString> { m_state.discovery });
    });
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { submitSurvey(); }, 380);
    next->setObjectName(QStringLiteral("survey-continue"));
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
    for (QWidget* w : { static_cast<QWidget*>(name), static_cast<QWidget*>(profession), next })
        w->setMinimumWidth(380);

    // Language picker (right).
    auto* rows = new QWidget;
    rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(5);
    for (const auto& row : OnboardingFlow::languageRowsInDisplayOrder(appLanguage())) {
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
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    rows->adjustSize();
    noteLanguageListHeight(rows->sizeHint().height(), 430);
    if (m_state.languageListOverflows) {
        auto* veil = new FadeVeil(scroll);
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
    for (const auto& refresh : m_refreshers)
        refresh();
    refreshSurveyButton();
    return splitLayout(left, right);
}

// MARK: data sharing and permissions

void OnboardingView::setImproveConsent(bool consent)
{
    m_state.improveConsent = consent;
    for (const auto& refresh : m_refreshers)
        refresh();
}

static QWidget* stepHeader(const QString& imageName, const QString& title, const QString& subtitle)
{
    QWidget* picture = imageName.isEmpty() ? nullptr : image(imageName, 168);
    return column({ { picture, 0 }, { label(title, 30, QFont::Bold, ink(), Qt::AlignHCenter, true), picture ? 16 : 0 },
                      { label(subtitle, 16, QFont::Normal, ink62(), Qt::AlignHCenter, true), 10 } },
        0, Qt::AlignHCenter);
}

QWidget* OnboardingView::consentPage()
{
    auto* shareContent = column(
        { { label(tr2("Aiuta a migliorare Quenvale", "Help improve Quenvale"), 15, QFont::DemiBold, ink()), 0 },
            { label(tr2("Invia le tue dettature: solo testo, mai l'audio.",
                        "Sends your dictations: text only, never audio."),
                  13, QFont::Normal, ink62()),
                6 } },
        0, Qt::AlignLeft);
    auto* privacyContent = new QWidget;
    {
        auto* row = new QHBoxLayout(privacyContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new SymbolView(QStringLiteral("lock.fill"), 16, ink62()));
        row->addWidget(column({ { label(tr2("Modalità privacy", "Privacy Mode"), 15, QFont::DemiBold, ink()), 0 },
                                  { label(tr2("Nessuna dettatura inviata per migliorare Quenvale.",
                                              "No dictation is sent to improve Quenvale."),
                                        13, QFont::Normal, ink62()),
                                      4 } },
            0, Qt::AlignLeft));
        row->addStretch(1);
    }
    auto* share = new QVOnbSelectCard(shareContent, [this] { setImproveConsent(true); });
    share->setObjectName(QStringLiteral("consent-share"));
    auto* privacy = new QVOnbSelectCard(privacyContent, [this] { setImproveConsent(false); });
    privacy->setObjectName(QStringLiteral("consent-privacy"));
    auto* options = column({ { share, 0 }, { privacy, 12 } }, 0, {});
    options->setFixedWidth(460);
    m_refreshers.append([this, share, privacy] {
        share->setSelected(m_state.improveConsent);
        privacy->setSelected(!m_state.improveConsent);
    });
    for (const auto& refresh : m_refreshers)
        refresh();
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { advance(); }, 380);
    next->setObjectName(QStringLiteral("continue"));
    return singleColumn(stepHeader(QStringLiteral("ill-dati"), tr2("Controlli tu i tuoi dati", "You control your data"),
                            tr2("Scegli adesso, e cambi idea quando vuoi dalle Impostazioni.",
                                "Choose now, and change your mind anytime in Settings.")),
        options, next);
}

void OnboardingView::requestMicrophone()
{
    const auto answer = m_host->microphone();
    QPointer<OnboardingView> weak(this);
    QTimer::singleShot(0, this, [weak, answer] {
        if (!weak)
            return;
        weak->m_state.micGranted = answer.granted;
        weak->m_state.micReason = answer.reason;
        for (const auto& refresh : weak->m_refreshers)
            refresh();
    });
}

void OnboardingView::openAccessibilitySettings()
{
    m_host->requestAccessibility();
    // Read again at once: the row shows the outcome without waiting for the next poll.
    const auto ax = m_host->accessibility();
    m_state.axGranted = ax.granted;
    m_state.axReason = ax.reason;
}

QWidget* OnboardingView::trustPage()
{
    auto row = [this](const QString& title, std::function<bool()> granted, std::function<QString()> reason,
                   std::function<void()> action) {
        auto* view = new Framed(16, Qt::transparent, ink12(), 1);
        view->setFixedWidth(400);
        view->setCursor(Qt::PointingHandCursor);
        auto* v = new QVBoxLayout(view);
        v->setContentsMargins(18, 16, 18, 16);
        const int inner = view->width() - v->contentsMargins().left() - v->contentsMargins().right();
        v->setSpacing(6);
        auto* h = new QHBoxLayout;
        h->setSpacing(8);
        auto* check = new SymbolView(QStringLiteral("checkmark"), 15, green());
        // The word keeps the width of its longer form, at the row's trailing end, so the title beside it wraps
        // once, not at each change.
        auto* allow = label(tr2("Riprova", "Try again"), 13, QFont::DemiBold, accent(), Qt::AlignRight);
        allow->setMinimumWidth(allow->sizeHint().width());
        setLabelText(allow, tr2("Consenti", "Allow"));
        allow->setObjectName(QStringLiteral("permission-allow"));
        // The title takes what the word leaves of the row and goes on a second line when a language needs it.
        const int wordWidth = std::max({ allow->minimumWidth(), allow->sizeHint().width(), check->width() });
        const int titleWidth = inner - h->spacing() - wordWidth;
        h->addWidget(label(title, 15, QFont::Medium, ink(), Qt::AlignLeft, true, titleWidth));
        h->addStretch(1);
        h->addWidget(check);
        h->addWidget(allow);
        v->addLayout(h);
        // Why the permission is missing here (no X11 session, no accessibility bus, no source) is said on
        // the row itself, where the user looks, not only in a tooltip.
        auto* why = label(QString(), 12, QFont::Normal, ink62(), Qt::AlignLeft, true, inner);
        why->setObjectName(QStringLiteral("permission-reason"));
        v->addWidget(why);
        // An Allow that changed nothing says so: its word turns to "Try again" under the reason.
        auto tried = std::make_shared<bool>(false);
        view->setOnClick([this, granted, action, tried] {
            if (granted())
                return;
            action();
            *tried = true;
            for (const auto& refresh : m_refreshers)
                refresh();
        });
        m_refreshers.append([granted, reason, check, allow, why, view, tried] {
            const bool ok = granted();
            check->setVisible(ok);
            allow->setVisible(!ok);
            setLabelText(allow, *tried ? tr2("Riprova", "Try again") : tr2("Consenti", "Allow"));
            setLabelText(why, ok ? QString() : reason());
            why->setVisible(!ok && !why->text().isEmpty());
            view->setToolTip(ok ? QString() : reason());
        });
        return view;
    };
    auto* rows = column({ { row(
                                tr2("Quenvale può incollare testo ovunque", "Quenvale can paste text anywhere"),
                                [this] { return m_state.axGranted; }, [this] { return m_state.axReason; },
                                [this] { openAccessibilitySettings(); }),
                              0 },
                            { row(
                                  tr2("Quenvale può usare il microfono", "Quenvale can use the microphone"),
                                  [this] { return m_state.micGranted; }, [this] { return m_state.micReason; },
                                  [this] { requestMicrophone(); }),
                                14 } },
        0, Qt::AlignHCenter);
    for (const auto& refresh : m_refreshers)
        refresh();
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { advance(); }, 380);
    next->setObjectName(QStringLiteral("continue"));
    return singleColumn(stepHeader(QStringLiteral("ill-perm"),
                            tr2("Grazie per la fiducia,\nteniamo alla tua privacy",
                                "Thanks for trusting us,\nyour privacy comes first"),
                            tr2("Due permessi, e li dai al computer, non a noi.",
                                "Two permissions, and you give them to your computer, not to us.")),
        rows, next);
}

// MARK: dictation key

void OnboardingView::beginShortcutEdit()
{
    m_state.keyLabelBeforeEdit = OnboardingFlow::dictationKeyLabel();
    m_state.shortcutsEditorOpen = true;
    QPointer<OnboardingView> weak(this);
    m_host->openShortcutsEditor(window(), [weak] {
        if (weak)
            weak->shortcutEditorChanged(false);
    });
}

void OnboardingView::shortcutEditorChanged(bool open)
{
    m_state.shortcutsEditorOpen = open;
    if (open)
        return;
    for (const auto& refresh : m_refreshers)
        refresh();
    if (OnboardingFlow::dictationKeyLabel() == m_state.keyLabelBeforeEdit)
        return;
    if (quiet() || !m_host->hasDelegate())
        return;
    m_host->showKeyUpdated();
}

QWidget* OnboardingView::shortcutPage()
{
    auto* cap = new Framed(14, sand(), ink12(), 1);
    auto* capLayout = new QHBoxLayout(cap);
    capLayout->setContentsMargins(26, 16, 26, 16);
    auto* capLabel = label(OnboardingFlow::dictationKeyLabel(), 26, QFont::DemiBold, ink(), Qt::AlignHCenter);
    capLabel->setObjectName(QStringLiteral("key-cap"));
    capLayout->addWidget(capLabel);
    m_refreshers.append([capLabel] { setLabelText(capLabel, OnboardingFlow::dictationKeyLabel()); });
    auto* change = new QVOnbPillButton(tr2("Cambia tasto", "Change key"), QVOnbPillButton::Kind::soft, 15);
    change->setObjectName(QStringLiteral("change-key"));
    connect(change, &QAbstractButton::clicked, this, [this] { beginShortcutEdit(); });
    auto* keyBlock = column({ { cap, 0 }, { change, 20 } }, 0, Qt::AlignHCenter);
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { advance(); }, 300);
    next->setObjectName(QStringLiteral("continue"));
    return singleColumn(column({ { label(tr2("Scegli il tasto per dettare", "Pick your dictation key"), 30, QFont::Bold,
                                       ink(), Qt::AlignHCenter),
                                     0 },
                                   { label(tr2("Tienilo premuto e parla. Puoi cambiarlo quando vuoi.",
                                               "Hold it and speak. You can change it any time."),
                                         16, QFont::Normal, ink62(), Qt::AlignHCenter, true),
                                       10 } },
                            0, Qt::AlignHCenter),
        keyBlock, next);
}

// MARK: microphone test

void OnboardingView::micTestKeyChanged(bool down)
{
    if (uiShotsMode() || m_state.step != Step::testMic)
        return;
    if (down) {
        m_testPeak = 0;
        m_mic->start();
        qv::log(QStringLiteral("onboarding: prova microfono, tasto premuto"));
        if (m_host->hasDelegate())
            m_host->setHomeListening(true, false, m_mic->levelProvider());
        return;
    }
    m_mic->stop();
    qv::log(QStringLiteral("onboarding: prova microfono, tasto rilasciato (livello massimo %1)")
                .arg(double(m_testPeak), 0, 'f', 2));
    setHomeNotListening();
}

void OnboardingView::openMicrophonePicker(QWidget* anchor)
{
    // A second press closes the list, as the settings' "Change" does.
    if (m_micPicker) {
        m_micPicker->dismissLater();
        return;
    }
    QWidget* list = m_host->makeMicrophonePicker([this](const QString& name) { microphoneChosen(name); });
    if (!list) {
        qv::log(QStringLiteral("onboarding: prova microfono, nessun elenco dei microfoni da mostrare"));
        return;
    }
    qv::log(QStringLiteral("onboarding: prova microfono, elenco dei microfoni aperto"));
    auto* popover
        = new KitPopover(anchor, list, ChangePopoverButton::contentPadding, ChangePopoverButton::popoverWidth);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &KitPopover::dismissed, popover, [popover] { popover->dismissLater(); });
    m_micPicker = popover;
    popover->popUp();
}

void OnboardingView::microphoneChosen(const QString& name)
{
    qv::log(QStringLiteral("onboarding: prova microfono, ingresso scelto: %1").arg(name));
    if (m_state.step != Step::testMic || !m_mic->running())
        return;
    // The key is held: the level comes from the chosen input from now on.
    m_mic->stop();
    m_mic->start();
    if (m_host->hasDelegate())
        m_host->setHomeListening(true, false, m_mic->levelProvider());
}

QWidget* OnboardingView::testMicPage()
{
    const QString key = OnboardingFlow::dictationKeyLabel();
    auto* prompt = label(translate(QStringLiteral("Premi ") + key + QStringLiteral(" — le barre si muovono?"),
                             QStringLiteral("Press ") + key + QStringLiteral(" — do the bars move?")),
        18, QFont::DemiBold, ink(), Qt::AlignHCenter, true);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* change = new QVOnbPillButton(tr2("Cambia microfono", "Change microphone"), QVOnbPillButton::Kind::soft, 14);
    change->setObjectName(QStringLiteral("mic-change"));
    connect(change, &QAbstractButton::clicked, this, [this, change] { openMicrophonePicker(change); });
    auto* yes = new QVOnbPillButton(tr2("Sì", "Yes"), QVOnbPillButton::Kind::solid, 14);
    yes->setObjectName(QStringLiteral("mic-yes"));
    connect(yes, &QAbstractButton::clicked, this, [this] { advance(); });
    row->addWidget(change);
    row->addWidget(yes);
    auto* title = column(
        { { new QVMascot(QVMascotPose::microfono, 132), 0 },
            { label(tr2("Prova il microfono", "Test your microphone"), 30, QFont::Bold, ink(), Qt::AlignHCenter), 10 },
            { label(tr2("Consigliamo microfoni integrati o cablati.\nI Bluetooth sono meno affidabili.",
                        "We recommend built-in or wired microphones.\nBluetooth ones are less reliable."),
                  16, QFont::Normal, ink62(), Qt::AlignHCenter, true),
                10 } },
        0, Qt::AlignHCenter);
    auto* promptBlock
        = column({ { prompt, 0 }, { new SymbolView(QStringLiteral("arrow.up"), 22, ink40()), 14 }, { buttons, 14 } }, 0,
            Qt::AlignHCenter);
    return singleColumn(title, promptBlock, nullptr);
}

// MARK: done

QWidget* OnboardingView::donePage()
{
    auto* page = new QWidget;
    auto* confetti = new QVConfetti(page);
    confetti->setGeometry(0, 0, windowWidth, windowHeight - 54);
    confetti->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    layout->addStretch(1);
    auto* burst = new QVCheckBurst(QColor::fromRgbF(0.2f, 0.78f, 0.35f));
    burst->setFixedSize(140, 140);
    layout->addWidget(burst, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    const QColor green = QColor::fromRgbF(0.16f, 0.72f, 0.35f);
    auto* word = label(tr2("Fatto", "You're done"), 60, QFont::Bold, green, Qt::AlignHCenter);
    auto* glow = new QGraphicsDropShadowEffect(word);
    glow->setColor(KitPaint::withOpacity(green, 0.18));
    glow->setBlurRadius(24);
    glow->setOffset(0, 4);
    word->setGraphicsEffect(glow);
    layout->addWidget(word, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { advance(); }, 300);
    next->setObjectName(QStringLiteral("continue"));
    layout->addWidget(next, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    confetti->lower();
    return page;
}
