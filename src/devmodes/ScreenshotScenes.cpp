/*
 * Builds the lists of shots for the main window, the voice notes, the settings pages and the agent
 * film, and draws such lists. A shot carries its name, size and scheme with a function that builds
 * its view, so making a list creates no widgets; render calls those functions one shot at a time.
 * Main window shots share one demo, which DemoMainWindowParts puts into some pages while the
 * program's own parts supply the others. Some builders set static state, such as a frozen time or
 * a chosen tab, and the shot's second function puts it back before the next shot is built. The
 * censored probe is painted straight into an image and bypasses render.
 */
#include "devmodes/ScreenshotScenes.h"
#include "uikit/PngFile.h"

#include "core/SettingsKeys.h"

#include "account/AuthSession.h"
#include "agent/hud/AgentHUDScenes.h"
#include "audios/summary/ImportedAudioSummarizer.h"
#include "audios/summary/ImportedAudioSummaryAccess.h"
#include "audios/summary/ImportedAudioSummaryModel.h"
#include "audios/views/ImportedAudioDetailSheet.h"
#include "devmodes/ScreenshotDemo.h"
#include "devmodes/ScreenshotWorld.h"
#include "insights/InsightsPaint.h"
#include "insights/InsightsView.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/MainAppView.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/MainWindowParts.h"
#include "mcpguide/MCPConnectGuide.h"
#include "onboarding/showcase/AgenticDemoTimeline.h"
#include "onboarding/showcase/AgenticDemoView.h"
#include "onboarding/showcase/AgenticModeAnimation.h"
#include "onboarding/showcase/QVGetIPhoneBanner.h"
#include "personalization/sections/DictionarySectionView.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleSectionView.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsColors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsView.h"
#include "uikit/KitPaint.h"
#include "uikit/QVToastCenter.h"
#include "uikit/StillScheduler.h"
#include "uikit/UIShots.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>

