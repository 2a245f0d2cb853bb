/*
 * Follows the highlights card from its figures to the shared file. HighlightsData picks figures
 * out of InsightsData and words them per language, HighlightsSheet previews the card and stores
 * the chosen colour, and HighlightsSharing renders the image, writes it to a private folder and
 * offers it in a menu. The interface language, the clipboard, the toast centre and the icon lookup
 * are shared by the whole process, so tests that change the language or the lookup put it back at
 * their end.
 */
#include "core/SettingsKeys.h"
#include "insights/AppIcons.h"
#include "insights/HighlightsCardView.h"
#include "insights/HighlightsData.h"
#include "insights/HighlightsSharing.h"
#include "insights/HighlightsSheet.h"

#include "core/Localization.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "support/LogLines.h"
#include "uikit/QVButton.h"
#include "uikit/QVToastCenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The expected values in this file rest on these numbers: 40 and 2 add up to 42 corrections, two
// active days give two days in a row, and the samples above zero are what makes the pace count.
InsightsData sampleInsights()
{
    InsightsData data;
    data.totalWords = 1234567;
    data.totalDictations = 4321;
    data.activeDays = { { 2026, 3, 1 }, { 2026, 3, 2 } };
    data.longestStreak = 2;
    data.wpm = 131;
    data.wpmSamples = 10;
    data.wordsCorrected = 40;
    data.dictionaryFixes = 2;
    // Four applications, one more than the card takes, so that the cut to three can be seen.
    for (const char* id : { "org.mozilla.firefox", "code", "slack", "thunderbird" })
        data.appUsage.append({ QString::fromUtf8(id), 1, 0.25 });
    return data;
}

// Returns the permission bits alone, without the file type, or -1 when the path cannot be
// examined, a value that matches no real mode and so fails the comparison.
int modeOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

TEST(HighlightsData, TakesItsFiguresFromTheInsightsAndShowsOnlyThoseThatExist)
{
    const HighlightsData full(sampleInsights());
    EXPECT_EQ(full.correzioni, 42);
    EXPECT_EQ(full.giorniAttivi, 2);
    EXPECT_EQ(full.paroleAlMinuto, 131);
    EXPECT_EQ(full.appPiuUsate, (QStringList { "org.mozilla.firefox", "code", "slack" }));
    // With all figures present there are six entries, and their order is part of the contract
    // because the checks go by position.
    const auto english = full.voci(QStringLiteral("en"));
    ASSERT_EQ(english.size(), 6);
    EXPECT_EQ(english.at(0), (HighlightsData::Voce { "1,234,567", "words dictated" }));
    EXPECT_EQ(english.at(4), (HighlightsData::Voce { "2", "days in a row" }));
    EXPECT_EQ(full.voci(QStringLiteral("it")).at(0).valore, QStringLiteral("1.234.567"));

    // Of the six possible entries the pace of zero and the one-day streak drop out. Four remain
    // and the corrections move up to index 3.
    HighlightsData some;
    some.parole = 10;
    some.dettature = 2;
    some.giorniAttivi = 1;
    some.seriePiuLunga = 1; // a streak of one day is not shown
    some.paroleAlMinuto = 0;
    some.correzioni = 3;
    const auto four = some.voci(QStringLiteral("it"));
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four.at(3).etichetta, QStringLiteral("correzioni automatiche"));

    // The sample still carries a pace of 131, but without timed samples that number means nothing
    // and must come out as absent, not as zero.
    InsightsData untimed = sampleInsights();
    untimed.wpmSamples = 0;
    EXPECT_FALSE(HighlightsData(untimed).paroleAlMinuto.has_value());
    EXPECT_TRUE(HighlightsData(InsightsData {}).voci(QStringLiteral("it")).isEmpty());
}

