/*
 * Checks typing that keeps pace with a text arriving in pieces. feed collects the pieces; each
 * time a sentence is complete it is cut off, corrected and typed, and finish sends the rest and
 * returns the text collected. Typing runs beside the caller, so a test reads the transcript after
 * finish or waits for it in a loop. After a refusal nothing more is typed but the text is still
 * collected, while after a cancel later pieces are ignored.
 */
#include "dictation/ProgressiveTyper.h"

#include "DesktopFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Notes each sentence the typer corrects, marking the one that is the whole text; corrects nothing.
class NotedSentences final : public TypingCorrections {
public:
    // Keeps a reference, so the list must outlive the typer that shares these corrections; the
    // tests declare it before the typer.
    explicit NotedSentences(QStringList& noted)
        : m_noted(noted)
    {
    }
    QString correctTerms(const QString& text) const override { return text; }
    QString correctSentence(const QString& text, bool wholeText) const override
    {
        // Appending is possible in a const method because the list is reached through a reference.
        m_noted << text + (wholeText ? QStringLiteral("|whole") : QString());
        return text;
    }

private:
    QStringList& m_noted;
};

const auto uncorrected = std::make_shared<NullTypingCorrections>();

} // namespace

TEST(ProgressiveTyper, CutPoints)
{
    const QString longPrefix(101, QLatin1Char('x'));
    // With its comma this makes 100 characters, still too early for a cut at a comma. After the
    // 101 characters of longPrefix the comma is at index 101, and the cut comes right behind it,
    // at 102.
    const QString prefix100(99, QLatin1Char('x'));
    struct Row {
        QString text;
        std::optional<qsizetype> cut;
    };
    // A cut is the index just past a sentence mark or a new line, and it needs further text behind
    // it: "Ciao. Come" is cut at 5, while "Ciao. " has to wait. Of several ends the last one
    // counts, so "Uno. Due! Tre" is cut at 9. The dot in v1.2 is no end, since no space follows
    // it.
    const QList<Row> rows = {
        { QStringLiteral("Ciao. Come"), 5 },
        { QStringLiteral("Ciao. "), std::nullopt },
        { QStringLiteral("Ciao."), std::nullopt },
        { QStringLiteral("Uno. Due! Tre"), 9 },
        { QStringLiteral("riga\n altra"), 5 },
        { prefix100 + QStringLiteral(", dopo"), std::nullopt }, // comma at index 99
        { longPrefix + QStringLiteral(", dopo"), 102 },
        { QStringLiteral("v1.2 ok"), std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(ProgressiveTyper::cutPoint(row.text), row.cut);
    }
    // The comma after anzi or cioè goes only when a single word follows: giovedì is one, due
    // parole are two and keep it. The case of the word does not matter.
    EXPECT_EQ(ProgressiveTyper::dropSelfCorrectionComma(QStringLiteral("domani, anzi, giovedì.")),
        QStringLiteral("domani, anzi giovedì."));
    EXPECT_EQ(ProgressiveTyper::dropSelfCorrectionComma(QStringLiteral("a, Cioè, b")), QStringLiteral("a, Cioè b"));
    EXPECT_EQ(ProgressiveTyper::dropSelfCorrectionComma(QStringLiteral("a, anzi, due parole")),
        QStringLiteral("a, anzi, due parole"));
}

TEST(ProgressiveTyper, TypesSentencesAsTheyCompleteAndTheRestAtFinish)
{
    DesktopFakes fakes;
    fakes.front->setFrontmost(QStringLiteral("org.gnome.gedit"));
    QStringList hooks;
    QStringList segments;
    const auto corrections = std::make_shared<NotedSentences>(segments);
    // The first hook copies the transcript, which shows that it ran while nothing had been typed
    // yet. Both hooks run once, not once for each sentence.
    auto typer = ProgressiveTyper::create(
        fakes.injector, AppContext::standard, corrections, QStringLiteral("org.gnome.gedit"),
        [&] { hooks << QStringLiteral("before:") + fakes.typer->transcript(); },
        [&] { hooks << QStringLiteral("first"); });
    typer->feed(QStringLiteral("Ciao"));
    EXPECT_TRUE(segments.isEmpty());
    typer->feed(QStringLiteral(". Come"));
    typer->feed(QStringLiteral(" stai? Bene  "));
    const QString all = typer->finish(false, [](const QString& t) { return t + QStringLiteral("!"); });
    // The space between two sentences stays at the head of the later one, so the pieces joined
    // together give the text. At finish the spaces at the end go before the function adds its
    // mark: " Bene  " becomes " Bene!".
    EXPECT_EQ(
        segments, (QStringList { QStringLiteral("Ciao."), QStringLiteral(" Come stai?"), QStringLiteral(" Bene!") }));
    EXPECT_EQ(all, QStringLiteral("Ciao. Come stai? Bene!"));
    EXPECT_EQ(fakes.typer->transcript(), all);
    EXPECT_EQ(hooks, (QStringList { QStringLiteral("before:"), QStringLiteral("first") }));
    EXPECT_FALSE(typer->block());
}

TEST(ProgressiveTyper, WholeTextInATerminalAndTrailingQuote)
{
    DesktopFakes fakes;
    QStringList segments;
    const auto corrections = std::make_shared<NotedSentences>(segments);
    auto typer = ProgressiveTyper::create(fakes.injector, AppContext::terminal, corrections, std::nullopt);
    // No further text follows the full stop, so nothing is cut and the corrections get one piece,
    // marked as whole. By then the quote, the full stop and the spaces at the end are gone and the
    // first letter is lowered.
    typer->feed(QStringLiteral("Ls -la.\"  "));
    EXPECT_EQ(typer->finish(true), QStringLiteral("ls -la"));
    EXPECT_EQ(segments, QStringList { QStringLiteral("ls -la|whole") });
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("ls -la"));
}