namespace ScreenshotScenes {

namespace {
using Demo = ScreenshotDemo::Demo;

// The word that ends a file name, so the light and dark pictures of one view do not overwrite each
// other.
QString variant(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The order in which shots wanted in both schemes are listed: light first, then dark.
constexpr ColorScheme passes[] = { ColorScheme::light, ColorScheme::dark };

// The main window's pages on the demo's content, the others and the assistant as the program has them.
class DemoMainWindowParts final : public MainWindowParts {
public:
    // The session and the settings are kept as references and must outlive the window. The demo
    // and the program's parts are shared, so they live as long as this object does.
    DemoMainWindowParts(std::shared_ptr<const Demo> demo, HomeShotPreset preset, const ProgramParts& program)
        : m_demo(std::move(demo))
        , m_preset(preset)
        , m_real(program.parts)
        , m_session(program.session)
        , m_defaults(program.defaults)
    {
    }

    // Dictation, insights, dictionary and snippets are built from the demo. The remaining
    // sections, among them audios and style, fall to the default case and come from the program.
    // Only one case runs per call, so moving sections in two of them is fine.
    QWidget* page(MainSection section, std::shared_ptr<MainSectionRouting> sections, QWidget* parent) override
    {
        switch (section) {
        case MainSection::dictation: {
            // Still frames never play a dictation's audio, nor copy one.
            // Still frames: nothing the page schedules (a notice's fading, a row's motion) ever runs.
            DictationHomeServices services
                = DictationHomeServices::shared(HomeAudioPlaying::makeNull(QVToastCenter::shared()), &m_session,
                    Clipboard::makeNull(), stillFrames(), m_defaults);
            services.sections = std::move(sections);
            auto* home = new DictationHomeView(std::move(services), m_demo->records, parent);
            // Set before the page comes on screen, so the row shows it still rather than arriving.
            if (m_preset.state != HomeShotPreset::State::none) {
                // The preset names its row by position, so the records are loaded before it is
                // applied. With State::none the page is left as built.
                home->reload();
                home->applyShotPreset(m_preset);
            }
            return home;
        }
        case MainSection::insights: {
            // Still frames: the cards stand in place.
            static StillScheduler still;
            // The scheduler above is static because the view keeps working with it after this call
            // returns; one instance serves all insights pages.
            return new InsightsView(m_demo->records, true,
                InsightsView::Services::program(InsightsLoader::unread(), m_defaults, still), parent);
        }
        case MainSection::dictionary:
            // No account, backend or desktop: the demonstration's terms never reach them.
            return new DictionarySectionView(m_defaults, stillFrames(),
                DictionaryModel::Roles { .packs = std::make_shared<StoredPacks>() }, m_demo->terms, parent);
        case MainSection::snippets:
            return new SnippetsSectionView(m_defaults, m_demo->snippets, parent);
        default:
            return m_real->page(section, std::move(sections), parent);
        }
    }
    QWidget* assistant(std::shared_ptr<MainNavigator> navigator, QWidget* parent) override
    {
        return m_real->assistant(std::move(navigator), parent);
    }
    // Still frames show no downloads under the top bar.
    QWidget* modelDownloadNotice(QWidget*) override { return nullptr; }
    // Taken from the program, so the demo window follows the same screen as the settings pages and
    // the explainer.
    std::shared_ptr<const NotchedScreen> notchedScreen() const override { return m_real->notchedScreen(); }

private:
    std::shared_ptr<const Demo> m_demo;
    HomeShotPreset m_preset;
    std::shared_ptr<MainWindowParts> m_real;
    AuthSession& m_session;
    UserDefaults& m_defaults;
};

// The window on a navigator of its own, on the section given, with the assistant open over it when asked.
QWidget* mainWindow(std::shared_ptr<const Demo> demo, MainSection section, const ProgramParts& program,
    HomeShotPreset preset = {}, bool assistantOpen = false)
{
    // Each window gets its own navigator, so a section or an open assistant cannot carry over into
    // another shot. Both are set before the view is built, which therefore finds them in place.
    auto navigator = std::make_shared<MainNavigator>();
    navigator->setSection(section);
    navigator->setAssistantOpen(assistantOpen);
    auto* view = new MainAppView(program.defaults, stillFrames(), std::move(navigator),
        std::make_shared<DemoMainWindowParts>(std::move(demo), preset, program));
    // Lets a layout stretch the window over all the room it has.
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return view;
}

// Each call to sampleDemo makes new ids, so a list of shots calls this once and shares the result.
// It is const, so no shot can change what the next one shows.
std::shared_ptr<const Demo> sharedDemo()
{
    return std::make_shared<const Demo>(ScreenshotDemo::sampleDemo());
}

// The scheme's window background under a view, reaching every edge.
class SceneBackground final : public QWidget {
public:
    // With an empty alignment the content fills the space inside the margin; with AlignCenter it
    // keeps its own size in the middle.
    SceneBackground(QWidget* content, int margin, Qt::Alignment alignment)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(content, 1, alignment);
    }

protected:
    // The scheme is looked up at each paint, not stored, so the background follows whatever scheme
    // the widget has by then.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QVTheme(QVTheme::schemeOf(this)).windowBackground());
    }
};

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A model whose request waits until it is released (30 s at most), then fails.
class HeldSummaryModel final : public ImportedAudioSummaryModel {
public:
    explicit HeldSummaryModel(std::shared_future<void> released)
        : m_released(std::move(released))
    {
    }
    [[nodiscard]] ImportedAudioAIResult<QString> request(const QString&, const QString&) const override
    {
        // The result of the wait is not looked at: release and timeout end in the same failure. A
        // shared future stays ready once its promise is set, so a request made after the release
        // does not wait at all.
        m_released.wait_for(std::chrono::seconds(30));
        return ImportedAudioAIResult<QString>::failed(ImportedAudioAIFailure::notSignedIn);
    }

private:
    std::shared_future<void> m_released;
};

// A summariser whose only request never ends before the shot is taken: the item shows as being summarised.
struct HeldSummary {
    // Must be declared before the summariser: members are initialised in this order, and the
    // summariser's model takes its future from this promise. get_future may be called only once
    // per promise, hence the single shared future.
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_ptr<ImportedAudioSummarizer> summarizer
        = std::make_shared<ImportedAudioSummarizer>(ImportedAudioSummarizer::Roles {
            std::make_shared<PresetSummaryAccess>(true, QStringLiteral("shot")),
            std::make_shared<HeldSummaryModel>(release->get_future().share()) });
};

// A summariser signed out: asking for a summary records that failure.
std::shared_ptr<ImportedAudioSummarizer> signedOutSummarizer()
{
    // The account value is nullopt here, where HeldSummary passes one. That makes it signed out,
    // and no model is supplied.
    return std::make_shared<ImportedAudioSummarizer>(
        ImportedAudioSummarizer::Roles { std::make_shared<PresetSummaryAccess>(true, std::nullopt), nullptr });
}

// What the detail sheet shows: a finished summary, the offer to make one, a request still running,
// or a request that failed.
enum class SheetState { summary, callToAction, loading, error };

// Builds the sheet for one state. held is used by the loading state only; the other states get a
// signed-out summariser of their own.
QWidget* detailSheet(SheetState state, const std::shared_ptr<HeldSummary>& held)
{
    const qint64 now = nowMs();
    // Only the summary state starts from the item that already has its summary; the other three
    // start from the plain import.
    const AudioItemWire item
        = state == SheetState::summary ? ScreenshotDemo::summarisedImport(now) : ScreenshotDemo::plainImport(now);
    auto* sheet = new ImportedAudioDetailSheet(item, nullptr);
    switch (state) {
    case SheetState::summary:
    // These two differ only in the item chosen above. No request is made, so the signed-out
    // summariser has no failure to show.
    case SheetState::callToAction:
        sheet->setSummarizer(signedOutSummarizer(), nullptr);
        break;
    case SheetState::loading:
        // The sheet gets its summariser before the request starts. The request then stays open
        // until the shot's second function sets the promise.
        sheet->setSummarizer(held->summarizer, nullptr);
        held->summarizer->summarizeImportedAudio(item);
        break;
    case SheetState::error: {
        auto summarizer = signedOutSummarizer();
        sheet->setSummarizer(summarizer, nullptr);
        // The summariser has no account, so this request leaves the failure that the sheet is to
        // show.
        summarizer->summarizeImportedAudio(item);
        break;
    }
    }
    return new SceneBackground(sheet, 0, Qt::AlignCenter);
}
// The settings window on a page, with the MCP connect guide open over it when a kind is given.
QWidget* settingsWindow(UserDefaults& defaults, Scheduler& scheduler, AuthSession& session,
    std::shared_ptr<const NotchedScreen> screens, const QString& tab, QSize size,
    std::optional<ConnectorsClient::MCPConnectKind> guide = {})
{
    // The navigator, the settings host and the view all end up under this widget, so deleting it
    // frees them together. The settings and the session are only referenced and must outlive it.
    auto* host = new QWidget;
    auto* navigator = new SettingsNavigator(host);
    navigator->setTab(tab);
    host->setFixedSize(size);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's own roles: the desktop and the privacy data stay Null, as nothing is clicked.
    SettingsHost::Roles roles = SettingsHost::Roles::ownRoles();
    roles.notchedScreen = std::move(screens);
    auto* settingsHost = new SettingsHost(defaults, scheduler, std::move(roles), host);
    layout->addWidget(new SettingsView(*navigator, session, *settingsHost));
    if (guide) {
        // Applies the layout now instead of at the next event, so the settings view has its place
        // and size before the guide is laid over it.
        layout->activate();
        (new MCPConnectGuideOverlay(*guide, host))->raise();
    }
    return host;
}

// A plain colour reaching every edge under a view.
class FilledBackground final : public QWidget {
public:
    // fill is called at each paint with the current scheme, so one background serves both light
    // and dark.
    FilledBackground(QWidget* content, std::function<QColor(ColorScheme)> fill)
        : m_fill(std::move(fill))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(content, 1, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_fill(QVTheme::schemeOf(this)));
    }

private:
    std::function<QColor(ColorScheme)> m_fill;
};

