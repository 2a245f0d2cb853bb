/*
 * Checks the export of the user's writing setup, the wrapping layout, the style cards, the section
 * banners and the team invitation link. The calculations are compared with worked values, while
 * the widget tests build real widgets, show them, let Qt process its events and only then measure
 * text and geometry. Two pieces of state outlive a test: the standard UserDefaults and the
 * application language. Tests that change the language do so before building a widget and end by
 * setting Italian again.
 */
#include "core/SettingsKeys.h"
#include "core/AccountScope.h"
#include "core/AppFolders.h"
#include "core/Localization.h"
#include "personalization/VoiceImprint.h"
#include "personalization/sections/PromoBanners.h"
#include "personalization/sections/SectionParts.h"
#include "personalization/sections/SnippetsSectionView.h"
#include "personalization/sections/StyleData.h"
#include "platform/UserDefaults.h"
#include "settings/TeamPage.h"
#include "support/TextFit.h"
#include "uikit/KitPaint.h"
#include "support/PlantedDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

TEST(VoiceImprint, ExportsTheWritingSetupWithSortedKeys)
{
    // These are the process's shared defaults, so whatever an earlier test stored would show up in
    // the export. Removing the keys first makes the medium level and the Italian language expected
    // below the fallbacks of unset settings.
    UserDefaults& defaults = UserDefaults::standard();
    removeSetting(defaults, SettingsKeys::authEmail);
    removeSetting(defaults, SettingsKeys::authUserId);
    removeSetting(defaults, SettingsKeys::cleanupLevel);
    removeStoredValue(defaults, QStringLiteral("dictationLanguage"));
    setDictionaryText(QStringLiteral("Quenvale\nOrlenz"), defaults);
    // At 23:30 UTC it is already 6 March in zones half an hour or more ahead, so a moment written
    // in local time would not match the expected text ending in Z.
    const QDateTime at(QDate(2026, 3, 5), QTime(23, 30), Qt::UTC);
    const QByteArray bytes = VoiceImprint::current(UserDefaults::standard(), at).jsonData();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_FALSE(object.contains(QStringLiteral("account")));
    EXPECT_EQ(object.value(SettingsKeys::cleanupLevel.name()).toString(), QStringLiteral("medium"));
    EXPECT_EQ(object.value(SettingsKeys::language.name()).toString(), QStringLiteral("it"));
    // QJsonObject returns its keys sorted whatever their order in the bytes, so this proves which
    // style rules exist. The order in the output is checked on the raw bytes below.
    EXPECT_EQ(object.value(QStringLiteral("styleRules")).toObject().keys(),
        (QStringList {
            QStringLiteral("email"), QStringLiteral("other"), QStringLiteral("personal"), QStringLiteral("work") }));
    EXPECT_EQ(object.value(SettingsKeys::dictionary.name()).toVariant().toStringList(),
        (QStringList { QStringLiteral("Quenvale"), QStringLiteral("Orlenz") }));
    EXPECT_EQ(object.value(QStringLiteral("exportedAt")).toString(), QStringLiteral("2026-03-05T23:30:00Z"));
    EXPECT_LT(bytes.indexOf("\"autoDictionary\""), bytes.indexOf("\"cleanupLevel\""));
    EXPECT_LT(bytes.indexOf("\"styleRules\""), bytes.indexOf("\"version\""));
    // Two exports differ only in their moment.
    QByteArray later = VoiceImprint::current(UserDefaults::standard(), at.addSecs(60)).jsonData();
    // Sixty seconds after 23:30:00 is 23:31:00. With the first moment put back, key order and
    // formatting must match byte for byte.
    later.replace("2026-03-05T23:31:00Z", "2026-03-05T23:30:00Z");
    EXPECT_EQ(later, bytes);
    writeSetting(defaults, SettingsKeys::authEmail, QStringLiteral("io@example.com"));
    EXPECT_EQ(QJsonDocument::fromJson(VoiceImprint::current(UserDefaults::standard(), at).jsonData())
                  .object()
                  .value(QStringLiteral("account"))
                  .toString(),
        QStringLiteral("io@example.com"));
    removeSetting(defaults, SettingsKeys::authEmail);
    setDictionaryText(QString(), defaults);
}

