#include "assistant/AssistantChatPanel.h"

#include "mainwindow/MainNavigator.h"
#include "platform/Clock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A signed-in service that answers "Ciao!" to every request and holds the work until the test runs it.
class ScriptedService final : public AssistantService {
public:
    ScriptedService(QList<std::function<void()>>* held, int* requests)
        : m_held(held)
        , m_requests(requests)
    {
    }
    std::optional<QString> token() override { return QStringLiteral("t"); }
    AuthOutcome<AuthClient::AssistantReply> chat(
        const QString&, const QList<QMap<QString, QString>>&, const QJsonObject&) override
    {
        ++*m_requests;
        return AuthOutcome<AuthClient::AssistantReply>::success(
            { QStringLiteral("Ciao!"), std::nullopt, std::nullopt });
    }
    void runInBackground(std::function<void()> work) override { m_held->append(std::move(work)); }

private:
    QList<std::function<void()>>* m_held;
    int* m_requests;
};

// A program with an empty snapshot whose proposals all succeed without a line.
class QuietProgram final : public AssistantProgram {
public:
    QJsonObject context() override { return {}; }
    AssistantActionResult perform(const AssistantAction&) override { return {}; }
};

AssistantChatModel::Dependencies scripted(QList<std::function<void()>>* held, int* requests)
{
    return { std::make_shared<ScriptedService>(held, requests), std::make_shared<QuietProgram>() };
}

