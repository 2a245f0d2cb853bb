#pragma once

#include "overlay/ListeningLevel.h"

#include <QPointer>

class AppDelegate;

// The level of the delegate's recorder; none once the delegate is gone.
class RecorderListeningLevel final : public ListeningLevel {
public:
    explicit RecorderListeningLevel(AppDelegate& delegate);
    [[nodiscard]] float level() const override;

private:
    QPointer<AppDelegate> m_delegate;
};
