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

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

TEST(VoiceImprint, ExportsTheWritingSetupWithSortedKeys)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.remove(QStringLiteral("authEmail"));
    defaults.remove(QStringLiteral("authUserId"));
    defaults.remove(QStringLiteral("cleanupLevel"));
    defaults.remove(QStringLiteral("dictationLanguage"));
    setDictionaryText(QStringLiteral("Quenvale\nOrlenz"), defaults);
    const QDateTime at(QDate(2026, 3, 5), QTime(23, 30), Qt::UTC);
    const QByteArray bytes = VoiceImprint::current(at).jsonData();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_FALSE(object.contains(QStringLiteral("account")));
    EXPECT_EQ(object.value(QStringLiteral("cleanupLevel")).toString(), QStringLiteral("medium"));
    EXPECT_EQ(object.value(QStringLiteral("language")).toString(), QStringLiteral("it"));
    EXPECT_EQ(object.value(QStringLiteral("styleRules")).toObject().keys(),
        (QStringList {
            QStringLiteral("email"), QStringLiteral("other"), QStringLiteral("personal"), QStringLiteral("work") }));
    EXPECT_EQ(object.value(QStringLiteral("dictionary")).toVariant().toStringList(),
        (QStringList { QStringLiteral("Quenvale"), QStringLiteral("Orlenz") }));
    EXPECT_EQ(object.value(QStringLiteral("exportedAt")).toString(), QStringLiteral("2026-03-05T23:30:00Z"));
    EXPECT_LT(bytes.indexOf("\"autoDictionary\""), bytes.indexOf("\"cleanupLevel\""));
    EXPECT_LT(bytes.indexOf("\"styleRules\""), bytes.indexOf("\"version\""));
    // Two exports differ only in their moment.
    QByteArray later = VoiceImprint::current(at.addSecs(60)).jsonData();
    later.replace("2026-03-05T23:31:00Z", "2026-03-05T23:30:00Z");
    EXPECT_EQ(later, bytes);
    defaults.set(QStringLiteral("authEmail"), QStringLiteral("io@example.com"));
    EXPECT_EQ(QJsonDocument::fromJson(VoiceImprint::current(at).jsonData())
                  .object()
                  .value(QStringLiteral("account"))
                  .toString(),
        QStringLiteral("io@example.com"));
    defaults.remove(QStringLiteral("authEmail"));
    setDictionaryText(QString(), defaults);
}

TEST(FlowLayout, WrapsWhereTheNextChildWouldPassTheEdge)
{
    const QList<QSizeF> three { { 100, 20 }, { 100, 30 }, { 100, 25 } };
    EXPECT_EQ(QVWrap::measure(three, 10, 310), QSizeF(310, 30 + 10 + 25));
    EXPECT_EQ(QVWrap::measure(three, 10, 320), QSizeF(320, 30));
    EXPECT_EQ(QVWrap::measure(three, 10, -1), QSizeF(320, 30));
    EXPECT_EQ(QVWrap::measure({}, 10, -1), QSizeF(0, 0));
    const auto rects = QVWrap::place(three, 10, QRectF(0, 0, 310, 100));
    EXPECT_EQ(rects[2].topLeft(), QPointF(0, 40));
    const auto wide = QVWrap::place({ { 500, 20 } }, 10, QRectF(5, 5, 100, 100));
    EXPECT_EQ(wide[0].topLeft(), QPointF(5, 5));
}

TEST(StyleData, CardsFollowTheContextAndThePack)
{
    EXPECT_EQ(StyleData::context(QStringLiteral("cleanup")).id, QStringLiteral("personal"));
    EXPECT_EQ(StyleData::context(QStringLiteral("work")).id, QStringLiteral("work"));
    EXPECT_EQ(StyleData::tabs().last().beta, true);
    EXPECT_EQ(StyleData::tabs()[2].title, QStringLiteral("Email"));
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
    SnippetsSectionView view(std::nullopt);
    view.resize(640, 560);
    view.show();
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
    for (int width = 560; width <= 760; width += 2) {
        SCOPED_TRACE(width);
        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* banner = makeDictionaryPromoBanner({ QStringLiteral("Quenvale"), QStringLiteral("Kanban") }, {}, {}, {});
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

TEST(TeamPage, InvitesOnlyAddressesThatLookValid)
{
    EXPECT_TRUE(TeamPage::validEmails({ QString(), QString(), QString() }).isEmpty());
    EXPECT_EQ(TeamPage::validEmails(
                  { QStringLiteral("  a@b.it\t"), QStringLiteral("solo@chiocciola"), QStringLiteral("c@d.com") }),
        (QStringList { QStringLiteral("a@b.it"), QStringLiteral("c@d.com") }));
    EXPECT_FALSE(TeamPage::inviteURL({ QStringLiteral("niente.punto") }));
    const auto url = TeamPage::inviteURL({ QStringLiteral("a@b.it"), QString(), QStringLiteral("c@d.com") });
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("a@b.it,c@d.com"));
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        translate(QStringLiteral("Ti invito su Quenvale"), QStringLiteral("I'm inviting you to Quenvale")));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("\n\n")));
}

} // namespace
