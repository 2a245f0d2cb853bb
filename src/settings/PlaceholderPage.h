#pragma once

#include <QWidget>

// A page whose own contents come with a later version: its title, a line saying so and its page id. The MCP
// page already holds the agents group below it.
class PlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& pageId, const QString& title, QWidget* parent = nullptr);
};
