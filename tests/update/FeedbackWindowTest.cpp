/*
 * Drives the feedback form, its window, the request for feedback and the release notes by direct
 * calls, without clicks. In most tests the outside world is replaced: Form holds back each send's
 * completion until the test answers it, and Alerts answers each alert at once with a chosen
 * button. One test joins the form to the real client and a backend process to cover the whole
 * path. The prompt tests pass the date in as an argument, so thirty days go by without waiting.
 */
#include "core/SettingsKeys.h"
#include "update/FeedbackClient.h"
#include "update/FeedbackPrompt.h"
#include "update/FeedbackView.h"

#include "core/Settings.h"
#include "platform/UserDefaults.h"
#include "support/BackendProcess.h"
#include "support/DesktopTestHelpers.h"
#include "support/PlantedDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A form whose sends the test answers.
struct Form {
    // Completions wait here in the order of their sends; until one is taken and called, the form
    // stays in its sending state.
    QList<std::function<void(bool)>> pending;
    QStringList sent; // "rating|text|email"
    FeedbackView view { nullptr, [] {} };
    Form()
    {
        // The lambda keeps a pointer to this Form, so a Form must not be copied or moved once it
        // is built.
        view.setSender([this](int rating, const QString& text, const QString& email, std::function<void(bool)> done) {
            sent.append(QString::number(rating) + u'|' + text + u'|' + email);
            pending.append(std::move(done));
        });
    }
};

TEST(FeedbackWindow, SendingNeedsStarsOrSomeText)
{
    struct Row {
        const char* name;
        int rating;
        QString text;
        bool enabled;
    };
    // Blanks and tabs do not count as text, but a line break does, although the request body would
    // later trim it away. Stars alone are enough without any text.
    const Row rows[] = {
        { "nothing", 0, QString(), false },
        { "blanks only", 0, QStringLiteral(" \t "), false },
        { "a line break counts as text", 0, QStringLiteral("\n"), true },
        { "a rating alone", 3, QString(), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a new form, because a rating once given cannot be set back to 0.
        Form form;
        form.view.setRating(row.rating);
        form.view.setText(row.text);
        EXPECT_EQ(form.view.canSend(), row.enabled);
        // Called even when sending is not allowed: send() has to refuse by itself and not rely on
        // a disabled button.
        form.view.send();
        EXPECT_EQ(form.sent.size(), row.enabled ? 1 : 0);
    }
}

TEST(FeedbackWindow, StarsChangeButNeverClear)
{
    Form form;
    form.view.setRating(3);
    form.view.setRating(1);
    EXPECT_EQ(form.view.rating(), 1);
    // Zero is the state of a form without stars, and it is ignored once a rating exists, so the 1
    // stays.
    form.view.setRating(0);
    EXPECT_EQ(form.view.rating(), 1);
}

TEST(FeedbackWindow, AFailedSendKeepsTheFormAndARetryClearsTheError)
{
    Form form;
    form.view.setRating(4);
    form.view.setText(QStringLiteral("Bello"));
    form.view.setEmail(QStringLiteral("me@example.com "));
    form.view.send();
    EXPECT_TRUE(form.view.isSending());
    // While a send is under way the form is complete but may not be sent again, which prevents
    // duplicates.
    EXPECT_FALSE(form.view.canSend());
    EXPECT_EQ(form.view.sendLabel(), QStringLiteral("Invio…"));
    // Answers the first send with a failure. Nothing is typed again before the retry, so the
    // second send can only succeed with the fields the form kept.
    form.pending.takeFirst()(false);
    EXPECT_EQ(form.view.error(), QStringLiteral("Invio non riuscito — controlla la connessione e riprova."));
    EXPECT_FALSE(form.view.isSent());
    form.view.send();
    EXPECT_FALSE(form.view.error()) << "the error line goes when the second send starts";
    form.pending.takeFirst()(true);
    EXPECT_TRUE(form.view.isSent());
    // The fields are sent unchanged: the request trims them.
    EXPECT_EQ(form.sent, QStringList(2, QStringLiteral("4|Bello|me@example.com ")));
}

TEST(FeedbackWindow, TheWindowIsMadeOnceAndOnlyHiddenWhenClosed)
{
    FeedbackWindowController controller(UserDefaults::standard());
    controller.show();
    QWidget* first = controller.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Il tuo parere su Quenvale"));
    EXPECT_EQ(first->size(), QSize(FeedbackView::viewWidth, FeedbackView::viewHeight));
    // The rating serves as a marker: finding it again after closing and reopening shows that the
    // view itself survived, not just an equal window.
    controller.view()->setRating(5);
    first->close();
    controller.show();
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(controller.view()->rating(), 5);
    EXPECT_TRUE(first->isVisible());
}

TEST(FeedbackWindow, AMessageReachesTheBackendAndMarksFeedbackGiven)
{
    BackendProcess backend;
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    QTemporaryDir settings;
    UserDefaults store(settings.filePath(QStringLiteral("defaults.json")));
    FeedbackView view(&store, [] {});
    // Takes the place of the form's own sender so that the message goes to the test's backend. The
    // base address is copied into the lambda, while the store is captured by reference and must
    // outlive the view's sends.
    view.setSender([base = backend.baseUrl(), &store](
                       int rating, const QString& text, const QString& email, std::function<void(bool)> done) {
        FeedbackClient::sendFeedback(base, rating, text, email, &store, std::move(done));
    });
    view.setRating(5);
    view.setText(QStringLiteral("Funziona benissimo"));
    view.send();
    // The answer arrives through the event loop, so the flag can be read only after the form
    // reports itself sent.
    ASSERT_TRUE(waitFor([&] { return view.isSent(); }));
    EXPECT_TRUE(store.boolValue(SettingsKeys::feedbackGiven.name()));
}

// The alerts the prompt and the note raise, answered by the test.
struct Alerts final : AlertPresenter {
    QList<UpdateAlert> shown;
    // The index of the button to press; 0 is the one that agrees to give feedback.
    int answer = 1;
    void present(const UpdateAlert& alert, bool, std::function<void(int)> done) override
    {
        shown.append(alert);
        // Answering before present() returns lets the tests check the result on the next line
        // without an event loop.
        done(answer);
    }
    AlertPresenter& presenter() { return *this; }
};

class FeedbackPromptTest : public ::testing::Test {
protected:
    // The test's own settings store, empty at each test.
    QTemporaryDir settings;
    UserDefaults store { settings.filePath(QStringLiteral("defaults.json")) };
    // A fixed date and time, so that the 29 and 30 day steps are exact on whatever day the tests
    // run.
    const QDateTime day0 { QDate(2026, 3, 1), QTime(10, 0), Qt::UTC };
};

TEST_F(FeedbackPromptTest, RegularUsersAreAskedAtMostEveryThirtyDays)
{
    Alerts alerts;
    int opened = 0;
    const auto dictate = [&](const QDateTime& when) {
        // The count goes up before the prompt is considered, so the twentieth dictation is itself
        // the one that asks.
        writeSetting(store, SettingsKeys::dictationCount, readSetting(store, SettingsKeys::dictationCount) + 1);
        FeedbackPrompt::showFeedbackPromptIfDue(alerts.presenter(), store, when, [&] { ++opened; });
    };
    for (int i = 0; i < 19; ++i)
        dictate(day0);
    EXPECT_TRUE(alerts.shown.isEmpty());
    alerts.answer = 0;
    dictate(day0); // the 20th
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0], FeedbackPrompt::promptAlert());
    EXPECT_EQ(opened, 1);
    dictate(day0); // the 21st
    // Day 29 is still inside the pause that began with the first request on day 0; day 30 is the
    // first on which it may ask again.
    dictate(day0.addDays(29));
    EXPECT_EQ(alerts.shown.size(), 1);
    dictate(day0.addDays(30));
    EXPECT_EQ(alerts.shown.size(), 2) << "agreeing without sending asks again after 30 days";
    writeSetting(store, SettingsKeys::feedbackGiven, true);
    // Sixty days after the last request, so the pause is over and only the flag can be holding the
    // prompt back.
    dictate(day0.addDays(90));
    EXPECT_EQ(alerts.shown.size(), 2);
}

