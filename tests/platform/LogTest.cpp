#include "platform/Log.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {
QByteArray logText()
{
    qv::flushLog();
    QFile file(qv::logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kStamp = QStringLiteral(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )");
} // namespace

// One process per test case, so each case starts without a log file.
TEST(Log, FirstLineCreatesTheFileAndFollowingLinesAppend)
{
    EXPECT_EQ(qv::logFilePath(), logsDirectory() + QStringLiteral("/Quenvale.log"));
    qv::flushLog();
    ASSERT_FALSE(QFile::exists(qv::logFilePath()));
    qv::log(QStringLiteral("asr: primo"));
    const QString first = QString::fromUtf8(logText());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^") + kStamp + QStringLiteral("asr: primo\n$")).match(first).hasMatch())
        << first.toStdString();

    qv::log(QString());
    qv::log(QStringLiteral("riga\ncontinua"));
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + kStamp + QStringLiteral("$")).match(lines[1]).hasMatch())
        << "an empty message is the stamp and the blank";
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] riga")));
    EXPECT_EQ(lines[3], QStringLiteral("continua"));
    EXPECT_EQ(lines[4], QString());
}

TEST(Log, NeverReplacesWhatIsThereAndRecreatesADeletedFile)
{
    QFile existing(qv::logFilePath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier run\n");
    existing.close();
    qv::log(QStringLiteral("dopo"));
    EXPECT_TRUE(logText().startsWith("earlier run\n["));

    QFile::remove(qv::logFilePath());
    qv::log(QStringLiteral("di nuovo"));
    qv::log(QStringLiteral("ancora"));
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] di nuovo")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] ancora")));
}

TEST(Log, LinesFromManyThreadsStayWhole)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 20; ++i)
                qv::log(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(200, QLatin1Char('x')));
        });
    for (auto& thread : threads)
        thread.join();
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 200);
    const QRegularExpression whole(QStringLiteral("^") + kStamp + QStringLiteral("thread \\d line \\d+ x{200}$"));
    for (const auto& line : lines)
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST(Log, StampIsLocalTimeWithThreeDigitMilliseconds)
{
    qv::log(QStringLiteral("ora"));
    const QString line = QString::fromUtf8(logText()).trimmed();
    const QDateTime stamp = QDateTime::fromString(line.mid(1, 23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(stamp.isValid()) << line.toStdString();
    // TZ is Europe/Rome in tests: the stamp is local time, within a minute of now.
    EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 60);
}

TEST(Log, QtMessagesGoToTheLog)
{
    qv::installQtMessageHandler();
    qWarning("plugin mancante: %s", "xcb");
    qCritical("%s", "accessibilità");
    qInstallMessageHandler(nullptr);
    const QString text = QString::fromUtf8(logText());
    EXPECT_TRUE(text.contains(QStringLiteral("] qt warning: plugin mancante: xcb\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("] qt critical: accessibilità\n"))) << text.toStdString();
}
