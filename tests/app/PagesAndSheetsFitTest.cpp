// The pages of the main window, the settings window and the insights window, and the sheets the main window's
// sections open, as their windows show them on the usual small screens at the usual scales: each window at the
// size the program gives it there, every control inside it or inside a scroll area that reaches it.
#include "account/AuthTokenStore.h"
#include "platform/DesktopFacilities.h"
#include "account/StoreAccountToken.h"
#include "account/sync/SessionSyncObjects.h"
#include "app/shell/AccountObjects.h"
#include "app/wiring/HistoryLearningObjects.h"
#include "app/wiring/ProgramMainWindowParts.h"
#include "assistant/AssistantScenes.h"
#include "audios/sync/AudioItemWire.h"
#include "audios/views/AudiosSectionView.h"
#include "core/Localization.h"
#include "history/TranscriptionRecord.h"
#include "insights/InsightsScenes.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainSection.h"
#include "mainwindow/MainWindowPlacement.h"
#include "mainwindow/MainWindowScenes.h"
#include "mainwindow/home/DictationHomeView.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleSectionView.h"
#include "platform/Clock.h"
#include "settings/SettingsScenes.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutsSheet.h"
#include "support/ControlReach.h"
#include "support/DesktopTestHelpers.h"
#include "support/PressWithoutKeyboard.h"
#include "support/TextFit.h"
#include "uikit/QVToastCenter.h"
#include "uikit/ToastLook.h"
#include "uikit/WindowFit.h"
#include "uikit/blocks/SheetOverlay.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Screen {
    QSize size;
    double scale;
};

const Screen screens[] = {
    { { 1366, 768 }, 1 },
    { { 1366, 768 }, 1.25 },
    { { 1366, 768 }, 1.5 },
    { { 1366, 768 }, 2 },
    { { 1280, 720 }, 1 },
    { { 1280, 720 }, 1.25 },
    { { 1280, 720 }, 1.5 },
    { { 1280, 720 }, 2 },
};

QString named(const Screen& screen)
{
    return QStringLiteral("%1x%2@%3").arg(screen.size.width()).arg(screen.size.height()).arg(screen.scale);
}

// How the window holds its view: in a plain column (the main window, the insights window, a dialog), or inside a
// scroll area that takes the whole window (the settings window).
enum class Holding { column, scrolling };

// One kind of window: the size it asks for, the smallest it lets itself be made, and how it holds its view.
struct WindowKind {
    QSize wanted;
    QSize minimum;
    Holding holding;
};

// The window as the program opens it on that screen: its content at the size WindowFit gives it there.
struct ShownWindow {
    std::unique_ptr<QWidget> window;
    QWidget* view = nullptr;
    QSize content;
};

