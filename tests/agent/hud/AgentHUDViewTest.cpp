/*
 * Checks the agent card from its measurements up to its pixels. The layout tests fill an Input and
 * compare fittingSize and layout with sums written out by hand, with no widget involved. The view
 * tests go through Card, which loads a render, opens the card, sizes it to its content and records
 * the signals that clicks, keys and scroll steps set off. The header test instead grabs two cards
 * that differ only in their title and compares the images by region. Each test builds its own
 * cards, so no selection or gesture carries over from one to the next.
 */
#include "HudTestSupport.h"

#include "agent/hud/AgentHUDCardLayout.h"
#include "agent/hud/AgentHUDView.h"
#include "agent/hud/AgentHUDGlass.h"
#include "platform/UserDefaults.h"
#include "support/Contrast.h"
#include "uikit/DisplayFonts.h"

#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {
using Layout = AgentHUDCardLayout;
using Style = AgentHUDView::Style;

// Gives the rows the ids opt.0 to opt.3 that the selection and click tests name.
AgentHUDRender fourOptions()
{
    return renderHUD(
        AgentHUDState::waitingQuestion("s", "r", "iTerm 1", "Quale cartella?", { "a", "b", "c", "d" }), false);
}

// A card view sized to its content, expanded with its answers shown, recording its answers.
struct Card {
    // The lambdas below capture this and the connections belong to the view, so a Card has to stay
    // where it was built; holding a QObject by value already rules out copying it.
    AgentHUDView view { UserDefaults::standard(), Style::offscreen };
    QStringList actions;
    int cardClicks = 0;
    int swipes = 0;
    explicit Card(const AgentHUDRender& render)
    {
        QObject::connect(&view, &AgentHUDView::actionChosen, [this](const QString& id) { actions.append(id); });
        QObject::connect(&view, &AgentHUDView::cardClicked, [this] { ++cardClicks; });
        QObject::connect(&view, &AgentHUDView::swipedAway, [this] { ++swipes; });
        // The render and the expanded state feed fittingSize, so resize comes last; sized earlier,
        // the view would have the height of a closed card. The answers' alpha matters too, since
        // at 0 the card has no hit areas to click.
        view.setRender(render);
        view.setExpanded(true);
        view.setAnswersAlpha(1);
        view.resize(view.fittingSize().toSize());
    }
    QPointF centreOf(const QString& id) const
    {
        // An id that is not on the card records a failure without stopping the test, and the null
        // point returned makes the click that follows land at the top left corner.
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
    // Nothing is visible in this input, so the height is 0 and only the width rule is tested. The
    // cap is held between 300 and 480 and loses its fraction: 200 gives 300, 600 gives 480 and
    // 350.7 gives 350. A cap of 0 means no cap and gives the full 480.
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

    // Expanding changes nothing while the body fits the title line: both sizes are 300 by 68.
    // Sixty wide letters overflow it, and only then does the expanded card take the height of a
    // body line, 17 + 40 + 12 = 69.
    Layout::Input compact { renderHUD(AgentHUDState::done("s", "x", "Fatto.", QStringLiteral("Molto di più")), false) };
    EXPECT_EQ(Layout::fittingSize(compact), QSizeF(300, 68));
    compact.expanded = true;
    EXPECT_EQ(Layout::fittingSize(compact), QSizeF(300, 68));
    compact.render.body = QString(60, u'w');
    ASSERT_TRUE(Layout::titleOverflows(compact.render.body, false));
    EXPECT_TRUE(Layout::expandedCompact(compact));
    EXPECT_EQ(Layout::fittingSize(compact).height(), std::ceil(1 * 17 + 40 + 12.0));

    // Closed, the question measures 69 and its options take no room. Expanded, four rows of 26 add
    // 104 and the spacing adds 3 + 9, which makes 185.
    Layout::Input question { fourOptions() };
    EXPECT_EQ(Layout::fittingSize(question).height(), 17 + 40 + 12);
    question.expanded = true;
    EXPECT_EQ(Layout::fittingSize(question).height(), 17 + 40 + 4 * 26 + 3 + 9 + 12);

    // An empty reply that was not typed still adds its 9 points, but no line of text: 17 + 40 + 9
    // + 12 = 78.
    Layout::Input replied { renderHUD(AgentHUDState::waitingIdle("s", "x"), false) };
    replied.render.reply = AgentHUDRender::ReplyRow { QString(), false };
    EXPECT_EQ(Layout::fittingSize(replied).height(), 17 + 40 + 9 + 12);
}

TEST(AgentHUDLayoutTest, LongTextsAreShortened)
{
    // Two hundred words fill far more than three lines at this width, so the cut text must end in
    // an ellipsis and still wrap to exactly three. A text that fits comes back unchanged, with no
    // ellipsis added.
    const QString tenLines = QStringLiteral("parola ").repeated(200).trimmed();
    const QString cut = Layout::truncateToLines(tenLines, 268);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("…")));
    EXPECT_EQ(Layout::wrappedLines(cut, Layout::bodyFont(false), 268), 3);
    EXPECT_EQ(Layout::truncateToLines(QStringLiteral("corto"), 268), QStringLiteral("corto"));

    // On a summary card the limit is on the line count, not on the string: the layout keeps the
    // whole text and reports 12 lines for it.
    AgentHUDRender summary = AgentHUDRender::hidden();
    summary.isVisible = true;
    summary.summaryCard = true;
    summary.body = tenLines;
    const Layout::Input input { summary, Style::offscreen };
    const auto layout = Layout::layout(input, Layout::fittingSize(input));
    ASSERT_TRUE(layout.body.has_value());
    EXPECT_EQ(layout.body->text, tenLines);
    EXPECT_EQ(layout.body->lines, 12);

    // A reply is shortened as a string instead, so its line count is measured again on the
    // shortened text.
    const QString longReply = QStringLiteral("risposta ").repeated(400);
    const QString shaped = Layout::shapedReplyText(longReply, true, input);
    EXPECT_LT(shaped.size(), longReply.size());
    EXPECT_LE(Layout::replyLineCount(shaped, true, input), 21);
}

