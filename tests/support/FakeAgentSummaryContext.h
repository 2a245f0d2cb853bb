#pragma once

#include "agent/bridge/AgentSummaryContext.h"

#include <memory>

// A summary client's token and language as the test sets them; they may change while the client holds them.
class FakeAgentSummaryContext final : public AgentSummaryContext {
public:
    FakeAgentSummaryContext(std::optional<QString> token, QString language)
        : tokenValue(std::move(token))
        , languageValue(std::move(language))
    {
    }
    [[nodiscard]] static std::shared_ptr<FakeAgentSummaryContext> make(const QString& token, const QString& language)
    {
        return std::make_shared<FakeAgentSummaryContext>(token, language);
    }
    [[nodiscard]] std::optional<QString> token() const override { return tokenValue; }
    [[nodiscard]] QString language() const override { return languageValue; }

    std::optional<QString> tokenValue;
    QString languageValue;
};