ShownWindow showWindow(QWidget* view, const WindowKind& kind, const Screen& screen)
{
    ShownWindow shown;
    shown.window = std::make_unique<QWidget>();
    shown.view = view;
    const QRect area(QPoint(0, 0),
        QSize(
            int(std::floor(screen.size.width() / screen.scale)), int(std::floor(screen.size.height() / screen.scale))));
    const QMargins decorations = WindowFit::assumedDecorations(shown.window.get());
    shown.content = WindowFit::centredContent(kind.wanted, area, decorations).size();
    if (kind.holding == Holding::scrolling) {
        WindowFit::holdScrolling(shown.window.get(), view);
    } else {
        auto* column = new QVBoxLayout(shown.window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
    }
    shown.window->setMinimumSize(WindowFit::minimumWithin(kind.minimum, area, decorations));
    shown.window->resize(shown.content);
    shown.window->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return shown;
}

// The window's own faults: a content that needs more room than the window has (the window manager cuts it
// there), and the controls out of reach.
QStringList windowFaults(const ShownWindow& shown, const QWidget* within = nullptr)
{
    QStringList faults;
    if (shown.window->width() > shown.content.width() || shown.window->height() > shown.content.height())
        faults << QStringLiteral("needs %1x%2, more than the %3x%4 the screen gives the window")
                      .arg(shown.window->width())
                      .arg(shown.window->height())
                      .arg(shown.content.width())
                      .arg(shown.content.height());
    faults << ControlReach::faults(shown.window.get(), within);
    // No word cut by its box, none over another: a page narrower than its cards scrolls instead of squeezing them.
    // A sheet is read alone (the page's texts under it are hidden, not overlapped).
    QWidget* reader = within ? const_cast<QWidget*>(within)->findChild<QScrollArea*>()->widget() : shown.window.get();
    for (const TextFit::Fault& fault : TextFit::check(reader))
        faults << TextFit::describe({ fault });
    return faults;
}

// QV_KEEP_SHOTS=<folder> keeps what each window showed.
void keep(const ShownWindow& shown, const QString& name)
{
    const QString folder = qEnvironmentVariable("QV_KEEP_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    shown.window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TranscriptionRecord sampleRecord()
{
    TranscriptionRecord record = TranscriptionRecord::make(QDateTime::currentDateTimeUtc().addSecs(-600),
        QStringLiteral("remind me to send the quarterly figures to the whole team before friday"),
        QStringLiteral("Remind me to send the quarterly figures to the whole team before Friday."));
    record.title = QStringLiteral("Quarterly figures");
    return record;
}

AudioItemWire sampleImport()
{
    AudioItemWire item;
    item.id = QStringLiteral("import-1");
    item.kind = QStringLiteral("import");
    item.title = QStringLiteral("Voice note from the walk");
    item.text = QStringLiteral("A long voice note. ").repeated(60);
    // An original apart from the transcript: its header carries the button that shows it.
    item.raw = QStringLiteral("a long voice note ").repeated(60);
    item.created_at = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
    item.updated_at = item.created_at;
    item.duration_sec = 184;
    return item;
}

// Each sheet a section opens, by the section's own code.
struct Sheet {
    const char* name;
    MainSection section;
    std::function<void(QWidget* page)> open;
};

template <typename View> View* sectionView(QWidget* page)
{
    return page->findChild<View*>();
}

const Sheet sheets[] = {
    { "home-rename", MainSection::dictation,
        [](QWidget* page) { sectionView<DictationHomeView>(page)->startRename(sampleRecord()); } },
    { "home-problem-report", MainSection::dictation,
        [](QWidget* page) { sectionView<DictationHomeView>(page)->startReport(sampleRecord()); } },
    { "audio-rename", MainSection::audios,
        [](QWidget* page) {
            sectionView<AudiosSectionView>(page)->beginRename(
                { QStringLiteral("import-1"), AudioRenameTarget::Kind::import, QStringLiteral("Voice note") });
        } },
    { "audio-detail", MainSection::audios,
        [](QWidget* page) { sectionView<AudiosSectionView>(page)->openDetail(sampleImport()); } },
    { "dictionary-add", MainSection::dictionary,
        [](QWidget* page) { sectionView<DictionarySectionView>(page)->openAddSheet(); } },
    { "dictionary-create-team", MainSection::dictionary,
        [](QWidget* page) { sectionView<DictionarySectionView>(page)->openCreateTeamSheet(); } },
    { "dictionary-join-team", MainSection::dictionary,
        [](QWidget* page) { sectionView<DictionarySectionView>(page)->openJoinTeamSheet(); } },
    { "dictionary-team-add", MainSection::dictionary,
        [](QWidget* page) { sectionView<DictionarySectionView>(page)->openTeamAddSheet(); } },
    { "add-snippet", MainSection::snippets,
        [](QWidget* page) { sectionView<SnippetsSectionView>(page)->openEditor(QString(), QString()); } },
    { "style-pack", MainSection::style, [](QWidget* page) { sectionView<StyleSectionView>(page)->openCreator(); } },
};

class PagesAndSheetsFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppLanguage(QStringLiteral("en"));
        // A toast another case left on the program's one toast center would be caught sliding over a page: gone
        // and done leaving first. It keeps time on the main scheduler as the start gives it, which these cases do not
        // run.
        QVToastCenter::shared().keepTimeOn(Scheduler::main());
        ASSERT_TRUE(waitFor([] {
            const QVToastCenter& toasts = QVToastCenter::shared();
            return !toasts.isVisible()
                && ToastMotion::at(false, toasts.clock().uptime() - toasts.changedAt(), 40).settled;
        }));
    }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }

    void check(const ShownWindow& shown, const QString& where, const QWidget* within = nullptr)
    {
        for (const QString& fault : windowFaults(shown, within))
            m_faults << where + QStringLiteral(": ") + fault;
        keep(shown, QString(where).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The sheet opened by its section's code over the page, in a main window on that screen: it lies inside the
    // window, its controls within reach, its words whole, and each of its press targets a control.
    void checkSheet(const Sheet& sheet, const QList<UIShots::Scene>& pages, const Screen& screen, const QString& where);

    QStringList m_faults;
};

const WindowKind mainWindow { QSize(int(MainWindowPlacement::defaultWidth), int(MainWindowPlacement::defaultHeight)),
    QSize(MainAppView::minimumWidth, MainAppView::minimumHeight), Holding::column };

void PagesAndSheetsFit::checkSheet(
    const Sheet& sheet, const QList<UIShots::Scene>& pages, const Screen& screen, const QString& where)
{
    const auto scene = std::find_if(pages.begin(), pages.end(), [&sheet](const UIShots::Scene& s) {
        return s.name() == QStringLiteral("main-window-") + MainSections::rawValue(sheet.section);
    });
    ASSERT_NE(scene, pages.end()) << sheet.name;
    const ShownWindow shown = showWindow(scene->build(ColorScheme::light), mainWindow, screen);
    sheet.open(shown.view);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto* overlay = shown.view->findChild<SheetOverlay*>();
    if (!overlay) {
        m_faults << where + QStringLiteral(": the sheet did not open");
        return;
    }
    const QRect card(overlay->frame()->mapTo(shown.window.get(), QPoint(0, 0)), overlay->frame()->size());
    if (!shown.window->rect().contains(card))
        m_faults << where
                + QStringLiteral(": the sheet (%1x%2 at %3,%4) is larger than the window (%5x%6)")
                      .arg(card.width())
                      .arg(card.height())
                      .arg(card.x())
                      .arg(card.y())
                      .arg(shown.window->width())
                      .arg(shown.window->height());
    for (const QString& fault : PressWithoutKeyboard::faults(overlay->frame()->widget()))
        m_faults << where + QStringLiteral(": ") + fault;
    check(shown, where, overlay);
}

std::shared_ptr<MainWindowParts> programParts(std::shared_ptr<const AccountObjects>& account)
{
    account = AccountObjects::production(UserDefaults::standard(),
        SessionSyncObjects::production(
            std::make_shared<StoreAccountToken>(AuthTokenStore::shared()), UserDefaults::standard(), Scheduler::main())
            .uploader);
    return std::make_shared<ProgramMainWindowParts>(
        HistoryLearningObjects::production(std::make_shared<StoreAccountToken>(AuthTokenStore::shared()),
            UserDefaults::standard(), DesktopFacilities::loaded()),
        account, nullptr);
}

TEST_F(PagesAndSheetsFit, EveryMainPageAndItsSheetsOnSmallScreens)
{
    std::shared_ptr<const AccountObjects> account;
    const auto parts = programParts(account);
    // The section pages, and the assistant over the window.
    const QList<UIShots::Scene> pages
        = MainWindowScenes::scenes(UserDefaults::standard(), parts) + AssistantScenes::scenes(Scheduler::main());
    for (const Screen& screen : screens) {
        for (const UIShots::Scene& page : pages) {
            if (page.name() == QStringLiteral("whats-new"))
                continue;
            const ShownWindow shown = showWindow(page.build(ColorScheme::light), mainWindow, screen);
            check(shown, named(screen) + QLatin1Char(' ') + page.name());
        }
        for (const Sheet& sheet : sheets)
            checkSheet(sheet, pages, screen, named(screen) + QLatin1Char(' ') + QLatin1String(sheet.name));
    }
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults:\n"
                                    << m_faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PagesAndSheetsFit, EverySettingsAndInsightsPageOnSmallScreens)
{
    std::shared_ptr<const AccountObjects> account;
    (void)programParts(account);
    const WindowKind settingsWindow { QSize(940, 640), QSize(940, 640), Holding::scrolling };
    const WindowKind insightsWindow { QSize(940, 720), QSize(820, 560), Holding::column };
    const WindowKind shortcutsDialog { QSize(640, 520), QSize(640, 520), Holding::column };
    QList<std::pair<UIShots::Scene, WindowKind>> pages;
    for (const UIShots::Scene& scene :
        SettingsScenes::scenes(UserDefaults::standard(), Scheduler::main(), *account->session, nullptr)) {
        if (scene.name() == QStringLiteral("settings-scorciatoie"))
            pages.append({ scene, shortcutsDialog });
        else if (scene.width() == 940)
            pages.append({ scene, settingsWindow });
    }
    for (const UIShots::Scene& scene : InsightsScenes::scenes())
        if (scene.name().startsWith(QStringLiteral("insights-")))
            pages.append({ scene, insightsWindow });
    for (const Screen& screen : screens) {
        for (const auto& [scene, kind] : std::as_const(pages)) {
            // The settings' scenes hold the view at the window's full size; the window holds the view itself.
            std::unique_ptr<QWidget> built(scene.build(ColorScheme::light));
            QWidget* view = built.get();
            if (auto* settings = built->findChild<SettingsView*>())
                view = settings;
            const ShownWindow shown = showWindow(view == built.get() ? built.release() : view, kind, screen);
            check(shown, named(screen) + QLatin1Char(' ') + scene.name());
        }
    }
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults:\n"
                                    << m_faults.join(QLatin1Char('\n')).toStdString();
}

// Each sheet in each of the twelve languages, in the main window at its smallest: its words whole, its controls
// within reach, mirrored languages included.
TEST_F(PagesAndSheetsFit, EverySheetInEveryLanguageAtTheWindowsSmallest)
{
    std::shared_ptr<const AccountObjects> account;
    const auto parts = programParts(account);
    const QList<UIShots::Scene> pages = MainWindowScenes::scenes(UserDefaults::standard(), parts);
    // The screen whose room is the main window's smallest size.
    const QWidget plain;
    const QMargins decorations = WindowFit::assumedDecorations(&plain);
    const Screen smallest { QSize(MainAppView::minimumWidth, MainAppView::minimumHeight).grownBy(decorations), 1 };
    for (const QString& code : supportedLanguageCodes()) {
        setAppLanguage(code);
        for (const Sheet& sheet : sheets)
            checkSheet(sheet, pages, smallest, code + QLatin1Char(' ') + QLatin1String(sheet.name));
    }
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults:\n"
                                    << m_faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
