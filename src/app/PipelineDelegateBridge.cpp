#include "app/PipelineDelegateBridge.h"

#include "app/AppDelegate.h"

#include <QPointer>

PipelineDelegateHooks makePipelineDelegateHooks(AppDelegate& delegate)
{
    QPointer<AppDelegate> weak(&delegate);
    PipelineDelegateHooks hooks;
    hooks.pipelineQueue = &delegate.pipelineQueue();
    hooks.setState = [weak](AppDelegateState state) {
        if (weak)
            weak->setState(state);
    };
    hooks.showStatusWarning = [weak](const QString& title, const QString& message) {
        if (weak)
            weak->showStatusWarning(title, message);
    };
    hooks.showSignInCard = [weak] {
        if (weak)
            weak->showSignInCard();
    };
    hooks.showWelcomeCard = [weak] {
        if (weak)
            weak->showWelcomeCard();
    };
    hooks.openSettings = [weak] {
        if (weak)
            weak->openSettings();
    };
    return hooks;
}
