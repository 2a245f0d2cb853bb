#pragma once

#include "assistant/AssistantChatRequest.h"
#include "mainwindow/MainSection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class MainSectionRouting;
class UserDefaults;

// What performing an action did: its result line, translated, and whether the change was made.
struct AssistantActionResult {
    QString line;
    bool succeeded = true;

    static AssistantActionResult done(QString line) { return { std::move(line), true }; }
    static AssistantActionResult failed(QString line) { return { std::move(line), false }; }
    bool operator==(const AssistantActionResult&) const = default;
};

// One thing the assistant may do to the program, converted strictly from the server's record.
struct AssistantAction {
    enum class Kind { openSection, setStyleLevel, addDictionaryTerms, removeDictionaryTerm, addSnippet };
    Kind kind = Kind::openSection;
    MainSection section = MainSection::dictation; // openSection
    QString level; // setStyleLevel: none, light or medium
    QStringList terms; // addDictionaryTerms: 1 to 20
    QString term; // removeDictionaryTerm
    QString trigger; // addSnippet
    QString text; // addSnippet

    bool operator==(const AssistantAction&) const = default;

    // None when the record is not a valid action.
    [[nodiscard]] static std::optional<AssistantAction> from(const AuthClient::AssistantActionDTO& record);
    [[nodiscard]] static QList<AssistantAction> list(
        const std::optional<QList<AuthClient::AssistantActionDTO>>& records);

    // The proposal line, translated.
    [[nodiscard]] QString summary() const;
    // Performs the action (main thread) and reports what it did; a change that could not be saved
    // is a failure. A section opens through the main window's sections; a setting changes in defaults.
    [[nodiscard]] AssistantActionResult perform(MainSectionRouting& sections, UserDefaults& defaults) const;
};

// "none", "light", "medium" as the user reads them; any other text unchanged.
[[nodiscard]] QString cleanupLevelLabel(const QString& level);

// Sets one snippet in the current account's snippets file, written atomically. A file that holds
// something other than snippets is never overwritten: false with the reason then.
[[nodiscard]] bool storeSnippet(const QString& path, const QString& trigger, const QString& text, QString* error);
[[nodiscard]] QString currentSnippetsPath(const UserDefaults& defaults);
