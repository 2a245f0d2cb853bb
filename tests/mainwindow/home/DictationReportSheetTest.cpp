// The report sheet over a real page host: its confirm follows the typed text, a sent report closes it,
// a failed one keeps it open with the text; the production home services open this sheet.
#include "mainwindow/home/DictationReportSheet.h"

#include "learning/DictationProblemReport.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/HomeProblemReporting.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "uikit/blocks/SheetOverlay.h"
#include "uikit/QVButton.h"
#include "uikit/QVModalCard.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

// The raw and final texts differ, as they do after a clean-up, and the fixed id and texts make the
// report the same on each run.
TranscriptionRecord sampleRecord()
{
    TranscriptionRecord record;
    record.id = QStringLiteral("r-1");
    record.raw = QStringLiteral("ciao mondo");
    record.finalText = QStringLiteral("Ciao mondo.");
    return record;
}

TEST(DictationReportSheet, ConfirmFollowsTheTextAndTheOutcomeDecidesTheClose)
{
    struct Case {
        const char* name;
        bool arrives;
        bool closes;
    };
    for (const Case& c : { Case { "sent", true, true }, Case { "failed", false, false } }) {
        SCOPED_TRACE(c.name);
        QStringList sent;
        // Keeping the completion callback instead of calling it holds the report in flight, so the
        // sheet can be checked between the send and its outcome.
        std::function<void(bool)> pending;
        DictationProblemReport report(
            [&](const QString& text, std::function<void(bool)> done) {
                sent << text;
                pending = std::move(done);
            },
            [](const QString&, QVToastCenter::Kind) {});
        int closed = 0;
        // The sheet gets a pointer to the report, so the report is declared first and is destroyed
        // after it.
        DictationReportSheet sheet(sampleRecord(), &report, [&] { ++closed; });
        EXPECT_FALSE(sheet.card()->confirmButton()->isEnabled()) << "empty text";
        sheet.setExpected(QStringLiteral("  \n "));
        EXPECT_FALSE(sheet.card()->confirmButton()->isEnabled()) << "blank text";
        sheet.setExpected(QStringLiteral("Ciao, mondo!"));
        EXPECT_TRUE(sheet.card()->confirmButton()->isEnabled());

        sheet.sendReport();
        // An assertion that stops the test, because sent.first() below needs an element.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent.first().startsWith(QStringLiteral("[report] expected: Ciao, mondo!")));
        EXPECT_FALSE(sheet.card()->confirmButton()->isEnabled()) << "in flight";
        sheet.sendReport();
        // A second send would also overwrite the held callback, and the outcome below would then
        // answer the wrong report.
        EXPECT_EQ(sent.size(), 1) << "no second report while one is in flight";

        // Delivers the outcome by hand: true must run the close callback once, false must leave
        // the count at 0.
        pending(c.arrives);
        EXPECT_EQ(closed, c.closes ? 1 : 0);
        EXPECT_EQ(sheet.expected(), QStringLiteral("Ciao, mondo!"));
        // Checked for both outcomes: the close callback here only counts, so the sheet still
        // exists after a sent report, with its text kept and its confirm enabled again.
        EXPECT_TRUE(sheet.card()->confirmButton()->isEnabled());
    }
}

TEST(DictationReportSheet, TheProductionHomeOpensTheRealSheetOverThePage)
{
    // The first three services are null: the test only opens the sheet and cancels it, and sends
    // no report.
    const DictationHomeServices services
        = DictationHomeServices::shared(nullptr, nullptr, nullptr, Scheduler::main(), UserDefaults::standard());
    ASSERT_TRUE(services.reporter);
    QWidget host;
    host.resize(800, 600);
    int closed = 0;
    services.reporter->openReport(sampleRecord(), &host, [&] { ++closed; });
    // The overlay is looked up among the host's descendants, which shows that the sheet opened
    // inside the page and not as a window of its own.
    auto* overlay = host.findChild<SheetOverlay*>();
    ASSERT_NE(overlay, nullptr) << "the report opened no sheet";
    auto* sheet = qobject_cast<DictationReportSheet*>(overlay->sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->card()->cancelButton()->trigger();
    // Cancelling ends in the same close callback that was given to openReport, and runs it exactly
    // once.
    EXPECT_EQ(closed, 1);
}

} // namespace