// "t" and the whole part of the time times the factor.
QString timePart(double seconds, double factor)
{
    // The fraction is dropped, so the factor must be large enough to keep names apart: 8.5 times
    // 10 gives "t85" and 4.75 times 100 gives "t475", while 4.75 with a factor of 10 would give
    // only "t47".
    return QStringLiteral("t") + QString::number(qint64(seconds * factor));
}
} // namespace

// Lists 20 shots: five plain sections, five style categories in two schemes, the tall dictation
// page in two, the empty page, and the assistant in two. The functions run after this call has
// returned, so they capture program by value; the session and settings inside it are still
// references.
QList<Shot> mainWindowShots(const ProgramParts& program)
{
    const auto demo = sharedDemo();
    QList<Shot> shots;
    // The plain sections in the light scheme; the style section, last, per category in both.
    for (MainSection section : { MainSection::dictation, MainSection::audios, MainSection::insights,
             MainSection::dictionary, MainSection::snippets }) {
        shots.append({ QStringLiteral("main-") + MainSections::rawValue(section) + QStringLiteral("-light"), 1120, 760,
            ColorScheme::light, [demo, section, program] { return mainWindow(demo, section, program); } });
    }
    for (ColorScheme scheme : passes) {
        for (const char* category : { "personal", "work", "email", "other", "cleanup" }) {
            const QString tab = QLatin1String(category);
            shots.append({ QStringLiteral("main-style-") + tab + QLatin1Char('-') + variant(scheme), 1120, 760, scheme,
                [demo, tab, program] {
                    // Set before the window is built, so the style section starts on this tab. The
                    // second function clears it, or later windows would open on the same tab.
                    StyleSectionView::setScreenshotTab(tab);
                    return mainWindow(demo, MainSection::style, program);
                },
                [] { StyleSectionView::setScreenshotTab(std::nullopt); } });
        }
    }
    for (ColorScheme scheme : passes)
        shots.append({ QStringLiteral("main-dictation-colonna-") + variant(scheme), 1120, 1400, scheme,
            [demo, program] { return mainWindow(demo, MainSection::dictation, program); } });
    // An empty Demo has no records, so this is the dictation page of someone who has not dictated
    // yet.
    shots.append({ QStringLiteral("main-dictation-vuota-light"), 1120, 760, ColorScheme::light,
        [program] { return mainWindow(std::make_shared<const Demo>(), MainSection::dictation, program); } });
    // The empty braces stand for the default preset, which must be given here to reach the last
    // argument, the open assistant.
    for (ColorScheme scheme : passes)
        shots.append({ QStringLiteral("main-assistant-overlay-") + variant(scheme), 1120, 760, scheme,
            [demo, program] { return mainWindow(demo, MainSection::dictation, program, {}, true); } });
    return shots;
}

