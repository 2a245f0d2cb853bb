/*
 * Compile-time lengths and text sizes that keep the settings widgets on one common layout; there
 * is no state, so a change takes effect wherever a constant is used.
 */
#pragma once

// The rhythm of settings pages, shared by their widgets and read by tests.
namespace PanelMetrics {

constexpr double pageLeft = 40;
constexpr double pageRight = 40;
constexpr double pageTop = 34;
constexpr double pageBottom = 44;
constexpr double pageSpacing = 22;
constexpr double titlePoints = 33;
constexpr double titleTracking = -0.4;
constexpr double headerBottom = 2;
// PanelTexts casts this, subheadLeading and blockPadding to int, so a fraction added to them would
// be cut off there.
constexpr double groupMaxWidth = 720;
constexpr double groupSpacing = 10;
constexpr double groupRadius = 16;
constexpr double subheadPoints = 15;
constexpr double subheadLeading = 2;
constexpr double separatorInset = 20;
constexpr double rowPaddingH = 20;
constexpr double rowPaddingV = 15;
constexpr double rowSpacing = 14;
constexpr double rowTextSpacing = 5;
constexpr double rowTitlePoints = 14;
constexpr double rowIconSpacing = 7;
constexpr double captionPoints = 12;
constexpr double blockPadding = 20;

} // namespace PanelMetrics
