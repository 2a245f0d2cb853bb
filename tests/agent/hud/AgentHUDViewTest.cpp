#include "HudTestSupport.h"

#include "agent/hud/AgentHUDCardLayout.h"
#include "agent/hud/AgentHUDView.h"
#include "support/Contrast.h"

#include <gtest/gtest.h>

namespace {
using Layout = AgentHUDCardLayout;
using Style = AgentHUDView::Style;

AgentHUDRender fourOptions()
{
    return renderHUD(
        AgentHUDState::waitingQuestion("s", "r", "iTerm 1", "Quale cartella?", { "a", "b", "c", "d" }), false);
}

// A card view sized to its content, expanded with its answers shown, recording its answers.
struct Card {
    AgentHUDView view { Style::offscreen };
    QStringList actions;
    int cardClicks = 0;
    int swipes = 0;
    explicit Card(const AgentHUDRender& render)
    {
        view.onAction = [this](const QString& id) { actions.append(id); };
        view.onCardClick = [this] { ++cardClicks; };
        view.onSwipeAway = [this] { ++swipes; };
        view.setRender(render);
        view.setExpanded(true);
        view.setAnswersAlpha(1);
        view.resize(view.fittingSize().toSize());
    }
    QPointF centreOf(const QString& id) const
    {
        for (const auto& area : view.hitAreas()) {
            if (area.id == id)
                return area.rect.center();
        }
        ADD_FAILURE() << "no area " << id.toStdString();
        return {};
    }
};
} // namespace

TEST(AgentHUDLayoutTest, PreferredSizes)
{
    Layout::Input hidden;
    hidden.render.summaryCard = true;
    const struct {
        double cap;
        double width;
    } caps[] = { { 350, 350 }, { 200, 300 }, { 600, 480 }, { 0, 480 }, { 350.7, 350 } };
    for (const auto& row : caps) {
        SCOPED_TRACE(row.cap);
        hidden.widthCap = row.cap;
        EXPECT_EQ(Layout::fittingSize(hidden), QSizeF(row.width, 0));
    }

    Layout::Input compact { renderHUD(AgentHUDState::done("s", "x", "Fatto.", QStringLiteral("Molto di più")), false) };
    EXPECT_EQ(Layout::fittingSize(compact), QSizeF(300, 68));
    compact.expanded = true;
    EXPECT_EQ(Layout::fittingSize(compact), QSizeF(300, 68));
    compact.render.body = QString(60, u'w');
    ASSERT_TRUE(Layout::titleOverflows(compact.render.body, false));
    EXPECT_TRUE(Layout::expandedCompact(compact));
    EXPECT_EQ(Layout::fittingSize(compact).height(), std::ceil(1 * 17 + 40 + 12.0));

    Layout::Input question { fourOptions() };
    EXPECT_EQ(Layout::fittingSize(question).height(), 17 + 40 + 12);
    question.expanded = true;
    EXPECT_EQ(Layout::fittingSize(question).height(), 17 + 40 + 4 * 26 + 3 + 9 + 12);

    Layout::Input replied { renderHUD(AgentHUDState::waitingIdle("s", "x"), false) };
    replied.render.reply = AgentHUDRender::ReplyRow { QString(), false };
    EXPECT_EQ(Layout::fittingSize(replied).height(), 17 + 40 + 9 + 12);
}

TEST(AgentHUDLayoutTest, LongTextsAreShortened)
{
    const QString tenLines = QStringLiteral("parola ").repeated(200).trimmed();
    const QString cut = Layout::truncateToLines(tenLines, 268);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    EXPECT_EQ(Layout::wrappedLines(cut, Layout::bodyFont(false), 268), 3);
    EXPECT_EQ(Layout::truncateToLines(QStringLiteral("corto"), 268), QStringLiteral("corto"));

    AgentHUDRender summary = AgentHUDRender::hidden();
    summary.isVisible = true;
    summary.summaryCard = true;
    summary.body = tenLines;
    const Layout::Input input { summary, Style::offscreen };
    const auto layout = Layout::layout(input, Layout::fittingSize(input));
    ASSERT_TRUE(layout.body.has_value());
    EXPECT_EQ(layout.body->text, tenLines);
    EXPECT_EQ(layout.body->lines, 12);

    const QString longReply = QStringLiteral("risposta ").repeated(400);
    const QString shaped = Layout::shapedReplyText(longReply, true, input);
    EXPECT_LT(shaped.size(), longReply.size());
    EXPECT_LE(Layout::replyLineCount(shaped, true, input), 21);
}

