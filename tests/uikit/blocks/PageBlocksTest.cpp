// The page blocks: the tab bar's selection rule and taps, the rename sheet's hand-over, the banner's
// optional parts and picture cache, and every block drawn offscreen in both schemes.
#include "core/Localization.h"
#include "support/ManualClock.h"
#include "support/TextFit.h"
#include "uikit/blocks/AudioRenameSheet.h"
#include "uikit/blocks/BannerPillButton.h"
#include "uikit/blocks/BlockScenes.h"
#include "uikit/blocks/MainPageHeader.h"
#include "uikit/blocks/MainPromoBanner.h"
#include "uikit/blocks/MainSectionScroll.h"
#include "uikit/blocks/QVUnderlineTabBar.h"
#include "uikit/KitTextField.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"
#include "uikit/UIShots.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The ids differ from the labels, so a test can tell that the id is what gets selected and
// written, never the visible text.
const QList<QVUnderlineTab> kTabs = { { "yours", "Le tue", false }, { "imported", "Importati", true } };

// The rule under test: a bound id that names a tab is kept, and anything else, the empty string
// included, gives the id of the first tab. The result is an id and not a position, so two tabs
// sharing "a" still give "a".
TEST(UnderlineTabBar, EffectiveSelection)
{
    const QList<QVUnderlineTab> twins = { { "a", "A", false }, { "a", "A bis", false } };
    const struct {
        const char* name;
        QList<QVUnderlineTab> tabs;
        QString bound;
        QString expected;
    } rows[] = {
        { "a named tab", kTabs, "imported", "imported" },
        { "empty falls back to the first", kTabs, "", "yours" },
        { "an unknown id falls back to the first", kTabs, "altro", "yours" },
        { "two tabs with the same id", twins, "a", "a" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QVUnderlineTabBar::effectiveSelection(row.tabs, row.bound), row.expected);
    }
}

TEST(UnderlineTabBar, TapsWriteTheIdAndNothingElse)
{
    ManualClock clock;
    QStringList writes;
    QVUnderlineTabBar bar(kTabs, QStringLiteral("nessuna"), clock, clock);
    // The handler plays the owner of the stored value: it records the id and hands it back through
    // showSelection(). That call must not emit tabChosen again, or each tap would be recorded more
    // than once.
    QObject::connect(&bar, &QVUnderlineTabBar::tabChosen, &bar, [&](const QString& id) {
        writes.append(id);
        bar.showSelection(id);
    });
    // The extra 100 px leave empty room after the last tab, where the third click lands, 50 px to
    // the right of it.
    bar.resize(bar.sizeHint().width() + 100, bar.sizeHint().height());
    EXPECT_TRUE(writes.isEmpty()) << "a stored value that names no tab is not written back";
    const QList<QRectF> rects = bar.tabRects();
    // An ASSERT, since rects[1] is read right after it and a shorter list would be read out of
    // range.
    ASSERT_EQ(rects.size(), 2);
    EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].right(), QVUnderlineTabBar::spacing);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, rects[1].center().toPoint());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, rects[1].center().toPoint());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(int(rects[1].right()) + 50, 5));
    EXPECT_EQ(writes, (QStringList { "imported", "imported" }))
        << "the selected tab writes again; space writes nothing";
    clock.advance(200ms);
}

TEST(RenameSheet, HandsOverTheTextExactlyAsTyped)
{
    QStringList saved;
    int cancels = 0;
    AudioRenameSheet sheet(
        QStringLiteral("Titolo di prima"), [&] { ++cancels; }, [&](const QString& title) { saved.append(title); });
    EXPECT_EQ(sheet.draft(), QStringLiteral("Titolo di prima"));
    EXPECT_TRUE(sheet.card()->confirmButton()->isEnabled());
    sheet.setDraft(QString());
    EXPECT_TRUE(sheet.card()->confirmButton()->isEnabled()) << "an empty title is valid: Save is never disabled";
    // Three hand-overs follow on the same sheet: the empty title by the button, then "  spazi  "
    // by Return and again by the button. Spaces are not trimmed, equal titles are not merged, and
    // the sheet stays usable after a confirmation.
    sheet.card()->confirmButton()->trigger();
    sheet.setDraft(QStringLiteral("  spazi  "));
    // The key goes to the text field, where the focus is while typing, so Return has to get from
    // there to the same confirmation as the button.
    QTest::keyClick(sheet.field(), Qt::Key_Return);
    sheet.card()->confirmButton()->trigger();
    EXPECT_EQ(saved, (QStringList { "", "  spazi  ", "  spazi  " }));
    sheet.setDraft(QStringLiteral("scartato"));
    sheet.card()->cancelButton()->trigger();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(saved.size(), 3) << "Cancel hands nothing over";
    EXPECT_EQ(sheet.card()->width(), int(AudioRenameSheet::cardWidth));
}