TEST(AgentHUDViewTest, KeyboardSelection)
{
    // A working card offers no answers, so moving selects nothing and activating reports false.
    Card empty(renderHUD(AgentHUDState::working("s", "x"), false));
    empty.view.moveSelection(1);
    EXPECT_EQ(empty.view.selected(), std::nullopt);
    EXPECT_FALSE(empty.view.activateSelection());

    // With nothing selected, a step back enters from the end at row 3, and two more back reach row
    // 1. Five forward from there would be 6 and stops at the last row, 3; wrapping round would
    // have given 2.
    Card card(fourOptions());
    card.view.moveSelection(-1);
    EXPECT_EQ(card.view.selected(), 3);
    card.view.moveSelection(-2);
    EXPECT_EQ(card.view.selected(), 1);
    card.view.moveSelection(5);
    EXPECT_EQ(card.view.selected(), 3);
    EXPECT_TRUE(card.view.activateSelection());
    EXPECT_EQ(card.actions, QStringList({ "opt.3" }));

    // With nothing selected, a step forward enters at row 0. With every listener of actionChosen
    // removed, activating must still return true: the result says that a row was selected, not
    // that someone received the answer.
    Card fresh(fourOptions());
    fresh.view.moveSelection(1);
    EXPECT_EQ(fresh.view.selected(), 0);
    QObject::disconnect(&fresh.view, &AgentHUDView::actionChosen, nullptr, nullptr);
    EXPECT_TRUE(fresh.view.activateSelection());
}

TEST(AgentHUDViewTest, ClicksHighlightThenAnswer)
{
    // The first click on a row only highlights it, and a click on another row moves the highlight.
    // Only the click on the row already highlighted sends its answer. A click outside the rows
    // counts as one on the card itself.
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

    // Answers faded out completely must not take clicks, so their areas go away with them.
    card.view.setAnswersAlpha(0);
    EXPECT_TRUE(card.view.hitAreas().isEmpty());

    // On a card with the close ring one click on opt.0 answers at once, without the highlighting
    // click that opt.1 needed above. The ring is a hit area of its own and reports hud.close
    // through the same signal.
    AgentHUDRender ringed = fourOptions();
    ringed.closeRing = true;
    Card ring(ringed);
    ring.view.handleMouseDown(ring.centreOf("opt.0"));
    ring.view.handleMouseDown(ring.centreOf("hud.close"));
    EXPECT_EQ(ring.actions, QStringList({ "opt.0", "hud.close" }));

    // A reply can be copied through its own area until it is marked as typed; setting the render
    // again on the same view is enough to remove that area.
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
    // The event key decides whether a render is the same card. A better text under the same key
    // keeps row 0 highlighted, while a new key clears the highlight, so a choice made for one
    // request cannot carry over to another.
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
    // Travel adds up within a gesture: 10 - 30 + 60 = 40 is not enough, and 10 more makes 50 and
    // fires before the gesture ends. The further 200 adds no second swipe. A new began starts
    // afresh, and its 49 alone is enough to fire, so the limit lies above 40 and no higher than
    // 49.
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
    // A ratio of 4.5 is the WCAG AA minimum for text of normal size. The flag passed to
    // highlightColour has to match the card the colour is measured against.
    const QColor lightCard(238, 235, 229);
    const QColor darkCard(38, 39, 43);
    EXPECT_GE(contrastRatio(AgentHUDView::highlightColour(QVHintTinta::rosa, false), lightCard), 4.5);
    EXPECT_GE(contrastRatio(AgentHUDView::highlightColour(QVHintTinta::rosa, true), darkCard), 4.5);
}

