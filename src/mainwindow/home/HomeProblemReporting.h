#pragma once

#include "history/TranscriptionRecord.h"

#include <functional>
#include <memory>

class QVToastCenter;
class QWidget;

// The report of a wrong dictation: opens its sheet over the page for a record and calls onClose
// when the sheet is done.
class HomeProblemReporting {
public:
    virtual ~HomeProblemReporting() = default;
    virtual void openReport(const TranscriptionRecord& record, QWidget* host, std::function<void()> onClose) = 0;

    // Until the report sheet exists: says reporting is not available (toast and log line) and closes.
    [[nodiscard]] static std::shared_ptr<HomeProblemReporting> makeNull(QVToastCenter& toasts);
    // The report sheet over the page, sending through the problem report.
    [[nodiscard]] static std::shared_ptr<HomeProblemReporting> makeReal();
};
