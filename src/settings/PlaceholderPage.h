#pragma once

#include <QWidget>

#include <memory>

class NotchedScreen;

// A page whose own contents come with a later version: its title, a line saying so and its page id. The MCP
// page already holds the agents group below it, whose explainer follows the screens given.
class PlaceholderPage final : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& pageId, const QString& title, std::shared_ptr<const NotchedScreen> screens,
        QWidget* parent = nullptr);
};
