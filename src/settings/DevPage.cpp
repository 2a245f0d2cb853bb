/*
 * Builds a settings page that shows one of two halves at a time and replaces the whole content
 * when the half changes. Everything below the divider is made in rebuild(), which drops the
 * previous widget and constructs either the users view or the groups of tools. The confirmation
 * text is kept in m_flash rather than in a widget, so showing or clearing it means rebuilding the
 * tools half. The tool buttons act through the host: they emit its signals, write its defaults or
 * ask its desktop to open a folder. The starting half is read once, in the constructor, so it has
 * to be set before the page is created.
 */
#include "settings/DevPage.h"

#include "core/SettingsKeys.h"

#include "admin/DeveloperSectionView.h"
#include "core/AppFolders.h"
#include "core/L10nMark.h"
#include "core/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsDesktop.h"
#include "settings/SettingsWidgets.h"
#include "uikit/KitPaint.h"
#include "uikit/PanelTexts.h"
#include "uikit/QVPanelGroup.h"
#include "uikit/QVPanelPage.h"
#include "uikit/QVPanelRow.h"
#include "uikit/QVPanelSep.h"
#include "uikit/QVTheme.h"

#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The function-local static is constructed on first use, so a caller doesn't depend on the order
// in which globals are initialised. It is empty until set, and the constructor takes that as the
// tools half.
QString& initialHalf()
{
    static QString half;
    return half;
}

// Two segments, 260 wide: the chosen one raised on the track.
class HalfPicker final : public QWidget {
public:
    // The picker keeps no copy of the selection: it asks current at each paint. Whoever changes
    // the half must therefore also call update() on the picker, as selectHalf() does.
    HalfPicker(std::function<DevPage::Half()> current, std::function<void(DevPage::Half)> choose)
        : m_current(std::move(current))
        , m_choose(std::move(choose))
    {
        setFixedSize(260, 26);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVTheme theme(QVTheme::schemeOf(this));
        painter.fillPath(KitPaint::rounded(QRectF(rect()), 7), theme.veil(0.10, 0.06));
        const QStringList labels { translate(QStringLiteral("Strumenti"), QStringLiteral("Tools")),
            translate(QStringLiteral("Utenti"), QStringLiteral("Users")) };
        for (int i = 0; i < 2; ++i) {
            // Each segment is inset by 2 from its half of the track. At 260 by 26 the segments
            // start at x = 2 and x = 132, both 126 wide and 22 high, which leaves a gap of 4
            // between them.
            const QRectF segment(i * width() / 2.0 + 2, 2, width() / 2.0 - 4, height() - 4);
            // The comparison relies on the order of DevPage::Half, tools = 0 and users = 1,
            // matching the order of the labels. Reordering one without the other would highlight
            // the wrong segment.
            const bool on = int(m_current()) == i;
            if (on)
                KitPaint::fillAndStroke(
                    painter, KitPaint::rounded(segment, 5), theme.settingsButtonColor(), theme.stroke(), 0.5);
            painter.setFont(KitPaint::systemFont(12, on ? QFont::DemiBold : QFont::Normal));
            painter.setPen(on ? theme.text() : theme.textAt(0.64));
            painter.drawText(segment, Qt::AlignCenter, labels[i]);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the widget chooses nothing, so a press can be cancelled by dragging
        // away. The split is at x = 130: 129 gives tools, 130 gives users. A click on the chosen
        // half is still reported, and selectHalf() ignores it.
        if (rect().contains(event->position().toPoint()))
            m_choose(event->position().x() < width() / 2.0 ? DevPage::Half::tools : DevPage::Half::users);
    }

private:
    std::function<DevPage::Half()> m_current;
    std::function<void(DevPage::Half)> m_choose;
};

// The line fills whatever rectangle it is given; its thickness is set by the owner. The colour
// scheme is looked up at each paint, so a repaint picks up a changed scheme.
class DividerLine final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).divider());
    }
};

