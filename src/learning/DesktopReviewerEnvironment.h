#pragma once

#include "learning/ReviewerEnvironment.h"

class UserDefaults;

// The program's: the current account's scope, files and dictionary, and the backend's upload route.
class DesktopReviewerEnvironment final : public ReviewerEnvironment {
public:
    // The account's scope, files, dictionary and storage choice are read from the store given, which must outlive it.
    explicit DesktopReviewerEnvironment(const UserDefaults& defaults)
        : m_defaults(defaults)
    {
    }
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString learnedCorrectionsFile() const override;
    [[nodiscard]] QString rewardLogFile() const override;
    [[nodiscard]] QStringList userTerms() const override;
    [[nodiscard]] bool localDataStorageEnabled() const override;
    [[nodiscard]] QUrl uploadURL() const override;
    [[nodiscard]] HttpResult send(const HttpRequest& request) override;

private:
    const UserDefaults& m_defaults;
};
