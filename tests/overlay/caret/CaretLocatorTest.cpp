#include "overlay/caret/CaretFontResolver.h"
#include "overlay/caret/CaretLocator.h"

#include "FakeCaretAccess.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {
// A primary screen 1000 pt tall whose visible area ends at x = 1500.
constexpr double kTop = 1000;

CaretLocator::Screens screens()
{
    return { kTop, { QVScreenBox { QRectF(0, 0, 1500, kTop), QRectF(0, 0, 1500, kTop) } } };
}

struct LocatorFixture : ::testing::Test {
    FakeCaretAccess access;
    CaretFontResolver fonts { [](const QString&) { return false; }, QString() };
    QList<qint64> waits;
    std::set<qint64> askedForTree;

    CaretLocator::CaretDiagnosis locate()
    {
        return CaretLocator::locateCaret({ access, screens(), fonts, QDateTime::currentDateTime(), &askedForTree },
            [this](std::chrono::milliseconds ms) { waits << ms.count(); });
    }

    std::shared_ptr<FakeElementData> textField(QRectF frame)
    {
        auto data = std::make_shared<FakeElementData>();
        data->frame = frame;
        data->value = { CaretAccess::Value::Kind::Text, QStringLiteral("hello") };
        data->selectedLocation = 5;
        data->windowFrame = QRectF(0, 0, 1400, 900);
        access.focused = data;
        access.app = CaretAccess::Application { QStringLiteral("Editor"), QStringLiteral("org.example.editor"), 42 };
        return data;
    }
};
} // namespace

TEST_F(LocatorFixture, CaretRightAfterTheLastCharacter)
{
    auto field = textField(QRectF(100, 100, 600, 30));
    field->bounds.insert({ 4, 1 }, QRectF(150, 105, 9, 18)); // "o"
    const LogMark mark;
    const auto diagnosis = locate();
    EXPECT_EQ(diagnosis.placement.strategy, CaretStrategy::axBounds);
    // A 1 pt caret right of the "o", flipped: y = 1000 − 105 − 18.
    EXPECT_EQ(diagnosis.placement.rect, QRectF(159, 877, 1, 18));
    EXPECT_EQ(diagnosis.placement.lineHeight, 18);
    EXPECT_FALSE(diagnosis.placement.barsOnly);
    EXPECT_FALSE(diagnosis.placement.clamped);
    EXPECT_EQ(diagnosis.field, QRectF(100, 870, 600, 30));
    EXPECT_EQ(diagnosis.window, QRectF(0, 100, 1400, 900));
    EXPECT_EQ(diagnosis.app, QStringLiteral("Editor"));
    EXPECT_EQ(diagnosis.caretInsideContainer(), true);
    EXPECT_TRUE(!mark.linesWith(QStringLiteral("caret: S2 Editor x=159 y=877 w=1 h=18 — ")).isEmpty());
}