TEST(HighlightsData, NumbersAreGroupedPerLanguageUpToTheIntegerLimits)
{
    const QString nbsp(QChar(0x00A0));
    // The separator depends on the language, with a no-break space in French and Russian so that a
    // number is not split at a line end. The smallest 64-bit value has no positive counterpart, so
    // a formatter that first flips the sign would overflow on it.
    const struct {
        qint64 value;
        const char* lang;
        QString expected;
    } rows[] = {
        { 1000, "it", QStringLiteral("1.000") },
        { 1000, "en", QStringLiteral("1,000") },
        { 1000, "fr", QStringLiteral("1") + nbsp + QStringLiteral("000") },
        { 1000, "ru", QStringLiteral("1") + nbsp + QStringLiteral("000") },
        { 1000, "de", QStringLiteral("1.000") },
        { 1000, "zh", QStringLiteral("1,000") },
        { -1234, "it", QStringLiteral("-1.234") },
        { 999, "en", QStringLiteral("999") },
        { std::numeric_limits<qint64>::min(), "en", QStringLiteral("-9,223,372,036,854,775,808") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        EXPECT_EQ(
            formatHighlightsNumber(row.value, highlightsGroupingSeparator(QString::fromUtf8(row.lang))), row.expected);
    }
}

TEST(HighlightsCardColor, StoredChoiceDefaultsToPinkAndSurvivesTheSheet)
{
    // The store lives in a temporary folder, so the test starts from no stored choice and leaves
    // the user's settings alone.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    EXPECT_EQ(HighlightsCardColors::stored(defaults), HighlightsCardColor::pink);
    // A stored name that the palette does not know falls back to pink, just like a missing one.
    writeSetting(defaults, SettingsKeys::highlightsCardColor, QStringLiteral("green"));
    EXPECT_EQ(HighlightsCardColors::stored(defaults), HighlightsCardColor::pink);
    EXPECT_EQ(HighlightsCardColors::color(HighlightsCardColor::orange), QColor(247, 210, 170));

    // Clears the process-wide store first, so that a colour found there further down can only have
    // come from the sheet under test.
    removeSetting(UserDefaults::standard(), SettingsKeys::highlightsCardColor);
    {
        // The sheet goes out of scope before the store is read, so the choice must have been
        // written by the time the sheet is gone.
        HighlightsSheet sheet(
            HighlightsData(sampleInsights()), [] {}, defaults, Scheduler::main());
        EXPECT_EQ(sheet.colour(), HighlightsCardColor::pink);
        sheet.chooseColour(HighlightsCardColor::yellow);
        EXPECT_EQ(sheet.preview()->colour(), HighlightsCardColor::yellow);
    }
    EXPECT_EQ(defaults.stringValue(HighlightsCardColors::defaultsKey), QStringLiteral("yellow"));
    EXPECT_FALSE(UserDefaults::standard().object(HighlightsCardColors::defaultsKey).isValid())
        << "the sheet stored its colour in the process's store instead of the one it was handed";
    // A new sheet on the same store has to open with the colour chosen in the one before it.
    HighlightsSheet next(
        HighlightsData(sampleInsights()), [] {}, defaults, Scheduler::main());
    EXPECT_EQ(next.colour(), HighlightsCardColor::yellow);

    // The share button hands over the colour shown; the close button closes.
    std::optional<HighlightsCardColor> shared;
    bool closed = false;
    HighlightsSheet third(
        HighlightsData(sampleInsights()), [&closed] { closed = true; }, defaults, Scheduler::main());
    // This action just records the colour it is given, which shows that the sheet passes on the
    // current choice and not the yellow it opened with.
    third.setShareAction([&shared](const HighlightsData&, HighlightsCardColor colour) { shared = colour; });
    third.chooseColour(HighlightsCardColor::blue);
    third.shareButton()->trigger();
    EXPECT_EQ(shared, HighlightsCardColor::blue);
}

// Covers the life of a shared file in order: render, first write, second write on the same day, a
// write after the folder has vanished, and the copy to a place of the user's choice. The later
// steps use the paths of the earlier ones.
TEST(HighlightsSharing, TheImageGoesIntoAPrivateFolderUnderTheDaysName)
{
    const auto png
        = HighlightsSharing::renderHighlightsPNG(HighlightsData(sampleInsights()), HighlightsCardColor::blue);
    ASSERT_TRUE(png.has_value());
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.size(), QSize(1280, 800));

    // Something waiting at the predictable path in the temporary folder is never written through.
    const QString predictable = QDir(QDir::tempPath()).filePath(HighlightsSharing::shareFileName(QDate(2026, 3, 5)));
    // The link is planted only when nothing exists at that path, and planted records whether that
    // worked. A real file of the same name is therefore left alone, and the checks on the link are
    // skipped.
    const bool planted = !QFileInfo::exists(predictable) && QFile::link(QStringLiteral("/dev/null"), predictable);

    const auto file = HighlightsSharing::writeShareFile(*png, QDate(2026, 3, 5));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(QFileInfo(*file).fileName(), QStringLiteral("Quenvale-Highlights-2026-03-05.png"));
    EXPECT_NE(QFileInfo(*file).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // The folder can be entered and the image read by the owner alone, which matters because the
    // temporary folder around it is usually shared between users.
    EXPECT_EQ(modeOf(QFileInfo(*file).absolutePath()), 0700);
    EXPECT_EQ(modeOf(*file), 0600);
    QFile written(*file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), *png);
    // The link must still be a link, not replaced by the image. It is removed here because this
    // test put it there.
    if (planted) {
        EXPECT_TRUE(QFileInfo(predictable).isSymLink());
        QFile::remove(predictable);
    }

    // A second share the same day replaces the image; a vanished folder is made again.
    const auto again = HighlightsSharing::writeShareFile(QByteArray("second"), QDate(2026, 3, 5));
    EXPECT_EQ(again, file);
    QDir(QFileInfo(*file).absolutePath()).removeRecursively();
    // The real image is written again here because the copy made from it further down has to load
    // as a picture.
    const auto remade = HighlightsSharing::writeShareFile(*png, QDate(2026, 3, 5));
    ASSERT_TRUE(remade.has_value());
    EXPECT_EQ(modeOf(QFileInfo(*remade).absolutePath()), 0700);

    // Saving a copy where the user chose.
    QTemporaryDir target;
    const QString copy = target.filePath(QStringLiteral("mine.png"));
    EXPECT_TRUE(HighlightsSharing::saveCopy(*remade, copy));
    EXPECT_FALSE(QImage(copy).isNull());
}