TEST(AgentHUDViewTest, KeyboardSelection)
{
    Card empty(renderHUD(AgentHUDState::working("s", "x"), false));
    empty.view.moveSelection(1);
    EXPECT_EQ(empty.view.selected(), std::nullopt);
    EXPECT_FALSE(empty.view.activateSelection());

    Card card(fourOptions());
    card.view.moveSelection(-1);
    EXPECT_EQ(card.view.selected(), 3);
    card.view.moveSelection(-2);
    EXPECT_EQ(card.view.selected(), 1);
    card.view.moveSelection(5);
    EXPECT_EQ(card.view.selected(), 3);
    EXPECT_TRUE(card.view.activateSelection());
    EXPECT_EQ(card.actions, QStringList({ "opt.3" }));

    Card fresh(fourOptions());
    fresh.view.moveSelection(1);
    EXPECT_EQ(fresh.view.selected(), 0);
    fresh.view.onAction = nullptr;
    EXPECT_TRUE(fresh.view.activateSelection());
}

TEST(AgentHUDViewTest, ClicksHighlightThenAnswer)
{
    Card card(fourOptions());
    card.view.handleMouseDown(card.centreOf("opt.1"));
    EXPECT_EQ(card.view.selected(), 1);
    EXPECT_TRUE(card.actions.isEmpty());
    card.view.handleMouseDown(card.centreOf("opt.2"));
    EXPECT_EQ(card.view.selected(), 2);
    card.view.handleMouseDown(card.centreOf("opt.2"));
    EXPECT_EQ(card.actions, QStringList({ "opt.2" }));
    card.view.handleMouseDown(QPointF(2, 2));
    EXPECT_EQ(card.cardClicks, 1);

    card.view.setAnswersAlpha(0);
    EXPECT_TRUE(card.view.hitAreas().isEmpty());

    AgentHUDRender ringed = fourOptions();
    ringed.closeRing = true;
    Card ring(ringed);
    ring.view.handleMouseDown(ring.centreOf("opt.0"));
    ring.view.handleMouseDown(ring.centreOf("hud.close"));
    EXPECT_EQ(ring.actions, QStringList({ "opt.0", "hud.close" }));

    AgentHUDRender replied = renderHUD(AgentHUDState::waitingIdle("s", "x"), false);
    replied.reply = AgentHUDRender::ReplyRow { QStringLiteral("usa la cartella build"), false };
    Card copy(replied);
    copy.view.handleMouseDown(copy.centreOf("reply.copy"));
    EXPECT_EQ(copy.actions, QStringList({ "reply.copy" }));
    replied.reply->typed = true;
    copy.view.setRender(replied);
    for (const auto& area : copy.view.hitAreas())
        EXPECT_NE(area.id, "reply.copy");
}

TEST(AgentHUDViewTest, SameCardKeepsTheHighlight)
{
    AgentHUDRender summary = fourOptions();
    summary.summaryCard = true;
    summary.eventKey = QStringLiteral("req:r");
    Card card(summary);
    card.view.moveSelection(1);
    summary.body = QStringLiteral("Un testo migliore");
    card.view.setRender(summary);
    EXPECT_EQ(card.view.selected(), 0);
    summary.eventKey = QStringLiteral("req:other");
    card.view.setRender(summary);
    EXPECT_EQ(card.view.selected(), std::nullopt);
}

TEST(AgentHUDViewTest, SwipeFiresOncePerGesture)
{
    Card card(fourOptions());
    using Phase = AgentHUDView::ScrollPhase;
    const struct {
        Phase phase;
        double dx;
        int swipes;
    } steps[] = { { Phase::began, 10, 0 }, { Phase::changed, -30, 0 }, { Phase::changed, 60, 0 },
        { Phase::changed, 10, 1 }, { Phase::changed, 200, 1 }, { Phase::ended, 0, 1 }, { Phase::began, 49, 2 },
        { Phase::cancelled, 0, 2 }, { Phase::changed, -100, 2 } };
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        card.view.handleScroll(step.phase, step.dx);
        EXPECT_EQ(card.swipes, step.swipes);
    }
}

// A highlighted name reads on the card it is drawn on: the lilac on a dark card, its deep shade on a
// light one (the onboarding's greeting card over a light bar).
TEST(AgentHUDViewHighlight, TheNameReadsOnLightAndDarkCards)
{
    const QColor lightCard(238, 235, 229);
    const QColor darkCard(38, 39, 43);
    EXPECT_GE(contrastRatio(AgentHUDView::highlightColour(QVHintTinta::rosa, false), lightCard), 4.5);
    EXPECT_GE(contrastRatio(AgentHUDView::highlightColour(QVHintTinta::rosa, true), darkCard), 4.5);
}
