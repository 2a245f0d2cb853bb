// The bar home on a real X display (Xvfb with openbox): the bar, its hover and the pill show while the
// application being dictated into keeps the focus (_NET_ACTIVE_WINDOW) and still receives typed text.
#include "platform/Facility.h"
#include "platform/FrontmostApplication.h"
#include "platform/SyntheticTyper.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/DesktopTestHelpers.h"
#include "support/TestEnvironment.h"
#include "support/TextReceiverWindow.h"
#include "support/XvfbSession.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The defaults also stand for a helper that did not answer in time: nothing visible, empty frames,
// window 0 and no veils.
struct HelperState {
    bool resting = false;
    bool pill = false;
    QRect restingFrame;
    QRect pillFrame;
    quint64 bar = 0;
    QList<quint64> veils;
};

// "10,20,52,16" becomes a 52 × 16 rectangle at (10, 20). Anything without exactly four parts, such
// as "none", becomes an empty one.
QRect parseFrame(const QString& text)
{
    const QStringList parts = text.split(u',');
    return parts.size() == 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()) : QRect();
}

// Runs two programs on a private X display: a receiver that holds the focus and the helper that
// shows the bar. The test talks to the helper over its pipes and checks from outside, through the
// X server, what the helper's windows did to the focus and the stacking.
class OverlayOnDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : { "Xvfb", "openbox", "xdotool" })
            ASSERT_TRUE(haveProgram(QString::fromLatin1(program))) << program << " is needed for this test";
        ASSERT_TRUE(haveProgram(QStringLiteral("xprop"))) << "xprop is needed for this test";
        ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
        QString error;
        front = LinuxFacilities::makeX11FrontmostApplication(xvfb.displayName(), &error);
        typer = LinuxFacilities::makeX11SyntheticTyper(xvfb.displayName(), &error);
        ASSERT_TRUE(front && typer) << error.toStdString();
        // The receiver must be the active window before the helper shows anything, since every
        // focus check compares against it. A fatal failure inside either function returns from
        // that function alone, but GoogleTest then skips the test body.
        startReceiver();
        startHelper();
    }
    void TearDown() override
    {
        // The helper is asked to quit first and killed if it has not gone after five seconds. The
        // second wait collects the killed process; it returns at once if the helper has already
        // finished.
        if (helper.state() != QProcess::NotRunning) {
            helper.write("quit\n");
            if (!helper.waitForFinished(5000))
                helper.kill();
            helper.waitForFinished(5000);
        }
    }

    void startReceiver()
    {
        out = testHome() + QStringLiteral("/received.txt");
        receiver = startTextReceiver(xvfb, *front, out, QStringLiteral("QvReceiver"));
        ASSERT_TRUE(receiver) << "receiver never became the active window";
    }

    void startHelper()
    {
        // The changes apply to the child alone. They point the helper at the private display and
        // make Qt use X11 even when the tests run inside a Wayland session.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.displayName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        helper.setProcessEnvironment(env);
        // Qt's warnings go to standard error; kept apart, they cannot break into an answer line.
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        helper.setReadChannel(QProcess::StandardOutput);
        helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qv_overlay_display_helper"), {});
        ASSERT_TRUE(helper.waitForStarted(10000)) << helper.errorString().toStdString();
    }

    // Sends one command and reads the helper's answer.
    HelperState send(const char* command)
    {
        helper.write(command);
        helper.write("\n");
        HelperState state;
        // The loop passes over other output, such as "dictate", until a state line comes.
        // canReadLine() is asked first because waitForReadyRead() waits for new data and would
        // overlook a line already in the buffer. The deadline applies to each wait, and when it
        // runs out the default state goes back.
        while (true) {
            if (!helper.canReadLine() && !helper.waitForReadyRead(int(peerDeadline.count())))
                return state;
            const QString line = QString::fromUtf8(helper.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("state ")))
                continue;
            // Groups 1 and 2 are the flags, 3 and 4 the frames, 5 the bar's window and 6 the
            // veils. The morph value is matched but not captured.
            static const QRegularExpression pattern(QStringLiteral(
                "resting=(\\d) pill=(\\d) resting=(\\S+) pill=(\\S+) morph=\\S+ bar=(\\S+) veils=(\\S+)"));
            const auto match = pattern.match(line);
            state.resting = match.captured(1) == QLatin1String("1");
            state.pill = match.captured(2) == QLatin1String("1");
            state.restingFrame = parseFrame(match.captured(3));
            state.pillFrame = parseFrame(match.captured(4));
            state.bar = match.captured(5).toULongLong();
            // "none" converts to 0 and is dropped, so no veils gives an empty list.
            for (const QString& veil : match.captured(6).split(u',', Qt::SkipEmptyParts))
                if (const quint64 window = veil.toULongLong())
                    state.veils << window;
            return state;
        }
    }

    // Asks again until the condition holds or waitFor gives up. The last state comes back in both
    // cases, so a caller has to check the values it relies on.
    HelperState waitForState(const std::function<bool(const HelperState&)>& condition)
    {
        HelperState state;
        waitFor([&] {
            state = send("state");
            return condition(state);
        });
        return state;
    }

    // Compares process ids, so any window of the receiver counts. It is false as well when there
    // is no active application or no receiver.
    bool receiverIsActive() const
    {
        const auto app = front->frontmost();
        return app && receiver && app->pid == receiver->pid();
    }

    // Windows of the helper that the X server shows.
    int visibleHelperWindows() const
    {
        // xdotool prints one window id per line, so the count of non-empty lines is the count of
        // windows. Empty output simply counts as 0, which lets callers poll before the bar is
        // mapped.
        const CommandResult result = xvfb.xdotoolResult({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(helper.processId()) });
        return int(QString::fromUtf8(result.standardOutput).split(u'\n', Qt::SkipEmptyParts).size());
    }

    QString received() const { return readText(out); }

    // The window manager's stacking order of its clients, bottom to top (_NET_CLIENT_LIST_STACKING).
    QList<quint64> stacking() const
    {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.displayName());
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
        if (!xprop.waitForFinished(int(peerDeadline.count())))
            return {};
        QList<quint64> windows;
        // xprop prints the ids in hexadecimal while the helper reports decimal ones, so both are
        // compared as numbers. The matches keep the order of the property; a timeout above gives
        // an empty list.
        static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
        for (const auto& match : id.globalMatch(QString::fromUtf8(xprop.readAllStandardOutput())))
            windows << match.captured().toULongLong(nullptr, 16);
        return windows;
    }

    // Declared first and so destroyed last: the display outlives the connections and the processes
    // that use it.
    XvfbSession xvfb;
    std::shared_ptr<FrontmostApplication> front;
    std::shared_ptr<SyntheticTyper> typer;
    std::unique_ptr<ChildProcess> receiver;
    QProcess helper;
    QString out;
};

} // namespace

