#pragma once

#include "audios/summary/ImportedAudioSummaryModel.h"

#include <functional>
#include <utility>

// A summary model that answers each request through the test's function (on the summarizer's worker thread).
class AnsweringSummaryModel final : public ImportedAudioSummaryModel {
public:
    using Answer = std::function<ImportedAudioAIResult<QString>(const QString& prompt, const QString& token)>;
    explicit AnsweringSummaryModel(Answer answer)
        : m_answer(std::move(answer))
    {
    }
    [[nodiscard]] ImportedAudioAIResult<QString> request(const QString& prompt, const QString& token) const override
    {
        return m_answer(prompt, token);
    }

private:
    Answer m_answer;
};
