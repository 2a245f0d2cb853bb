/*
 * Checks how an application's identifier and the text before the caret shape dictated text. Tables
 * of rows drive the identifier lookup, the clean-up for a context and the choice of the first
 * letter's case, with a trace naming the failing row. The override test instead works in sequence
 * on the shared standard defaults, each write setting up the expectation after it. The last test
 * reads the caret text from a fake focused field, the kind of value the case adjustment takes as
 * its optional "before".
 */
#include "core/AppContext.h"
#include "core/SettingsKeys.h"

#include "platform/Facility.h"
#include "platform/UserDefaults.h"
#include "support/FakeDesktop.h"
#include "support/PlantedDefaults.h"

#include <gtest/gtest.h>

namespace {
class AppContextTest : public ::testing::Test {
protected:
    // Overrides written by one test live in the process-wide defaults. Left there, a stored entry
    // for com.apple.mail could change the lookups of a test that runs later in the same process.
    void TearDown() override { UserDefaults::standard().removeAll(); }
};
// The result always holds a value, so id("") is a present but empty identifier, a different input
// from std::nullopt. The table covers both, and both end as standard and general.
std::optional<QString> id(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST_F(AppContextTest, ContextAndDomainOfIdentifiers)
{
    struct Row {
        std::optional<QString> id;
        AppContext::Value context;
        DictationDomain domain;
    };
    const QList<Row> rows = {
        { id("com.apple.Terminal"), AppContext::terminal, DictationDomain::dev },
        { id("com.jetbrains.intellij"), AppContext::code, DictationDomain::dev },
        { id("com.tinyspeck.slackmacgap"), AppContext::message, DictationDomain::general },
        { id("com.example.unknown"), AppContext::standard, DictationDomain::general },
        { std::nullopt, AppContext::standard, DictationDomain::general },
        { id(""), AppContext::standard, DictationDomain::general },
        { id("com.microsoft.VSCode"), AppContext::code, DictationDomain::dev },
        // Linux identities beside the macOS ones
        { id("org.gnome.Terminal"), AppContext::terminal, DictationDomain::dev },
        { id("xterm"), AppContext::terminal, DictationDomain::dev },
        { id("code"), AppContext::code, DictationDomain::dev },
        { id("jetbrains-pycharm"), AppContext::code, DictationDomain::dev },
        { id("org.telegram.desktop"), AppContext::message, DictationDomain::general },
        { id("org.mozilla.firefox"), AppContext::standard, DictationDomain::general },
    };
    // Context and domain are checked separately because they don't map one to one: terminal and
    // code both give dev, while message and standard both give general.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(AppContext::forBundleID(row.id), row.context);
        EXPECT_EQ(dictationDomain(row.id), row.domain);
    }
    EXPECT_TRUE(AppContext::isMailApp(id("com.apple.mail")));
    EXPECT_TRUE(AppContext::isMailApp(id("org.mozilla.Thunderbird")));
    EXPECT_FALSE(AppContext::isMailApp(id("com.tinyspeck.slackmacgap")));
    EXPECT_FALSE(AppContext::isMailApp(std::nullopt));
}

TEST_F(AppContextTest, UserOverrides)
{
    auto& d = UserDefaults::standard();
    writeSetting(d, SettingsKeys::contextOverrides,
        QMap<QString, QString> { { QStringLiteral("com.apple.mail"), QStringLiteral("code") } });
    EXPECT_EQ(AppContext::forBundleID(id("com.apple.mail")), AppContext::code);
    // The stored word is not the enumerator's name: "chat" selects AppContext::message.
    writeSetting(d, SettingsKeys::contextOverrides,
        QMap<QString, QString> { { QStringLiteral("com.apple.mail"), QStringLiteral("chat") } });
    EXPECT_EQ(AppContext::forBundleID(id("com.apple.mail")), AppContext::message);
    // This key differs from the identifier looked up only in its capital M, and code is not
    // returned, so override keys match by exact case.
    writeSetting(d, SettingsKeys::contextOverrides,
        QMap<QString, QString> { { QStringLiteral("com.apple.Mail"), QStringLiteral("code") } });
    EXPECT_EQ(AppContext::forBundleID(id("com.apple.mail")), AppContext::message);
    writeSetting(d, SettingsKeys::domainOverrides,
        QMap<QString, QString> { { QStringLiteral("com.apple.mail"), QStringLiteral("legal") } });
    EXPECT_EQ(dictationDomain(id("com.apple.mail")), DictationDomain::legal);
    // Planted directly because the typed setting takes only strings. The number 3 is not accepted
    // as a domain, and the lookup gives general instead of failing.
    plantStoredValue(d, SettingsKeys::domainOverrides.name(), QVariantMap { { QStringLiteral("com.apple.mail"), 3 } });
    EXPECT_EQ(dictationDomain(id("com.apple.mail")), DictationDomain::general);
}

TEST_F(AppContextTest, Adapt)
{
    struct Row {
        QString text;
        AppContext::Value context;
        QString expected;
    };
    // Code loses a single final full stop but keeps an ellipsis. Terminal also lowers the first
    // letter, accented ones included, so "Ls -la." becomes "ls -la"; README.md keeps its capitals.
    const QList<Row> rows = {
        { QStringLiteral("git status."), AppContext::code, QStringLiteral("git status") },
        { QStringLiteral("Wait..."), AppContext::code, QStringLiteral("Wait...") },
        { QStringLiteral("Ls -la."), AppContext::terminal, QStringLiteral("ls -la") },
        { QStringLiteral("README.md"), AppContext::terminal, QStringLiteral("README.md") },
        { QStringLiteral("Cd src"), AppContext::terminal, QStringLiteral("cd src") },
        { QStringLiteral("A"), AppContext::terminal, QStringLiteral("a") },
        { QStringLiteral("Ciao."), AppContext::message, QStringLiteral("Ciao.") },
        { QStringLiteral("Èlite."), AppContext::terminal, QStringLiteral("èlite") },
        { QString(), AppContext::terminal, QString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(AppContext::adapt(row.text, row.context), row.expected);
    }
}

TEST_F(AppContextTest, AdjustCaseToCaret)
{
    struct Row {
        const char* name;
        QString text;
        std::optional<QString> before;
        QStringList terms;
        QString expected;
    };
    // A sentence end raises the first letter and a comma lowers it, except for "I", mixed-case
    // words and known terms, which match whatever their case ("milano" protects "Milano"). Opening
    // quotes are stepped over: after "Fine…" and a line break, «ciao» becomes «Ciao». With empty
    // or absent preceding text nothing changes.
    const QList<Row> rows = {
        { "after a full stop", QStringLiteral("poi esco"), QStringLiteral("Ho finito. "), {},
            QStringLiteral("Poi esco") },
        { "after a comma", QStringLiteral("Poi esco"), QStringLiteral("Ho finito, "), {}, QStringLiteral("poi esco") },
        { "I stays", QStringLiteral("I think"), QStringLiteral("well, "), {}, QStringLiteral("I think") },
        { "mixed case stays", QStringLiteral("GitHub è giù"), QStringLiteral("ok, "), {},
            QStringLiteral("GitHub è giù") },
        { "known term stays", QStringLiteral("Milano domani"), QStringLiteral("vado, "), { QStringLiteral("milano") },
            QStringLiteral("Milano domani") },
        { "empty before", QStringLiteral("Poi"), QString(), {}, QStringLiteral("Poi") },
        { "no before", QStringLiteral("Poi"), std::nullopt, {}, QStringLiteral("Poi") },
        { "quote skipped", QStringLiteral("«ciao»"), QStringLiteral("Fine…\n"), {}, QStringLiteral("«Ciao»") },
        { "no letter", QStringLiteral("42"), QStringLiteral("a, "), {}, QStringLiteral("42") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(adjustCaseToCaret(row.text, row.before, row.terms), row.expected);
    }
}

// The field is read through the accessibility the caller holds, never through the installed one.
TEST_F(AppContextTest, TextBeforeCaretNeverFromPasswordFields)
{
    FakeAccessibility ax;
    auto field = FakeAccessibility::emptyField(QStringLiteral("AXTextField"));
    field.textBeforeCaret = QStringLiteral("Hello");
    ax.setFocused(field);
    EXPECT_EQ(focusedTextBeforeCaret(ax), QStringLiteral("Hello"));
    // The field still carries "Hello", so the missing result comes from the password flag alone.
    field.isPassword = true;
    ax.setFocused(field);
    EXPECT_EQ(focusedTextBeforeCaret(ax), std::nullopt);
    ax.setFocused(std::nullopt);
    EXPECT_EQ(focusedTextBeforeCaret(ax), std::nullopt);
}