TEST(AssistantChatPanel, RowsFollowTheConversationAndTheSendRule)
{
    QList<std::function<void()>> held;
    int requests = 0;
    int closed = 0;
    AssistantChatPanel panel([&closed] { ++closed; }, scripted(&held, &requests), Scheduler::main());
    panel.resize(560, 470);
    // A fresh conversation: the greeting and the listening mascot.
    EXPECT_EQ(panel.rowKinds(), (QStringList { QStringLiteral("assistant"), QStringLiteral("mascot") }));
    EXPECT_FALSE(panel.canSend());
    panel.input()->setText(QStringLiteral("   "));
    panel.submit();
    EXPECT_EQ(panel.model().messages().size(), 1);
    EXPECT_EQ(panel.input()->text(), QStringLiteral("   "));

    // Return in the field sends, like the button; the typing row closes the list while waiting.
    panel.input()->setText(QStringLiteral("come funziona?"));
    QTest::keyClick(panel.input(), Qt::Key_Return);
    EXPECT_TRUE(panel.input()->text().isEmpty());
    EXPECT_EQ(panel.rowKinds(),
        (QStringList { QStringLiteral("assistant"), QStringLiteral("user"), QStringLiteral("typing") }));
    panel.input()->setText(QStringLiteral("ancora"));
    EXPECT_FALSE(panel.canSend()) << "nothing is sent while a reply is awaited";
    panel.submit();
    EXPECT_EQ(panel.input()->text(), QStringLiteral("ancora"));

    ASSERT_EQ(held.size(), 1);
    held.takeFirst()();
    QDeadlineTimer deadline(peerDeadline);
    while (panel.model().busy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(panel.rowKinds(),
        (QStringList { QStringLiteral("assistant"), QStringLiteral("user"), QStringLiteral("assistant") }));
    EXPECT_TRUE(panel.canSend());
    EXPECT_EQ(requests, 1);

    QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

TEST(AssistantChatPanel, OverlayClosesOnTheBackdropAndClearsTheNavigatorsFlag)
{
    const auto navigator = std::make_shared<MainNavigator>();
    navigator->setAssistantOpen(true);
    QList<std::function<void()>> held;
    int requests = 0;
    std::unique_ptr<AssistantOverlay> overlay(
        AssistantOverlay::overMainWindow(navigator, nullptr, scripted(&held, &requests), Scheduler::main()));
    overlay->resize(900, 600);
    // Over a window it springs in.
    QDeadlineTimer deadline(peerDeadline);
    while (overlay->appearance() < 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(overlay->cardRect(), QRect(900 - 22 - 560, 600 - 22 - 470, 560, 470));
    // A click on the card keeps it; one on the backdrop closes it after the fade.
    QTest::mouseClick(overlay.get(), Qt::LeftButton, {}, overlay->cardRect().center());
    QTest::mouseClick(overlay.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(navigator->assistantOpen());
    while (navigator->assistantOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(navigator->assistantOpen());
}

// In a main window smaller than the card (a small screen at a large scale) the card lies inside the window, its
// corner inset kept; in a large one it keeps its size.
TEST(AssistantChatPanel, TheCardLiesInsideAWindowSmallerThanItself)
{
    QList<std::function<void()>> held;
    int requests = 0;
    AssistantOverlay overlay(nullptr, true, scripted(&held, &requests), Scheduler::main());
    const struct {
        QSize window;
        QRect card;
    } rows[] = {
        { QSize(900, 600), QRect(900 - 22 - 560, 600 - 22 - 470, 560, 470) },
        { QSize(675, 350), QRect(675 - 22 - 560, 22, 560, 350 - 44) },
        { QSize(500, 600), QRect(22, 600 - 22 - 470, 500 - 44, 470) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window.width());
        overlay.resize(row.window);
        EXPECT_EQ(overlay.cardRect(), row.card);
        EXPECT_TRUE(overlay.rect().contains(overlay.cardRect()));
    }
}

// A result line carries the success mark only for a change that was made. Drawn in both schemes.
TEST(AssistantChatPanel, FailedResultsCarryNoTick)
{
    QList<std::function<void()>> held;
    int requests = 0;
    AssistantChatPanel panel([] {}, scripted(&held, &requests), Scheduler::main());
    AssistantAction terms;
    terms.kind = AssistantAction::Kind::addDictionaryTerms;
    terms.terms = { QStringLiteral("Kubernetes"), QStringLiteral("Terraform"), QStringLiteral("PostgreSQL"),
        QStringLiteral("Elasticsearch"), QStringLiteral("Prometheus"), QStringLiteral("Grafana"),
        QStringLiteral("OpenTelemetry") };
    AssistantAction snippet;
    snippet.kind = AssistantAction::Kind::addSnippet;
    snippet.trigger = QStringLiteral("firma");
    snippet.text = QStringLiteral("Un caro saluto, Giulia Rossi — Ufficio tecnico, sede di Torino");
    QList<AssistantMessage> messages = panel.model().messages();
    messages.append({ QUuid::createUuid(), AssistantMessage::Role::assistant, QStringLiteral("Ecco:"),
        { terms, snippet },
        { AssistantActionResult::done(QStringLiteral("Aperta la sezione Dizionario.")),
            AssistantActionResult::failed(QStringLiteral("Non sono riuscito a salvare il dizionario.")) } });
    panel.model().showSample(messages, false);
    panel.resize(560, 470);
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
        SCOPED_TRACE(int(scheme));
        QVTheme::setScheme(&panel, scheme);
        panel.show();
        QCoreApplication::processEvents();
        const auto* card = panel.findChild<QWidget*>(QStringLiteral("proposalCard"));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->findChildren<QLabel*>().size(), 2);
        EXPECT_EQ(panel.findChildren<QWidget*>(QStringLiteral("resultDone")).size(), 1);
        EXPECT_EQ(panel.findChildren<QWidget*>(QStringLiteral("resultFailed")).size(), 1);
        const QString shot = qEnvironmentVariable("QV_SHOT_DIR");
        if (!shot.isEmpty())
            panel.grab().save(shot + QStringLiteral("/assistant-proposal-%1.png").arg(int(scheme)));
    }
}

// The card is narrower than the column it sits in: a line that wraps only at the card's width still gets the
// height of all its lines. Summaries of growing length cross the card's width at some term.
TEST(AssistantChatPanel, ProposalLinesGetTheHeightOfTheirWrappedLines)
{
    QList<std::function<void()>> held;
    int requests = 0;
    AssistantChatPanel panel([] {}, scripted(&held, &requests), Scheduler::main());
    panel.resize(560, 470);
    panel.show();
    const QStringList words = { QStringLiteral("Kubernetes"), QStringLiteral("Terraform"), QStringLiteral("Grafana"),
        QStringLiteral("PostgreSQL"), QStringLiteral("Prometheus"), QStringLiteral("Elasticsearch"),
        QStringLiteral("OpenTelemetry"), QStringLiteral("Ansible") };
    const QList<AssistantMessage> greeting = panel.model().messages();
    for (qsizetype count = 1; count <= words.size(); ++count) {
        AssistantAction terms;
        terms.kind = AssistantAction::Kind::addDictionaryTerms;
        terms.terms = words.first(count);
        SCOPED_TRACE(terms.summary().toStdString());
        QList<AssistantMessage> messages = greeting;
        messages.append(
            { QUuid::createUuid(), AssistantMessage::Role::assistant, QStringLiteral("Ecco:"), { terms }, {} });
        panel.model().showSample(messages, false);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const auto* card = panel.findChild<QWidget*>(QStringLiteral("proposalCard"));
        ASSERT_TRUE(card);
        for (const QLabel* label : card->findChildren<QLabel*>())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "width " << label->width();
    }
}

// Read from the right, the assistant's chips stand on the right: the close button takes the other top corner.
TEST(AssistantChatPanel, CloseButtonInTheCornerTheReadingEndsAt)
{
    for (const Qt::LayoutDirection direction : { Qt::LeftToRight, Qt::RightToLeft }) {
        SCOPED_TRACE(int(direction));
        QList<std::function<void()>> held;
        int requests = 0;
        AssistantChatPanel panel([] {}, scripted(&held, &requests), Scheduler::main());
        panel.setLayoutDirection(direction);
        panel.resize(560, 470);
        panel.show();
        QCoreApplication::processEvents();
        const QRect close = panel.closeButton()->geometry();
        EXPECT_EQ(close.top(), 10);
        if (direction == Qt::RightToLeft)
            EXPECT_EQ(close.left(), 12);
        else
            EXPECT_EQ(close.right(), 560 - 12 - 1);
    }
}

TEST(AssistantChatPanel, BubbleTailAndTypingDots)
{
    const QRectF r(10, 10, 100, 40);
    const QPainterPath assistant = QVBubbleShape::path(r, false, true, 17);
    EXPECT_NEAR(assistant.boundingRect().left(), 10 - 5.5, 0.6);
    const QPainterPath user = QVBubbleShape::path(r, true, true, 17);
    EXPECT_NEAR(user.boundingRect().right(), 110 + 5.5, 0.6);
    EXPECT_EQ(QVBubbleShape::path(r, true, false, 17).boundingRect(), r);
    // Each dot is lit for a third of its 0.75 s cycle, the next one 0.1125 s later.
    EXPECT_TRUE(TypingDot::active(0.0, 0));
    EXPECT_FALSE(TypingDot::active(0.0, 1));
    EXPECT_TRUE(TypingDot::active(0.2, 1));
    EXPECT_FALSE(TypingDot::active(0.26, 0));
}

} // namespace
