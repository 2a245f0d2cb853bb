#pragma once

#include "learning/ReviewerEnvironment.h"

// The program's: the current account's scope, files and dictionary, and the backend's upload route.
class DesktopReviewerEnvironment final : public ReviewerEnvironment {
public:
    [[nodiscard]] QString scope() const override;
    [[nodiscard]] QString learnedCorrectionsFile() const override;
    [[nodiscard]] QString rewardLogFile() const override;
    [[nodiscard]] QStringList userTerms() const override;
    [[nodiscard]] bool localDataStorageEnabled() const override;
    [[nodiscard]] QUrl uploadURL() const override;
    [[nodiscard]] HttpResult send(const HttpRequest& request) override;
};