// Lists four shots, the correction being edited and the notice after it, each in both schemes.
QList<Shot> correctionShots(const ProgramParts& program)
{
    const auto demo = sharedDemo();
    QList<Shot> shots;
    // The third row: the chat message, corrected in place.
    for (ColorScheme scheme : passes) {
        // Rows count from 0, so 2 is the third. If the order of the demo's records changes, this
        // number has to follow the chat message.
        shots.append(
            { QStringLiteral("main-dictation-correggi-") + variant(scheme), 1120, 900, scheme, [demo, program] {
                 return mainWindow(demo, MainSection::dictation, program, { 2, HomeShotPreset::State::editing });
             } });
        shots.append(
            { QStringLiteral("main-dictation-corretta-") + variant(scheme), 1120, 900, scheme, [demo, program] {
                 return mainWindow(demo, MainSection::dictation, program, { 2, HomeShotPreset::State::noticeLearned });
             } });
    }
    return shots;
}

QList<Shot> audioShots(const ProgramParts& program)
{
    const auto demo = sharedDemo();
    QList<Shot> shots;
    for (ColorScheme scheme : passes) {
        const QString v = variant(scheme);
        // The audios section is not one of the demo's own pages, so its content comes from the
        // program's parts.
        shots.append({ QStringLiteral("main-audios-") + v, 1120, 760, scheme,
            [demo, program] { return mainWindow(demo, MainSection::audios, program); } });
        // The margin of 30 leaves the banner 840 by 204 of the 900 by 264, and the empty alignment
        // makes it fill that.
        shots.append({ QStringLiteral("audios-banner-") + v, 900, 264, scheme,
            [] { return new SceneBackground(new QVGetIPhoneBanner(QStringLiteral("welcome-bg")), 30, {}); } });
        const std::pair<const char*, SheetState> sheets[] = { { "summary", SheetState::summary },
            { "cta", SheetState::callToAction }, { "loading", SheetState::loading }, { "error", SheetState::error } };
        for (const auto& [word, state] : sheets) {
            // One per shot, because a promise can be set only once and a second set_value throws.
            // For the same reason a list from this function can be rendered only once.
            auto held = std::make_shared<HeldSummary>();
            // The release runs after the picture is taken. Without it the loading shot's request
            // would go on waiting until its time limit.
            shots.append({ QStringLiteral("audio-detail-") + QLatin1String(word) + QLatin1Char('-') + v, 680, 640,
                scheme, [state, held] { return detailSheet(state, held); }, [held] { held->release->set_value(); } });
        }
    }
    return shots;
}

