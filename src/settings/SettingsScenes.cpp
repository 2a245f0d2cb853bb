/*
 * Builds the settings pictures as a list of scenes, each pairing a name and a size with a closure
 * that makes the widget when it is called. Nothing is constructed while the list is being filled,
 * so whatever a closure captures by reference must still be alive when it runs. Whole-window
 * scenes go through viewOn, which wires a navigator, a host and a view under one holder; scenes of
 * a lone page go through pageOn. Signed-in pictures share one sample session, and sample roles
 * stand in for the connectors and the compositor. The closures ignore the colour scheme they are
 * given.
 */
#include "settings/SettingsScenes.h"

#include "account/AuthSession.h"
#include "platform/AudioDeviceList.h"
#include "platform/Clipboard.h"
#include "platform/CompositorBindings.h"
#include "platform/InputMonitor.h"
#include "platform/UserDefaults.h"
#include "settings/ConnectorsPage.h"
#include "settings/DevPage.h"
#include "settings/MCPPage.h"
#include "settings/MicPickerPopover.h"
#include "settings/ServerSettingsMCP.h"
#include "settings/SettingsConnectors.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsSheet.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

namespace SettingsScenes {

namespace {

// A session signed in as a sample user, kept apart from the program's own defaults.
AuthSession& sampleSignedInSession()
{
    // The order of these statics matters: the session points at the defaults, whose file lies in
    // the folder. They are built once, on the first call, and at exit the defaults are destroyed
    // before the folder. The session is created with new and not deleted here, so it lasts until
    // the process ends.
    static QTemporaryDir folder;
    static UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    static AuthSession* session = [] {
        AuthSession::Collaborators collaborators;
        collaborators.defaults = &defaults;
        auto* made = new AuthSession(collaborators);
        made->applyUser(
            { QStringLiteral("u-1"), QStringLiteral("giulia@example.com"), QStringLiteral("Giulia Rossi") });
        return made;
    }();
    return *session;
}

// Roles come by value so that a scene can prepare its own set; the notched screen in that set is
// always replaced by the screens argument. The holder is returned without a parent and owns the
// navigator, the host and, through its layout, the view.
QWidget* viewOn(UserDefaults& defaults, Scheduler& scheduler, const QString& id, AuthSession& session,
    std::shared_ptr<const NotchedScreen> screens, SettingsHost::Roles roles = SettingsHost::Roles::ownRoles())
{
    roles.notchedScreen = std::move(screens);
    auto* holder = new QWidget;
    auto* navigator = new SettingsNavigator(holder);
    // Set before the view exists: the view's constructor builds the page of the current tab, so
    // the right page is made at once rather than a default page that is then replaced.
    navigator->setTab(id);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new SettingsView(*navigator, session, *new SettingsHost(defaults, scheduler, std::move(roles), holder)));
    holder->setFixedSize(940, 640);
    return holder;
}

// Three services of a signed-in account, one of them connected; nothing more is asked of them in a picture.
class SampleConnectors final : public SettingsConnectors {
public:
    // A token must be present for the account to count as signed in; its text goes no further than
    // this class and the null role.
    std::optional<QString> token() override { return QStringLiteral("sample"); }
    std::optional<ConnectorsClient::ConnectorsResponse> list(const QString&) override
    {
        using Connector = ConnectorsClient::Connector;
        return ConnectorsClient::ConnectorsResponse {
            { Connector { QStringLiteral("google"), QStringLiteral("Google Calendar"), true, true,
                  QStringLiteral("giulia@example.com"), 1, 2, false },
                Connector { QStringLiteral("slack"), QStringLiteral("Slack"), false, true, {}, {}, {}, false },
                Connector { QStringLiteral("notion"), QStringLiteral("Notion"), false, false, {}, {}, {}, false } },
            128
        };
    }
    std::variant<QUrl, ConnectorsClient::Failure> start(const QString& provider, const QString& token) override
    {
        // The actions are handed to a temporary null role, so this sample differs from it in the
        // token and the list alone.
        return NullSettingsConnectors().start(provider, token);
    }
    bool disconnect(const QString& provider, const QString& token) override
    {
        return NullSettingsConnectors().disconnect(provider, token);
    }
    void openInBrowser(const QUrl& url) override { NullSettingsConnectors().openInBrowser(url); }
    void refreshTerms(UserDefaults& defaults, bool force) override
    {
        NullSettingsConnectors().refreshTerms(defaults, force);
    }
};

// A page of the sample account on a host of its own, which the page holds.
template <class Page, class... Extra>
QWidget* pageOn(UserDefaults& defaults, Scheduler& scheduler, const SettingsHost::Roles& roles, Extra... extra)
{
    // The host comes first because the page's constructor needs a reference to it. It can take its
    // parent only once the page exists, and from then on it is deleted with the page.
    auto* host = new SettingsHost(defaults, scheduler, roles);
    // Extra arguments follow the session in the page's constructor; the MCP scene passes its demo
    // status this way.
    auto* page = new Page(*host, sampleSignedInSession(), extra...);
    host->setParent(page);
    page->setFixedSize(720, 640);
    return page;
}

// sway as a session would have it, its configuration without the dictation's lines.
class SampleSwayBindings final : public CompositorBindings {
public:
    bool isAvailable() const override { return true; }
    QString compositorName() const override { return QStringLiteral("sway"); }
    QString configPath() const override { return QStringLiteral("~/.config/sway/config"); }
    std::optional<QString> loadedConfig() override { return QStringLiteral("xwayland enable\n"); }
    // Keysym 0x20 is the space key; any other keysym gives a null string.
    QString keyName(quint32 keysym) const override { return keysym == 0x20 ? QStringLiteral("space") : QString(); }
};

} // namespace

