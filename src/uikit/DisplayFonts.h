#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <optional>

// The serif display faces of page titles. Each face is a font file of the resources' "onboarding"
// folder or, without it, the installed face that stands in for it (fontconfig, through Qt's font
// database); a face found neither way leaves its titles in the system serif, medium weight.
class DisplayFonts final {
public:
    struct Face {
        QString fileName; // without ".ttf"
        QString installedFamily; // empty: no stand-in
        bool italic = false;
    };
    static const std::array<Face, 4>& faces();

    // Registers every face once per process (later calls only read the result).
    static void registerDisplayFonts();
    // The family each face was registered under, in the order of faces(); none when it failed.
    [[nodiscard]] static std::optional<QString> faceName(int index);
    [[nodiscard]] static int registrationCount();

    // Pure choice, for tests: the title font for a size given the face's family (none: the fall-back).
    [[nodiscard]] static QFont titleFont(double pointSize, const std::optional<QString>& family, bool italic);
};

[[nodiscard]] QFont displayTitleFont(double pointSize);
[[nodiscard]] QFont displayItalicFont(double pointSize);
