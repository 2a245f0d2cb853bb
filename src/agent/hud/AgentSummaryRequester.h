#pragma once

#include "agent/bridge/AgentSummaryClient.h"

#include <QString>

#include <functional>

// Where the notch card's summary lines come from. Main thread only.
class AgentSummaryRequester {
public:
    using Done = std::function<void(const QString&)>;
    virtual ~AgentSummaryRequester() = default;
    // Asks for one card's line: done may come at once and again later with a better line.
    virtual void request(const AgentSummaryRequest& request, Done done) = 0;
};

// Answers every request at once with one text: for the developer modes and tests that ask no backend.
class FixedSummaryRequester final : public AgentSummaryRequester {
public:
    explicit FixedSummaryRequester(QString text)
        : m_text(std::move(text))
    {
    }
    void request(const AgentSummaryRequest&, Done done) override { done(m_text); }

private:
    QString m_text;
};
