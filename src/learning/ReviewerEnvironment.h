#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

struct HttpRequest;
struct HttpResult;

// What the self-improving review reads of the current account and where it sends the words it found.
class ReviewerEnvironment {
public:
    virtual ~ReviewerEnvironment() = default;

    // The account whose lists and review date are used.
    [[nodiscard]] virtual QString scope() const = 0;
    [[nodiscard]] virtual QString learnedCorrectionsFile() const = 0;
    [[nodiscard]] virtual QString rewardLogFile() const = 0;
    [[nodiscard]] virtual QStringList userTerms() const = 0;
    [[nodiscard]] virtual bool localDataStorageEnabled() const = 0;
    [[nodiscard]] virtual QUrl uploadURL() const = 0;
    // Runs on the upload queue.
    [[nodiscard]] virtual HttpResult send(const HttpRequest& request) = 0;
};
