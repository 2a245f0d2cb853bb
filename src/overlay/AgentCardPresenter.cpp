/*
 * Lists the presenter's ten signals by name, each with whether a receiver is connected at the
 * moment of the call, so the answer is only useful once the wiring is done.
 */
#include "overlay/AgentCardPresenter.h"

#include <QMetaMethod>

SlotInventory AgentCardPresenter::slotInventory() const
{
    // QObject keeps isSignalConnected() protected, so the question has to be asked from inside the
    // class.
    const auto heard = [this](auto signal) { return isSignalConnected(QMetaMethod::fromSignal(signal)); };
    return SlotInventory("AgentCardPresenter")
        .slot("aboutToOpen", heard(&AgentCardPresenter::aboutToOpen))
        .slot("barTakenOver", heard(&AgentCardPresenter::barTakenOver))
        .slot("opened", heard(&AgentCardPresenter::opened))
        .slot("aboutToClose", heard(&AgentCardPresenter::aboutToClose))
        .slot("closed", heard(&AgentCardPresenter::closed))
        .slot("actionChosen", heard(&AgentCardPresenter::actionChosen))
        .slot("hovered", heard(&AgentCardPresenter::hovered))
        .slot("swipedAway", heard(&AgentCardPresenter::swipedAway))
        .slot("clicked", heard(&AgentCardPresenter::clicked))
        .slot("resizeStepped", heard(&AgentCardPresenter::resizeStepped));
}
