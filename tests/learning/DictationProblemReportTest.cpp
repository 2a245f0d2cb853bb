/*
 * Drives the problem report through two injected callbacks, one standing for the request and one
 * for the toasts. Sending hands over a completion callback that is stored instead of called, so a
 * test can look at the state in between and then answer true or false by hand. An answer ends the
 * sending state, shows one toast and emits finished. The expected texts depend on the application
 * language, which is set to English before each test and to Italian after it.
 */
#include "learning/DictationProblemReport.h"

#include "core/Localization.h"
#include "history/TranscriptionRecord.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

namespace {

// A report whose request the test answers by hand.
struct ReportFixture {
    QStringList sent;
    // Empty until a report is sent; each request that gets through replaces it with its own
    // completion.
    std::function<void(bool)> answer;
    QStringList toasts;
    // Both callbacks capture this, so a fixture must not be moved once built. Holding the report
    // by pointer lets a test destroy it early while the lists and the stored answer live on.
    std::unique_ptr<DictationProblemReport> report = std::make_unique<DictationProblemReport>(
        [this](const QString& text, std::function<void(bool)> done) {
            sent.append(text);
            answer = std::move(done);
        },
        [this](const QString& text, QVToastCenter::Kind kind) {
            // Any kind other than off is written as success.
            toasts.append(
                (kind == QVToastCenter::Kind::off ? QStringLiteral("off: ") : QStringLiteral("success: ")) + text);
        });
    TranscriptionRecord record = TranscriptionRecord::make(QDateTime::currentDateTimeUtc(),
        QStringLiteral("chiama marco"), QStringLiteral("Chiama Marco."), QStringLiteral("org.gnome.Terminal"));
};

class DictationProblemReportTest : public ::testing::Test {
protected:
    void SetUp() override { setAppLanguage(QStringLiteral("en")); }
    void TearDown() override { setAppLanguage(QStringLiteral("it")); }
};

TEST_F(DictationProblemReportTest, OnlyNonBlankTextCanBeSentAndOnlyOnceAtATime)
{
    ReportFixture f;
    for (const QString& blank : { QString(), QStringLiteral("   "), QStringLiteral("\n \t\n") }) {
        EXPECT_FALSE(f.report->canSend(blank));
        // sendReport has to refuse blank text by itself, since callers may not have asked canSend
        // first.
        f.report->sendReport(f.record, blank);
    }
    EXPECT_TRUE(f.sent.isEmpty());
    EXPECT_EQ(f.report->confirmLabel(), QStringLiteral("Send feedback"));

    EXPECT_TRUE(f.report->canSend(QStringLiteral(" Chiama Mirco ")));
    f.report->sendReport(f.record, QStringLiteral(" Chiama Mirco "));
    // Only the user's text is trimmed on its way into the message; the raw text, final text and
    // application come from the record, one per line.
    EXPECT_EQ(f.sent,
        QStringList { QStringLiteral(
            "[report] expected: Chiama Mirco\nraw: chiama marco\nfinal: Chiama Marco.\napp: org.gnome.Terminal") });
    EXPECT_TRUE(f.report->isSending());
    EXPECT_EQ(f.report->confirmLabel(), QStringLiteral("Sending…"));
    EXPECT_FALSE(f.report->canSend(QStringLiteral("again")));
    f.report->sendReport(f.record, QStringLiteral("again"));
    EXPECT_EQ(f.sent.size(), 1);
}

TEST_F(DictationProblemReportTest, AnswersEndTheSendingWithTheirToast)
{
    struct Row {
        const char* name;
        bool arrived;
        DictationProblemReport::Outcome outcome;
        QString toast;
    };
    const Row rows[] = {
        { "sent", true, DictationProblemReport::Outcome::sent, QStringLiteral("success: Report sent") },
        { "failed", false, DictationProblemReport::Outcome::failed, QStringLiteral("off: Couldn't send, try again") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReportFixture f;
        QList<DictationProblemReport::Outcome> finished;
        QObject::connect(f.report.get(), &DictationProblemReport::finished,
            [&](DictationProblemReport::Outcome outcome) { finished.append(outcome); });
        f.report->sendReport(f.record, QStringLiteral("Chiama Mirco"));
        // Calling an empty std::function throws, so the test stops here if no request was made.
        ASSERT_TRUE(f.answer);
        f.answer(row.arrived);
        EXPECT_FALSE(f.report->isSending());
        EXPECT_EQ(f.toasts, QStringList { row.toast });
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.at(0), row.outcome);
        // After a failure the button works again.
        EXPECT_TRUE(f.report->canSend(QStringLiteral("Chiama Mirco")));
    }
}

TEST_F(DictationProblemReportTest, AnAnswerAfterTheSheetClosedStillShowsItsToast)
{
    ReportFixture f;
    f.report->sendReport(f.record, QStringLiteral("Chiama Mirco"));
    // The stored completion outlives the report, so it must reach the toast callback without
    // touching the destroyed object.
    f.report.reset();
    f.answer(true);
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("success: Report sent") });
}

TEST_F(DictationProblemReportTest, SheetTextsFollowTheLanguage)
{
    EXPECT_EQ(DictationProblemReport::title(), QStringLiteral("Report to Improve Model"));
    EXPECT_EQ(DictationProblemReport::placeholder(), QStringLiteral("Describe what you expected instead"));
    // The texts are looked up on each call, so a language change shows without building a new
    // report.
    setAppLanguage(QStringLiteral("it"));
    EXPECT_EQ(DictationProblemReport::title(), QStringLiteral("Segnala per migliorare il modello"));
    EXPECT_EQ(DictationProblemReport::cancelLabel(), QStringLiteral("Annulla"));
}

} // namespace
