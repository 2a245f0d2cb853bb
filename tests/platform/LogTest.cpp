/*
 * Drives the file log from qv::log to the bytes on disk. A logged line waits in a queue, a writer
 * running on qv::logQueue puts it in the file, and qv::flushLog waits for that writer. Tests
 * therefore flush before they read, mostly through logText. The log file is shared by the whole
 * process, so the fixture clears it before each case; the last case reads the log of a separate
 * process instead, once that process has ended.
 */
#include "platform/Log.h"

#include "platform/AppPaths.h"
#include "platform/DispatchQueue.h"
#include "BuildPaths.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {
// Flushes first, because a line just logged may still be waiting in the queue. A file that can't
// be opened gives an empty result, the same as an empty file, so a test that must tell them apart
// asks QFile::exists.
QByteArray logText()
{
    qv::flushLog();
    QFile file(qv::logFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A regular expression fragment for the bracketed date, time and milliseconds with the blank after
// them. It has no anchors of its own, so each user puts "^" in front.
const QString kStamp = QStringLiteral(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )");

// Each case starts without a log file, whatever ran before it in the process: the lines queued so far
// are written first, then the file goes (the writer makes a new one at the next line).
class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        qv::flushLog();
        QFile::remove(qv::logFilePath());
    }
};
} // namespace

TEST_F(Log, FirstLineCreatesTheFileAndFollowingLinesAppend)
{
    EXPECT_EQ(qv::logFilePath(), logsDirectory() + QStringLiteral("/Quenvale.log"));
    // A flush with no line waiting must not create the file.
    qv::flushLog();
    ASSERT_FALSE(QFile::exists(qv::logFilePath()));
    qv::log(QStringLiteral("asr: primo"));
    const QString first = QString::fromUtf8(logText());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^") + kStamp + QStringLiteral("asr: primo\n$")).match(first).hasMatch())
        << first.toStdString();

    qv::log(QString());
    qv::log(QStringLiteral("riga\ncontinua"));
    // The three messages give four lines of text, and the split adds an empty fifth piece after
    // the final line feed. A message with a line feed is stamped once, so "continua" stands
    // without a stamp.
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") + kStamp + QStringLiteral("$")).match(lines[1]).hasMatch())
        << "an empty message is the stamp and the blank";
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] riga")));
    EXPECT_EQ(lines[3], QStringLiteral("continua"));
    EXPECT_EQ(lines[4], QString());
}

TEST_F(Log, NeverReplacesWhatIsThereAndRecreatesADeletedFile)
{
    // Plays the part of a log left by an earlier run: the new line must follow the old text
    // directly, with its opening bracket right after the line feed.
    QFile existing(qv::logFilePath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier run\n");
    existing.close();
    qv::log(QStringLiteral("dopo"));
    EXPECT_TRUE(logText().startsWith("earlier run\n["));

    // The file goes away after the writer has already used it. A writer that held on to its old
    // handle would go on writing to the deleted file, and nothing would appear under the name. The
    // second line shows that the new file is then appended to, not made again for each line.
    QFile::remove(qv::logFilePath());
    qv::log(QStringLiteral("di nuovo"));
    qv::log(QStringLiteral("ancora"));
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] di nuovo")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] ancora")));
}

