/*
 * Covers making a style pack by hand, from the draft's fields to a file that can be installed
 * again. The model tests check file names, the conditions for exporting and the clean-up of the
 * draft; the others drive the sheet itself, with a counter in place of its close action and a
 * lambda in place of the text generator. Generation ends asynchronously, so those tests wait on
 * the sheet's state before reading the draft.
 */
#include "core/Localization.h"
#include "personalization/PackStore.h"
#include "personalization/sections/StylePackCreator.h"
#include "support/DesktopTestHelpers.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
using namespace StylePackCreatorModel;

TEST(StylePackCreatorModel, FileNamesAndSlugs)
{
    // The first name wins when it is given, the second is used when it is empty, and a fixed word
    // stands in when neither leaves a usable character.
    EXPECT_EQ(suggestedPackFileName(QStringLiteral("Acme Design"), QStringLiteral("Registro")),
        QStringLiteral("acme-design-stile.qvstyle"));
    EXPECT_EQ(
        suggestedPackFileName(QString(), QStringLiteral("  Caffè & Co. ")), QStringLiteral("caffe-co-stile.qvstyle"));
    EXPECT_EQ(suggestedPackFileName(QString(), QStringLiteral("!!!")), QStringLiteral("quenvale-stile.qvstyle"));
    // Accents are removed, a run of separators becomes one hyphen, and hyphens at the ends are
    // dropped.
    EXPECT_EQ(packFileSlug(QStringLiteral("--Ünïcode__Team--")), QStringLiteral("unicode-team"));
    // A slug is cut at 40 characters, here from 60.
    EXPECT_EQ(packFileSlug(QString(60, u'a')).size(), 40);
    EXPECT_TRUE(packRulesInstruction(QStringLiteral("Niente emoji")).contains(QStringLiteral("\nNiente emoji\n\n")));
}

TEST(StylePackCreatorModel, TheDraftBecomesASanitizedPack)
{
    Draft draft;
    EXPECT_FALSE(draft.canExport());
    draft.nome = QStringLiteral(" Registro Acme ");
    // A name alone is not enough, and neither are rules made only of blanks: at least one category
    // needs real text.
    EXPECT_FALSE(draft.canExport());
    draft.regole.insert(QStringLiteral("work"), QStringLiteral(" \t"));
    EXPECT_FALSE(draft.canExport());
    draft.regole.insert(QStringLiteral("email"), QStringLiteral("\nSaluti formali.\n"));
    EXPECT_TRUE(draft.canExport());
    draft.aperture.insert(QStringLiteral("email"), QStringLiteral("  Gentile cliente,  "));
    const StylePack pack = draft.pack(QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(pack.nome, QStringLiteral("Registro Acme"));
    // The "work" entry held only blanks, so it is left out of the pack instead of becoming an
    // empty category.
    EXPECT_EQ(pack.categorie.keys(), QStringList { QStringLiteral("email") });
    const StylePackCategory& email = pack.categorie[QStringLiteral("email")];
    EXPECT_EQ(email.regole, QStringLiteral("Saluti formali."));
    ASSERT_EQ(email.anteprima.size(), 8);
    // The opening from the draft, trimmed, becomes the first line of the eight-line preview, and
    // the second line belongs to the other speaker.
    EXPECT_EQ(email.anteprima[0], (PackLine { QStringLiteral("ondine"), QStringLiteral("Gentile cliente,") }));
    EXPECT_EQ(email.anteprima[1].chiParla, QStringLiteral("korvin"));
    // The exported file installs as the same pack.
    const auto decoded = StylePacks::decode(encodeStylePack(pack));
    ASSERT_TRUE(std::holds_alternative<StylePack>(decoded));
    EXPECT_EQ(std::get<StylePack>(decoded), pack);
}

TEST(StylePackCreator, ClosingTheSavePanelLosesNothing)
{
    QTemporaryDir dir;
    int closed = 0;
    StylePackCreator creator(
        [&] { ++closed; }, [](const QString&, const QString&) { return std::optional<QString>(); });
    creator.draft().nome = QStringLiteral("Acme");
    creator.draft().regole.insert(QStringLiteral("work"), QStringLiteral("Frasi brevi."));
    creator.exportPack();
    // No path means the save panel was closed without a choice, so the sheet stays open with its
    // draft.
    creator.finishExport(std::nullopt);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(creator.draft().regole.value(QStringLiteral("work")), QStringLiteral("Frasi brevi."));
    // A write that fails keeps the sheet too; a written file closes it.
    creator.finishExport(QStringLiteral("/proc/quenvale-non-esiste/acme-stile.qvstyle"));
    EXPECT_EQ(closed, 0);
    const QString path = dir.filePath(QStringLiteral("acme-stile.qvstyle"));
    creator.finishExport(path);
    EXPECT_EQ(closed, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(std::holds_alternative<StylePack>(StylePacks::decode(file.readAll())));
}

TEST(StylePackCreator, AGenerationWithoutAModelShowsTheNote)
{
    StylePackCreator creator([] {}, [](const QString&, const QString&) { return std::optional<QString>(); });
    creator.draft().regole.insert(QStringLiteral("personal"), QStringLiteral("Tutto minuscolo"));
    creator.generateOpening(QStringLiteral("personal"));
    // The state is set before the call returns, while the outcome comes later through the event
    // loop.
    EXPECT_EQ(creator.generating(), QStringLiteral("personal"));
    ASSERT_TRUE(waitFor([&] { return !creator.generating(); }));
    EXPECT_TRUE(creator.engineMissing());

    StylePackCreator working([] {},
        [](const QString& text, const QString&) {
            // The added blanks and line break must be gone from the stored opening, which shows
            // that the generator's answer is trimmed.
            return std::optional<QString>(text.toLower() + QStringLiteral("  \n"));
        });
    working.draft().regole.insert(QStringLiteral("personal"), QStringLiteral("Tutto minuscolo"));
    working.generateOpening(QStringLiteral("personal"));
    ASSERT_TRUE(waitFor([&] { return !working.generating(); }));
    EXPECT_FALSE(working.engineMissing());
    // The generator is handed the category's default opening as its text, not the rules, which is
    // why the lowered default is expected here.
    EXPECT_EQ(working.draft().aperture.value(QStringLiteral("personal")),
        defaultPackOpening(QStringLiteral("personal")).toLower());
}

} // namespace
