#pragma once

#include "connectors/McpTypes.h"

#include <QList>
#include <QPointF>
#include <QWidget>

#include <optional>

class QPainter;

// Keyframes with an ease-in-out cubic between them.
namespace QVMotion {
struct Key {
    double t = 0;
    QPointF p;
};
[[nodiscard]] QPointF sample(const QList<Key>& keys, double t);
} // namespace QVMotion

// One frame of the mock desktop at t seconds (0 to 11), drawn into a 560 by 320 scene.
namespace MCPDesktopScene {
[[nodiscard]] QPointF cursorPoint(double t);
[[nodiscard]] double spring(double u);
void paint(QPainter& painter, ConnectorsClient::MCPConnectKind kind, double t, bool dark);
} // namespace MCPDesktopScene

// The looping mock desktop; fixedTime freezes it (the screenshot mode).
class MCPDesktopAnimation final : public QWidget {
public:
    explicit MCPDesktopAnimation(ConnectorsClient::MCPConnectKind kind, QWidget* parent = nullptr);
    static std::optional<double>& fixedTime();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConnectorsClient::MCPConnectKind m_kind;
    qint64 m_start;
};