TEST(PromoBanner, OptionalPartsFollowTheContent)
{
    // Without a primary or a secondary label there is no action row, and with the last flag false
    // there is no close button; the second banner turns both around.
    MainPromoBanner bare({ { { "Solo ", false }, { "titolo", true } }, "Sottotitolo", std::nullopt, std::nullopt,
        "nessuna-immagine", false, false });
    EXPECT_FALSE(bare.hasActionRow());
    EXPECT_FALSE(bare.hasCloseButton());
    // The title comes in runs, each with its own flag, and they are joined without a separator:
    // "Solo " and "titolo" give "Solo titolo", so the spaces belong in the runs.
    EXPECT_EQ(bare.composedTitle(), QStringLiteral("Solo titolo"));

    int primary = 0;
    int closed = 0;
    MainPromoBanner full(
        { { { "Il ", false }, { "Dizionario", true }, { " del team", false } }, "Sotto", QStringLiteral("Provalo"),
            QStringLiteral("Come funziona"), "nessuna-immagine", false, true });
    QObject::connect(&full, &MainPromoBanner::primaryTriggered, &full, [&] { ++primary; });
    QObject::connect(&full, &MainPromoBanner::closeRequested, &full, [&] { ++closed; });
    EXPECT_TRUE(full.hasActionRow());
    EXPECT_FALSE(full.secondaryIsLink()) << "a secondary label without an action is plain text";
    full.primaryButton()->setPressed(true);
    // Pressing only dims the button to 0.85. Neither the press nor its end emits the signal, which
    // is why the count is exactly 1 after trigger().
    EXPECT_DOUBLE_EQ(full.primaryButton()->opacity(), 0.85);
    full.primaryButton()->setPressed(false);
    full.primaryButton()->trigger();
    EXPECT_EQ(primary, 1);
    full.resize(700, 240);
    full.show();
    ASSERT_TRUE(full.closeButton());
    // QRect::right() is left + width - 1, so 1 is added to get the true edge: 690, which is 10 px
    // from the right side of the 700 px banner.
    EXPECT_EQ(full.closeButton()->geometry().right() + 1, 700 - 10);
    EXPECT_EQ(full.closeButton()->y(), 10);
    QTest::mouseClick(full.closeButton(), Qt::LeftButton);
    EXPECT_EQ(closed, 1);
}