// Follows one dictation from the resting bar through hover, pill, click and typing back to the
// bar, and checks the focus after the steps that could move it. Each step starts from the look the
// one before left behind.
TEST_F(OverlayOnDisplayTest, BarAndPillShowWithoutTakingTheFocusAndTypedTextStillArrives)
{
    const HelperState resting = send("activate");
    ASSERT_TRUE(resting.resting);
    EXPECT_EQ(resting.restingFrame.size(), QSize(52, 16));
    EXPECT_TRUE(waitFor([&] { return visibleHelperWindows() >= 1; })) << "the bar is not mapped";
    // A focus change arrives asynchronously, so a check made at once could pass before the focus
    // had moved.
    pump(300);
    EXPECT_TRUE(receiverIsActive()) << "showing the bar moved the focus";

    // The pointer over the bar grows it into the labelled button; the focus stays.
    const QPoint bar = resting.restingFrame.center();
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("mousemove"), QString::number(bar.x()), QString::number(bar.y()) }));
    // The limit of 60 lies above the resting width of 52, so the resting bar cannot meet it.
    const HelperState expanded = waitForState([](const HelperState& s) { return s.restingFrame.width() > 60; });
    EXPECT_GT(expanded.restingFrame.width(), 60) << "hover did not expand the bar";
    EXPECT_TRUE(receiverIsActive()) << "hovering the bar moved the focus";
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5") }));
    // Lets the bar shrink back before the dictation starts, so that the morph begins from its
    // resting size.
    waitForState([](const HelperState& s) { return s.restingFrame.width() == 52; });

    // A dictation: the bar morphs into the pill, the pill panel takes over.
    send("start");
    // The answer to the start command may fall in the middle of the morph. The hand-over is
    // complete once the pill is visible and the bar is not.
    const HelperState dictating = waitForState([](const HelperState& s) { return s.pill && !s.resting; });
    ASSERT_TRUE(dictating.pill) << "the pill never showed";
    EXPECT_EQ(dictating.pillFrame.size(), QSize(70, 28));
    EXPECT_TRUE(waitFor([&] { return visibleHelperWindows() >= 1; }));
    EXPECT_TRUE(receiverIsActive()) << "the pill took the focus";

    // Clicking the pill does not take the focus either.
    const QPoint pill = dictating.pillFrame.center();
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("mousemove"), QString::number(pill.x()), QString::number(pill.y()),
        QStringLiteral("click"), QStringLiteral("1") }));
    pump(300);
    EXPECT_TRUE(receiverIsActive()) << "a click on the pill moved the focus";

    send("process");
    SyntheticTyper::Options options;
    const QString text = QStringLiteral("Domani porto il rapporto.");
    const SyntheticTyper::Result typed = typer->typeText(text, options);
    ASSERT_TRUE(typed.error.isEmpty()) << typed.error.toStdString();
    // The receiver's file fills a little later than the keys are sent, hence the polling.
    // Comparing the whole text catches lost, repeated and misplaced characters.
    EXPECT_TRUE(waitFor([&] { return received() == text; })) << "received: " << received().toStdString();

    send("end");
    const HelperState back
        = waitForState([](const HelperState& s) { return s.resting && s.restingFrame.width() == 52; });
    EXPECT_TRUE(back.resting);
    EXPECT_FALSE(back.pill);
    EXPECT_TRUE(receiverIsActive());
}

