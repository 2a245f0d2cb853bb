/*
 * Checks how text reaches the desktop through an Injector whose typer, clipboard, accessibility
 * and front application are the fakes held by DesktopFakes. Where a refusal matters, a test first
 * sets the front application or the focused field, because the injector decides from them, then
 * calls the injector and reads back the typer's transcript or the clipboard. A refusal comes back
 * as a Block and success as an empty optional, so a comparison with nullopt means that the text
 * went out. The transcript writes key strokes as tokens such as ⟨Tab⟩ among the typed characters.
 */
#include "core/Injector.h"

#include "DesktopFakes.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {
using Block = Injector::Block;
// Returns an optional, not a plain QString, so that a table can mix it with std::nullopt for an
// application that is not known.
std::optional<QString> s(const char* v)
{
    return QString::fromUtf8(v);
}
} // namespace

TEST(Injector, DecideInjectionBlock)
{
    struct Row {
        const char* name;
        bool secure;
        std::optional<QString> expected, frontmost;
        std::optional<Block> block;
    };
    // Secure input outranks the application check: it blocks even when both names are equal or the
    // expected one is absent. The application check needs both names, so with either absent there
    // is nothing to compare and nothing is blocked. The comparison minds the case, so
    // org.gnome.Terminal against org.gnome.terminal counts as a change.
    const QList<Row> rows = {
        { "secure wins", true, s("a"), s("a"), Block::secureInput() },
        { "secure without expected", true, std::nullopt, s("a"), Block::secureInput() },
        { "no expected", false, std::nullopt, s("b"), std::nullopt },
        { "no frontmost", false, s("a"), std::nullopt, std::nullopt },
        { "case differs", false, s("org.gnome.Terminal"), s("org.gnome.terminal"),
            Block::appChanged(s("org.gnome.Terminal"), s("org.gnome.terminal")) },
        { "same", false, s("code"), s("code"), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Injector::decideInjectionBlock(row.secure, row.expected, row.frontmost), row.block);
    }
    // An absent front application is written as nil, which keeps it apart from an empty name.
    EXPECT_EQ(Block::appChanged(s("a"), std::nullopt).description(),
        QStringLiteral("appChanged(expected: a, frontmost: nil)"));
    EXPECT_EQ(Injector::pauseForTypingSpeed(s("natural")).count(), 12000);
    EXPECT_EQ(Injector::pauseForTypingSpeed(s("fast")).count(), 3500);
    // A speed the injector does not know and an absent one both end at 1000, the shortest of the
    // three pauses.
    EXPECT_EQ(Injector::pauseForTypingSpeed(s("warp")).count(), 1000);
    EXPECT_EQ(Injector::pauseForTypingSpeed(std::nullopt).count(), 1000);
}

TEST(Injector, TypesGraphemesWithKeyTokensAndRefusesWhenBlocked)
{
    DesktopFakes fakes;
    fakes.front->setFrontmost(s("org.gnome.gedit"));
    bool flagSeen = true;
    // The flag can only fall, so a single grapheme typed while isTyping() is false leaves it false
    // to the end. It would also stay true if the callback never ran; the transcript check below
    // shows that graphemes did go out.
    fakes.typer->onEachGrapheme = [&] { flagSeen = flagSeen && Injector::isTyping(); };

    // The last argument picks the key for a line break: true gives S-Return, false, further down,
    // a plain Return. The thumb with its skin tone and the flag are several code points each and
    // must come through whole.
    EXPECT_EQ(
        fakes.injector->typeText(QStringLiteral("a\nb\tè👍🏽🇮🇹"), s("org.gnome.gedit"), true), std::nullopt);
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("a⟨S-Return⟩b⟨Tab⟩è👍🏽🇮🇹"));
    EXPECT_TRUE(flagSeen);
    // The flag is static, shared by all injectors, so it has to be down again once typeText
    // returns.
    EXPECT_FALSE(Injector::isTyping());

    fakes.typer->clear();
    EXPECT_EQ(fakes.injector->typeText(QStringLiteral("x\ny"), s("org.gnome.gedit"), false), std::nullopt);
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("x⟨Return⟩y"));

    fakes.typer->clear();
    fakes.front->setFrontmost(s("firefox"));
    EXPECT_EQ(fakes.injector->typeText(QStringLiteral("zz"), s("org.gnome.gedit"), false),
        Block::appChanged(s("org.gnome.gedit"), s("firefox")));
    auto password = FakeAccessibility::emptyField(QStringLiteral("AXSecureTextField"));
    password.isPassword = true;
    fakes.ax->setFocused(password);
    // With no expected application there is nothing to compare firefox with, so the refusal can
    // come only from the password field.
    EXPECT_EQ(fakes.injector->typeText(QStringLiteral("zz"), std::nullopt, false), Block::secureInput());
    // Nothing was cleared since the first refusal, so the empty transcript covers both: each
    // refused before its first grapheme.
    EXPECT_EQ(fakes.typer->transcript(), QString());
}

