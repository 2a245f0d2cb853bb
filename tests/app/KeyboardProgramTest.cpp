// The whole program on a display with the accessibility bus, driven only with the keyboard and read as a screen
// reader reads it: Tab walks the main window, the settings and the onboarding through every control, each of which
// tells its role and a name; Space and Return on a switch or a button change what a click changes.
#include "ProgramLog.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/MainSection.h"
#include "platform/UserDefaults.h"
#include "settings/LaunchAtLogin.h"
#include "support/AccessibilityBus.h"
#include "support/AtSpiFocusReader.h"
#include "support/DesktopTestHelpers.h"
#include "support/EarlierToday.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A program on a private display that exposes itself on a private accessibility bus, which this process reads.
struct AccessibleProgram {
    // Made before the desktop, so it outlives the program that shows itself on it.
    AccessibilityBus bus;
    std::unique_ptr<SignedInDesktop> desktop;

    // returning: past the onboarding with a speech model (else the onboarding is still ahead);
    // before: what the test puts in place once the account exists, before the program starts.
    void start(bool returning, const std::function<void()>& before = {})
    {
        desktop = std::make_unique<SignedInDesktop>(SignedInDesktop::Options {
            .email = QStringLiteral("tastiera@example.com"),
            .user = returning ? SignedInDesktop::User::returning : SignedInDesktop::User::newcomer,
            .programs = { QStringLiteral("dbus-daemon") } });
        ASSERT_TRUE(desktop->start()) << desktop->error().toStdString();
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        if (before)
            before();
        // This process reads the bus as a screen reader would; Qt's bridge in the program finds it through the
        // private session bus, where no keyring answers (the token stays in its file).
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        QProcessEnvironment env = desktop->environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        ASSERT_TRUE(desktop->launch(env)) << desktop->error().toStdString();
    }

    [[nodiscard]] XvfbSession& session() const { return desktop->session(); }
    [[nodiscard]] RunningProgram& program() const { return desktop->program(); }
    [[nodiscard]] qint64 pid() const { return program().process.processId(); }

    // The window that passes the test, raised and given the keyboard.
    void activate(const std::function<bool(const QRect&)>& accept, QString* window)
    {
        std::optional<std::pair<QString, QRect>> found;
        ASSERT_TRUE(waitUntil([&] {
            found = findWindow(session(), programWindows, accept);
            return found.has_value();
        })) << "the window is not on the display";
        *window = found->first;
        ASSERT_TRUE(waitUntil([&] {
            (void)session().xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window });
            const auto active = session().xdotoolResult({ QStringLiteral("getactivewindow") });
            return QString::fromUtf8(active.standardOutput).trimmed() == *window;
        })) << "the window does not take the keyboard";
    }

    bool key(const QString& keys) const { return session().xdotool({ QStringLiteral("key"), keys }); }

    // The focus as heard, once it is somewhere else than at `from`.
    std::optional<HeardFocus> focusAfter(const QString& from) const
    {
        std::optional<HeardFocus> heard;
        waitFor([&] {
            heard = heardFocus(pid());
            return heard && heard->path != from;
        });
        return heard && heard->path != from ? heard : std::nullopt;
    }

    // Tab round the window, from its first stop back to it: every stop on the way, in order.
    QList<HeardFocus> walk() const
    {
        QList<HeardFocus> stops;
        const std::optional<HeardFocus> opened = heardFocus(pid());
        if (!key(QStringLiteral("Tab")))
            return stops;
        const std::optional<HeardFocus> start = focusAfter(opened ? opened->path : QString());
        if (!start)
            return stops;
        stops.append(*start);
        // Until the focus is back on a stop already heard: the start, or where a chain that does not lead back to
        // it closes.
        for (;;) {
            if (!key(QStringLiteral("Tab")))
                break;
            const auto next = focusAfter(stops.last().path);
            if (!next
                || std::any_of(stops.begin(), stops.end(), [&](const HeardFocus& s) { return s.path == next->path; }))
                break;
            stops.append(*next);
        }
        return stops;
    }

    // Tab until the focus is on a stop the test names; false when the walk comes round without it.
    std::optional<HeardFocus> tabTo(const std::function<bool(const HeardFocus&)>& wanted) const
    {
        std::optional<HeardFocus> heard = heardFocus(pid());
        const QString start = heard ? heard->path : QString();
        for (int lap = 0; heard && !wanted(*heard); ++lap) {
            if (!key(QStringLiteral("Tab")))
                return std::nullopt;
            heard = focusAfter(heard->path);
            if (heard && heard->path == start && lap > 0)
                return std::nullopt;
        }
        return heard;
    }

    // The stops that follow the focus, n Tabs on.
    QList<HeardFocus> nextStops(int n) const
    {
        QList<HeardFocus> stops;
        std::optional<HeardFocus> heard = heardFocus(pid());
        for (int i = 0; i < n && heard; ++i) {
            if (!key(QStringLiteral("Tab")))
                break;
            heard = focusAfter(heard->path);
            if (heard)
                stops.append(*heard);
        }
        return stops;
    }

    // The focused object once the condition holds of it (a state changed by a key).
    std::optional<HeardFocus> heardOnce(const std::function<bool(const HeardFocus&)>& condition) const
    {
        std::optional<HeardFocus> heard;
        waitUntil([&] {
            heard = heardFocus(pid());
            return heard && condition(*heard);
        });
        return heard && condition(*heard) ? heard : std::nullopt;
    }
};