// The menu is still open when shareHighlights returns, so the call does not wait for a choice and
// the test can trigger the actions itself.
TEST(HighlightsSharing, TheShareMenuOffersSaveCopyAndOpenAndCopiesTheImage)
{
    // The titles below are compared in English, so the language has to be set before the menu is
    // built.
    setAppLanguage(QStringLiteral("en"));
    QWidget anchor;
    anchor.resize(80, 30);
    anchor.show();
    HighlightsSharing::shareHighlights(
        HighlightsData(sampleInsights()), HighlightsCardColor::yellow, std::nullopt, &anchor);
    // The menu is a child of the anchor widget, which is how the test gets hold of it.
    auto* menu = anchor.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    EXPECT_EQ(
        titles, (QStringList { QStringLiteral("Save image…"), QStringLiteral("Copy image"), QStringLiteral("Open") }));
    // Emptied first, so that an image left over from elsewhere cannot pass for the one copied
    // here.
    QGuiApplication::clipboard()->clear();
    // Position 1 is "Copy image", as the list of titles just checked guarantees.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1280, 800));
    menu->close();
    setAppLanguage(QStringLiteral("it"));
}

// "Save image…" says how the save went: a toast for a saved copy, another for a copy that could not be written.
TEST(HighlightsSharing, SavingTheImageSaysWhetherItWorked)
{
    setAppLanguage(QStringLiteral("en"));
    QTemporaryDir target;
    // A plain file standing where the second case needs a folder. No path below it can be created,
    // whatever rights the user has, so that save is certain to fail.
    const QString blocker = target.filePath(QStringLiteral("plain-file"));
    QFile plain(blocker);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString destination;
        QString toast;
        QVToastCenter::Kind kind;
    } cases[] = {
        { target.filePath(QStringLiteral("mine.png")), QStringLiteral("Saved"), QVToastCenter::Kind::success },
        { QDir(blocker).filePath(QStringLiteral("mine.png")), QStringLiteral("Couldn't save — try again"),
            QVToastCenter::Kind::off },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        QWidget anchor;
        anchor.resize(80, 30);
        anchor.show();
        HighlightsSharing::shareHighlights(
            HighlightsData(sampleInsights()), HighlightsCardColor::yellow, std::nullopt, &anchor);
        auto* menu = anchor.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        // The first action opens a file dialog without waiting for it, and the dialog is found
        // through the window of the anchor.
        menu->actions().at(0)->trigger();
        auto* dialog = anchor.window()->findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Takes the place of the user picking a file. The slots run within this call, so the toast
        // can be checked straight after it.
        Q_EMIT dialog->fileSelected(c.destination);
        EXPECT_TRUE(QVToastCenter::shared().isVisible());
        // The toast centre is one object for both rounds. The two expected texts differ, so a
        // toast left from the first round cannot satisfy the second.
        EXPECT_EQ(QVToastCenter::shared().text(), c.toast);
        EXPECT_EQ(QVToastCenter::shared().kind(), c.kind);
        dialog->close();
        menu->close();
    }
    setAppLanguage(QStringLiteral("it"));
}

