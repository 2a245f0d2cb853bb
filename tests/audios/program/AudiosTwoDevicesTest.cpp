// Two whole programs, each with its own home and its own display, signed in to one account on the
// project's backend with its live channel: two devices. The first is driven as a user would (a dictation
// spoken into its microphone, a title given to a dictation from its home page, the synced audios deleted
// from its settings); what reaches the backend and the second device is read from the backend and the
// second program's files. Where a control lies comes from the same views laid out in this process, which
// shares the first program's home.
#include "account/AccountNames.h"
#include "account/AuthSession.h"
#include "account/AuthTokenStore.h"
#include "app/ProgramLayouts.h"
#include "app/ProgramLog.h"
#include "app/wiring/MainWindowPages.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "core/SettingsKeys.h"
#include "history/TranscriptionHistoryStore.h"
#include "mainwindow/home/DictationHomeView.h"
#include "mainwindow/home/HistoryRowView.h"
#include "mainwindow/home/HomeRowActions.h"
#include "mainwindow/MainAppView.h"
#include "platform/AppPaths.h"
#include "platform/HttpClient.h"
#include "platform/linux/LinuxFacilities.h"
#include "platform/OwnerOnlyFileSecretStore.h"
#include "platform/UserDefaults.h"
#include "settings/DataPrivacyPage.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigator.h"
#include "settings/SettingsPageIds.h"
#include "settings/SettingsSidebar.h"
#include "settings/SettingsView.h"
#include "support/DesktopTestHelpers.h"
#include "support/EarlierToday.h"
#include "support/FakeSettingsRoles.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"
#include "uikit/ActionMenuLook.h"
#include "uikit/blocks/AudioRenameSheet.h"
#include "uikit/KitTextField.h"
#include "uikit/QVActionMenuButton.h"
#include "uikit/QVActionMenuView.h"
#include "uikit/QVButton.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString email = QStringLiteral("due.dispositivi@example.com");
const QString spoken = QStringLiteral("appunto dettato sul primo computer");
const QString sharedText = QStringLiteral("Verbale della riunione di lunedì");
// Plain letters: xdotool types a character outside the keyboard map by remapping a key for a moment,
// and the program may read the key before or after.
const QString newTitle = QStringLiteral("Riunione del primo lunedi");

QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readText(path).toUtf8()).object();
}

// The records of a history file by id, the last line of an id winning.
QHash<QString, QJsonObject> historyRecords(const QString& path)
{
    QHash<QString, QJsonObject> records;
    for (const QString& line : readText(path).split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject record = QJsonDocument::fromJson(line.toUtf8()).object();
        records.insert(record.value(QStringLiteral("id")).toString(), record);
    }
    return records;
}

// The second device's home: the same folders a user's home has, under a folder of this test's own.
struct SecondHome {
    QTemporaryDir root { testHome() + QStringLiteral("/second-XXXXXX") };