TEST(FlowLayout, WrapsWhereTheNextChildWouldPassTheEdge)
{
    const QList<QSizeF> three { { 100, 20 }, { 100, 30 }, { 100, 25 } };
    // At 310 the third child would end at 320, so it wraps. The first line is as tall as its
    // tallest child, 30, then come the gap of 10 and the second line's 25, 65 in all.
    EXPECT_EQ(QVWrap::measure(three, 10, 310), QSizeF(310, 30 + 10 + 25));
    // A child that ends exactly on the edge, 3 × 100 + 2 × 10 = 320, still fits its line.
    EXPECT_EQ(QVWrap::measure(three, 10, 320), QSizeF(320, 30));
    // A negative width sets no limit: the answer is the natural width of a single line, or zero
    // without children.
    EXPECT_EQ(QVWrap::measure(three, 10, -1), QSizeF(320, 30));
    EXPECT_EQ(QVWrap::measure({}, 10, -1), QSizeF(0, 0));
    const auto rects = QVWrap::place(three, 10, QRectF(0, 0, 310, 100));
    EXPECT_EQ(rects[2].topLeft(), QPointF(0, 40));
    // A child wider than the whole area does not wrap when it is the first of its line; it stays
    // at the area's own corner.
    const auto wide = QVWrap::place({ { 500, 20 } }, 10, QRectF(5, 5, 100, 100));
    EXPECT_EQ(wide[0].topLeft(), QPointF(5, 5));
}

TEST(StyleData, CardsFollowTheContextAndThePack)
{
    EXPECT_EQ(StyleData::context(QStringLiteral("cleanup")).id, QStringLiteral("personal"));
    EXPECT_EQ(StyleData::context(QStringLiteral("work")).id, QStringLiteral("work"));
    EXPECT_EQ(StyleData::tabs().last().beta, true);
    EXPECT_EQ(StyleData::tabs()[2].title, QStringLiteral("Email"));
    // Without a pack the work context has three cards. A pack with a category for that context
    // adds a fourth, after them.
    auto cards = StyleCardModel::cards(QStringLiteral("work"), std::nullopt);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[2].id, QStringLiteral("excited"));
    EXPECT_EQ(cards[0].base.size(), 2);
    EXPECT_EQ(cards[0].more.size(), 6);
    StylePack pack;
    pack.nome = QStringLiteral("Acme");
    pack.categorie.insert(QStringLiteral("work"),
        { QString(),
            { { QStringLiteral("kip"), QStringLiteral("a") }, { QStringLiteral("ondine"), QStringLiteral("b") } } });
    cards = StyleCardModel::cards(QStringLiteral("work"), pack);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[3].id, QStringLiteral("imported"));
    EXPECT_TRUE(cards[3].more.isEmpty());
    // The pack holds a category for work alone, so email keeps its three cards.
    EXPECT_EQ(StyleCardModel::cards(QStringLiteral("email"), pack).size(), 3);
}

// Every application picture of the style banners has a drawing in the kit.
TEST(StyleData, EveryBannerIconIsDrawn)
{
    for (const StyleData::Context& context : StyleData::contexts())
        for (const StyleData::AppIcon& icon : context.icons)
            EXPECT_TRUE(KitPaint::hasSymbol(icon.symbol)) << context.id.toStdString() << " " << icon.symbol.toStdString();
}

// In a page as narrow as the smallest window's, the snippets banner's French paragraph takes three lines
// (more than at its hint's width): its example chips below it still get their whole height.
TEST(SnippetsSection, TheBannersChipsShowWholeInANarrowPage)
{
    setAppLanguage(QStringLiteral("fr"));
    // The snippets file's first visit lists its examples below the banner: the page scrolls.
    SnippetsSectionView view(UserDefaults::standard(), std::nullopt);
    view.resize(640, 560);
    view.show();
    // Qt posts layout work as events, and handling one can post another, so the queue is run three
    // times before the measuring.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    const QList<TextFit::Fault> faults = TextFit::check(&view);
    EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
    setAppLanguage(QStringLiteral("it"));
}

// In Arabic the dictionary banner's paragraph keeps its lines' ink inside it at any width the page gives: a line's
// last letter sweeps out past the line's end, on its left.
TEST(DictionarySection, TheBannersArabicParagraphKeepsItsInkInside)
{
    setAppLanguage(QStringLiteral("ar"));
    // Line breaks move as the width changes, so a letter could reach out at one width and not at
    // the next; steps of 2 from 560 to 760 try 101 widths.
    for (int width = 560; width <= 760; width += 2) {
        SCOPED_TRACE(width);
        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* banner = makeDictionaryPromoBanner({ QStringLiteral("Quenvale"), QStringLiteral("Kanban") });
        banner->setParent(&page);
        banner->setGeometry(0, 0, width, banner->heightForWidth(width));
        page.resize(banner->size());
        page.show();
        QCoreApplication::processEvents();
        const QList<TextFit::Fault> faults = TextFit::check(&page);
        EXPECT_TRUE(faults.isEmpty()) << TextFit::describe(faults).toStdString();
    }
    setAppLanguage(QStringLiteral("it"));
}

