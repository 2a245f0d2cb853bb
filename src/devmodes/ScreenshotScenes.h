#pragma once

#include "uikit/QVTheme.h"
#include "uikit/UIShots.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class AuthSession;
class MainWindowParts;
class NotchedScreen;
class QWidget;
class Scheduler;
class UserDefaults;

// The screenshot mode's scenes of the main window with the demo account's content, one list per group.
// Each shot is one file: its whole name (scheme word included), its size and its scheme. The shots of the
// main window take the program's pages for the sections the demo does not fill.
namespace ScreenshotScenes {

using Shot = UIShots::FileShot;

// What the shots take of the program: the main window's parts, the account session its windows show and the
// settings store they read (both outlive the shots).
struct ProgramParts {
    std::shared_ptr<MainWindowParts> parts;
    AuthSession& session;
    UserDefaults& defaults;
};

// Every section of the main window, the style section per category, the home page's whole column and its
// empty state, and the assistant over the window.
[[nodiscard]] QList<Shot> mainWindowShots(const ProgramParts& program);
// The home page with a dictation being corrected, and after its correction was learned.
[[nodiscard]] QList<Shot> correctionShots(const ProgramParts& program);
// The audios section, the phone-app banner and the states of an imported voice note's sheet.
[[nodiscard]] QList<Shot> audioShots(const ProgramParts& program);

// The settings window's sounds and MCP pages, the MCP connect guide open over them at chosen moments, and
// the agent-mode explainer whole and frame by frame, on the screens given (none: no notch), the pages reading and
// writing the settings in defaults, the explainer playing on the scheduler.
[[nodiscard]] QList<Shot> mcpShots(
    UserDefaults& defaults, AuthSession& session, std::shared_ptr<const NotchedScreen> screens, Scheduler& scheduler);

// The imported voice note of the full run open in its detail sheet, summarised, in both schemes.
[[nodiscard]] QList<Shot> importedAudioShots();

// The probe of the censored text: a sentence plain, then blurred as the locked views hide it, black on
// white at twice the size, as "censored-probe.png". Whether the file was written.
bool writeCensoredProbe(const QString& directory);

// The agent card at the notch: the wings with each alert, the card leaving and closing, the open card in
// each content state and the resting dot; the wings animate on the scheduler.
[[nodiscard]] QList<Shot> notchCardShots(const UserDefaults& defaults, Scheduler& scheduler);

// Renders the shots in order into the folder, stopping the process between two shots when it was
// interrupted. The number of files that could not be written.
int render(const QList<Shot>& shots, const QString& directory);

} // namespace ScreenshotScenes