QString describe(const QList<HeardFocus>& stops)
{
    QStringList lines;
    for (const HeardFocus& stop : stops)
        lines.append(QStringLiteral("  %1 «%2» [%3]").arg(stop.role, stop.name, stop.states.join(QLatin1Char(' '))));
    return lines.join(QLatin1Char('\n'));
}

// Every stop is a control a screen reader can name: a role of its own and words.
void expectNamedControls(const QList<HeardFocus>& stops)
{
    static const QStringList noRole { QStringLiteral("unknown"), QStringLiteral("invalid"), QStringLiteral("filler"),
        QStringLiteral("panel"), QStringLiteral("frame"), QStringLiteral("window"),
        QStringLiteral("redundant object") };
    for (const HeardFocus& stop : stops) {
        EXPECT_FALSE(noRole.contains(stop.role)) << stop.role.toStdString() << " «" << stop.name.toStdString() << "»";
        EXPECT_FALSE(stop.name.trimmed().isEmpty()) << "a " << stop.role.toStdString() << " without a name";
    }
}

// The focus heard now, for a failure's message.
std::string heardNow(qint64 pid)
{
    const std::optional<HeardFocus> heard = heardFocus(pid);
    return heard ? describe({ *heard }).toStdString() : "no focus heard";
}

bool reached(const QList<HeardFocus>& stops, const QString& role, const QString& name)
{
    return std::any_of(
        stops.begin(), stops.end(), [&](const HeardFocus& s) { return s.role == role && s.name == name; });
}

std::function<bool(const HeardFocus&)> is(const QString& role, const QString& name)
{
    return [role, name](const HeardFocus& s) { return s.role == role && s.name == name; };
}

// The home's greeting as a screen reader reads it from the screen: the label that greets, with or without a name;
// empty while none shows.
QString heardGreeting(const AccessibleProgram& app, const QStringList& greetings)
{
    for (const QString& label : heardLabels(app.pid()))
        for (const QString& greeting : greetings)
            if (label == greeting || label.startsWith(greeting + QStringLiteral(", ")))
                return label;
    return {};
}

const QString welcome = QStringLiteral("Benvenuto"), welcomeEn = QStringLiteral("Welcome");
const QString welcomeBack = QStringLiteral("Bentornato"), welcomeBackEn = QStringLiteral("Welcome back");

// Each page tab among the stops, chosen with Return: the page it shows is walked, every stop a named control (or
// the page is given to the check the test passes).
// Which of the pages a case walks: every one, or every count-th from the index-th, so a walk that takes
// long on a busy machine is shared among cases.
struct PageShare {
    int index = 0;
    int count = 1;
};

