/*
 * Builds the onboarding pages for data consent, permissions, dictation key, microphone test and
 * the closing screen, and handles what the user does on them. A page is a widget tree built in one
 * go; parts that change afterwards add a closure to m_refreshers that reads the current state and
 * updates its widgets. Event handlers write m_state first and the closures run after, so a new
 * handler must keep that order or the page shows old values. The closures hold plain widget
 * pointers and may run only while their page's widgets live. Answers that can arrive late go
 * through a QPointer to the view. m_host supplies the permissions, the shortcuts editor, the
 * microphone list and the settings.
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

// MARK: data sharing and permissions

void OnboardingView::setImproveConsent(bool consent)
{
    m_state.improveConsent = consent;
    // The cards are not touched directly: the closure registered by consentPage() reads the new
    // value and sets both.
    for (const auto& refresh : m_refreshers)
        refresh();
}

// The two cards work as a radio pair over one bool, improveConsent, so there is no third state to
// handle.
QWidget* OnboardingView::consentPage()
{
    // In each pair given to column() the number is the space above that widget: the first label
    // sits at the top, the second 6 pixels below it.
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
    // A click only records the choice through setImproveConsent(); which card is lit is decided by
    // the closure below.
    auto* share = new QVOnbSelectCard(shareContent, [this] { setImproveConsent(true); });
    share->setObjectName(QStringLiteral("consent-share"));
    auto* privacy = new QVOnbSelectCard(privacyContent, [this] { setImproveConsent(false); });
    privacy->setObjectName(QStringLiteral("consent-privacy"));
    auto* options = column({ { share, 0 }, { privacy, 12 } }, 0, {});
    options->setFixedWidth(460);
    // Both selections come from the same bool, one negated, so exactly one card is lit: true
    // lights the share card, false the privacy card.
    m_refreshers.append([this, share, privacy] {
        share->setSelected(m_state.improveConsent);
        privacy->setSelected(!m_state.improveConsent);
    });
    // Run once by hand so that the page opens with the stored choice already lit, not only after
    // the first click.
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

// The host's answer is read now but applied on a later turn of the event loop, so the caller's own
// refresh still sees the old state; this method therefore refreshes the page itself.
void OnboardingView::requestMicrophone()
{
    const auto answer = m_host->microphone();
    QPointer<OnboardingView> weak(this);
    // On a click the row first redraws with the old answer and "Try again"; then this call runs
    // and, if access was granted, swaps the word for the check mark.
    QTimer::singleShot(0, this, [weak, answer] {
        if (!weak)
            return;
        weak->m_state.micGranted = answer.granted;
        weak->m_state.micReason = answer.reason;
        for (const auto& refresh : weak->m_refreshers)
            refresh();
    });
}

// Updates the state but runs no refresh: the permission row's click handler does that right after
// its action returns. Another caller would have to refresh the page itself.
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
    // Builds one permission row. Its state, reason and action come in as functions, which the
    // click handler and the refresher copy, so they are asked again at each use and outlive this
    // call.
    auto row = [this](const QString& title, std::function<bool()> granted, std::function<QString()> reason,
                   std::function<void()> action) {
        auto* view = new Framed(16, Qt::transparent, ink12(), 1);
        view->setFixedWidth(400);
        view->setCursor(Qt::PointingHandCursor);
        auto* v = new QVBoxLayout(view);
        v->setContentsMargins(18, 16, 18, 16);
        // The text width left inside the margins: 400 - 18 - 18 = 364. It depends on the fixed
        // width and the margins being set above.
        const int inner = view->width() - v->contentsMargins().left() - v->contentsMargins().right();
        v->setSpacing(6);
        auto* h = new QHBoxLayout;
        h->setSpacing(8);
        auto* check = new SymbolView(QStringLiteral("checkmark"), 15, green());
        // The word keeps the width of its longer form, at the row's trailing end, so the title beside it wraps
        // once, not at each change.
        auto* allow = label(tr2("Riprova", "Try again"), 13, QFont::DemiBold, accent(), Qt::AlignRight);
        // Measured while the label still holds "Try again", so this must stay ahead of the switch
        // to "Allow" on the next line.
        allow->setMinimumWidth(allow->sizeHint().width());
        setLabelText(allow, tr2("Consenti", "Allow"));
        allow->setObjectName(QStringLiteral("permission-allow"));
        // The title takes what the word leaves of the row and goes on a second line when a language needs it.
        const int wordWidth = std::max({ allow->minimumWidth(), allow->sizeHint().width(), check->width() });
        // With a word 60 pixels wide the title gets 364 - 8 - 60 = 296. The check mark and the
        // word are never shown together, so only the wider of the two is subtracted.
        const int titleWidth = inner - h->spacing() - wordWidth;
        h->addWidget(label(title, 15, QFont::Medium, ink(), Qt::AlignLeft, true, titleWidth));
        h->addStretch(1);
        h->addWidget(check);
        h->addWidget(allow);
        // Adding the inner layout makes the title, check mark and word children of the row. The
        // refresher later calls setVisible(true) on them, which would open a separate window for a
        // widget without a parent.
        v->addLayout(h);
        // Why the permission is missing here (no X11 session, no accessibility bus, no source) is said on
        // the row itself, where the user looks, not only in a tooltip.
        auto* why = label(QString(), 12, QFont::Normal, ink62(), Qt::AlignLeft, true, inner);
        why->setObjectName(QStringLiteral("permission-reason"));
        // Starts empty at a fixed width. As it wraps, setLabelText() fits its height again for
        // each new reason, so a long one takes more lines instead of being cut.
        v->addWidget(why);
        // An Allow that changed nothing says so: its word turns to "Try again" under the reason.
        auto tried = std::make_shared<bool>(false);
        // The flag is held by a shared pointer because this handler sets it and the refresher
        // reads it; a bool captured by value would leave each with its own copy.
        view->setOnClick([this, granted, action, tried] {
            // Once the permission is given, a click on the row does nothing.
            if (granted())
                return;
            // The action runs before the refresh: accessibility has its new answer in m_state by
            // then, while the microphone's comes later with a refresh of its own.
            action();
            *tried = true;
            for (const auto& refresh : m_refreshers)
                refresh();
        });
        // The one place that decides how the row looks. Granted: check mark shown, word, reason
        // and tooltip gone. Not granted: the word shown, with the reason under it if there is one.
        m_refreshers.append([granted, reason, check, allow, why, view, tried] {
            const bool ok = granted();
            check->setVisible(ok);
            allow->setVisible(!ok);
            setLabelText(allow, *tried ? tr2("Riprova", "Try again") : tr2("Consenti", "Allow"));
            setLabelText(why, ok ? QString() : reason());
            // An empty reason is hidden, not just blank, so the layout keeps no line or spacing
            // for it.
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
    // Until this first run the check mark and the word would both be visible in each row.
    for (const auto& refresh : m_refreshers)
        refresh();
    // The button is not tied to the two rows: it calls advance() even with a permission still
    // missing.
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
    // Must be read before the editor opens, since the editor may change the key;
    // shortcutEditorChanged() compares against this label to tell whether anything changed.
    m_state.keyLabelBeforeEdit = OnboardingFlow::dictationKeyLabel(m_host->defaults());
    m_state.shortcutsEditorOpen = true;
    QPointer<OnboardingView> weak(this);
    // The editor may close after this view is gone, hence the weak pointer. Its closing is
    // reported as shortcutEditorChanged(false).
    m_host->openShortcutsEditor(window(), [weak] {
        if (weak)
            weak->shortcutEditorChanged(false);
    });
}

// Opening only records the flag. Closing redraws the key cap and then, if the key's label differs
// from the one saved by beginShortcutEdit(), has the host announce it.
void OnboardingView::shortcutEditorChanged(bool open)
{
    m_state.shortcutsEditorOpen = open;
    if (open)
        return;
    for (const auto& refresh : m_refreshers)
        refresh();
    // Labels are compared, not the settings behind them: closing the editor without a change, or
    // with one that reads the same, announces nothing.
    if (OnboardingFlow::dictationKeyLabel(m_host->defaults()) == m_state.keyLabelBeforeEdit)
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
    auto* capLabel
        = label(OnboardingFlow::dictationKeyLabel(m_host->defaults()), 26, QFont::DemiBold, ink(), Qt::AlignHCenter);
    capLabel->setObjectName(QStringLiteral("key-cap"));
    capLayout->addWidget(capLabel);
    // The cap reads the label from the settings at each refresh, so it follows a key changed in
    // the editor without the page being rebuilt.
    m_refreshers.append(
        [this, capLabel] { setLabelText(capLabel, OnboardingFlow::dictationKeyLabel(m_host->defaults())); });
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
    // Key events count only while the test page is the current step, and never in screenshot mode,
    // where no microphone should start.
    if (uiShotsMode() || m_state.step != Step::testMic)
        return;
    if (down) {
        // Cleared at each press, so the peak logged on release does not carry over a louder
        // earlier try.
        m_testPeak = 0;
        m_mic->start();
        qv::log(QStringLiteral("onboarding: prova microfono, tasto premuto"));
        // The home gets the level source of the microphone just started, so its bars can follow
        // the voice while the key is held.
        if (m_host->hasDelegate())
            m_host->setHomeListening(true, false, m_mic->levelProvider());
        return;
    }
    m_mic->stop();
    qv::log(QStringLiteral("onboarding: prova microfono, tasto rilasciato (livello massimo %1)")
                .arg(double(m_testPeak), 0, 'f', 2));
    setHomeNotListening();
}

// Opens the list under the pressed button, or closes it when it is already open. The choice comes
// back through microphoneChosen().
void OnboardingView::openMicrophonePicker(QWidget* anchor)
{
    // A second press closes the list, as the settings' "Change" does.
    if (m_micPicker) {
        m_micPicker->dismissLater();
        return;
    }
    QWidget* list = m_host->makeMicrophonePicker([this](const QString& name) { microphoneChosen(name); });
    // The host may have no list to offer; the press is then only logged and the page stays as it
    // is.
    if (!list) {
        qv::log(QStringLiteral("onboarding: prova microfono, nessun elenco dei microfoni da mostrare"));
        return;
    }
    qv::log(QStringLiteral("onboarding: prova microfono, elenco dei microfoni aperto"));
    auto* popover
        = new KitPopover(anchor, list, ChangePopoverButton::contentPadding, ChangePopoverButton::popoverWidth);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    connect(popover, &KitPopover::dismissed, popover, [popover] { popover->dismissLater(); });
    // The popover deletes itself on close, so m_micPicker has to follow its life: a stale pointer
    // would send the next press into the closing branch above.
    m_micPicker = popover;
    popover->popUp();
}

void OnboardingView::microphoneChosen(const QString& name)
{
    qv::log(QStringLiteral("onboarding: prova microfono, ingresso scelto: %1").arg(name));
    // With no key held there is nothing to restart: the next press starts the microphone anyway.
    if (m_state.step != Step::testMic || !m_mic->running())
        return;
    // The key is held: the level comes from the chosen input from now on.
    m_mic->stop();
    m_mic->start();
    // The level source is asked for again after the restart and handed over as on a key press, so
    // the home does not keep the one from before.
    if (m_host->hasDelegate())
        m_host->setHomeListening(true, false, m_mic->levelProvider());
}

QWidget* OnboardingView::testMicPage()
{
    // Read once while the page is built, with no refresher: the prompt keeps this key for as long
    // as the page exists. A key labelled F8 gives "Press F8 — do the bars move?".
    const QString key = OnboardingFlow::dictationKeyLabel(m_host->defaults());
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
    // Yes is this page's way forward; it does what the continue button does on the other pages.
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
    // No bottom button is passed, because the answer buttons stand under the prompt.
    return singleColumn(title, promptBlock, nullptr);
}

// MARK: done

QWidget* OnboardingView::donePage()
{
    auto* page = new QWidget;
    auto* confetti = new QVConfetti(Clock::system(), m_host->scheduler(), page);
    // The confetti is a child of the page but in no layout, so its place and size must be set by
    // hand.
    confetti->setGeometry(0, 0, windowWidth, windowHeight - 54);
    // It covers the area where the button sits, so it is kept out of mouse handling altogether.
    confetti->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(0);
    // This stretch and the one after the button share the spare height equally, which keeps the
    // group vertically centred.
    layout->addStretch(1);
    auto* burst = new QVCheckBurst(QColor::fromRgbF(0.2f, 0.78f, 0.35f), Clock::system(), m_host->scheduler());
    burst->setFixedSize(140, 140);
    layout->addWidget(burst, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    // Inside this function the local name hides the palette's green(), so the word and its glow
    // both use this shade.
    const QColor green = QColor::fromRgbF(0.16f, 0.72f, 0.35f);
    auto* word = label(tr2("Fatto", "You're done"), 60, QFont::Bold, green, Qt::AlignHCenter);
    auto* glow = new QGraphicsDropShadowEffect(word);
    glow->setColor(KitPaint::withOpacity(green, 0.18));
    glow->setBlurRadius(24);
    glow->setOffset(0, 4);
    // The label takes ownership of the effect here, so nothing else has to delete it.
    word->setGraphicsEffect(glow);
    layout->addWidget(word, 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    auto* next = primary(
        tr2("Continua", "Continue"), [this] { advance(); }, 300);
    next->setObjectName(QStringLiteral("continue"));
    layout->addWidget(next, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // Puts the confetti beneath its sibling widgets, so that it is drawn behind the check, the
    // word and the button.
    confetti->lower();
    return page;
}
