#pragma once

class QString;
class QWidget;

// Shows a program window in front of the others: a minimized window comes back to its normal size, a hidden one
// shows, and it takes the focus (a newly mapped one from the window manager). Every opener of a window goes
// through here.
void bringWindowToFront(QWidget* window);

// Shows a window the program opens on its own (a notice, a prompt, an offer) at the next quiet moment, without
// taking the keyboard from the application the user is in; while another application is in front, a desktop
// notification with the window's title says it is waiting (through the notifications the start gave
// QuietMoments). The user's click brings it forward.
void presentUnasked(QWidget* window, const QString& title);

// Before a window or dialog first shows: its size fits its content at its width (wrapped texts at their real height,
// not the height of their narrowest form) and the available area of its screen, and it stands centred on its parent
// window when that is on screen, else on the screen under the pointer.
void fitAndCentre(QWidget* window);
