/*
 * Drives a separate Qt window on a virtual X server with a private accessibility bus, and follows
 * one correction from the key presses to a learnt rule. The buses must be up and the environment
 * set before the window and the accessibility client start. The field's text before and after the
 * edit, with the text dictated, gives the part that was kept; that pair feeds the rule file. The
 * last part moves the focus to a password field and checks that no text comes back from it.
 */
#include "learning/EditActivityMonitor.h"
#include "learning/RewardSignal.h"

#include "platform/Accessibility.h"
#include "platform/AppPaths.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/Facility.h"
#include "platform/linux/LinuxFacilities.h"
#include "support/AccessibilityBus.h"
#include "support/DesktopTestHelpers.h"
#include "support/FakeEditWatchDesktop.h"
#include "support/ManualClock.h"
#include "support/WordListLearnContext.h"
#include "support/XvfbSession.h"
#include "textproc/LearnedCorrections.h"

#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A dictation typed into a real text field, then one word replaced with keys: the field is read through
// AT-SPI before and after, the keys are watched through XInput2, and the edit is learnt.
TEST(FocusedFieldOverAtSpi, AnEditInARealFieldIsSeenAndLearntButAPasswordIsNeverRead)
{
    XvfbSession xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << xvfb.error().toStdString();
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    // The accessibility client of this process finds the bus through the session bus of the test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    // libatspi takes this variable ahead of the address it would look up on the session bus, so an
    // inherited value would lead it to another bus.
    qunsetenv("AT_SPI_BUS_ADDRESS");

    const QString ready
        = temporaryDirectory() + QStringLiteral("/atspi-window-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    ChildProcess::Options window;
    window.program = buildDir() + QStringLiteral("/tests/support/AtSpiTextWindow/qv_atspi_text_window");
    window.arguments = { ready, QStringLiteral("Caro Paolo, ") };
    // The child gets the same display and session bus as the test, otherwise its field would be
    // invisible to the client here. The accessibility switches make Qt publish its widgets
    // although no screen reader is running.
    window.extraEnvironment = { { QStringLiteral("DISPLAY"), xvfb.displayName() },
        { QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb") },
        { QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1") },
        { QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1") },
        { QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address() } };
    QString error;
    const auto child = ChildProcess::spawn(window, &error);
    ASSERT_TRUE(child) << error.toStdString();
    // The file appears when the window is ready; keys typed before that could go nowhere.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(ready); })) << "the text window never took the focus";

    const auto accessibility = LinuxFacilities::makeAtSpiAccessibility(&error);
    ASSERT_TRUE(accessibility) << error.toStdString();
    const auto input = LinuxFacilities::makeX11InputMonitor(xvfb.displayName(), &error);
    ASSERT_TRUE(input) << error.toStdString();

    const QString typed = QStringLiteral("ci vediamo a milanno domani");
    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), typed }));
    // The window starts with the greeting in its field, so the dictation is a part of the text and
    // not the whole of it.
    const QString baselineText = QStringLiteral("Caro Paolo, ") + typed;
    // Key presses and accessibility updates travel through other processes, so the text is polled
    // until it matches instead of being read once.
    ASSERT_TRUE(waitFor([&] { return readFocusedFieldText(*accessibility) == baselineText; }))
        << "read: " << readFocusedFieldText(*accessibility).value_or(QStringLiteral("(nothing)")).toStdString();
    const std::optional<QString> baseline = readFocusedFieldText(*accessibility);

    ManualClock clock;
    auto desktop = std::make_shared<FakeEditWatchDesktop>();
    // The desktop is a fake, but its keys come from the real X11 monitor: the verdict below
    // depends on events sent by xdotool.
    desktop->keys = input;
    EditActivityMonitor monitor(EditActivityMonitor::Parts { desktop, &clock });
    // Stays empty until the watch reports, which lets the wait below tell no verdict from a wrong
    // one.
    std::optional<EditActivity::Verdict> verdict;
    monitor.startEditWatch(
        QStringLiteral("ID-1"), typed.size(), std::nullopt, [&](const EditActivity::Verdict& v) { verdict = v; });
    pump(300); // the raw-event selection reaches the server before the keys
    QStringList keys { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40") };
    // The 14 deletions remove "milanno domani" (7 + 1 + 6 characters) and leave "ci vediamo a " in
    // place, so the right word and the tail can be typed again.
    for (int i = 0; i < 14; ++i)
        keys.append(QStringLiteral("BackSpace"));
    ASSERT_TRUE(xvfb.xdotool(keys));
    ASSERT_TRUE(xvfb.xdotool(
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Milano domani") }));
    const QString editedText = QStringLiteral("Caro Paolo, ci vediamo a Milano domani");
    // The text comes over AT-SPI and the verdict from the watched keys; either may arrive first,
    // so both are awaited.
    ASSERT_TRUE(waitFor([&] { return readFocusedFieldText(*accessibility) == editedText && verdict.has_value(); }))
        << "read: " << readFocusedFieldText(*accessibility).value_or(QStringLiteral("(nothing)")).toStdString();
    // The count is that of the BackSpace presses, not the difference in length: the text went from
    // 27 characters to 26.
    EXPECT_EQ(verdict, EditActivity::Verdict::trimmed(14));

    const RewardSignal::Kept kept = RewardSignal::keptText(typed, baseline, readFocusedFieldText(*accessibility));
    // The greeting is in both readings of the field and is left out of the kept text; the pair to
    // compare is the dictation and its corrected form.
    ASSERT_EQ(kept.text, QStringLiteral("ci vediamo a Milano domani"));
    const RewardSignal signal = RewardSignal::make(typed, kept.text);
    EXPECT_EQ(signal.kind, QStringLiteral("minor"));
    // A fresh file name means that no earlier confirmation can count towards the rule.
    const QString rules = QDir(temporaryDirectory()).filePath(QUuid::createUuid().toString(QUuid::Id128) + ".json");
    // Calls no word common, so "milanno" is treated as a non-word whatever dictionary the machine
    // has.
    const LearnedCorrections::WordTest noneCommon = [](const QString&) { return false; };
    const auto learn = [&] {
        return LearnedCorrections::learn(typed, *signal.kept, rules, LearnedCorrections::Source::edit,
            QDateTime::currentDateTimeUtc(), WordListLearnContext(noneCommon));
    };
    const auto first = learn();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->from, QStringLiteral("milanno"));
    EXPECT_EQ(first->to, QStringLiteral("Milano"));
    // A capitalised correction of a non-word needs a second confirmation; then the next dictation gets it.
    LearnedCorrections::Context context;
    context.file = rules;
    EXPECT_EQ(LearnedCorrections::apply(
                  QStringLiteral("milanno."), LearnedCorrections::activeRules(context, noneCommon, {}), true, true),
        QStringLiteral("milanno."));
    // The same edit learnt again is the second confirmation; the apply before it left the word as
    // it was, the apply after it changes it.
    ASSERT_TRUE(learn());
    // The second confirmation carries a later time than the context set up above, so its time is
    // brought forward before the rules are read.
    context.now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(LearnedCorrections::apply(
                  QStringLiteral("milanno."), LearnedCorrections::activeRules(context, noneCommon, {}), true, true),
        QStringLiteral("Milano."));
    QFile::remove(rules);

    ASSERT_TRUE(xvfb.xdotool({ QStringLiteral("key"), QStringLiteral("Tab") }));
    // The focused element can be absent while the focus moves, so it is tested before its password
    // flag.
    ASSERT_TRUE(waitFor([&] {
        const auto focused = accessibility->focusedElement();
        return focused && focused->isPassword;
    })) << "the password field never took the focus";
    const auto password = accessibility->focusedElement();
    // The element itself is still reported, with its flag, but both text members are empty
    // optionals. An empty string would not pass, since it would mean that the field had been read.
    EXPECT_EQ(password->fieldText, std::nullopt);
    EXPECT_EQ(password->textBeforeCaret, std::nullopt);
    EXPECT_EQ(readFocusedFieldText(*accessibility), std::nullopt);
}

} // namespace
