// The caret indicator of the real program beside the caret of an accessible text field, on a private
// display with its own accessibility bus and sound server, the stand-in speech server and the backend.
#include "core/SettingsKeys.h"
#include "platform/KeyTable.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/LogLines.h"
#include "support/ProgramOnDisplay.h"
#include "support/PulseServer.h"
#include "support/SignedInDesktop.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QString spoken = QStringLiteral("scrivo questa frase nel campo accessibile");

// The panel beside the caret as the program logged it: its words and its width, one entry per line.
struct CaretShown {
    QString label;
    int width = 0;
};
QList<CaretShown> caretPanels(const LogMark& mark)
{
    static const QRegularExpression shown(QStringLiteral("caret: al cursore «([^»]*)» ([0-9]+)×[0-9]+"));
    QList<CaretShown> panels;
    for (const QString& line : mark.linesWith(QStringLiteral("caret: al cursore «"))) {
        const auto match = shown.match(line);
        if (match.hasMatch())
            panels.append({ match.captured(1), match.captured(2).toInt() });
    }
    return panels;
}

// The editors: a text field on the accessibility bus, focused, its text written out as it changes. The program
// given the ready file, the field's first text and the file of its text.
struct Editor {
    const char* name;
    QString program;
    QStringList firstArguments;
};