namespace {
// Whether two grabs of one card differ anywhere inside the rectangle.
bool differIn(const QImage& a, const QImage& b, const QRect& area)
{
    // The area is clamped to the first image, because a widened rectangle may reach past its
    // edges. QRect's right and bottom are inclusive, hence the <=. Both images must have the same
    // size, and an empty area counts as no difference.
    for (int y = std::max(0, area.top()); y <= std::min(a.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(a.width() - 1, area.right()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return true;
    return false;
}
} // namespace

// The header names the card's session, so the cards of several agents can be told apart: the label
// sits on the band's right after the wordmark, and a long one is cut before the close ring, never
// drawn over it. Drawn on both glasses.
TEST(AgentHUDViewHeader, TheSessionLabelIsDrawnClearOfTheRing)
{
    const struct {
        const char* name;
        QString label;
    } rows[] = {
        { "short", QStringLiteral("iTerm 2") },
        { "long", QStringLiteral("progetto-molto-lungo-con-un-nome-che-non-ci-sta · tmux 4") },
    };
    for (const bool dark : { false, true }) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (dark ? " dark glass" : " light glass"));
            AgentHUDRender named = renderHUD(AgentHUDState::waitingPermission(QStringLiteral("s"),
                                                 QStringLiteral("r"), row.label, QStringLiteral("Bash"),
                                                 QStringLiteral("npm test"), false, std::nullopt),
                false);
            named.closeRing = true;
            named.ringProgress = 0.5;
            // With an empty title the two cards would be identical and the checks for no
            // difference would prove nothing.
            ASSERT_FALSE(named.title.isEmpty());
            // Only the title differs between the two renders, so any pixel that changes belongs to
            // the label.
            AgentHUDRender anonymous = named;
            anonymous.title.clear();
            Card withLabel(named);
            Card without(anonymous);
            const AgentHUDGlass glass = AgentHUDGlass::preset(dark ? 0 : 1);
            withLabel.view.setGlass(glass);
            without.view.setGlass(glass);
            const QImage a = withLabel.view.grab().toImage();
            const QImage b = without.view.grab().toImage();
            ASSERT_EQ(a.size(), b.size());
            const auto layout = withLabel.view.currentLayout();
            ASSERT_TRUE(layout.ring);
            // Layout rectangles are in points and the grabs are read by pixel, so the two agree at
            // a device pixel ratio of 1.
            const QRect band = layout.header.toAlignedRect();
            const QRect rightHalf(band.center().x(), band.top(), band.right() - band.center().x(), band.height());
            EXPECT_TRUE(differIn(a, b, rightHalf)) << "the label is not drawn";
            EXPECT_FALSE(differIn(a, b, layout.ring->adjusted(-2, -2, 2, 2).toAlignedRect()))
                << "the label runs into the close ring";
            // QRect's bottom is the last row inside it, so adding 2 skips one row under the band:
            // a band ending at row 29 is compared from row 31 down to the image's last row.
            QRect belowHeader(0, band.bottom() + 2, a.width(), a.height() - band.bottom() - 2);
            EXPECT_FALSE(differIn(a, b, belowHeader)) << "the label leaves the header band";
        }
    }
}

// The wordmark is set in the display serif, not in the system font of the card's texts.
TEST(AgentHUDViewHeader, TheWordmarkIsInTheDisplaySerif)
{
    // The fonts have to be registered before they are resolved. QFont::family gives the name asked
    // for, while QFontInfo gives the font really found, so the second comparison is the one that
    // notices a serif replaced by the system font.
    DisplayFonts::registerDisplayFonts();
    const QFont wordmark = Layout::wordmarkFont();
    EXPECT_EQ(wordmark.family(), displayTitleFont(14).family());
    EXPECT_NE(QFontInfo(wordmark).family(), QFontInfo(Layout::rowFont()).family());
    EXPECT_EQ(wordmark.pixelSize(), 14);
    EXPECT_EQ(wordmark.weight(), QFont::DemiBold);
}
