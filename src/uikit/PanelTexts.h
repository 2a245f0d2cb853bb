#pragma once

#include <QString>

class QWidget;

// The small texts that finish a settings page.
namespace PanelTexts {

// An explanatory line under a card: 12 pt at 64 %, wrapping, full width.
[[nodiscard]] QWidget* caption(const QString& text);
// A note at the foot of a page: like a caption, at most 720 wide, 2 in from the leading edge.
[[nodiscard]] QWidget* footnote(const QString& text);
// Two texts at the two ends of a footer line at most 720 wide.
[[nodiscard]] QWidget* footerLinks(const QString& left, const QString& right);
// Free content padded like a row (20 on every side), full width.
[[nodiscard]] QWidget* block(QWidget* content);

} // namespace PanelTexts
