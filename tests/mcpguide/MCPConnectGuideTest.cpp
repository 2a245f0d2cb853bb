/*
 * Checks the guide that connects an assistant to the MCP server, from the copied prompt to the
 * painted picture. The first tests call plain functions: prompt text and endpoint address,
 * matching connected clients to an assistant, and the timing of keyframes and a spring. The
 * presenter test drives one object through copying, showing, switching and hiding against a fake
 * clipboard, so each step builds on the state left by the one before. The last tests paint the
 * mock desktop into an image to read its pixels, and scroll the overlay to measure where its card
 * lands.
 */
#include "core/Endpoints.h"
#include "mcpguide/MCPConnectGuide.h"

#include "core/L10nState.h"
#include "support/FakeClipboard.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using ConnectorsClient::MCPClient;
using ConnectorsClient::MCPConnectKind;

TEST(MCPConnectGuide, PromptInItalianOnlyForItalian)
{
    const QString server = QStringLiteral("https://api.example/mcp");
    const QString it = MCPConnectKinds::connectPrompt(MCPConnectKind::claude, QStringLiteral("it"), server);
    EXPECT_TRUE(it.startsWith(QStringLiteral("Collega il server MCP di Quenvale a questo account Claude")));
    // Seven line breaks and none at the end make eight lines, so a changed line count in the
    // Italian text fails here.
    EXPECT_EQ(it.count(QLatin1Char('\n')), 7);
    EXPECT_EQ(it.count(server), 2);
    EXPECT_FALSE(it.endsWith(QLatin1Char('\n')));
    // Languages other than Italian, German and French here, get the English text rather than an
    // empty prompt.
    for (const char* code : { "en", "de", "fr" })
        EXPECT_TRUE(MCPConnectKinds::connectPrompt(MCPConnectKind::chatgpt, QString::fromLatin1(code), server)
                        .startsWith(QStringLiteral("Connect the Quenvale MCP server to this ChatGPT account")))
            << code;
    EXPECT_EQ(MCPConnectKinds::serverAddress(), mcpEndpointURL().toString(QUrl::FullyEncoded));
    // A local backend keeps its scheme and port: the address an assistant can really reach.
    const struct {
        // The path is appended to whatever the base already has: "/quenvale" becomes
        // "/quenvale/mcp", and a trailing slash does not turn into a double one.
        const char* base;
        const char* address;
    } rows[] = {
        { "http://127.0.0.1:8765", "http://127.0.0.1:8765/mcp" },
        { "http://127.0.0.1:8765/", "http://127.0.0.1:8765/mcp" },
        { "https://api.example.com", "https://api.example.com/mcp" },
        { "https://example.com:8443/quenvale", "https://example.com:8443/quenvale/mcp" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(mcpEndpointURL(QUrl(QString::fromLatin1(row.base))).toString(), QString::fromLatin1(row.address))
            << row.base;
}

TEST(MCPConnectGuide, AssistantsAmongTheClients)
{
    // The last number orders the clients by use: 9 beats 5, so "Claude" wins over "claude-desktop"
    // although it comes later in the list. Codex has an empty value there.
    const QList<MCPClient> clients { { QStringLiteral("1"), QStringLiteral("claude-desktop"), 1, 5 },
        { QStringLiteral("2"), QStringLiteral("Claude"), 1, 9 },
        { QStringLiteral("3"), QStringLiteral("Codex"), 1, {} } };
    EXPECT_EQ(ConnectorsClient::connectedApp(MCPConnectKind::claude, clients)->name, QStringLiteral("Claude"))
        << "the most recently used of the two";
    // The two lookups differ on the same list: by name Codex counts as ChatGPT, while connectedApp
    // finds no ChatGPT client in it.
    EXPECT_EQ(ConnectorsClient::connectedAppByName(MCPConnectKind::chatgpt, clients)->name, QStringLiteral("Codex"));
    EXPECT_FALSE(ConnectorsClient::connectedApp(MCPConnectKind::chatgpt, clients));
    EXPECT_FALSE(ConnectorsClient::connectedApp(MCPConnectKind::claude, {}));
    // A name that merely begins with "Claude" is not enough, even for the lookup by name.
    EXPECT_FALSE(ConnectorsClient::connectedAppByName(
        MCPConnectKind::claude, { { QStringLiteral("1"), QStringLiteral("Claude Code CLI"), 1, {} } }));
}

TEST(QVMotion, KeyframesWithEaseInOut)
{
    // No keys give the origin, and a single key holds its point both before and after its own
    // time.
    EXPECT_EQ(QVMotion::sample({}, 3), QPointF());
    const QList<QVMotion::Key> one { { 1, { 4, 5 } } };
    EXPECT_EQ(QVMotion::sample(one, -2), QPointF(4, 5));
    EXPECT_EQ(QVMotion::sample(one, 9), QPointF(4, 5));
    const QList<QVMotion::Key> two { { 0, { 0, 0 } }, { 2, { 100, 0 } } };
    EXPECT_DOUBLE_EQ(QVMotion::sample(two, 1).x(), 50);
    // Time 0.5 of a 2 long span is progress 0.25, in the first half of the cubic ease: 4 * 0.25^3
    // = 0.0625, so x is 6.25.
    EXPECT_DOUBLE_EQ(QVMotion::sample(two, 0.5).x(), 100 * 4 * 0.25 * 0.25 * 0.25);
    const QList<QVMotion::Key> close { { 0, { 0, 0 } }, { 0.00005, { 10, 0 } } };
    // The expected x is 5, not 10: the keys are 0.00005 apart, yet progress at the second one is
    // 0.5, as if the span were 0.0001. A lower bound on the span like this keeps keys that nearly
    // coincide from dividing by almost zero.
    EXPECT_NEAR(QVMotion::sample(close, 0.00005).x(), 10 * (1 - std::pow(2 - 2 * 0.5, 3) / 2), 1e-9);
    // The pointer of the mock desktop: on the Dock icon, then in the field, then on Connect.
    EXPECT_EQ(MCPDesktopScene::cursorPoint(1.5), QPointF(299.5, 294));
    EXPECT_EQ(MCPDesktopScene::cursorPoint(3.5), QPointF(298, 233));
    EXPECT_EQ(MCPDesktopScene::cursorPoint(10), QPointF(386, 170));
    EXPECT_EQ(MCPDesktopScene::spring(0), 0);
    EXPECT_EQ(MCPDesktopScene::spring(1), 1);
    EXPECT_GT(MCPDesktopScene::spring(0.5), 1) << "an underdamped spring overshoots";
}

TEST(MCPGuidePresenter, CopiesFirstShowsOverTheHostAndHides)
{
    const auto clipboard = std::make_shared<FakeClipboard>();
    MCPGuidePresenter presenter(clipboard);
    presenter.copyAgain();
    EXPECT_EQ(clipboard->changeCount(), 0u) << "nothing to copy while hidden";
    const int before = presenter.copyTick();
    QWidget host;
    host.resize(900, 760);
    presenter.present(MCPConnectKind::claude, &host);
    ASSERT_EQ(clipboard->changeCount(), 1u);
    // The tick rises by one with each copy. The second present and the copyAgain below it add two
    // more, hence before + 3.
    EXPECT_EQ(presenter.copyTick(), before + 1);
    EXPECT_EQ(presenter.kind(), MCPConnectKind::claude);
    ASSERT_TRUE(presenter.overlay());
    EXPECT_EQ(presenter.overlay()->parentWidget(), &host);
    // Presenting another kind while the guide is up needs no dismiss first; the clipboard then
    // holds the new assistant's prompt.
    presenter.present(MCPConnectKind::chatgpt, &host);
    EXPECT_TRUE(clipboard->text().value_or(QString()).contains(QStringLiteral("ChatGPT")));
    presenter.copyAgain();
    EXPECT_EQ(presenter.copyTick(), before + 3);
    presenter.dismiss();
    // An empty kind is how the presenter reports that nothing is shown.
    EXPECT_FALSE(presenter.kind());
    // A click on the backdrop, outside the card, hides the guide the presenter shows.
    host.show();
    presenter.present(MCPConnectKind::claude, &host);
    auto* overlay = qobject_cast<MCPConnectGuideOverlay*>(presenter.overlay());
    ASSERT_TRUE(overlay);
    // Lets the pending show and layout events run, so that cardRect is read from a laid out card.
    QCoreApplication::processEvents();
    const QPointF backdrop(1, 1);
    // Guards the click: if the card covered this point, the press would not be testing the
    // backdrop.
    ASSERT_FALSE(overlay->cardRect().contains(backdrop.toPoint()));
    QMouseEvent click(QEvent::MouseButtonPress, backdrop, overlay->mapToGlobal(backdrop), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the result can be checked on the next line.
    QCoreApplication::sendEvent(overlay, &click);
    EXPECT_FALSE(presenter.kind()) << "the backdrop's click did not reach the presenter";
}

} // namespace

// The mock desktop is a Linux desktop, as the onboarding draws one: no application menu across its top (the
// wallpaper reaches the edge) and, along the bottom, the dark panel that opens with the applications launcher.
TEST(MCPDesktopScene, DrawsALinuxDesktopWithoutAMenuBarAndWithTheOnboardingsPanel)
{
    using ConnectorsClient::MCPConnectKind;
    for (const MCPConnectKind kind : { MCPConnectKind::claude, MCPConnectKind::chatgpt })
        for (const bool dark : { false, true }) {
            SCOPED_TRACE(QStringLiteral("%1 %2")
                             .arg(int(kind))
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                             .toStdString());
            QImage image(560, 320, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels; the fill gives each one a defined value
            // before painting.
            image.fill(Qt::black);
            {
                // The inner scope ends the painter before the image's pixels are read.
                QPainter painter(&image);
                MCPDesktopScene::paint(painter, kind, 2.0, dark);
            }
            // The top strip is the wallpaper just below it, not a lighter bar.
            for (const int x : { 20, 540 }) {
                // Both columns lie 20 pixels in from a side edge. The three channel differences
                // are summed, so a drift of 8 in each still passes, which leaves room for a
                // wallpaper that changes gradually.
                const QColor top = image.pixelColor(x, 8), below = image.pixelColor(x, 24);
                EXPECT_LE(std::abs(top.red() - below.red()) + std::abs(top.green() - below.green())
                        + std::abs(top.blue() - below.blue()),
                    24)
                    << "at x " << x << ": " << top.name().toStdString() << " over " << below.name().toStdString();
            }
            // The launcher first on the panel: dark grey between its dots, where a file manager's blue face was.
            const QColor bar = image.pixelColor(226, 296);
            EXPECT_LT(std::max({ bar.red(), bar.green(), bar.blue() }), 70) << bar.name().toStdString();
            // Dark alone is not enough, it must also be near grey: (40, 44, 48) passes with a
            // spread of 8, while (20, 30, 60) is dark but fails with 40.
            EXPECT_LT(
                std::max({ bar.red(), bar.green(), bar.blue() }) - std::min({ bar.red(), bar.green(), bar.blue() }), 12)
                << bar.name().toStdString();
        }
}

// In a settings window smaller than the card (a small screen at a large scale) the card scrolls inside the
// backdrop: its whole height can be brought into view, its buttons included.
TEST(MCPConnectGuideOverlay, ACardTallerThanTheWindowScrollsIntoView)
{
    for (const QSize window : { QSize(900, 760), QSize(660, 340) }) {
        SCOPED_TRACE(window.height());
        QWidget host;
        host.resize(window);
        // Declared after its parent, the overlay is destroyed first and leaves the host's
        // children. In the other order the host would delete an object that lives on the stack.
        MCPConnectGuideOverlay overlay(ConnectorsClient::MCPConnectKind::claude, &host);
        overlay.resize(window);
        host.show();
        // The scroll bar gets its range from the layout, so the events must run before minimum and
        // maximum are read.
        QCoreApplication::processEvents();
        auto* area = overlay.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        // Both ends are read before the loop moves the bar. When the card fits they are equal and
        // the first branch runs twice; the check after the loop then covers the card's foot.
        for (const int value : { area->verticalScrollBar()->minimum(), area->verticalScrollBar()->maximum() }) {
            area->verticalScrollBar()->setValue(value);
            const QRect card = overlay.cardRect();
            // QRect::bottom is the last row inside the rectangle, so it is compared with height -
            // 1: in a window 340 high the card may reach row 339.
            if (value == area->verticalScrollBar()->minimum())
                EXPECT_GE(card.top(), 0);
            else
                EXPECT_LE(card.bottom(), overlay.height() - 1) << "the card's foot stays below the window";
        }
        if (window.height() >= 760)
            EXPECT_TRUE(overlay.rect().contains(overlay.cardRect())) << "a card that fits needs no scrolling";
    }
}