// Shortens a path below the home folder: with home /home/ann, /home/ann/logs/a.txt becomes
// ~/logs/a.txt. The slash in the test keeps /home/anna/a.txt unchanged, and the home folder itself
// is returned in full.
QString homeAbbreviated(const QString& path)
{
    const QString home = QDir::homePath();
    return path.startsWith(home + u'/') ? u'~' + path.mid(home.size()) : path;
}
} // namespace

// Affects only pages constructed afterwards; an existing page changes through selectHalf().
void DevPage::setInitialHalf(const QString& half)
{
    initialHalf() = half;
}

DevPage::DevPage(SettingsHost& host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_half(initialHalf() == QLatin1String("users") ? Half::users : Half::tools)
{
    auto* layout = SettingsWidgets::column(this, 0);
    m_picker = new HalfPicker([this] { return m_half; }, [this](Half half) { selectHalf(half); });
    layout->addSpacing(18);
    layout->addWidget(m_picker, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* divider = new DividerLine;
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    // This nested layout holds the replaceable content and takes the height left under the
    // divider. It has to exist before rebuild() is called, because rebuild() adds its widget here.
    m_body = SettingsWidgets::column(nullptr, 0);
    layout->addLayout(m_body, 1);
    rebuild();
}

void DevPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).settingsWindowColor());
}

// Choosing the current half returns early and so keeps the existing content widget. Otherwise
// m_half is changed first, because both the picker's repaint and rebuild() read it.
void DevPage::selectHalf(Half half)
{
    if (m_half == half)
        return;
    m_half = half;
    m_picker->update();
    rebuild();
}

void DevPage::rebuild()
{
    if (m_content) {
        m_body->removeWidget(m_content);
        // Deletion waits for the event loop because rebuild() can run from a button inside this
        // very content: Reset calls setFlash(), which rebuilds. Deleting at once would destroy the
        // button while its click handler is still running. Both branches below then give m_content
        // a new widget.
        m_content->deleteLater();
    }
    if (m_half == Half::users) {
        // The callback holds the host through a QPointer, so a word that arrives after the host is
        // gone is dropped instead of reaching a dead object.
        m_content = new DeveloperSectionView(AdminServices::program(
            [host = QPointer<SettingsHost>(&m_host)](const QString& word) {
                if (host)
                    Q_EMIT host->hintCardRequested(word);
            },
            m_host.defaults(), m_host.scheduler()));
        m_body->addWidget(m_content);
        return;
    }
    auto* page = new QVPanelPage(translate(QStringLiteral("Sviluppatore"), QStringLiteral("Developer")));
    const auto button = [](const QString& it, const QString& en, std::function<void()> action) {
        return SettingsWidgets::softButton(translate(it, en), std::move(action));
    };
    auto* onboarding = new QVPanelGroup(QStringLiteral("Onboarding"));
    onboarding->addRow(
        new QVPanelRow({ translate(QStringLiteral("Rivedi l'onboarding"), QStringLiteral("Replay onboarding")),
                           translate(QStringLiteral("Apre subito la configurazione guidata"),
                               QStringLiteral("Opens the guided setup now")),
                           {}, false },
            button(QStringLiteral("Rivedi"), QV_L10N(QStringLiteral("Replay")), [this] { replayOnboarding(); })));
    onboarding->addRow(new QVPanelSep);
    onboarding->addRow(new QVPanelRow(
        { translate(QStringLiteral("Ripeti al prossimo avvio"), QStringLiteral("Redo at next launch")),
            translate(QStringLiteral("Azzera lo stato del primo avvio"), QStringLiteral("Resets first-run state")), {},
            false },
        button(QStringLiteral("Azzera"), QV_L10N(QStringLiteral("Reset")), [this] { resetOnboarding(); })));
    page->addContent(onboarding);
    auto* engines = new QVPanelGroup(translate(QStringLiteral("Motori locali"), QStringLiteral("Local engines")));
    engines->addRow(new QVPanelRow(
        { translate(QStringLiteral("Riavvia i motori"), QStringLiteral("Restart engines")),
            translate(QStringLiteral("ASR + pulizia AI"), QStringLiteral("ASR + AI cleanup")), {}, false },
        button(QStringLiteral("Riavvia"), QV_L10N(QStringLiteral("Restart")), [this] { restartEngines(); })));
    page->addContent(engines);
    auto* files = new QVPanelGroup(translate(QStringLiteral("File"), QStringLiteral("Files")));
    files->addRow(new QVPanelRow({ translate(QStringLiteral("Log dell'app"), QStringLiteral("App log")),
                                     homeAbbreviated(qv::logFilePath()), {}, false },
        button(QStringLiteral("Mostra"), QV_L10N(QStringLiteral("Show")), [this] { revealLog(); })));
    files->addRow(new QVPanelSep);
    files->addRow(new QVPanelRow({ translate(QStringLiteral("Cartella dei modelli"), QStringLiteral("Models folder")),
                                     modelsDirectory(m_host.defaults()), {}, false },
        button(QStringLiteral("Apri"), QV_L10N(QStringLiteral("Open")), [this] { openModelsFolder(); })));
    page->addContent(files);
    // The group is added even without a message and is merely hidden, so its place at the end of
    // the page is fixed. The caption takes the text m_flash has now, which is why a new text needs
    // a rebuild.
    m_flashGroup = new QVPanelGroup;
    m_flashGroup->addRow(PanelTexts::caption(m_flash));
    m_flashGroup->setVisible(!m_flash.isEmpty());
    page->addContent(m_flashGroup);
    m_content = page;
    m_body->addWidget(page);
}