// A window of this program in front takes the text only when the dictation started in it: text meant for another
// application (or for none known) must not land in the program's own window that came to the front meanwhile.
TEST(Injector, AWindowOfThisProgramInFrontTakesOnlyTextDictatedIntoIt)
{
    DesktopFakes fakes;
    // The front window carries the test process's own id, which is what makes it a window of this
    // program.
    fakes.front->setFrontmost(s("quenvale"), QCoreApplication::applicationPid());
    struct Row {
        const char* name;
        std::optional<QString> expected;
        std::optional<Block::Kind> refusal;
    };
    // With no target known the application check has nothing to compare and would let the text
    // through, so a window of this program needs its own refusal, cannotType. Another expected
    // name is the ordinary appChanged. Only the equal name types.
    const Row rows[] = {
        { "no target known", std::nullopt, Block::Kind::cannotType },
        { "another application", s("org.gnome.gedit"), Block::Kind::appChanged },
        { "dictated into it", s("quenvale"), std::nullopt },
    };
    // The typer is not cleared between rows, so the expected transcript grows only where a row
    // types: empty, empty, then ciao.
    QString typed;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto block = fakes.injector->typeText(QStringLiteral("ciao"), row.expected, false);
        EXPECT_EQ(block ? std::optional(block->kind) : std::nullopt, row.refusal);
        if (!row.refusal)
            typed += QStringLiteral("ciao");
        EXPECT_EQ(fakes.typer->transcript(), typed);
    }
}

TEST(Injector, NeverReportsSuccessForTextThatWasNotSent)
{
    DesktopFakes fakes;
    // The typer gives up after two graphemes, so a and b are already in the window and
    // charactersSent must say 2. A caller needs that number to hand over the rest without
    // repeating the start.
    fakes.typer->failAfterGraphemes = 2;
    const auto block = fakes.injector->typeText(QStringLiteral("abcd"), std::nullopt, false);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->kind, Block::Kind::cannotType);
    EXPECT_EQ(block->charactersSent, 2);
    fakes.typer->available = false;
    const auto unavailable = fakes.injector->typeText(QStringLiteral("abcd"), std::nullopt, false);
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->kind, Block::Kind::cannotType);
}

TEST(Injector, TypingsFromTwoThreadsNeverInterleave)
{
    DesktopFakes fakes;
    // The pause stretches each typing so that the two threads overlap. Without mutual exclusion
    // around a whole text the letters would mix.
    const auto typeAll = [&fakes](const QString& text) {
        (void)fakes.injector->typeUnicode(text, std::chrono::microseconds(300), false);
    };
    std::thread a(typeAll, QStringLiteral("aaaaaaaaaa"));
    std::thread b(typeAll, QStringLiteral("bbbbbbbbbb"));
    a.join();
    b.join();
    // After both joins the transcript is final. The threads race for the start, so either order is
    // right as long as each run of ten letters is unbroken.
    const QString t = fakes.typer->transcript();
    EXPECT_TRUE(t == QStringLiteral("aaaaaaaaaabbbbbbbbbb") || t == QStringLiteral("bbbbbbbbbbaaaaaaaaaa"))
        << t.toStdString();
}