// An empty list makes render return 0, so a missing sample does not count as a failure.
QList<Shot> importedAudioShots()
{
    QList<Shot> shots;
    // A sample that does not decode has no picture.
    const std::optional<AudioItemWire> sample = ScreenshotDemo::importedAudioSample();
    if (!sample)
        return shots;
    // Each function holds its own copy of the item, as the sample is local and gone by the time
    // the shots are drawn. No summariser is set: the item already has its summary.
    for (ColorScheme scheme : passes)
        shots.append({ QStringLiteral("audios-imported-detail-") + variant(scheme), 680, 700, scheme, [item = *sample] {
                          auto* sheet = new ImportedAudioDetailSheet(item, nullptr);
                          return new SceneBackground(sheet, 0, Qt::AlignCenter);
                      } });
    return shots;
}

// Paints one sentence twice, sharp above and blurred below, so the effect of
// InsightsPaint::blurred can be compared with the plain text. Returns whether the file was
// written.
bool writeCensoredProbe(const QString& directory)
{
    const QString sentence = QStringLiteral("Your dictations are detailed and structured.");
    const QFont font = KitPaint::systemFont(16);
    const QFontMetricsF metrics(font);
    // Rounded up, so the last fraction of a glyph is not cut off.
    const QSizeF line(std::ceil(metrics.horizontalAdvance(sentence)), std::ceil(metrics.height()));
    constexpr double padding = 20, spacing = 12, scale = 2, blurRadius = 7;
    // A line of 340 by 20 gives 340 + 40 = 380 wide and 40 + 12 + 40 = 92 high, which is 760 by
    // 184 pixels at scale 2.
    const QSizeF size(line.width() + 2 * padding, 2 * line.height() + spacing + 2 * padding);
    // Used for both layers. The painter ends with each call, so the image is free to be read or
    // painted on again.
    const auto text = [&](QPaintDevice& device, QPointF at) {
        QPainter painter(&device);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at, line), Qt::AlignLeft | Qt::AlignVCenter, sentence);
    };
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, painting uses the unscaled units of size while the image holds twice as
    // many pixels each way.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    text(image, QPointF(padding, padding));
    // The second line blurred on its own layer, with room for the blur to spread.
    QImage hidden(
        ((line + QSizeF(4 * blurRadius, 4 * blurRadius)) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    hidden.setDevicePixelRatio(scale);
    // A new QImage has undefined contents. Transparent, not white, so the blurred layer brings
    // only the text's own pixels onto the picture.
    hidden.fill(Qt::transparent);
    // Twice the radius, 14, is left free on each side, which is why the layer is 28 larger than
    // the line both ways.
    text(hidden, QPointF(2 * blurRadius, 2 * blurRadius));
    {
        QPainter painter(&image);
        painter.setOpacity(0.85);
        painter.drawImage(QPointF(padding - 2 * blurRadius, padding + line.height() + spacing - 2 * blurRadius),
            InsightsPaint::blurred(hidden, blurRadius));
    }
    FileError error;
    // The block above has ended its painter by now, so the image is complete when written. Only
    // success or failure is passed on, not the error itself.
    return PngFile::write(image, QDir(directory).filePath(QStringLiteral("censored-probe.png")), error);
}

// Lists 31 shots: for each scheme three settings pages, six guide moments and the explainer on its
// own, then eleven film frames. The settings, session and scheduler are captured by reference and
// must outlive the list.
QList<Shot> mcpShots(
    UserDefaults& defaults, AuthSession& session, std::shared_ptr<const NotchedScreen> screens, Scheduler& scheduler)
{
    using ConnectorsClient::MCPConnectKind;
    // Undoes both frozen times. It follows every shot that sets either, so a moment chosen for one
    // picture does not hold in the next.
    const auto closeGuide = [] {
        MCPDesktopAnimation::fixedTime().reset();
        AgenticDemoTimeline::setFrozenTime(std::nullopt);
    };
    QList<Shot> shots;
    for (ColorScheme scheme : passes) {
        const QString v = variant(scheme);
        // Gives back a builder and does nothing else yet: the frozen time and the setting are
        // applied when the shot is drawn, not when the list is made.
        const auto page = [&defaults, &scheduler, &session, screens](const QString& tab, QSize size) {
            return [&defaults, &scheduler, &session, screens, tab, size] {
                // The explainer on the pages stands at a moment that shows the card; the agents' switch is on.
                AgenticDemoTimeline::setFrozenTime(4.6);
                // Written to the settings store and not undone by closeGuide, so it stays on for
                // the guide shots that follow, which do not write it themselves.
                writeSetting(defaults, SettingsKeys::agentBridge, true);
                return settingsWindow(defaults, scheduler, session, screens, tab, size);
            };
        };
        shots.append({ QStringLiteral("sounds-") + v, 940, 640, scheme, page(QStringLiteral("sounds"), { 940, 640 }),
            closeGuide });
        shots.append(
            { QStringLiteral("mcp-") + v, 940, 640, scheme, page(QStringLiteral("mcp"), { 940, 640 }), closeGuide });
        // The same page at a height of 1500, to show what lies below the edge at 640. The size is
        // given twice, for the shot and for the window's fixed size, and the two must agree.
        shots.append({ QStringLiteral("mcp-full-") + v, 940, 1500, scheme, page(QStringLiteral("mcp"), { 940, 1500 }),
            closeGuide });
        const std::tuple<MCPConnectKind, const char*, QList<double>> guides[] = {
            { MCPConnectKind::claude, "claude", { 2.0, 3.9, 8.5 } },
            { MCPConnectKind::chatgpt, "chatgpt", { 3.9, 6.2, 8.5 } },
        };
        for (const auto& [kind, word, times] : guides) {
            for (double time : times) {
                shots.append({ QStringLiteral("modal-") + QLatin1String(word) + QLatin1Char('-') + timePart(time, 10)
                        + QLatin1Char('-') + v,
                    940, 640, scheme,
                    [&defaults, &scheduler, &session, screens, kind, time] {
                        // Two separate times are held: the explainer on the page behind stands at
                        // 4.6, while the guide on top stands at the moment the file name carries.
                        AgenticDemoTimeline::setFrozenTime(4.6);
                        MCPDesktopAnimation::fixedTime() = time;
                        return settingsWindow(
                            defaults, scheduler, session, screens, QStringLiteral("mcp"), { 940, 640 }, kind);
                    },
                    closeGuide });
            }
        }
        shots.append({ QStringLiteral("agentic-gruppo-") + v, 720, 520, scheme,
            [&defaults, screens, &scheduler] {
                // Frozen before the animation is created. The inner function's scheme is the one
                // passed at paint time, not the loop's.
                AgenticDemoTimeline::setFrozenTime(7.0);
                return new FilledBackground(
                    new AgenticModeAnimation(screens, nullptr, defaults, Clock::system(), scheduler),
                    [](ColorScheme scheme) { return settingsFieldColor(scheme); });
            },
            closeGuide });
    }
    // The film's frames, in the light scheme only.
    for (double time : { 1.5, 3.3, 4.75, 5.3, 7.0, 9.0, 9.8, 10.05, 10.6, 12.4, 14.0 }) {
        // The factor is 100 because some times have two decimals: 10.05 becomes "t1005". No second
        // function is needed, as the time is handed to the view directly and nothing static is
        // set.
        shots.append({ QStringLiteral("agentic-") + timePart(time, 100), 1280, 800, ColorScheme::light,
            [&defaults, time, &scheduler] {
                auto* frame = new QWidget;
                frame->setFixedSize(1280, 800);
                // A child of the frame, so it lives as long as the view it drives and is freed
                // with it.
                auto* clock = new AgenticDemoClock(frame);
                (void)AgenticDemoRepresentable::make(
                    time, clock, frame, QSize(1280, 800), defaults, Clock::system(), scheduler);
                return frame;
            } });
    }
    return shots;
}

// Separate from the other lists so that it can be drawn first, before the language changes and the
// demo account signs in.
QList<Shot> notchCardShots(const UserDefaults& defaults, Scheduler& scheduler)
{
    return AgentHUDScenes::notchShots(defaults, scheduler);
}

// Draws the shots in list order and returns how many could not be written; a failed one does not
// stop the rest.
int render(const QList<Shot>& shots, const QString& directory)
{
    int failed = 0;
    for (const Shot& shot : shots) {
        // Checked before the view is built, so a run that ends here has no static state set for
        // the coming shot.
        ScreenshotWorld::stopIfInterrupted();
        if (!UIShots::renderHostedView(shot.build(), shot.scheme(), directory, shot.name(), shot.width(), shot.height()))
            ++failed;
        // Runs whether or not the file was written, so a failed shot still releases its request
        // and resets its frozen times.
        shot.after();
    }
    return failed;
}

} // namespace ScreenshotScenes