void walkEveryPage(const AccessibleProgram& app, const QList<HeardFocus>& stops,
    const std::function<void()>& checkPage = {}, PageShare share = {})
{
    QStringList pages;
    for (const HeardFocus& stop : stops)
        if (stop.role == QStringLiteral("page tab"))
            pages.append(stop.name);
    EXPECT_GT(pages.size(), 1) << "the pages are no Tab stops";
    QStringList shared;
    for (qsizetype i = share.index; i < pages.size(); i += share.count)
        shared.append(pages[i]);
    for (const QString& page : std::as_const(shared)) {
        SCOPED_TRACE(page.toStdString());
        ASSERT_TRUE(app.tabTo(is(QStringLiteral("page tab"), page))) << heardNow(app.pid());
        ASSERT_TRUE(app.key(QStringLiteral("Return")));
        ASSERT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.name == page && s.has("selected"); }))
            << heardNow(app.pid());
        if (checkPage) {
            checkPage();
            continue;
        }
        const QList<HeardFocus> pageStops = app.walk();
        SCOPED_TRACE(describe(pageStops).toStdString());
        expectNamedControls(pageStops);
    }
}

// From the main window, Return on the footer's settings button: the settings window, given the keyboard.
void openSettingsByKeyboard(AccessibleProgram& app, QString* window)
{
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, window));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus&) { return true; }));
    const QString settings = translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings"));
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("push button"), settings)));
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_NO_FATAL_FAILURE(app.activate(
        [](const QRect& r) { return std::abs(r.width() - 940) <= 2 && std::abs(r.height() - 640) <= 2; }, window));
}

TEST(KeyboardProgram, tabWalksTheMainWindowAndSettingsWhoseSwitchesAndButtonsAnswerSpaceAndReturn)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    UserDefaults& defaults = UserDefaults::standard();
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, &window));

    // The window opens with the focus on a control a screen reader names: the section it shows.
    const auto opened = app.heardOnce([](const HeardFocus&) { return true; });
    ASSERT_TRUE(opened) << "no focus is heard in the opened window\n" << heardWindows(app.pid()).toStdString();
    EXPECT_EQ(opened->role, QStringLiteral("page tab"))
        << opened->role.toStdString() << " «" << opened->name.toStdString() << "»";
    EXPECT_EQ(opened->name, MainSections::title(MainSection::dictation));

    // Nobody has dictated here yet: the home greets a newcomer, not someone coming back.
    QString greeting;
    EXPECT_TRUE(waitUntil([&] {
        greeting = heardGreeting(app, { translate(welcomeBack, welcomeBackEn), translate(welcome, welcomeEn) });
        return !greeting.isEmpty();
    })) << "no greeting is heard: "
        << heardLabels(app.pid()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(heardGreeting(app, { translate(welcome, welcomeEn) }), greeting) << greeting.toStdString();

    // The main window: the sections, the dictation switch, the news and menu buttons, the footer, the page.
    const QList<HeardFocus> main = app.walk();
    SCOPED_TRACE(describe(main).toStdString());
    expectNamedControls(main);
    const QString tab = QStringLiteral("page tab"), button = QStringLiteral("push button");
    for (const MainSection section : MainSections::allCases)
        EXPECT_TRUE(reached(main, tab, MainSections::title(section))) << MainSections::title(section).toStdString();
    const QString dictation = translate(QStringLiteral("Dettatura"), QStringLiteral("Dictation"));
    EXPECT_TRUE(reached(main, QStringLiteral("check box"), dictation));
    EXPECT_TRUE(reached(main, button, translate(QStringLiteral("Menu"), QStringLiteral("Menu"))));
    EXPECT_TRUE(reached(main, button, translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings"))));

    // Space on the switch pauses dictation as a click does, and again resumes it.
    const auto toggle = app.tabTo(is(QStringLiteral("check box"), dictation));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->has("checked"));
    ASSERT_TRUE(app.key(QStringLiteral("space")));
    EXPECT_TRUE(app.heardOnce([](const HeardFocus& s) { return !s.has("checked"); }));
    EXPECT_TRUE(waitUntil([&] {
        return defaults.contains(SettingsKeys::dictationEnabled.name())
            && !defaults.object(SettingsKeys::dictationEnabled.name()).toBool();
    }));
    ASSERT_TRUE(app.key(QStringLiteral("space")));
    EXPECT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.has("checked"); }));
    EXPECT_TRUE(waitUntil([&] { return defaults.object(SettingsKeys::dictationEnabled.name()).toBool(); }));

    // Return on a section's tab shows that section.
    const QString style = MainSections::title(MainSection::style);
    ASSERT_TRUE(app.tabTo(is(tab, style)));
    const LogMark sectionMark;
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    EXPECT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.has("selected"); }));
    EXPECT_TRUE(sectionMark.waitFor(QStringLiteral("finestra principale: sezione style")))
        << sectionMark.since().toStdString();

    // Return on the footer's settings button opens the settings window.
    ASSERT_TRUE(app.tabTo(is(button, translate(QStringLiteral("Impostazioni"), QStringLiteral("Settings")))));
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    QString settingsWindow;
    ASSERT_NO_FATAL_FAILURE(
        app.activate([](const QRect& r) { return std::abs(r.width() - 940) <= 2 && std::abs(r.height() - 640) <= 2; },
            &settingsWindow));
    const QList<HeardFocus> settings = app.walk();
    SCOPED_TRACE(describe(settings).toStdString());
    expectNamedControls(settings);
    EXPECT_TRUE(std::any_of(
        settings.begin(), settings.end(), [](const HeardFocus& s) { return s.role == QStringLiteral("check box"); }));

    // Space on the launch-at-login switch writes and removes the autostart entry, as clicks do.
    QFile::remove(LaunchAtLogin::autostartFile());
    const QString launch = translate(QStringLiteral("Avvia l'app all'accesso"), QStringLiteral("Launch app at login"));
    const auto launchSwitch = app.tabTo(is(QStringLiteral("check box"), launch));
    ASSERT_TRUE(launchSwitch) << "no launch-at-login switch on the walk";
    ASSERT_TRUE(app.key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([] { return QFile::exists(LaunchAtLogin::autostartFile()); }));
    ASSERT_TRUE(app.key(QStringLiteral("space")));
    EXPECT_TRUE(waitUntil([] { return !QFile::exists(LaunchAtLogin::autostartFile()); }));

    app.program().stop();
    EXPECT_EQ(app.program().process.exitCode(), 0);
}