    [[nodiscard]] QString path(const QString& below) const { return root.path() + QLatin1Char('/') + below; }
    [[nodiscard]] QString support() const { return path(QStringLiteral("data/Quenvale")); }
    [[nodiscard]] QString defaultsFile() const { return path(QStringLiteral("config/Quenvale/defaults.json")); }
    [[nodiscard]] QString logFile() const { return path(QStringLiteral("state/Quenvale/Quenvale.log")); }
    // The account's data folder (same account, same scope as here).
    [[nodiscard]] QString accountFolder() const
    {
        return support() + QStringLiteral("/users/") + currentAccountScope(UserDefaults::standard());
    }
    [[nodiscard]] QProcessEnvironment apply(QProcessEnvironment env) const
    {
        env.insert(QStringLiteral("HOME"), root.path());
        for (const auto& [variable, below] :
            { std::pair { "XDG_CONFIG_HOME", "config" }, { "XDG_DATA_HOME", "data" }, { "XDG_STATE_HOME", "state" },
                { "XDG_CACHE_HOME", "cache" }, { "XDG_RUNTIME_DIR", "run" }, { "TMPDIR", "tmp" } }) {
            const QString folder = path(QString::fromLatin1(below));
            QDir().mkpath(folder);
            env.insert(QString::fromLatin1(variable), folder);
        }
        QFile::setPermissions(
            path(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }
};

// A request to the backend for the account, with a token of one of its devices.
HttpResult askBackend(const BackendProcess& backend, const QByteArray& token, const QString& path)
{
    HttpRequest request;
    request.method = "GET";
    request.url = QUrl(backend.baseUrl().toString() + path);
    request.headers.append({ QByteArray("Authorization"), "Bearer " + token });
    return HttpClient::perform(request);
}

// Everything the backend holds for the account, in one page from the start.
QJsonObject backendItems(const BackendProcess& backend, const QByteArray& token)
{
    return QJsonDocument::fromJson(
        askBackend(backend, token, QStringLiteral("/api/audios?since=0&limit=500")).response.body)
        .object();
}

QJsonObject backendItem(const QJsonObject& page, const QString& id)
{
    for (const QJsonValue& item : page.value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toString() == id.toLower())
            return item.toObject();
    return {};
}

// Whether a process keeps an established TCP connection to a loopback port.
bool connectedTo(qint64 pid, int port)
{
    const CommandResult result = runCommand(QStringLiteral("ss"),
        { QStringLiteral("-Htnp"), QStringLiteral("state"), QStringLiteral("established"),
            QStringLiteral("( dport = :%1 )").arg(port) },
        std::chrono::seconds(10));
    return QString::fromUtf8(result.standardOutput).contains(QStringLiteral("pid=%1,").arg(pid));
}

// The first program's home page, laid out here; its rows by dictation.
struct HomeLayout : HomePageLayout {
    using HomePageLayout::HomePageLayout;

    HistoryRowView* row(const QString& id) const
    {
        settle();
        for (HistoryRowView* row : home->rowViews())
            if (row->model().record.id == id)
                return row;
        return nullptr;
    }
};

void moveTo(const XvfbSession& session, const QString& window, QPoint point)
{
    ASSERT_TRUE(session.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), window,
        QString::number(point.x()), QString::number(point.y()) }));
}

