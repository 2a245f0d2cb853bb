#pragma once

#include <QString>

// The notice under one history row after a saved correction.
struct HomeRowNotice {
    enum class Kind { learned, forgotten };
    QString id;
    Kind kind = Kind::learned;
    bool operator==(const HomeRowNotice&) const = default;
};
