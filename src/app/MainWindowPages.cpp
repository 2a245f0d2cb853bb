/*
 * Makes the widget for a main window section: the dictation home for dictation, a placeholder for
 * the others. homePage() completes the shared services with audio and navigation callbacks and
 * moves them into the view.
 */
#include "app/MainWindowPages.h"

#include "dictation/AudioArchive.h"
#include "dictation/pipeline/PipelineServices.h"
#include "mainwindow/MainNavigator.h"
#include "mainwindow/SectionPlaceholderPage.h"
#include "mainwindow/home/DictationHomeServices.h"
#include "mainwindow/home/DictationHomeView.h"
#include "platform/AudioTools.h"
#include "platform/Facility.h"

namespace {

AudioArchive::RecordRef archiveRef(const TranscriptionRecord& record)
{
    return { record.id, record.audioFile };
}

QWidget* homePage(QWidget* parent)
{
    // A local copy, so the callbacks set below belong to this page and leave the shared set alone.
    DictationHomeServices services = DictationHomeServices::shared();
    services.audioURL = [](const TranscriptionRecord& record) { return sharedAudioArchive().audioURL(archiveRef(record)); };
    services.deleteAudio = [](const TranscriptionRecord& record) { sharedAudioArchive().deleteAudio(archiveRef(record)); };
    services.audioTools = Facility<AudioTools>::get();
    services.selectSection = [](const QString& raw) {
        // A name that matches no section is ignored and the current one stays.
        if (const auto section = MainSections::fromRawValue(raw))
            MainNavigator::shared().setSection(*section);
    };
    return new DictationHomeView(std::move(services), std::nullopt, parent);
}

} // namespace

namespace MainWindowPages {

MainPageFactory factory()
{
    // Captures nothing, so the factory can be copied and kept freely; each call makes a new
    // widget.
    return [](MainSection section, QWidget* parent) -> QWidget* {
        // Each section's page joins here when its subsystem lands.
        if (section == MainSection::dictation)
            return homePage(parent);
        return new SectionPlaceholderPage(section, parent);
    };
}

} // namespace MainWindowPages