TEST(Injector, PasteRestoresOnlyAnUnchangedClipboard)
{
    ManualClock clock;
    // Two formats, so that bringing back the plain text alone would not be enough.
    const Clipboard::Snapshot previous { { { QStringLiteral("text/html"), "<b>x</b>" },
        { QStringLiteral("text/plain;charset=utf-8"), "x" } } };
    struct Row {
        const char* name;
        std::optional<QString> target;
        bool userCopies;
        QString keys;
        QString finalText;
    };
    // Key 9 is v in KeyTable. The terminal row differs from the editor rows only in the modifiers,
    // 1200 in place of 1000, for the added Shift.
    const QList<Row> rows = {
        { "editor, untouched clipboard comes back", s("org.gnome.gedit"), false, QStringLiteral("⟨key:9+1000⟩"),
            QStringLiteral("x") },
        { "terminal pastes with Ctrl+Shift+V", s("org.gnome.terminal"), false, QStringLiteral("⟨key:9+1200⟩"),
            QStringLiteral("x") },
        { "a copy in between survives", s("org.gnome.gedit"), true, QStringLiteral("⟨key:9+1000⟩"),
            QStringLiteral("mine") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopFakes fakes;
        fakes.clipboard->userCopies(previous);
        ASSERT_TRUE(fakes.injector->pasteText(QStringLiteral("dettato"), row.target, clock));
        EXPECT_EQ(fakes.clipboard->text(), QStringLiteral("dettato"));
        EXPECT_EQ(fakes.typer->transcript(), row.keys);
        // A copy made after the paste means that the clipboard no longer holds what the injector
        // put there. Bringing the old content back would destroy the user's copy, so the final
        // text is mine.
        if (row.userCopies)
            fakes.clipboard->userCopies({ { { QStringLiteral("text/plain;charset=utf-8"), "mine" } } });
        // The restore is due 2500 ms after the paste: at 2499 nothing may have happened, and one
        // millisecond more brings it. The clock moves only when told to, so the limit can be
        // checked exactly.
        clock.advance(std::chrono::milliseconds(2499));
        EXPECT_EQ(fakes.clipboard->restores, 0);
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(fakes.clipboard->text(), row.finalText);
        // The text alone would not show whether the HTML came back; comparing the items does.
        if (!row.userCopies) {
            EXPECT_EQ(fakes.clipboard->snapshot()->items, previous.items);
        }
    }
}

// While a hold lasts (the sound self-test's run), what the injector types, posts and leaves on the clipboard reaches
// the stand-in's facilities, never the desktop's; once it goes the desktop's are back.
TEST(Injector, AHoldSendsEverythingToTheStandInUntilItGoes)
{
    DesktopFakes fakes;
    const auto heldTyper = std::make_shared<FakeSyntheticTyper>();
    const auto heldClipboard = std::make_shared<FakeClipboard>();
    {
        // Both injectors share the accessibility and the front application but have their own
        // typer and clipboard, so whatever is written can be traced to one of them. The hold lasts
        // as long as the returned object, which is why it lives in an inner scope.
        const auto hold = fakes.injector->holdBackThrough(
            std::make_shared<const Injector>(Injector::Facilities { fakes.ax, fakes.front, heldTyper, heldClipboard }));
        EXPECT_EQ(fakes.injector->typeText(QStringLiteral("a"), std::nullopt, false), std::nullopt);
        EXPECT_TRUE(fakes.injector->postKeyStroke(51, 0));
        fakes.injector->setClipboard(QStringLiteral("b"));
        EXPECT_EQ(heldTyper->transcript(), QStringLiteral("a⟨key:51+0⟩"));
        EXPECT_EQ(heldClipboard->text(), QStringLiteral("b"));
        EXPECT_EQ(fakes.typer->transcript(), QString());
        EXPECT_NE(fakes.clipboard->text(), QStringLiteral("b"));
    }
    EXPECT_EQ(fakes.injector->typeText(QStringLiteral("c"), std::nullopt, false), std::nullopt);
    fakes.injector->setClipboard(QStringLiteral("d"));
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("c"));
    EXPECT_EQ(fakes.clipboard->text(), QStringLiteral("d"));
    // Unchanged since the hold ended: c went to the desktop's typer alone.
    EXPECT_EQ(heldTyper->transcript(), QStringLiteral("a⟨key:51+0⟩"));
}