// The defaults, scheduler and session are captured by reference, the screens as a shared pointer
// by value, so each closure that uses the screens keeps them alive by itself.
QList<UIShots::Scene> scenes(
    UserDefaults& defaults, Scheduler& scheduler, AuthSession& session, std::shared_ptr<const NotchedScreen> screens)
{
    QList<UIShots::Scene> list;
    // The id is captured by value, since the loop's reference is gone by the time the closure
    // runs.
    for (const QString& id : SettingsPageIds::knownIds())
        list.append(
            { QStringLiteral("settings-") + id, 940, 640, [&defaults, &scheduler, id, &session, screens](ColorScheme) {
                 return viewOn(defaults, scheduler, id, session, screens);
             } });
    // The developer page on its users half; the override holds for this view only.
    list.append(
        { QStringLiteral("settings-dev-utenti"), 940, 640, [&defaults, &scheduler, &session, screens](ColorScheme) {
             // The half is a static setting that must be in place before viewOn, because the page
             // is made inside the view's constructor. For the same reason it can be put back as
             // soon as viewOn returns.
             DevPage::setInitialHalf(QStringLiteral("users"));
             QWidget* view = viewOn(defaults, scheduler, SettingsPageIds::dev, session, screens);
             DevPage::setInitialHalf(QString());
             return view;
         } });
    // The General page on sway: the lines for its key bindings under the shortcut.
    list.append(
        { QStringLiteral("settings-general-sway"), 940, 640, [&defaults, &scheduler, &session, screens](ColorScheme) {
             // Starts from the usual roles and replaces just the bindings. A notched screen set
             // here would be lost, as viewOn overwrites it.
             SettingsHost::Roles roles = SettingsHost::Roles::ownRoles();
             roles.compositorBindings = std::make_shared<SampleSwayBindings>();
             return viewOn(defaults, scheduler, SettingsPageIds::general, session, screens, std::move(roles));
         } });
    // Uses the sample session instead of the one given to scenes(), so the picture does not depend
    // on who is signed in.
    list.append(
        { QStringLiteral("settings-account-signed-in"), 940, 640, [&defaults, &scheduler, screens](ColorScheme) {
             return viewOn(defaults, scheduler, SettingsPageIds::account, sampleSignedInSession(), screens);
         } });
    list.append({ QStringLiteral("settings-scorciatoie"), 640, 520, [&defaults, &scheduler](ColorScheme) {
                     return new ShortcutsSheet(
                         defaults, scheduler, InputMonitor::makeNull(), [] {}, [] {});
                 } });
    list.append({ QStringLiteral("settings-shortcuts-sheet-recording"), 640, 520, [&defaults, &scheduler](ColorScheme) {
                     auto* sheet = new ShortcutsSheet(
                         defaults, scheduler, InputMonitor::makeNull(), [] {}, [] {});
                     // The model is changed first and the sheet refreshed afterwards, so that it
                     // reflects the edited state before its recorder is looked up. If the recorder
                     // is null or of another type the cast gives null, and the scene is still
                     // returned, without the recording state.
                     sheet->model().toggleEditing();
                     sheet->model().recordCustom(40, 0, QStringLiteral("K"));
                     sheet->refresh();
                     if (auto* recorder = qobject_cast<ShortcutRecorder*>(sheet->recorder()))
                         recorder->setRecording(true);
                     return sheet;
                 } });
    list.append({ QStringLiteral("settings-connectors-signed-in"), 720, 640, [&defaults, &scheduler](ColorScheme) {
                     // Starts from default-constructed roles rather than ownRoles(), and sets just
                     // the one this page is pictured with.
                     SettingsHost::Roles roles;
                     roles.connectors = std::make_shared<SampleConnectors>();
                     return pageOn<ConnectorsPage>(defaults, scheduler, roles);
                 } });
    list.append({ QStringLiteral("settings-mcp-signed-in"), 720, 640, [&defaults, &scheduler](ColorScheme) {
                     SettingsHost::Roles roles;
                     roles.mcp = std::make_shared<ServerSettingsMCP>(Clipboard::makeNull());
                     return pageOn<MCPPage>(defaults, scheduler, roles, MCPPage::demoStatus());
                 } });
    list.append({ QStringLiteral("settings-mic-picker"), 332, 220,
        [](ColorScheme) { return new MicPickerPopover(AudioDeviceList::makeNull(), {}, {}, [](const QString&) {}); } });
    return list;
}

} // namespace SettingsScenes
