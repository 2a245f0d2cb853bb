// The edge bench run as the program on a private display with a notched first screen.
#include "ModeProgram.h"
#include "core/SettingsKeys.h"

#include "devmodes/ModeSupport.h"
#include "platform/UserDefaults.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct BenchRun {
    ModeRun run;
    QString folder;
};

BenchRun runBench(const XvfbSession& display, bool notchedScreen)
{
    BenchRun result;
    const QString base = DevModes::makePrivateFolder(QStringLiteral("qv-bordo-test-"));
    EXPECT_FALSE(base.isEmpty());
    result.folder = QDir(base).filePath(QStringLiteral("scatti"));
    QProcessEnvironment environment = modeEnvironment({ { "QUENVALE_BORDO_BENCH", result.folder } });
    environment.insert(QStringLiteral("DISPLAY"), display.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (notchedScreen)
        environment.insert(QStringLiteral("QUENVALE_NOTCH_SCREEN"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("QUENVALE_NOTCH_SCREEN"));
    result.run = runMode(environment);
    return result;
}

struct Cleanup {
    QString folder;
    ~Cleanup()
    {
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();
        UserDefaults::standard().removeAll();
    }
};

TEST(BordoBenchMode, everyPhaseOfTheScriptKeepsTheCardOnTheTopEdgeAndTheStatusSaysSo)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QStringLiteral("notch"));
    const BenchRun bench = runBench(display, true);
    const Cleanup cleanup { bench.folder };
    ASSERT_TRUE(bench.run.finished) << bench.run.err.toStdString();
    const QString out = bench.run.out;
    EXPECT_EQ(bench.run.status, 0) << out.toStdString() << bench.run.err.toStdString();
    const QRegularExpression line(
        QStringLiteral(
            R"(^BORDOBENCH (\w+): fotogrammi=(\d+) scostati=(\d+) peggiore=[\d.]+ pt scatti\[(.*)\] → (\w+)$)"),
        QRegularExpression::MultilineOption);
    QStringList phases;
    QStringList shots;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        phases << m.captured(1);
        EXPECT_GT(m.captured(2).toInt(), 0) << m.captured(0).toStdString();
        EXPECT_EQ(m.captured(3), QStringLiteral("0")) << m.captured(0).toStdString();
        EXPECT_EQ(m.captured(5), QStringLiteral("PASS")) << m.captured(0).toStdString();
        for (const QString& shot : m.captured(4).split(u' ', Qt::SkipEmptyParts))
            shots << shot.section(u'=', 0, 0);
    }
    EXPECT_EQ(phases, QStringList({ "avviso", "scelte", "puntino", "classica", "hover" })) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("BORDOBENCH esito: PASS"))) << out.toStdString();
    // Every shot named in the report was written, as a picture of the card.
    EXPECT_FALSE(shots.isEmpty());
    for (const QString& shot : shots) {
        const QImage image(QDir(bench.folder).filePath(shot + QStringLiteral(".png")));
        EXPECT_FALSE(image.isNull()) << shot.toStdString();
    }
}

// Without the notch home, or without a notched screen, the bench cannot run: status 2.
TEST(BordoBenchMode, withoutTheNotchHomeTheRunEndsWithStatusTwo)
{
    XvfbSession display;
    ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
    const struct {
        const char* name;
        const char* home;
        bool notchedScreen;
    } cases[]
        = { { "bar home", "bar", true }, { "capital N", "Notch", true }, { "no notched screen", "notch", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSetting(UserDefaults::standard(), SettingsKeys::uiHome, QString::fromLatin1(c.home));
        const BenchRun bench = runBench(display, c.notchedScreen);
        const Cleanup cleanup { bench.folder };
        ASSERT_TRUE(bench.run.finished);
        EXPECT_EQ(bench.run.status, 2) << bench.run.out.toStdString();
        EXPECT_TRUE(bench.run.out.contains(QStringLiteral("BORDOBENCH: serve la casa notch")))
            << bench.run.out.toStdString();
        EXPECT_TRUE(QFileInfo(bench.folder).isDir()) << "the folder is made before the check";
    }
}

} // namespace