// A dictation made on the first device goes to the backend with its audio and the second hears of it at
// once on the live channel (its pull reaches the new revision; another device's dictation is not added to
// its history). A title given to a dictation both devices hold reaches the second's history. The new
// dictation deleted on the first leaves its deletion on the backend and takes its audio away. Deleting
// the synced audios on the first empties the backend and switches sync off on both, the second saying
// that another device deleted them.
TEST(AudiosTwoDevices, dictationRenameAndWipeOnOneDeviceReachTheOtherThroughTheLiveChannel)
{
    // The first device is this test's home, signed in on its display; the second one of its own. Both hold
    // one older dictation (a history carried over from one computer to the other).
    const int livePort = freeLoopbackPort();
    SignedInDesktop desktop({ .email = email,
        .sound = true,
        .tray = true,
        .speechReply = SignedInDesktop::speechSaying(spoken),
        .backendArguments = { QStringLiteral("--live-port"), QString::number(livePort) },
        .programs = { QStringLiteral("ffmpeg"), QStringLiteral("ss") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    XvfbSession& first = desktop.session();
    PulseServer& pulse = desktop.pulse();
    TrayHost& tray = desktop.tray();
    const BackendProcess& backend = desktop.backend();
    XvfbSession second;
    ASSERT_TRUE(second.isRunning()) << second.error().toStdString();
    const QString tone = testHome() + QStringLiteral("/two-devices-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 8.0, 0.5));

    QString failure;
    writeSetting(UserDefaults::standard(), SettingsKeys::accountFirstName, QStringLiteral("Giulia"));
    SecondHome home;
    ASSERT_TRUE(home.root.isValid());
    {
        QDir().mkpath(QFileInfo(home.defaultsFile()).path());
        UserDefaults defaults(home.defaultsFile());
        ASSERT_TRUE(signInAgainOnBackend(backend, email, home.support(), defaults, &failure)) << failure.toStdString();
        ASSERT_TRUE(becomeReturningUser(defaults, home.support() + QStringLiteral("/models"), &failure))
            << failure.toStdString();
    }
    const TranscriptionRecord shared = TranscriptionRecord::make(earlierToday(3600, 3600), sharedText, sharedText);
    TranscriptionHistoryStore(TranscriptionHistoryStore::accountHistoryFile()).append(shared);
    const QString secondHistory = home.accountFolder() + QStringLiteral("/history.jsonl");
    QDir().mkpath(home.accountFolder());
    TranscriptionHistoryStore(secondHistory).append(shared);
    const QString secondState = home.accountFolder() + QStringLiteral("/audios-sync.json");
    const QByteArray token = OwnerOnlyFileSecretStore(applicationSupportDirectory() + QStringLiteral("/secrets"))
                                 .read(AuthTokenStore::service, AuthTokenStore::account)
                                 .data;
    ASSERT_FALSE(token.isEmpty());

    const QString liveUrl = QStringLiteral("ws://127.0.0.1:%1/api/audios/live").arg(livePort);
    // Both devices' programs: the same sound server, speech server and backend, with its live channel.
    QProcessEnvironment environment = desktop.environment();
    environment.insert(QStringLiteral("QUENVALE_LIVE_URL"), liveUrl);
    QProcessEnvironment secondEnvironment = environment;
    secondEnvironment.insert(QStringLiteral("DISPLAY"), second.displayName());

    // The second device starts first: its first run sends the shared dictation, and its live socket is open.
    RunningProgram secondProgram(home.apply(secondEnvironment));
    ASSERT_TRUE(secondProgram.process.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject state = readObject(secondState);
        return state.value(QStringLiteral("bootstrapped")).toBool()
            && state.value(QStringLiteral("dirty")).toObject().isEmpty();
    })) << readText(secondState).toStdString()
        << readText(home.logFile()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return connectedTo(secondProgram.process.processId(), livePort); }))
        << "the second device never opened its live socket\n"
        << readText(home.logFile()).toStdString();

    const LogMark mark;
    ASSERT_TRUE(desktop.launch(environment)) << desktop.error().toStdString();
    RunningProgram& firstProgram = desktop.program();

    // A dictation on the first device into a window of its display: the shortcut held while the known
    // sound plays into the microphone. Its words do not matter here (the speech server's port is the same
    // for every program on the machine, and another's may answer), only that it is kept with its audio.
    const auto front = LinuxFacilities::makeX11FrontmostApplication(first.displayName(), &failure);
    ASSERT_TRUE(front) << failure.toStdString();
    const QString received = testHome() + QStringLiteral("/two-devices-received.txt");
    QFile::remove(received);
    const auto receiver = startTextReceiver(first, *front, received, QStringLiteral("QvReceiver"));
    ASSERT_TRUE(receiver) << "the receiving window never became the active one";
    {
        const auto player = pulse.play(tone);
        ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
        ASSERT_TRUE(first.xdotool({ QStringLiteral("keydown"), QStringLiteral("alt+space") }));
        EXPECT_TRUE(waitUntil([&] { return mark.since().contains(QStringLiteral("PTT start")); }))
            << mark.since().toStdString();
        pump(2500);
        ASSERT_TRUE(first.xdotool({ QStringLiteral("keyup"), QStringLiteral("alt+space") }));
    }
    QJsonObject dictation;
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonObject& record : historyRecords(TranscriptionHistoryStore::accountHistoryFile()))
            if (record.value(QStringLiteral("id")).toString() != shared.id && record.contains(QStringLiteral("audio")))
                dictation = record;
        return !dictation.isEmpty();
    })) << mark.since().toStdString();
    const QString dictationId = dictation.value(QStringLiteral("id")).toString();

    // The backend holds it with its audio, the very bytes the first device archived.
    QJsonObject page;
    ASSERT_TRUE(waitUntil([&] {
        page = backendItems(backend, token);
        return backendItem(page, dictationId).value(QStringLiteral("has_audio")).toBool();
    })) << QJsonDocument(page).toJson().toStdString()
        << mark.linesWith(QStringLiteral("audios")).join(u'\n').toStdString();
    QFile archived(userDataDirectory(UserDefaults::standard()) + QStringLiteral("/audio/")
        + dictation.value(QStringLiteral("audio")).toString());
    ASSERT_TRUE(archived.open(QIODevice::ReadOnly)) << "the dictation's audio is not in the archive";
    const HttpResult audio
        = askBackend(backend, token, QStringLiteral("/api/audios/%1/audio").arg(dictationId.toLower()));
    ASSERT_EQ(audio.response.status, 200) << HttpClient::describe(audio).toStdString();
    EXPECT_EQ(audio.response.body, archived.readAll()) << "the uploaded audio differs from the archived one";

    // The second device was told on its live socket and pulled up to the backend's revision, without a
    // change of its own to send; another device's dictation stays out of its history.
    const qint64 cursor = page.value(QStringLiteral("cursor")).toInteger();
    EXPECT_TRUE(waitUntil([&] {
        return readObject(secondState).value(QStringLiteral("cursor")).toInteger() >= cursor;
    })) << "backend cursor "
        << cursor << ", second device: " << readText(secondState).toStdString();
    EXPECT_FALSE(historyRecords(secondHistory).contains(dictationId));

    // The shared dictation renamed on the first device's home page, from its row's menu.
    ASSERT_TRUE(tray.chooseFromMenu(1)) << tray.error().toStdString();
    std::optional<std::pair<QString, QRect>> found;
    ASSERT_TRUE(waitUntil([&] {
        found = findWindow(first, programWindows, [](const QRect& r) { return r.width() >= 900; });
        return found.has_value();
    })) << "the main window is not on the display";
    const QString window = found->first;
    HomeLayout layout(found->second.size());
    ASSERT_NE(layout.home, nullptr);
    HistoryRowView* row = layout.row(shared.id);
    ASSERT_NE(row, nullptr) << "the shared dictation has no row on the home page";
    const QPoint more = layout.menuButton(row);
    ASSERT_FALSE(more.isNull());
    ASSERT_NO_FATAL_FAILURE(moveTo(first, window, layout.leftOf(row)));
    ASSERT_TRUE(waitUntil([&] { return layout.showsAsHere(first.displayName(), window, row); }))
        << "the row with its actions is not drawn as laid out here";
    ASSERT_TRUE(clickIn(first, window, more));
    const QList<QVActionMenuItem> items = layout.home->moreMenuItems(row->model().record, row->model().conditions);
    qsizetype renameAt = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).title == translate(QStringLiteral("Rinomina"), QStringLiteral("Rename")))
            renameAt = i;
    ASSERT_GE(renameAt, 0);
    QVActionMenuView menu(
        items, [](const QVActionMenuItem&) {}, false, Scheduler::main());
    std::optional<std::pair<QString, QRect>> panel;
    ASSERT_TRUE(waitUntil([&] {
        panel = findWindow(first, programWindows, [&](const QRect& r) { return r.width() < 400 && r.height() > 100; });
        return panel.has_value();
    })) << "the row's menu did not open";
    const QPoint renameItem = menu.look().rows.at(renameAt).rect.center().toPoint();
    ASSERT_NO_FATAL_FAILURE(moveTo(first, panel->first, renameItem));
    ASSERT_TRUE(clickIn(first, panel->first, renameItem));
    layout.home->startRename(row->model().record);
    layout.settle();
    auto* sheet = qobject_cast<AudioRenameSheet*>(layout.home->renameSheet());
    ASSERT_NE(sheet, nullptr);
    // The program's sheet takes the focus in its active window: the field here is drawn focused too.
    layout.view->activateWindow();
    QApplication::setActiveWindow(layout.view.get());
    sheet->field()->setFocus(Qt::OtherFocusReason);
    layout.settle();
    ASSERT_TRUE(waitUntil([&] { return layout.showsAsHere(first.displayName(), window, sheet->field()); }))
        << "the rename sheet is not drawn as laid out here";
    ASSERT_TRUE(clickIn(first, window, centreIn(layout.view.get(), sheet->field())));
    ASSERT_TRUE(first.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), newTitle }));
    ASSERT_TRUE(first.xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    layout.home->cancelRename(); // the sheet here closes as the saved one does there
    EXPECT_TRUE(waitUntil([&] {
        return historyRecords(TranscriptionHistoryStore::accountHistoryFile())
                   .value(shared.id)
                   .value(QStringLiteral("title"))
                   .toString()
            == newTitle;
    })) << readText(TranscriptionHistoryStore::accountHistoryFile()).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return historyRecords(secondHistory).value(shared.id).value(QStringLiteral("title")).toString() == newTitle;
    })) << "the title never reached the second device: "
        << readText(secondHistory).toStdString();
    EXPECT_EQ(historyRecords(secondHistory).value(shared.id).value(QStringLiteral("final")).toString(), sharedText);

    // The new dictation deleted from its row's menu: the backend keeps its deletion and drops its audio.
    HistoryRowView* doomed = layout.row(dictationId);
    ASSERT_NE(doomed, nullptr) << "the new dictation has no row on the home page";
    const QPoint doomedMore = layout.menuButton(doomed);
    ASSERT_FALSE(doomedMore.isNull());
    ASSERT_NO_FATAL_FAILURE(moveTo(first, window, layout.leftOf(doomed)));
    ASSERT_TRUE(waitUntil([&] { return layout.showsAsHere(first.displayName(), window, doomed); }))
        << "the new dictation's row with its actions is not drawn as laid out here";
    ASSERT_TRUE(clickIn(first, window, doomedMore));
    QVActionMenuView doomedMenu(
        layout.home->moreMenuItems(doomed->model().record, doomed->model().conditions), [](const QVActionMenuItem&) {},
        false, Scheduler::main());
    ASSERT_TRUE(waitUntil([&] {
        panel = findWindow(first, programWindows, [&](const QRect& r) { return r.width() < 400 && r.height() > 100; });
        return panel.has_value();
    })) << "the new dictation's menu did not open";
    const QPoint removeItem = doomedMenu.look().rows.back().rect.center().toPoint();
    ASSERT_NO_FATAL_FAILURE(moveTo(first, panel->first, removeItem));
    ASSERT_TRUE(clickIn(first, panel->first, removeItem));
    EXPECT_TRUE(waitUntil([&] {
        return !historyRecords(TranscriptionHistoryStore::accountHistoryFile()).contains(dictationId);
    })) << readText(TranscriptionHistoryStore::accountHistoryFile()).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        page = backendItems(backend, token);
        const QJsonObject item = backendItem(page, dictationId);
        return item.value(QStringLiteral("deleted")).toBool() && !item.value(QStringLiteral("has_audio")).toBool()
            && askBackend(backend, token, QStringLiteral("/api/audios/%1/audio").arg(dictationId.toLower()))
                   .response.status
            == 404;
    })) << QJsonDocument(backendItem(page, dictationId)).toJson().toStdString();

    // The synced audios deleted from the first device's settings, past the confirmation.
    ASSERT_TRUE(tray.chooseFromMenu(4)) << tray.error().toStdString();
    ASSERT_TRUE(waitUntil([&] {
        found = findWindow(first, programWindows,
            [](const QRect& r) { return std::abs(r.width() - 940) <= 2 && std::abs(r.height() - 640) <= 2; });
        return found.has_value();
    })) << "the settings window is not on the display";
    const QString settingsWindow = found->first;
    SettingsLayout general(found->second.size(), SettingsPageIds::general);
    ASSERT_TRUE(clickIn(first, settingsWindow, general.sidebarRow(SettingsPageIds::privacy)));
    // Laid out here as there: the page offers the sync and its deletion only with the program's services. The
    // confirmation the page asks for is recorded with its words, and declined.
    auto dialogs = std::make_shared<ScriptedSettingsDialogs>();
    SettingsLayout privacy(found->second.size(), SettingsPageIds::privacy,
        { .dialogs = dialogs, .privacyData = std::make_shared<ScriptedPrivacyData>() });
    auto* dataPage = privacy.view->findChild<DataPrivacyPage*>();
    ASSERT_NE(dataPage, nullptr);
    QVButton* wipe = dataPage->wipeButton();
    ASSERT_NE(wipe, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return privacy.showsAsHere(first.displayName(), settingsWindow, dataPage->reviewRow());
    })) << "the data page is not drawn as laid out here";
    ASSERT_TRUE(privacy.scrollToShow(first, settingsWindow, wipe)) << "no wheel position shows the delete button";
    ASSERT_TRUE(waitUntil([&] { return privacy.showsAsHere(first.displayName(), settingsWindow, wipe); }))
        << "the data page is not drawn as laid out here";
    ASSERT_TRUE(clickIn(first, settingsWindow, centreIn(privacy.view.get(), wipe)));
    // The confirmation the page asks for, built here with the same words at the size it gets there: where
    // its deleting button lies.
    dataPage->confirmWipeSyncedAudios();
    const QStringList asked = dialogs->asked;
    ASSERT_EQ(asked.size(), 4);
    QMessageBox confirmation(QMessageBox::Warning, asked.at(0), asked.at(0));
    confirmation.setInformativeText(asked.at(1));
    QAbstractButton* confirm = confirmation.addButton(asked.at(2), QMessageBox::DestructiveRole);
    confirmation.addButton(asked.at(3), QMessageBox::RejectRole);
    confirmation.show();
    QCoreApplication::processEvents();
    const QSize boxSize = confirmation.size();
    std::optional<std::pair<QString, QRect>> box;
    ASSERT_TRUE(waitUntil([&] {
        box = findWindow(first, programWindows, [&](const QRect& r) {
            return std::abs(r.width() - boxSize.width()) <= 60 && std::abs(r.height() - boxSize.height()) <= 60;
        });
        return box.has_value();
    })) << "no confirmation near "
        << boxSize.width() << "x" << boxSize.height() << " opened";
    // The buttons sit at the box's bottom right: measured from that corner, a few pixels of another
    // size there change nothing.
    const QPoint fromCorner
        = QPoint(boxSize.width(), boxSize.height()) - confirm->mapTo(&confirmation, confirm->rect().center());
    const QPoint confirmAt = QPoint(box->second.width(), box->second.height()) - fromCorner;
    ASSERT_NO_FATAL_FAILURE(moveTo(first, box->first, confirmAt));
    ASSERT_TRUE(clickIn(first, box->first, confirmAt));

    EXPECT_TRUE(waitUntil([&] {
        page = backendItems(backend, token);
        return page.contains(QStringLiteral("items")) && page.value(QStringLiteral("items")).toArray().isEmpty();
    })) << QJsonDocument(page).toJson().toStdString();
    EXPECT_TRUE(waitUntil([] {
        return UserDefaults::standard().boolValue(SettingsKeys::audioSyncEnabled.name()) == false
            && UserDefaults::standard().contains(SettingsKeys::audioSyncEnabled.name());
    })) << mark.linesWith(QStringLiteral("audios")).join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const UserDefaults defaults(home.defaultsFile());
        return defaults.contains(SettingsKeys::audioSyncEnabled.name())
            && !defaults.boolValue(SettingsKeys::audioSyncEnabled.name())
            && defaults.boolValue(SettingsKeys::audiosSyncRemoteWipeOff.name());
    })) << "the second device kept syncing: "
        << readText(home.defaultsFile()).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return readText(home.logFile())
            .contains(QStringLiteral(
                "audios-sync: audio sincronizzati eliminati da un altro dispositivo, sync spenta su questo computer"));
    }));
    // The wipe clears sync data only: both histories keep their dictations.
    EXPECT_TRUE(historyRecords(secondHistory).contains(shared.id));
    EXPECT_TRUE(historyRecords(TranscriptionHistoryStore::accountHistoryFile()).contains(shared.id));

    firstProgram.stop();
    secondProgram.stop();
    EXPECT_EQ(firstProgram.process.exitCode(), 0);
    EXPECT_EQ(secondProgram.process.exitCode(), 0);
}

} // namespace