TEST_F(LocatorFixture, StrategiesInOrder)
{
    struct Row {
        const char* name;
        std::function<void(FakeElementData&)> setUp;
        CaretStrategy strategy;
        QRectF rect;
        bool barsOnly;
        bool clamped;
    };
    const Row rows[] = {
        { "caret at index 0 reads no previous character",
            [](FakeElementData& d) {
                d.selectedLocation = 0;
                d.bounds.insert({ 0, 0 }, QRectF(110, 106, 0, 18));
            },
            CaretStrategy::axBounds, QRectF(110, 876, 0, 18), false, false },
        { "a caret outside the field is pulled in",
            [](FakeElementData& d) {
                d.bounds.insert({ 4, 1 }, QRectF(40, 105, 9, 18));
            },
            CaretStrategy::axBounds, QRectF(100, 877, 1, 18), false, true },
        { "no room for the label near the field's right edge",
            [](FakeElementData& d) {
                d.bounds.insert({ 4, 1 }, QRectF(600, 105, 9, 18));
            },
            CaretStrategy::axBounds, QRectF(609, 877, 1, 18), true, false },
        { "no bounds: a caret synthesised in the single-line field", [](FakeElementData&) {}, CaretStrategy::fieldFrame,
            QRectF(108, 874.5, 1, 21), false, false },
        { "a field 321 high without bounds gives the pill",
            [](FakeElementData& d) { d.frame = QRectF(100, 100, 600, 321); }, CaretStrategy::pill, QRectF(), false,
            false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto field = textField(QRectF(100, 100, 600, 30));
        row.setUp(*field);
        const auto diagnosis = locate();
        EXPECT_EQ(diagnosis.placement.strategy, row.strategy);
        EXPECT_EQ(diagnosis.placement.rect, row.rect);
        EXPECT_EQ(diagnosis.placement.barsOnly, row.barsOnly);
        EXPECT_EQ(diagnosis.placement.clamped, row.clamped);
        if (row.strategy == CaretStrategy::pill) {
            EXPECT_EQ(diagnosis.placement, CaretPlacement::pill());
            EXPECT_EQ(diagnosis.caretInsideContainer(), std::nullopt);
            EXPECT_FALSE(diagnosis.placement.font.has_value());
        }
    }
}

TEST_F(LocatorFixture, TerminalCellWinsOverTheCaretBounds)
{
    auto term = textField(QRectF(0, 0, 800, 600));
    access.app->appId = QStringLiteral("org.gnome.terminal"); // a Linux id of a listed terminal
    term->value = { CaretAccess::Value::Kind::Text, QStringLiteral("$ ls") };
    term->selectedLocation = 0;
    term->bounds.insert({ 0, 1 }, QRectF(10, 580, 8, 16));
    term->bounds.insert({ 0, 0 }, QRectF(10, 580, 0, 16));
    const LogMark mark;
    const auto diagnosis = locate();
    EXPECT_EQ(diagnosis.placement.strategy, CaretStrategy::terminalCell);
    EXPECT_EQ(diagnosis.placement.rect, QRectF(42, 404, 8, 16));
    EXPECT_EQ(diagnosis.ax, QRectF(10, 404, 0, 16)) << "both rectangles are reported";
    EXPECT_EQ(diagnosis.terminal, QRectF(42, 404, 8, 16));
    EXPECT_TRUE(!mark.linesWith(QStringLiteral("caret: S1 ")).isEmpty());
}

TEST_F(LocatorFixture, NothingFocusedOrAPasswordGivesThePillWithoutReading)
{
    {
        const LogMark mark;
        const auto diagnosis = locate();
        EXPECT_EQ(diagnosis.placement, CaretPlacement::pill());
        EXPECT_FALSE(diagnosis.field || diagnosis.window || diagnosis.ax || diagnosis.terminal);
        EXPECT_EQ(diagnosis.app, QStringLiteral("?"));
        EXPECT_TRUE(!mark.linesWith(QStringLiteral("caret: S4 ? — nessun elemento a fuoco — ")).isEmpty());
    }
    auto secret = textField(QRectF(100, 100, 300, 24));
    secret->password = true;
    secret->bounds.insert({ 4, 1 }, QRectF(150, 105, 9, 18));
    const LogMark mark;
    const auto diagnosis = locate();
    EXPECT_EQ(diagnosis.placement, CaretPlacement::pill());
    EXPECT_TRUE(secret->reads.isEmpty()) << secret->reads.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(!mark.linesWith(QStringLiteral("caret: S4 Editor — campo password, non letto")).isEmpty());
}

TEST_F(LocatorFixture, ABrowserBasedApplicationIsAskedForItsTreeOnce)
{
    auto field = textField(QRectF(100, 100, 600, 30));
    access.app = CaretAccess::Application { QStringLiteral("Chat"), QStringLiteral("some-electron-app"), 4242 };
    const LogMark mark;
    (void)locate();
    (void)locate();
    EXPECT_EQ(access.fullTreeAsked, QList<qint64> { 4242 });
    EXPECT_EQ(waits, QList<qint64> { 140 });
    EXPECT_TRUE(!mark.linesWith(QStringLiteral("caret: albero AX acceso su Chat — enhanced=0 manual=0 — ")).isEmpty());

    // Where the layer cannot ask, nothing is waited for.
    access.app->pid = 4343;
    access.fullTreeCodes.reset();
    (void)locate();
    EXPECT_EQ(waits, QList<qint64> { 140 });
}

TEST_F(LocatorFixture, TheFontOfTheCaretTextIsAttached)
{
    auto field = textField(QRectF(100, 100, 600, 30));
    field->bounds.insert({ 4, 1 }, QRectF(150, 105, 9, 18));
    field->fonts.insert(4, CaretAccess::Font { QStringLiteral("Some Sans"), 14.0, 400 });
    const auto diagnosis = locate();
    ASSERT_TRUE(diagnosis.placement.font);
    EXPECT_EQ(diagnosis.placement.font->family, QStringLiteral("Some Sans"));
    EXPECT_EQ(diagnosis.placement.font->size, 14.0);
    EXPECT_EQ(diagnosis.placement.font->via, QStringLiteral("ax"));
}

TEST(CaretLocator, TextStatsAndLogLine)
{
    using Kind = CaretAccess::Value::Kind;
    EXPECT_EQ(CaretLocator::textStats({ Kind::Text, QStringLiteral("a\n\nb\n") }, std::nullopt),
        (CaretLocator::TextStats { true, 4 }));
    EXPECT_EQ(
        CaretLocator::textStats({ Kind::Text, QStringLiteral(" \n ") }, 3), (CaretLocator::TextStats { false, 1 }));
    EXPECT_EQ(CaretLocator::textStats({ Kind::NotText, {} }, 3), (CaretLocator::TextStats { true, 1 }));
    EXPECT_EQ(CaretLocator::textStats({ Kind::Absent, {} }, 0), (CaretLocator::TextStats { false, 1 }));
    EXPECT_EQ(CaretLocator::textStats({ Kind::Failed, {} }, 5), (CaretLocator::TextStats { false, 1 }));

    CaretPlacement placement;
    placement.strategy = CaretStrategy::axBounds;
    placement.rect = QRectF(10.4, 20.6, 1, 18);
    placement.barsOnly = true;
    placement.clamped = true;
    EXPECT_EQ(CaretLocator::caretLogLine(placement, QStringLiteral("Mail"), 7),
        QStringLiteral("caret: S2 Mail x=10 y=21 w=1 h=18 soloBarre clampato — 7 ms"));
}
