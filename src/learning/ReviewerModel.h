#pragma once

#include <QString>

#include <optional>

// The language model that reviews the dictations: a prompt in, its reply out (none when no model answered).
class ReviewerModel {
public:
    virtual ~ReviewerModel() = default;
    [[nodiscard]] virtual std::optional<QString> answer(const QString& prompt) = 0;
};