// Every page, chosen with Return on its tab, is walked through named controls: the main window's sections, then
// (a case of its own, each within a case's time on a busy machine) the settings' pages.
TEST(KeyboardProgram, everyMainSectionIsWalkedThroughNamedControls)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, &window));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus&) { return true; }));
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(app, app.walk()));
    app.program().stop();
}

TEST(KeyboardProgram, everySettingsPageIsWalkedThroughNamedControls)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(openSettingsByKeyboard(app, &window));
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(app, app.walk()));
    app.program().stop();
}

std::string where(const HeardFocus& stop)
{
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    return QStringLiteral("%1 «%2» %3, shown part %4")
        .arg(stop.role, stop.name, text(stop.rect), text(stop.shown))
        .toStdString();
}

// Tab through every settings page from its top to its bottom and round again: each control the focus lands on lies
// inside the part of the window that shows it, as its rectangle on the screen says; a page that scrolls brings it
// into view. Each case takes a third of the pages: two laps of every page took longer than a case may on a busy
// machine.
class KeyboardSettingsPages : public testing::TestWithParam<int> { };

TEST_P(KeyboardSettingsPages, eachControlTheFocusLandsOnIsShown)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(openSettingsByKeyboard(app, &window));
    const PageShare share { GetParam(), 3 };
    ASSERT_NO_FATAL_FAILURE(walkEveryPage(app, app.walk(), [&app] {
        // Twice round: the second lap starts with the page scrolled to its end.
        for (int lap = 1; lap <= 2; ++lap) {
            SCOPED_TRACE(lap);
            const QList<HeardFocus> stops = app.walk();
            ASSERT_FALSE(stops.isEmpty());
            for (const HeardFocus& stop : stops) {
                ASSERT_FALSE(stop.rect.isEmpty()) << where(stop);
                // A pixel of rounding either way.
                EXPECT_TRUE(stop.shown.adjusted(-1, -1, 1, 1).contains(stop.rect)) << where(stop);
            }
        }
    }, share));
    app.program().stop();
}

