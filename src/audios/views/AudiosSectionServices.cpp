#include "audios/views/AudiosSectionServices.h"

#include "audios/views/AudiosSignIn.h"
#include "audios/views/RecordAudioFiles.h"
#include "mainwindow/home/HomeSavePanel.h"

SlotInventory AudiosSectionServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    // zone is a value, not a slot.
    const auto& [history, syncer, toasts, clipboard, audioFiles, audioTools, savePanel, player, signIn, summarizer,
        defaults, background, mainThread, frames, zone]
        = *this;
    return SlotInventory("AudiosSectionServices")
        .slot("history", history)
        .slot("syncer", syncer)
        .slot("toasts", toasts)
        .slot("clipboard", clipboard)
        .role("audioFiles", audioFiles)
        .slot("audioTools", audioTools)
        .role("savePanel", savePanel)
        .slot("player", player)
        .role("signIn", signIn)
        .slot("summarizer", summarizer)
        .slot("defaults", defaults)
        .slot("background", background)
        .slot("mainThread", mainThread)
        .slot("frames", frames);
}