// The banner reads in the interface language's direction, though its title may start with a Latin name: from
// the right in Arabic and Urdu, its title's line from the right edge, its action leading on the right and its
// close button at the top left.
TEST(PromoBanner, ReadsFromTheInterfaceLanguagesSide)
{
    struct Row {
        const char* language;
        bool fromRight;
    };
    for (const Row& row : { Row { "ar", true }, Row { "ur", true }, Row { "en", false } }) {
        SCOPED_TRACE(row.language);
        // The language outlives this test, so it is set to "it" again after the loop; otherwise
        // the tests that follow would run in the language of the last row.
        setAppLanguage(QString::fromLatin1(row.language));
        // In a page that reads as the main window makes it.
        QWidget page;
        page.setLayoutDirection(row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);
        // The content is the same in every row, the English one included, so a difference in
        // layout can come only from the language and the page's direction, not from the script of
        // the text.
        MainPromoBanner banner({ { { "Quenvale ", false }, { "يكتب", true }, { " مثلك.", false } }, "نص",
                                   QStringLiteral("جرّبه"), std::nullopt, "nessuna-immagine", false, true },
            &page);
        banner.resize(900, banner.heightForWidth(900));
        page.resize(banner.size());
        page.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(banner.layoutDirection(), row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);
        ASSERT_TRUE(banner.closeButton());
        EXPECT_EQ(banner.closeButton()->y(), 10);
        // The close button keeps 10 px from its side: x is 10 when reading from the right, and 900
        // - 10 minus its own width otherwise.
        EXPECT_EQ(banner.closeButton()->x(), row.fromRight ? 10 : 900 - 10 - banner.closeButton()->width());
        const double primary = banner.primaryButton()->mapTo(&banner, QPointF(banner.primaryButton()->width() / 2.0, 0)).x();
        // 450 is the middle of the 900 px banner. The button's horizontal centre is mapped to
        // banner coordinates first, since the button may be nested in a row of its own.
        EXPECT_EQ(primary > 450, row.fromRight) << "the action at x " << primary;
        // Unites the ink of the drawn pieces that belong to the title, which may be painted in
        // several parts. Blank pieces are left out explicitly, because an empty string counts as
        // contained in every string and would widen the rectangle.
        QRectF title;
        for (const TextFit::Shown& shown : TextFit::texts(&banner))
            if (QStringLiteral("Quenvale يكتب مثلك.").contains(shown.text.trimmed()) && !shown.text.trimmed().isEmpty())
                title |= shown.ink;
        ASSERT_FALSE(title.isEmpty());
        // Both gaps are measured from the inner padding, and the smaller one tells which side the
        // line is set against. Comparing them avoids relying on the exact width of the text, which
        // varies with the font.
        const double leftGap = title.left() - MainPromoBanner::padding;
        const double rightGap = 900 - MainPromoBanner::padding - title.right();
        EXPECT_EQ(rightGap < leftGap, row.fromRight) << "the title's ink " << title.left() << ".." << title.right();
    }
    setAppLanguage(QStringLiteral("it"));
}

TEST(PromoBanner, AMissingPictureIsLookedUpOnce)
{
    // The counter is shared by all banners and may have grown in earlier tests, so only its
    // increase counts. A failed lookup is remembered as well: two requests add 1. The name must
    // stay unique to this test, or the miss would already be cached and the increase would be 0.
    const int before = MainPromoBanner::pictureLookups();
    EXPECT_FALSE(MainPromoBanner::backgroundPicture(QStringLiteral("non-esiste-davvero")));
    EXPECT_FALSE(MainPromoBanner::backgroundPicture(QStringLiteral("non-esiste-davvero")));
    EXPECT_EQ(MainPromoBanner::pictureLookups(), before + 1);
}

TEST(PageHeader, TitleAloneOrWithTagAndTrailing)
{
    MainPageHeader plain(QStringLiteral("Stile"), false);
    EXPECT_FALSE(plain.hasBetaTag());
    EXPECT_EQ(plain.title(), QStringLiteral("Stile"));
    MainPageHeader full(QStringLiteral("Snippet"), true, new QVButton(QStringLiteral("Aggiungi"), {}));
    EXPECT_TRUE(full.hasBetaTag());
}

TEST(SectionScroll, PageMarginsAndSpacing)
{
    MainSectionScroll scroll;
    const QLayout* column = scroll.content()->layout();
    EXPECT_EQ(column->spacing(), 22);
    // QMargins takes left, top, right and bottom in that order: 30 at both sides, 8 above the
    // content and 40 below it.
    EXPECT_EQ(column->contentsMargins(), QMargins(30, 8, 30, 40));
}

TEST(PageBlockScenes, EveryBlockRendersInBothSchemes)
{
    for (const auto& scene : BlockScenes::scenes()) {
        for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
            SCOPED_TRACE(scene.name().toStdString());
            // The scene is built anew for each scheme, so nothing set up for the light picture can
            // carry over into the dark one.
            const QImage image = UIShots::renderToImage(scene.build(scheme), scheme, scene.width(), scene.height());
            ASSERT_FALSE(image.isNull());
            // The image may hold several pixels per logical pixel. deviceIndependentSize() divides
            // by that ratio, so an image 1200 pixels wide at ratio 2 counts as 600, and the
            // comparison holds at any scale.
            EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(int(scene.width()), int(scene.height())));
        }
    }
}

} // namespace
