#pragma once

#include "dictation/pipeline/AppDelegateState.h"

#include <QString>

#include <functional>

class AppDelegate;
class DispatchQueue;

// What the dictation road needs of the delegate, as plain callables, so the road never depends on
// the delegate's type.
struct PipelineDelegateHooks {
    DispatchQueue* pipelineQueue = nullptr;
    std::function<void(AppDelegateState)> setState;
    std::function<void(const QString& title, const QString& message)> showStatusWarning;
    std::function<void()> showSignInCard;
    std::function<void()> showWelcomeCard;
    std::function<void()> openSettings;
};

// Every hook holds the delegate weakly and does nothing once it is gone.
PipelineDelegateHooks makePipelineDelegateHooks(AppDelegate& delegate);