INSTANTIATE_TEST_SUITE_P(Thirds, KeyboardSettingsPages, testing::Values(0, 1, 2));

// The settings window opens with the keyboard on the selected page's entry, at the window's top: opened on the Team
// page ("Invite your team"), a screen reader hears that entry first, selected and shown whole, not the sidebar's first
// or last control.
TEST(KeyboardProgram, theSettingsWindowOpensOnItsSelectedEntry)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, &window));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus&) { return true; }));
    const QString invite = translate(QStringLiteral("Invita il team"), QStringLiteral("Invite your team"));
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("push button"), invite))) << heardNow(app.pid());
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_NO_FATAL_FAILURE(app.activate(
        [](const QRect& r) { return std::abs(r.width() - 940) <= 2 && std::abs(r.height() - 640) <= 2; }, &window));
    const auto first = app.heardOnce([](const HeardFocus& s) { return s.role == QStringLiteral("page tab"); });
    ASSERT_TRUE(first) << heardNow(app.pid());
    EXPECT_EQ(first->name.toStdString(), translate(QStringLiteral("Team"), QStringLiteral("Team")).toStdString())
        << where(*first);
    EXPECT_TRUE(first->has("selected")) << where(*first);
    EXPECT_TRUE(first->shown.adjusted(-1, -1, 1, 1).contains(first->rect)) << where(*first);
    app.program().stop();
}

// The Insights page's "Highlights" button is a Tab stop a screen reader names as a button; Return on it opens the
// highlights window.
TEST(KeyboardProgram, theInsightsHighlightsButtonIsReachedAndPressedFromTheKeyboard)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, &window));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus&) { return true; }));
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("page tab"), QStringLiteral("Insights")))) << heardNow(app.pid());
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus& s) {
        return s.name == QStringLiteral("Insights") && s.has("selected");
    })) << heardNow(app.pid());
    const auto highlights = app.tabTo(is(QStringLiteral("push button"), QStringLiteral("Highlights")));
    ASSERT_TRUE(highlights) << heardNow(app.pid());
    EXPECT_TRUE(highlights->shown.adjusted(-1, -1, 1, 1).contains(highlights->rect)) << where(*highlights);
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    const auto shown = [&app] {
        for (const QString& line : heardWindows(app.pid()).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("«Highlights»"))
                && (line.contains(QStringLiteral("showing=1")) || line.contains(QStringLiteral("showing=true"))))
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(shown)) << heardWindows(app.pid()).toStdString();
    app.program().stop();
}

// The General page's first "Change" opens the shortcuts sheet: its focus is on a named control, not the sheet.
TEST(KeyboardProgram, theShortcutsSheetOpensWithTheFocusOnANamedControl)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(true));
    QString window;
    ASSERT_NO_FATAL_FAILURE(openSettingsByKeyboard(app, &window));
    const QString general = translate(QStringLiteral("Generale"), QStringLiteral("General"));
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("page tab"), general))) << heardNow(app.pid());
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.name == general && s.has("selected"); }));
    const QString changeLabel = translate(QStringLiteral("Modifica"), QStringLiteral("Change"));
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("push button"), changeLabel))) << heardNow(app.pid());
    const QString change = heardFocus(app.pid())->path;
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    const auto first = app.heardOnce([&](const HeardFocus& s) { return s.path != change; });
    ASSERT_TRUE(first) << heardNow(app.pid());
    EXPECT_EQ(first->role, QStringLiteral("push button")) << where(*first);
    EXPECT_EQ(first->name, translate(QStringLiteral("Chiudi"), QStringLiteral("Close"))) << where(*first);
    EXPECT_TRUE(first->shown.adjusted(-1, -1, 1, 1).contains(first->rect)) << where(*first);
    // Its walk: every stop named, Escape closes it.
    const QList<HeardFocus> sheet = app.walk();
    SCOPED_TRACE(describe(sheet).toStdString());
    expectNamedControls(sheet);
    ASSERT_TRUE(app.key(QStringLiteral("Escape")));
    EXPECT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.path == change; })) << heardNow(app.pid());
    app.program().stop();
}