// When the image cannot be written, prepareShare must return nothing and leave a line in the log,
// so that no path to a missing file is handed on.
TEST(HighlightsSharing, AFailedWriteIsLoggedAndNothingIsOffered)
{
    const auto folder = HighlightsSharing::privateShareFolder();
    ASSERT_TRUE(folder.has_value());
    // A folder where the image should go: no one, not even the superuser, can replace it with a file.
    const QString blocked = QDir(*folder).filePath(HighlightsSharing::shareFileName(QDate(2026, 3, 6)));
    ASSERT_TRUE(QDir().mkpath(blocked));
    LogMark mark;
    const auto file = HighlightsSharing::prepareShare(
        HighlightsData(sampleInsights()), HighlightsCardColor::pink, QStringLiteral("it"), QDate(2026, 3, 6));
    // The blocking folder is removed before the checks, so a failing check does not leave it
    // behind in the share folder.
    QDir(blocked).removeRecursively();
    EXPECT_FALSE(file.has_value());
    // Only the start of the message is compared; what follows the dash is left open, with the full
    // log printed on failure.
    EXPECT_TRUE(mark.since().contains(QStringLiteral("highlights: scrittura fallita — ")))
        << mark.since().toStdString();
}

// A missing icon leaves a shorter row instead of a gap or an error, and repeated drawing must not
// fill the log with the same line.
TEST(HighlightsCard, IconsOfAppsThatAreNotInstalledAreSkippedAndLoggedOnce)
{
    // Replaces the icon lookup so the result does not depend on what is installed. Firefox has no
    // icon here and the others get a red square, so two of the three applications on the card keep
    // an icon.
    AppIcons::setLookupForTesting([](const QString& id) -> std::optional<QIcon> {
        if (id == QStringLiteral("org.mozilla.firefox"))
            return std::nullopt;
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    });
    LogMark mark;
    const HighlightsData data(sampleInsights());
    EXPECT_EQ(HighlightsCardView::appIcons(data).size(), 2);
    // Asked a second time on purpose: the result stays the same, while the log check below still
    // expects a single line.
    EXPECT_EQ(HighlightsCardView::appIcons(data).size(), 2);
    EXPECT_EQ(
        mark.since().count(QStringLiteral("highlights: nessuna icona per org.mozilla.firefox (app non installata)")),
        1);
    // An empty function takes the replacement away again, as the lookup is shared with the tests
    // that follow.
    AppIcons::setLookupForTesting({});
}

TEST(HighlightsCard, TheSharedImageIsDrawnOnThePastelBackground)
{
    const QImage rendered = HighlightsSharing::renderHighlightsImage(
        HighlightsData(sampleInsights()), HighlightsCardColor::orange, QStringLiteral("it"));
    // Its own colours, whatever the window's scheme: light pastel at the top edge.
    EXPECT_GT(rendered.pixelColor(rendered.width() / 2, 20).lightness(), 150);
    // The rounded corner is cut away.
    EXPECT_EQ(rendered.pixelColor(0, 0).alpha(), 0);
}

} // namespace