// While the bar is dragged, its badge lies above the veils that dim every screen: the veils come later
// and would otherwise cover it.
TEST_F(OverlayOnDisplayTest, DragBadgeStaysAboveTheDropTargetVeils)
{
    ASSERT_TRUE(send("activate").resting);
    EXPECT_TRUE(waitFor([&] { return visibleHelperWindows() >= 1; })) << "the bar is not mapped";
    const HelperState dragging = send("drag");
    // 0 is what "none" reads back as, so this makes sure there is a window to look for in the
    // stacking order.
    ASSERT_NE(dragging.bar, 0u);
    ASSERT_FALSE(dragging.veils.isEmpty()) << "no veils while dragging";
    QList<quint64> order;
    // The window manager restacks in its own time, so the order is read afresh on each try.
    const bool stacked = waitFor([&] {
        order = stacking();
        const auto bar = order.indexOf(dragging.bar);
        if (bar < 0)
            return false;
        // The list runs from bottom to top, so the badge needs a higher index than each veil.
        // Veil, veil, bar passes with 0 and 1 below 2; veil, bar, veil fails because 2 is above 1.
        // A window not yet listed has index -1 and leads to another try.
        for (const quint64 veil : dragging.veils) {
            const auto at = order.indexOf(veil);
            if (at < 0 || at > bar)
                return false;
        }
        return true;
    });
    QStringList names;
    for (const quint64 window : order)
        names << QString::number(window, 16);
    EXPECT_TRUE(stacked) << "stacking bottom to top: " << names.join(u' ').toStdString() << " bar "
                         << QString::number(dragging.bar, 16).toStdString();
    EXPECT_TRUE(receiverIsActive()) << "the drag moved the focus";
    // Ends the drag, so the helper is not told to quit in the middle of one.
    send("drop");
}