// The section banners read in the interface language's direction: from the right in Arabic and Urdu, though the
// dictionary's title starts with the program's Latin name. The title's line starts at the reading side, the
// close button sits at the top of the other one, the first chip (the add button) leads its row.
TEST(SectionPromoBanners, ReadFromTheInterfaceLanguagesSide)
{
    struct Row {
        const char* language;
        // The side expected by the checks below: each comparison with it must come out true for
        // the right-to-left languages and false for the others.
        bool fromRight;
    };
    struct Kind {
        const char* name;
        std::function<SectionPromoBanner*()> make;
        // Both texts go to translate(), which gives the add button's label in the current
        // language; that label is how the button is found among the chips.
        QString addItalian, addEnglish;
    };
    const Kind kinds[] = {
        { "dictionary",
            [] {
                return makeDictionaryPromoBanner({ QStringLiteral("Quenvale"), QStringLiteral("Kanban") });
            },
            QStringLiteral("Aggiungi parola"), QStringLiteral("Add new word") },
        { "snippets", [] { return makeSnippetPromoBanner(); }, QStringLiteral("Aggiungi nuovo snippet"),
            QStringLiteral("Add new snippet") },
    };
    for (const Row& row : { Row { "ar", true }, Row { "ur", true }, Row { "en", false }, Row { "it", false } }) {
        setAppLanguage(QString::fromLatin1(row.language));
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(row.language) + " " + kind.name);
            // A page as wide as a large window's: the title takes one line, shorter than the banner.
            constexpr int width = 1000;
            // The page reads as the main window makes it.
            QWidget page;
            page.setLayoutDirection(row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);
            SectionPromoBanner* banner = kind.make();
            banner->setParent(&page);
            banner->setGeometry(0, 0, width, banner->heightForWidth(width));
            page.resize(banner->size());
            page.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(banner->layoutDirection(), row.fromRight ? Qt::RightToLeft : Qt::LeftToRight);

            const double middle = width / 2.0;
            const QRect close = banner->closeButton()->geometry();
            EXPECT_LT(close.top(), 30);
            // The comparison itself is the value expected, so one line covers both directions:
            // reading from the right, the centre must lie left of 500, otherwise it must not.
            EXPECT_EQ(close.center().x() < middle, row.fromRight) << "close button at x " << close.x();

            QLabel* title = nullptr;
            // The title is recognised by its rich-text span; every other label of the banner must
            // then be an arrow.
            for (auto* label : banner->findChildren<QLabel*>())
                if (label->text().contains(QLatin1String("<span")))
                    title = label;
            ASSERT_TRUE(title);
            // The snippets' arrows point on from each trigger to its text.
            for (auto* label : banner->findChildren<QLabel*>())
                if (label != title)
                    EXPECT_EQ(label->text(), row.fromRight ? QStringLiteral("←") : QStringLiteral("→"));
            // The title's ink is the union of all its shown pieces. The banner sits at the page's
            // origin, so page coordinates and those mapped into the banner agree.
            QRectF ink;
            for (const TextFit::Shown& shown : TextFit::texts(&page))
                if (shown.widget == title)
                    ink |= shown.ink;
            ASSERT_FALSE(ink.isEmpty());
            // The title's box less the close button's room, in the banner.
            const QRectF box(title->mapTo(banner, QPointF(0, 0)), QSizeF(title->size()));
            // The gap on the reading side must be the smaller one. With a box from 0 to 900 and
            // ink from 500 to 890, the gaps are 500 and 10, so the title starts from the right.
            const double leftGap = ink.left() - box.left();
            const double rightGap = box.right() - ink.right();
            EXPECT_EQ(rightGap < leftGap, row.fromRight) << "title ink " << ink.left() << ".." << ink.right()
                                                         << " in " << box.left() << ".." << box.right();
            EXPECT_FALSE(close.intersects(ink.toAlignedRect())) << "the close button over the title";

            // The add button leads: the rightmost chip of its line when reading from the right.
            QList<ChipButton*> chips = banner->findChildren<ChipButton*>();
            ASSERT_FALSE(chips.isEmpty());
            // A chip's own x counts from its parent, which may be a row inside the banner, so
            // centres are mapped into the banner before they are compared.
            const auto centreX = [banner](QWidget* w) { return w->mapTo(banner, QPointF(w->width() / 2.0, 0)).x(); };
            ChipButton* add = nullptr;
            for (ChipButton* chip : chips)
                if (chip->text() == translate(kind.addItalian, kind.addEnglish))
                    add = chip;
            ASSERT_TRUE(add);
            EXPECT_EQ(centreX(add) > middle, row.fromRight) << "add chip at x " << centreX(add);
            // Only chips on the add button's line are compared with it: tops more than 2 pixels
            // apart mean another line.
            for (ChipButton* chip : chips) {
                if (chip == add || std::abs(chip->mapTo(banner, QPoint()).y() - add->mapTo(banner, QPoint()).y()) > 2)
                    continue;
                EXPECT_EQ(centreX(chip) < centreX(add), row.fromRight) << chip->text().toStdString();
            }
        }
    }
    setAppLanguage(QStringLiteral("it"));
}