// On the users half there is no line to refresh. The text stays in m_flash, so returning to the
// tools before it is cleared still shows it, through the rebuild in selectHalf().
void DevPage::showFlash()
{
    if (m_half == Half::tools)
        rebuild();
}

void DevPage::setFlash(const QString& text)
{
    m_flash = text;
    showFlash();
    // Each timer clears only the text it was started for. With A set at 0 s and B at 3 s, the
    // timer for A fires at 4 s, finds B and leaves it; B goes at 7 s. Passing this as context
    // cancels the callback if the page is destroyed first.
    QTimer::singleShot(4000, this, [this, text] {
        if (m_flash == text) {
            m_flash.clear();
            showFlash();
        }
    });
}

void DevPage::replayOnboarding()
{
    Q_EMIT m_host.onboardingReplayRequested();
}

void DevPage::resetOnboarding()
{
    // Only the stored flag changes here; unlike replayOnboarding(), nothing is asked of the host
    // now, and the message tells the user when the effect comes.
    writeSetting(m_host.defaults(), SettingsKeys::onboardingDone, false);
    setFlash(translate(QStringLiteral("Onboarding azzerato: ripartirà al prossimo avvio."),
        QStringLiteral("Onboarding reset: it will run at next launch.")));
}

void DevPage::restartEngines()
{
    // The signal carries no result back, so the message announces the request and not a completed
    // restart.
    Q_EMIT m_host.enginesRestartRequested();
    setFlash(translate(QStringLiteral("Riavvio dei motori…"), QStringLiteral("Engines restarting…")));
}

void DevPage::revealLog()
{
    // The desktop opens folders, not a file selected in one: the log's folder, whether or not the file exists yet.
    (void)m_host.desktop().openUrl(QUrl::fromLocalFile(QFileInfo(qv::logFilePath()).absolutePath()));
}

// The folder is worked out again at the click, so it follows the defaults of that moment and not
// the caption written at the last rebuild.
void DevPage::openModelsFolder()
{
    (void)m_host.desktop().openUrl(QUrl::fromLocalFile(modelsDirectory(m_host.defaults())));
}