TEST_F(Log, LinesFromManyThreadsStayWhole)
{
    // Ten threads of 20 lines make 200. The 200 letters at the end make each line long, so that
    // mixed writes would show.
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
    // Anchored at both ends, so a line cut short or run into another one fails. The order between
    // threads is left open.
    const QRegularExpression whole(QStringLiteral("^") + kStamp + QStringLiteral("thread \\d line \\d+ x{200}$"));
    for (const auto& line : lines)
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST_F(Log, StampIsLocalTimeWithThreeDigitMilliseconds)
{
    qv::log(QStringLiteral("ora"));
    const QString line = QString::fromUtf8(logText()).trimmed();
    // Skips the opening bracket and takes the 23 characters of the stamp: 10 for the date, a
    // blank, 8 for the time, a dot and 3 for the milliseconds.
    const QDateTime stamp = QDateTime::fromString(line.mid(1, 23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(stamp.isValid()) << line.toStdString();
    // TZ is Europe/Rome in tests: the stamp is local time, within a minute of now.
    EXPECT_LT(std::abs(stamp.secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(Log, QtMessagesGoToTheLog)
{
    qv::installQtMessageHandler();
    qWarning("plugin mancante: %s", "xcb");
    qCritical("%s", "accessibilità");
    // The handler is set for the whole process; nullptr puts Qt's default one back, so messages of
    // later tests do not land in the log.
    qInstallMessageHandler(nullptr);
    const QString text = QString::fromUtf8(logText());
    EXPECT_TRUE(text.contains(QStringLiteral("] qt warning: plugin mancante: xcb\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("] qt critical: accessibilità\n"))) << text.toStdString();
}

TEST_F(Log, ControlCharactersAreEscapedButLineFeedsAndTabsStay)
{
    qv::log(QStringLiteral("nul ") + QChar(0) + QStringLiteral(" cr\r esc\x1b[31m del\x7f tab\t fine\nseconda"));
    const QByteArray text = logText();
    EXPECT_FALSE(text.contains('\0'));
    // In the raw string the backslashes are literal: a carriage return comes out as the four
    // characters \x0D, with capital hex digits. DEL (0x7F) is escaped too, though it lies above
    // the control characters below 0x20. The tab needs an ordinary literal, since a raw string
    // would keep it as backslash and t.
    EXPECT_TRUE(text.endsWith(R"(] nul \x00 cr\x0D esc\x1B[31m del\x7F tab)"
                              "\t"
                              " fine\nseconda\n"))
        << text.toStdString();
}

TEST_F(Log, ABurstPastTheBoundIsDroppedAndCounted)
{
    // Hold the writer, so every line of the burst waits.
    std::promise<void> release;
    // Shared because a plain std::future can't be copied, and neither could a lambda that captured
    // it.
    std::shared_future<void> released = release.get_future().share();
    qv::logQueue().async([released] { released.wait(); });
    const qint64 extra = 500;
    for (qint64 n = 0; n < qv::kMaxWaitingLogLines + extra; ++n)
        qv::log(QStringLiteral("burst %1").arg(n));
    // The writer must be let go before the flush, which waits for the lines held up behind it.
    release.set_value();
    qv::flushLog();
    qv::log(QStringLiteral("dopo"));
    const QStringList lines = QString::fromUtf8(logText()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The lines kept, plus one that reports the drops, plus "dopo". The oldest lines are the ones
    // kept: burst 0 up to the bound less one, then the report of 500 at the index equal to the
    // bound.
    ASSERT_EQ(lines.size(), qv::kMaxWaitingLogLines + 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] burst 0")));
    EXPECT_TRUE(
        lines[qv::kMaxWaitingLogLines - 1].endsWith(QStringLiteral("] burst %1").arg(qv::kMaxWaitingLogLines - 1)));
    EXPECT_TRUE(
        lines[qv::kMaxWaitingLogLines].endsWith(QStringLiteral("] log: %1 righe scartate, coda piena").arg(extra)))
        << lines[qv::kMaxWaitingLogLines].toStdString();
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] dopo")));

    // Drops followed by no other line are counted at the flush.
    std::promise<void> releaseAgain;
    qv::logQueue().async([held = releaseAgain.get_future().share()] { held.wait(); });
    for (qint64 n = 0; n < qv::kMaxWaitingLogLines + 1; ++n)
        qv::log(QStringLiteral("again"));
    releaseAgain.set_value();
    // The count starts afresh after each report: this burst goes one line past the bound, so it
    // says 1 and not 501. The flush inside logText is what brings the report out.
    EXPECT_TRUE(logText().trimmed().endsWith("log: 1 righe scartate, coda piena"));
}

TEST_F(Log, LinesWrittenAtExitKeepTheirStamp)
{
    // Another process logs a burst and leaves through exit(): its exit handler writes what is left.
    QTemporaryDir state;
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Sends the helper's log into the temporary directory, apart from the log of this process.
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    helper.setProcessEnvironment(environment);
    const int count = 5000;
    helper.start(QStringLiteral(QV_PLATFORM_HELPER), { QStringLiteral("log"), QString::number(count) });
    ASSERT_TRUE(helper.waitForFinished(120000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    QFile file(state.filePath(QStringLiteral("Quenvale/Quenvale.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each of the 5000 lines must be there, including those still waiting when the helper calls
    // exit().
    ASSERT_EQ(lines.size(), count);
    const QRegularExpression stamped(QStringLiteral("^") + kStamp + QStringLiteral("riga \\d+$"));
    // Counted and checked once, so a failure gives one message and not thousands.
    int unstamped = 0;
    for (const auto& line : lines)
        unstamped += stamped.match(line).hasMatch() ? 0 : 1;
    EXPECT_EQ(unstamped, 0) << lines.first().toStdString();
}
