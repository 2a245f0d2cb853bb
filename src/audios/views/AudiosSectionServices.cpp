#include "audios/views/AudiosSectionServices.h"

SlotInventory AudiosSectionServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    // zone is a value, not a slot.
    const auto& [history, syncer, toasts, clipboard, audioURL, archiveFile, deleteAudio, audioTools, runSavePanel,
        player, signedIn, summarizer, openSignIn, defaults, background, zone]
        = *this;
    return SlotInventory("AudiosSectionServices")
        .slot("history", history)
        .slot("syncer", syncer)
        .slot("toasts", toasts)
        .slot("clipboard", clipboard)
        .slot("audioURL", audioURL)
        .slot("archiveFile", archiveFile)
        .slot("deleteAudio", deleteAudio)
        .slot("audioTools", audioTools)
        .slot("runSavePanel", runSavePanel)
        .slot("player", player)
        .slot("signedIn", signedIn)
        .slot("summarizer", summarizer)
        .slot("openSignIn", openSignIn)
        .slot("defaults", defaults)
        .slot("background", background);
}