// A dictation started with a custom shortcut (Ctrl+Alt+K, the bare Alt hold off) while a text field
// exposed over AT-SPI has the focus: the indicator stands beside the caret listening, then writing, and
// once the words are counted its label grows to "· N parole" with N the words the field received.
void dictateBesideTheCaret(const Editor& field)
{
    const LogMark mark;
    // The bus outlives the program, which reads carets on it until it ends.
    AccessibilityBus bus;
    // A custom shortcut, Ctrl+Alt+K, with the bare Alt hold off.
    SignedInDesktop desktop({ .email = QStringLiteral("cursore@example.com"),
        .settings = { { SettingsKeys::appLanguage, QStringLiteral("it") }, { SettingsKeys::caretIndicator, true },
            { SettingsKeys::holdOptionToDictate, false }, { SettingsKeys::hotkeyPreset, QStringLiteral("custom") },
            { SettingsKeys::hotkeyCustomKeyCode, qint64(40) }, // K
            { SettingsKeys::hotkeyCustomModifiers, qint64(KeyTable::flagControl | KeyTable::flagOption) },
            { SettingsKeys::hotkeyCustomLabel, QStringLiteral("⌃⌥K") } },
        .sound = true,
        .speechReply = SignedInDesktop::speechSaying(spoken),
        .programs = { QStringLiteral("dbus-daemon"), QStringLiteral("dbus-send") } });
    ASSERT_TRUE(desktop.start()) << desktop.error().toStdString();
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    XvfbSession& session = desktop.session();
    PulseServer& pulse = desktop.pulse();
    const QString tone = testHome() + QStringLiteral("/caret-speech.wav");
    ASSERT_TRUE(pulse.makeTone(tone, 12.0, 0.5));
    QString failure;

    const QString ready = testHome() + QStringLiteral("/caret-editor.ready");
    const QString text = testHome() + QStringLiteral("/caret-editor.txt");
    QFile::remove(ready);
    QFile::remove(text);
    ChildProcess::Options editor;
    editor.program = field.program;
    editor.arguments = field.firstArguments + QStringList { ready, QString(), text };
    editor.extraEnvironment = { { QStringLiteral("DISPLAY"), session.displayName() },
        { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
        { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") },
        { QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1") },
        { QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address() } };
    const auto editorProcess = ChildProcess::spawn(editor, &failure);
    ASSERT_TRUE(editorProcess) << failure.toStdString();
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); })) << "the text field never took the focus";

    // The program reads carets on the accessibility bus; it has no session bus (its token is in a file).
    QProcessEnvironment env = desktop.environment();
    env.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), bus.accessibilityAddress());
    ASSERT_TRUE(desktop.launch(env)) << desktop.error().toStdString();
    const auto front = LinuxFacilities::makeX11FrontmostApplication(session.displayName(), &failure);
    ASSERT_TRUE(front) << failure.toStdString();
    // The editor made the active window: only its mapped window is asked (a GTK client's unmapped leader window
    // makes xdotool stop at an X error).
    const auto activate = [&] {
        const QStringList editorWindow { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(editorProcess->pid()) };
        (void)session.xdotool(editorWindow + QStringList { QStringLiteral("windowraise"), QStringLiteral("windowfocus") });
        (void)session.xdotool(editorWindow + QStringList { QStringLiteral("windowactivate") });
    };
    const auto editorActive = [&] {
        int attempts = 0;
        return waitFor([&] {
            const auto app = front->frontmost();
            if (app && app->pid == editorProcess->pid())
                return true;
            if (++attempts % 25 == 0)
                activate();
            return false;
        });
    };
    ASSERT_TRUE(editorActive()) << "the editor never became the active window";
    // A window the program brings up at the end of its launch can still take the focus: the editor is made
    // the active one again once the program has settled.
    pump(1500);
    activate();
    ASSERT_TRUE(editorActive()) << "the editor lost the focus to the program";
    // The user goes back to the field (Tab to the next field and back), as one does before dictating into it.
    ASSERT_TRUE(session.xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("300"),
        QStringLiteral("Tab"), QStringLiteral("Tab") }));
    pump(500);

    const auto player = pulse.play(tone);
    ASSERT_TRUE(player && pulse.waitUntilPlaying(*player)) << "paplay did not start playing";
    const LogMark dictation;
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+alt+k") }));
    EXPECT_TRUE(dictation.waitFor(QStringLiteral("PTT start"))) << dictation.since().toStdString();
    EXPECT_TRUE(dictation.waitFor(QStringLiteral("caret: al cursore, fase=listening"))) << dictation.since().toStdString();
    pump(2500);
    ASSERT_TRUE(session.xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+alt+k") }));
    ASSERT_TRUE(waitFor([&] { return readText(text).contains(spoken, Qt::CaseInsensitive); }))
        << "the field holds: " << readText(text).toStdString() << "\n"
        << dictation.since().toStdString();
    const qsizetype words = readText(text).split(u' ', Qt::SkipEmptyParts).size();
    const QString counted = QStringLiteral("Scrivo… · %1 parole").arg(words);
    EXPECT_TRUE(waitFor([&] {
        const auto panels = caretPanels(dictation);
        return std::any_of(panels.begin(), panels.end(), [&](const CaretShown& p) { return p.label == counted; });
    })) << dictation.since().toStdString();

    // In order: listening beside the caret, writing, then the same plate widened by the count.
    const QList<CaretShown> panels = caretPanels(dictation);
    EXPECT_FALSE(dictation.since().contains(QStringLiteral("caret: ripiego pillola"))) << dictation.since().toStdString();
    ASSERT_GE(panels.size(), 3) << dictation.since().toStdString();
    EXPECT_EQ(panels.front().label, QStringLiteral("Ascolto…"));
    const auto writing = std::find_if(
        panels.begin(), panels.end(), [](const CaretShown& p) { return p.label == QStringLiteral("Scrivo…"); });
    ASSERT_NE(writing, panels.end()) << dictation.since().toStdString();
    const auto withCount = std::find_if(writing, panels.end(), [&](const CaretShown& p) { return p.label == counted; });
    ASSERT_NE(withCount, panels.end()) << dictation.since().toStdString();
    EXPECT_GT(withCount->width, writing->width);
}

TEST(CaretProgram, TheCustomShortcutsDictationShowsThePhaseThenTheWordCountBesideTheCaret)
{
    dictateBesideTheCaret({ "Qt field", buildDir() + QStringLiteral("/tests/support/AtSpiTextWindow/qv_atspi_text_window"),
        {} });
}

// A GTK window says it has no focused element while the shortcut's key grab holds the keyboard (from the press
// that starts the dictation to the release): the indicator still finds its entry's caret.
TEST(CaretProgram, TheCaretOfAGtkEntryIsFoundWhileTheShortcutsGrabHoldsTheKeyboard)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    ASSERT_TRUE(QFileInfo(python).isExecutable()) << "the system's python3 is needed (scripts/setup installs it)";
    const CommandResult gtk = runCommand(python,
        { QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk") },
        std::chrono::seconds(30));
    ASSERT_TRUE(gtk.succeeded()) << "GTK 3 for python is needed (gir1.2-gtk-3.0, scripts/setup installs it): "
                                 << gtk.standardError.toStdString();
    dictateBesideTheCaret({ "GTK entry", python,
        { sourceDir() + QStringLiteral("/tests/support/GtkTextWindow/qv_gtk_text_window.py") } });
}

} // namespace
