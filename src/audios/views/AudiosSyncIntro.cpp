/*
 * Decides when the notice about syncing audios is due, asks through a replaceable Ask function and
 * stores the answer. show() checks isDue(), marks the notice as showing and hands Ask a callback
 * that ends in answer(). There either button's choice goes into the settings, and keepOn then
 * switches the syncer on, while a dismissal writes nothing, so the notice can become due again.
 * dialog() supplies the Ask that opens a real window, where the panel's buttons and the window's
 * closing share one single-use callback.
 */
#include "audios/views/AudiosSyncIntro.h"

#include "core/SettingsKeys.h"

#include "audios/sync/AudiosSyncer.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "uikit/KitPaint.h"
#include "uikit/KitText.h"
#include "uikit/QVButton.h"
#include "uikit/QVTheme.h"
#include "uikit/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
}

AudiosSyncIntro::AudiosSyncIntro(
    UserDefaults& defaults, std::function<bool()> signedIn, std::shared_ptr<AudiosSyncer> syncer, Ask ask)
    : m_defaults(defaults)
    , m_signedIn(std::move(signedIn))
    , m_syncer(std::move(syncer))
    , m_ask(std::move(ask))
{
}

// An empty signedIn function counts as signed out, and m_showing keeps a second call from stacking
// another notice on an open one.
bool AudiosSyncIntro::isDue() const
{
    return m_signedIn && m_signedIn() && readSetting(m_defaults, SettingsKeys::onboardingDone) && !m_showing
        && !readSetting(m_defaults, SettingsKeys::audiosSyncIntroAnswered);
}

void AudiosSyncIntro::show()
{
    if (!isDue() || !m_ask)
        return;
    // Set before asking, because an Ask may answer within the call: set afterwards, the flag would
    // stay true once answered and isDue() would remain false.
    m_showing = true;
    // The callback holds a bare this, so this object has to live as long as the question can still
    // be answered.
    m_ask([this](Answer answer) { this->answer(answer); });
}

void AudiosSyncIntro::answer(Answer answer)
{
    m_showing = false;
    if (answer == Answer::dismissed) {
        qv::log(QStringLiteral("audios-sync: avviso chiuso senza risposta, lo ripropongo più avanti"));
        return;
    }
    const bool on = answer == Answer::keepOn;
    writeSetting(m_defaults, SettingsKeys::audioSyncEnabled, on);
    // Written for both choices, since isDue() reads this key: turning sync off ends the notice
    // just as keeping it on does.
    writeSetting(m_defaults, SettingsKeys::audiosSyncIntroAnswered, true);
    if (!on) {
        qv::log(QStringLiteral("audios-sync: spento dal foglio informativo"));
        return;
    }
    if (m_syncer)
        m_syncer->switchSync(true);
}

AudiosSyncIntro::Ask AudiosSyncIntro::dialog()
{
    return [](std::function<void(Answer)> answered) {
        // Standing on the program's window in front, if any, centred on it; never modal (see presentUnasked).
        auto* dialog = new QDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Quenvale"));
        // The function sits behind a shared pointer because the button callbacks and the finished
        // handler hold separate copies of it; emptying it through one empties it for all, so only
        // the first answer counts.
        auto answeredOnce = std::make_shared<std::function<void(Answer)>>(std::move(answered));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AudiosSyncIntroPanel([dialog, answeredOnce](Answer answer) {
            // Taken before close(): closing emits finished, which would otherwise find the
            // function still there and report dismissed ahead of the button's answer.
            if (auto done = std::exchange(*answeredOnce, {}))
                done(answer);
            dialog->close();
        }));
        QObject::connect(dialog, &QDialog::finished, dialog, [answeredOnce] {
            if (auto done = std::exchange(*answeredOnce, {}))
                done(Answer::dismissed);
        });
        fitAndCentre(dialog);
        presentUnasked(dialog,
            translate(QStringLiteral("I tuoi audio ora si sincronizzano"), QStringLiteral("Your audios now sync")));
    };
}

AudiosSyncIntroPanel::AudiosSyncIntroPanel(std::function<void(AudiosSyncIntro::Answer)> answered, QWidget* parent)
    : QWidget(parent)
{
    // Comes before the measuring at the end, which uses width(). With side margins of 28 the texts
    // wrap at 440 - 56 = 384.
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 22);
    column->setSpacing(12);
    column->addWidget(new KitText(
        translate(QStringLiteral("I tuoi audio ora si sincronizzano"), QStringLiteral("Your audios now sync")),
        KitPaint::systemFont(17, QFont::DemiBold), [](const QVTheme& t) { return t.text(); }, true));
    column->addWidget(new KitText(
        translate(
            QStringLiteral(
                "Le dettature di questo computer degli ultimi 90 giorni, con il loro audio, vengono salvate sui "
                "server di Quenvale nel tuo account, così le ritrovi sull'iPhone. I vocali che importi "
                "sull'iPhone compaiono qui in Audio. Puoi spegnerlo quando vuoi da Impostazioni → Dati e privacy."),
            QStringLiteral(
                "This computer's dictations from the last 90 days, with their audio, are saved to Quenvale servers in "
                "your account so you can find them on your iPhone. Voice notes you import on your iPhone show up "
                "here in Audios. You can turn this off anytime in Settings → Data and Privacy.")),
        KitPaint::systemFont(13), [](const QVTheme& t) { return t.textAt(0.72); }, true));
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* off = new QVButton(translate(QStringLiteral("Disattiva"), QStringLiteral("Turn off")),
        { ButtonLook::Style::ghost, false, false, false });
    off->setAction([answered] { answered(AudiosSyncIntro::Answer::turnOff); });
    auto* keep = new QVButton(translate(QStringLiteral("Lascia attivo"), QStringLiteral("Keep on")),
        { ButtonLook::Style::primary, false, false, false });
    keep->setAction([answered] { answered(AudiosSyncIntro::Answer::keepOn); });
    buttons->addWidget(off);
    buttons->addWidget(keep);
    column->addLayout(buttons);
    // As tall as its texts wrapped at its width: a layout asked for its minimum measures them at a sliver's
    // width and leaves empty bands.
    setFixedHeight(heightForWidth(width()));
}

void AudiosSyncIntroPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).settingsCardColor());
}
