#pragma once

// Every scroll area of the program keeps the control that takes the keyboard's focus in view: Tab into a page
// scrolled elsewhere scrolls it to the control, through every area the control sits in, innermost first. A click
// needs no scrolling (the control was where the pointer is) and scrolls nothing.
namespace ScrollFollowsFocus {

// Starts following the focus for the whole application; once is enough, more calls do nothing.
void install();

} // namespace ScrollFollowsFocus