// The last piece ends as the window's kind wants it, whatever ending the tone gave it: no full stop in a code editor
// or a terminal, the tone's own elsewhere.
TEST(ProgressiveTyper, TheLastPieceEndsAsTheWindowKindWantsAfterTheTone)
{
    const auto formal = [](const QString& t) { return t.endsWith(u'.') ? t : t + u'.'; };
    const auto excited = [](const QString& t) { return (t.endsWith(u'.') ? t.chopped(1) : t) + u'!'; };
    struct Row {
        const char* name;
        AppContext context;
        std::function<QString(const QString&)> tone;
        QString expected;
    };
    // Code and terminal windows drop the full stop that the tone has just added, and the terminal
    // also lowers the first letter. An exclamation mark stays even in a code editor.
    const std::vector<Row> rows = {
        { "code editor, formal", AppContext::code, formal, QStringLiteral("Porto il rapporto") },
        { "terminal, formal", AppContext::terminal, formal, QStringLiteral("porto il rapporto") },
        { "standard, formal", AppContext::standard, formal, QStringLiteral("Porto il rapporto.") },
        { "message, formal", AppContext::message, formal, QStringLiteral("Porto il rapporto.") },
        { "code editor, excited", AppContext::code, excited, QStringLiteral("Porto il rapporto!") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopFakes fakes;
        QStringList segments;
        auto typer = ProgressiveTyper::create(
            fakes.injector, row.context, std::make_shared<NotedSentences>(segments), std::nullopt);
        typer->feed(QStringLiteral("Porto il rapporto"));
        EXPECT_EQ(typer->finish(false, row.tone).toStdString(), row.expected.toStdString());
        EXPECT_EQ(fakes.typer->transcript().toStdString(), row.expected.toStdString());
    }
}

TEST(ProgressiveTyper, RefusalMidwayKeepsCollecting)
{
    DesktopFakes fakes;
    fakes.front->setFrontmost(QStringLiteral("code"));
    auto typer = ProgressiveTyper::create(fakes.injector, AppContext::code, uncorrected, QStringLiteral("code"));
    typer->feed(QStringLiteral("Uno. Due"));
    typer->finish(false);
    // Uno keeps its full stop in a code editor, since only the end of the last piece is changed.
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("Uno. Due"));

    fakes.typer->clear();
    auto second = ProgressiveTyper::create(fakes.injector, AppContext::standard, uncorrected, QStringLiteral("code"));
    second->feed(QStringLiteral("Primo. Secondo"));
    auto password = FakeAccessibility::emptyField(QStringLiteral("AXSecureTextField"));
    password.isPassword = true;
    // The second segment is cut only when "Terzo" arrives; by then a password field has the focus.
    std::atomic<bool> typedFirst = false;
    // Waits until the first sentence has really been typed. If the password field took the focus
    // earlier, that sentence could be refused too.
    while (!typedFirst) {
        typedFirst = fakes.typer->transcript() == QStringLiteral("Primo.");
        std::this_thread::yield();
    }
    fakes.ax->setFocused(password);
    second->feed(QStringLiteral(". Terzo"));
    const QString all = second->finish(false);
    // The refusal costs no text: finish returns all three sentences, so the caller can deliver
    // them another way, while the transcript stays at what went out before.
    EXPECT_EQ(all, QStringLiteral("Primo. Secondo. Terzo"));
    EXPECT_EQ(fakes.typer->transcript(), QStringLiteral("Primo."));
    ASSERT_TRUE(second->block());
    EXPECT_EQ(second->block()->kind, Injector::Block::Kind::secureInput);
}

TEST(ProgressiveTyper, CancelStopsEverything)
{
    DesktopFakes fakes;
    auto typer = ProgressiveTyper::create(fakes.injector, AppContext::standard, uncorrected, std::nullopt);
    typer->feed(QStringLiteral("Uno. Due"));
    typer->cancel();
    typer->feed(QStringLiteral(". Tre. Quattro"));
    // "Uno." had been cut off before the cancel and is returned. "Due" was still waiting for its
    // end and is dropped, and the piece fed after the cancel is ignored.
    EXPECT_EQ(typer->finish(false), QStringLiteral("Uno."));
    // "Uno." was typed or, when the cancel came first, skipped; nothing after it ever is.
    const QString typed = fakes.typer->transcript();
    EXPECT_TRUE(typed.isEmpty() || typed == QStringLiteral("Uno.")) << typed.toStdString();
}