// Each click on a banner tells its section what was clicked: the add chip, a suggested word or a snippet example
// (the whole row), the close button.
TEST(SectionPromoBanners, TellTheirSectionWhatWasClicked)
{
    const QList<SnippetExample> examples = snippetPromoExamples();
    struct Kind {
        const char* name;
        std::function<SectionPromoBanner*()> make;
        // The order is that in which findChildren meets the chips, so add comes before the
        // suggested words but after the snippets. Close is last because it is triggered after the
        // loop.
        QStringList expected;
    };
    const Kind kinds[] = {
        { "dictionary",
            [] {
                return makeDictionaryPromoBanner({ QStringLiteral("Kanban"), QStringLiteral("Obsidian") });
            },
            { QStringLiteral("add"), QStringLiteral("word Kanban"), QStringLiteral("word Obsidian"),
                QStringLiteral("close") } },
        { "snippets", [] { return makeSnippetPromoBanner(); },
            { QStringLiteral("snippet ") + examples[0].name + u'=' + examples[0].text,
                QStringLiteral("snippet ") + examples[1].name + u'=' + examples[1].text,
                QStringLiteral("snippet ") + examples[2].name + u'=' + examples[2].text, QStringLiteral("add"),
                QStringLiteral("close") } },
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::unique_ptr<SectionPromoBanner> banner(kind.make());
        QStringList told;
        QObject::connect(banner.get(), &SectionPromoBanner::addRequested, [&] { told << QStringLiteral("add"); });
        QObject::connect(banner.get(), &SectionPromoBanner::wordPicked,
            [&](const QString& word) { told << QStringLiteral("word ") + word; });
        QObject::connect(
            banner.get(), &SectionPromoBanner::snippetPicked, [&](const QString& trigger, const QString& text) {
                told << QStringLiteral("snippet ") + trigger + u'=' + text;
            });
        QObject::connect(banner.get(), &SectionPromoBanner::closeRequested, [&] { told << QStringLiteral("close"); });
        for (ChipButton* chip : banner->findChildren<ChipButton*>()) {
            // A snippet example's chips let the click through to their row.
            if (chip->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                // Picking the chip that opens with a quotation mark clicks each row once, even if
                // the row has other chips.
                if (chip->text().startsWith(u'“')) {
                    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
                    // sendEvent delivers at once, so the entry is in the list before the next chip
                    // is handled. The release alone, without a press, has to be enough.
                    QCoreApplication::sendEvent(chip->parentWidget(), &release);
                }
                continue;
            }
            chip->trigger();
        }
        // closeButton() is the widget placed in the banner's corner; what can be triggered is the
        // single InkSymbolButton inside it.
        const QList<InkSymbolButton*> close = banner->closeButton()->findChildren<InkSymbolButton*>();
        ASSERT_EQ(close.size(), 1);
        close.first()->trigger();
        EXPECT_EQ(told, kind.expected);
    }
}

TEST(TeamPage, InvitesOnlyAddressesThatLookValid)
{
    EXPECT_TRUE(TeamPage::validEmails({ QString(), QString(), QString() }).isEmpty());
    // Blanks and tabs around an address are trimmed. The middle entry has an at sign but no dot in
    // its domain and is dropped; the others keep their order.
    EXPECT_EQ(TeamPage::validEmails(
                  { QStringLiteral("  a@b.it\t"), QStringLiteral("solo@chiocciola"), QStringLiteral("c@d.com") }),
        (QStringList { QStringLiteral("a@b.it"), QStringLiteral("c@d.com") }));
    EXPECT_FALSE(TeamPage::inviteURL({ QStringLiteral("niente.punto") }));
    const auto url = TeamPage::inviteURL({ QStringLiteral("a@b.it"), QString(), QStringLiteral("c@d.com") });
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("a@b.it,c@d.com"));
    // The values are percent-encoded in the link; full decoding allows the comparison with plain
    // text and shows that the body's blank line survives.
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        translate(QStringLiteral("Ti invito su Quenvale"), QStringLiteral("I'm inviting you to Quenvale")));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("\n\n")));
}

} // namespace