// Two dictations in the account's history, the later one with its audio kept; their texts.
QStringList writeHistoryWithAudio()
{
    const QStringList texts { QStringLiteral("Promemoria per la riunione di domani mattina"),
        QStringLiteral("Chiamare il fornitore delle sedie") };
    TranscriptionHistoryStore store(TranscriptionHistoryStore::accountHistoryFile());
    TranscriptionRecord older = TranscriptionRecord::make(earlierToday(1200, 1200), texts[0], texts[0]);
    store.append(older);
    TranscriptionRecord later = TranscriptionRecord::make(earlierToday(600, 1200), texts[1], texts[1]);
    later.audioFile = later.id + QStringLiteral(".m4a");
    const QDir audio(QDir(userDataDirectory(UserDefaults::standard())).filePath(QStringLiteral("audio")));
    audio.mkpath(QStringLiteral("."));
    QFile file(audio.filePath(*later.audioFile));
    if (file.open(QIODevice::WriteOnly))
        file.write("not played here");
    store.append(later);
    return texts;
}

bool isButton(const HeardFocus& stop, const QString& name)
{
    return stop.role == QStringLiteral("push button") && stop.name == name;
}

// A history row on the home page and a row of the audios section, walked with Tab: each row's actions follow it,
// each a button with a name that says which row it acts on; a sheet one of them opens closes on Escape and gives
// the focus back to that button.
TEST(KeyboardProgram, historyAndAudioRowsHandTheirActionsToTabAndSheetsGiveTheFocusBackOnEscape)
{
    AccessibleProgram app;
    QStringList texts;
    ASSERT_NO_FATAL_FAILURE(app.start(true, [&] { texts = writeHistoryWithAudio(); }));
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 900; }, &window));
    const auto tr
        = [](const char* it, const char* en) { return translate(QString::fromUtf8(it), QString::fromUtf8(en)); };

    // With dictations in the history the home welcomes the user back.
    EXPECT_TRUE(waitUntil([&] { return !heardGreeting(app, { translate(welcomeBack, welcomeBackEn) }).isEmpty(); }))
        << heardLabels(app.pid()).join(QStringLiteral(" | ")).toStdString();

    // The later dictation's row, then its play, copy, correct, report and menu buttons, each describing the row.
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("list item"), texts[1]))) << "no history row on the walk";
    const QList<HeardFocus> actions = app.nextStops(5);
    SCOPED_TRACE(describe(actions).toStdString());
    const QStringList wanted { tr("Riascolta", "Play audio"), tr("Copia", "Copy"), tr("Correggi", "Correct"),
        tr("Segnala", "Report"), tr("Altre opzioni", "More options") };
    ASSERT_EQ(actions.size(), wanted.size());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        EXPECT_TRUE(isButton(actions[i], wanted[i])) << wanted[i].toStdString();
        EXPECT_EQ(actions[i].description.toStdString(), texts[1].toStdString()) << wanted[i].toStdString();
    }

    // Return on report opens its sheet with the focus in its field; Escape closes it and the focus is back on report.
    ASSERT_TRUE(app.tabTo([&](const HeardFocus& s) { return isButton(s, wanted[3]); }));
    const QString report = heardFocus(app.pid())->path;
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.role == QStringLiteral("text"); }))
        << "the report sheet's field has not the focus";
    ASSERT_TRUE(app.key(QStringLiteral("Escape")));
    EXPECT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.path == report; })) << heardNow(app.pid());

    // Return on the menu button opens the row's menu; the arrows move its highlight, which a screen reader hears
    // as the focus on a menu item; Escape closes the menu and the focus is on the button again.
    ASSERT_TRUE(app.tabTo([&](const HeardFocus& s) { return isButton(s, wanted[4]); })) << heardNow(app.pid());
    const QString more = heardFocus(app.pid())->path;
    HeardFocusEvents events(app.pid());
    ASSERT_TRUE(events.isListening());
    const auto menuShown = [&] { return heardWindows(app.pid()).contains(QStringLiteral("popup menu")); };
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(waitUntil(menuShown)) << heardWindows(app.pid()).toStdString();
    const auto menuItem = [](const HeardFocus& s) { return s.role == QStringLiteral("menu item"); };
    ASSERT_TRUE(app.key(QStringLiteral("Down")));
    const auto first = events.next(menuItem);
    ASSERT_TRUE(first) << "the highlighted item is not heard\n" << events.transcript().toStdString();
    EXPECT_FALSE(first->name.trimmed().isEmpty());
    ASSERT_TRUE(app.key(QStringLiteral("Down")));
    const auto second = events.next(menuItem);
    ASSERT_TRUE(second) << events.transcript().toStdString();
    EXPECT_NE(second->name, first->name);
    ASSERT_TRUE(app.key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return !menuShown(); })) << heardWindows(app.pid()).toStdString();
    EXPECT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.path == more; })) << heardNow(app.pid());

    // The audios section: its dictation row's play, rename, export and remove buttons describe the row.
    const QString audios = MainSections::title(MainSection::audios);
    ASSERT_TRUE(app.tabTo(is(QStringLiteral("page tab"), audios)));
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.has("selected"); }));
    const QString rename = tr("Rinomina", "Rename");
    const auto renameButton = app.tabTo([&](const HeardFocus& s) { return isButton(s, rename); });
    ASSERT_TRUE(renameButton) << "no rename button on the audios section's walk";
    EXPECT_EQ(renameButton->description.toStdString(), texts[1].toStdString());

    // Return on rename opens the rename sheet with the focus in its field; Escape closes it, the focus is back.
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.role == QStringLiteral("text"); }))
        << "the rename sheet's field has not the focus";
    ASSERT_TRUE(app.key(QStringLiteral("Escape")));
    EXPECT_TRUE(app.heardOnce([&](const HeardFocus& s) { return s.path == renameButton->path; }))
        << heardNow(app.pid());

    // A rename that is saved rebuilds the row under a new title: the focus is on its rename button again.
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    ASSERT_TRUE(app.heardOnce([](const HeardFocus& s) { return s.role == QStringLiteral("text"); }));
    ASSERT_TRUE(app.key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(app.session().xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Sedie") }));
    ASSERT_TRUE(app.key(QStringLiteral("Return")));
    EXPECT_TRUE(app.heardOnce([&](const HeardFocus& s) {
        return isButton(s, rename) && s.description == QStringLiteral("Sedie");
    })) << heardFocus(app.pid()).value_or(HeardFocus {}).name.toStdString();

    app.program().stop();
    EXPECT_EQ(app.program().process.exitCode(), 0);
}

// The onboarding of a new user, past the sign-in: its fields, chips and language rows are all Tab stops with names.
TEST(KeyboardProgram, tabWalksTheOnboardingThroughNamedControls)
{
    AccessibleProgram app;
    ASSERT_NO_FATAL_FAILURE(app.start(false));
    QString window;
    ASSERT_NO_FATAL_FAILURE(app.activate([](const QRect& r) { return r.width() >= 600; }, &window));
    const QList<HeardFocus> stops = app.walk();
    SCOPED_TRACE(describe(stops).toStdString());
    ASSERT_FALSE(stops.isEmpty()) << heardWindows(app.pid()).toStdString();
    expectNamedControls(stops);
    EXPECT_TRUE(
        std::any_of(stops.begin(), stops.end(), [](const HeardFocus& s) { return s.role == QStringLiteral("text"); }));
    EXPECT_TRUE(std::any_of(
        stops.begin(), stops.end(), [](const HeardFocus& s) { return s.role == QStringLiteral("push button"); }));

    app.program().stop();
    EXPECT_EQ(app.program().process.exitCode(), 0);
}

} // namespace