TEST_F(FeedbackPromptTest, TheReleaseNotesShowOnceAfterAnUpdate)
{
    UserDefaults& defaults = store;
    Alerts alerts;
    {
        SCOPED_TRACE("first launch: no note, the notes wait");
        writeSetting(defaults, SettingsKeys::pendingChangelog, QStringLiteral("• Uno"));
        // No version has been recorded yet, which marks a first launch: the version is stored, and
        // the notes are left for a later one.
        FeedbackPrompt::showWhatsNew(alerts.presenter(), defaults, QStringLiteral("1.0.0"));
        EXPECT_TRUE(alerts.shown.isEmpty());
        EXPECT_EQ(defaults.stringValue(SettingsKeys::pendingChangelog.name()), QStringLiteral("• Uno"));
        EXPECT_EQ(defaults.stringValue(SettingsKeys::lastSeenVersion.name()), QStringLiteral("1.0.0"));
    }
    {
        SCOPED_TRACE("the launch of another version shows them");
        FeedbackPrompt::showWhatsNew(alerts.presenter(), defaults, QStringLiteral("1.1.0"));
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].title, QStringLiteral("Quenvale 1.1.0 — Cosa c'è di nuovo"));
        EXPECT_EQ(alerts.shown[0].text, QStringLiteral("• Uno"));
        // The notes are removed once shown, so a later update cannot show them again.
        EXPECT_FALSE(defaults.stringValue(SettingsKeys::pendingChangelog.name()));
    }
    {
        SCOPED_TRACE("a second launch of it does not");
        FeedbackPrompt::showWhatsNew(alerts.presenter(), defaults, QStringLiteral("1.1.0"));
        EXPECT_EQ(alerts.shown.size(), 1);
    }
    {
        SCOPED_TRACE("empty notes: the title alone");
        // An empty text is not the same as a missing key: the key exists, so the alert still
        // appears, with nothing under its title.
        writeSetting(defaults, SettingsKeys::pendingChangelog, QString());
        FeedbackPrompt::showWhatsNew(alerts.presenter(), defaults, QStringLiteral("1.2.0"));
        ASSERT_EQ(alerts.shown.size(), 2);
        EXPECT_EQ(alerts.shown[1].text, QString());
    }
}

} // namespace
