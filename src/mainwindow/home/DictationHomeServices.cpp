/*
 * Assembles the services the home page works with and lists them for the wiring check. The factory
 * fills one part of the bundle from its arguments and from process-wide objects, and the caller
 * adds the rest before the page takes the bundle over. The inventory then pairs the bundle's
 * members with their names, so a slot left empty can be reported by name.
 */
#include "mainwindow/home/DictationHomeServices.h"

#include "account/AuthSession.h"
#include "mainwindow/home/HomeAudioPlaying.h"
#include "mainwindow/home/HomeDictationAudio.h"
#include "mainwindow/home/HomeFeedbackSending.h"
#include "mainwindow/home/HomeProblemReporting.h"
#include "mainwindow/home/HomeReadings.h"
#include "mainwindow/home/HomeSavePanel.h"
#include "mainwindow/MainSectionRouting.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "uikit/QVToastCenter.h"

DictationHomeServices DictationHomeServices::shared(std::shared_ptr<HomeAudioPlaying> player, AuthSession* session,
    std::shared_ptr<Clipboard> clipboard, Scheduler& scheduler, UserDefaults& defaults)
{
    DictationHomeServices s;
    s.session = session;
    s.toasts = &QVToastCenter::shared();
    s.clipboard = std::move(clipboard);
    s.player = std::move(player);
    s.reporter = HomeProblemReporting::makeReal();
    s.feedback = HomeFeedbackSending::makeReal(defaults);
    s.clock = &Clock::system();
    // The session, scheduler and settings are kept as plain pointers, so they must outlive the
    // bundle and the page that receives it.
    s.scheduler = &scheduler;
    s.defaults = &defaults;
    return s;
}

// The binding matches names to members by position, so it must follow the order of declaration in
// the header. Two members of one type swapped there would still compile here and be reported under
// each other's names.
SlotInventory DictationHomeServices::slotInventory() const
{
    // A structured binding of every member: a member added to the bundle must be named here.
    // learnedCorrectionsFile and zone are values, not slots.
    const auto& [history, readings, session, toasts, clipboard, audio, audioTools, savePanel, player, reporter,
        feedback, learnedCorrectionsFile, sections, clock, scheduler, defaults, zone]
        = *this;
    return SlotInventory("DictationHomeServices")
        .slot("history", history)
        .role("readings", readings)
        .slot("session", session)
        .slot("toasts", toasts)
        .slot("clipboard", clipboard)
        .role("audio", audio)
        .slot("audioTools", audioTools)
        .role("savePanel", savePanel)
        .slot("player", player)
        .slot("reporter", reporter)
        .slot("feedback", feedback)
        .role("sections", sections)
        .slot("clock", clock)
        .slot("scheduler", scheduler)
        .slot("defaults", defaults);
}
