#pragma once

#include <QColor>

class UserDefaults;

// The colour set of the agent card: background, edge bands, ink, wordmark, activity dots and the
// selected answer row. Chosen by "agentHUDGlass" (scuro, chiaro, tinto or automatic); the automatic
// look and the notch card follow the resting bar's colour ("restingBarColor"), as the store given holds them.
struct AgentHUDGlass {
    bool dark = true;
    QColor fill;
    QColor topLine;
    QColor bottomLine;
    double topLineWidth = 0;
    QColor ink;
    QColor brand;
    QColor dot;
    QColor primaryBg;
    QColor primaryFg;
    QColor plainBg;
    QColor plainLine;
    QColor plainFg;
    bool watermark = false;

    // 0 scuro, 1 chiaro, 2 tinto.
    static AgentHUDGlass preset(int index);
    // The automatic look over a plain background (no system glass material on this desktop).
    static AgentHUDGlass autoVibrancy(const QColor& bar);
    // The black card under the notch.
    static AgentHUDGlass restingBarFor(const QColor& bar);
    // The bar colour from the stored "restingBarColor" (#1B1C1E when absent): itself when bright
    // (luminance above 0.45), white otherwise and when unreadable.
    static QColor barColor(const UserDefaults& defaults);
    static AgentHUDGlass current(const UserDefaults& defaults);
    static AgentHUDGlass restingBar(const UserDefaults& defaults);

    bool operator==(const AgentHUDGlass&) const = default;
};
