#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// What the caret locator reads of the focused text element through the accessibility layer.
// Rectangles are global, origin at the top-left corner of the primary screen, y downward. Text
// positions count UTF-16 units. Every read may be unknown (nothing exposed, a missed deadline, a
// wrong type). A password field answers nothing about its text, its caret or its fonts.
class CaretAccess {
public:
    struct Application {
        QString name;
        std::optional<QString> appId; // the key of the per-application tables
        qint64 pid = 0;
    };

    struct Value {
        enum class Kind { Failed, Absent, NotText, Text };
        Kind kind = Kind::Failed;
        QString text;
    };

    // The font attributes of a run of text, as far as the application reports them.
    struct Font {
        std::optional<QString> family;
        std::optional<double> size; // points
        std::optional<int> weight; // 100 … 900
    };

    class Element {
    public:
        virtual ~Element() = default;
        [[nodiscard]] virtual bool isPassword() = 0;
        [[nodiscard]] virtual std::optional<QRectF> frame() = 0;
        [[nodiscard]] virtual std::unique_ptr<Element> parent() = 0;
        [[nodiscard]] virtual Value value() = 0;
        [[nodiscard]] virtual std::optional<int> characterCount() = 0;
        [[nodiscard]] virtual std::optional<int> selectedLocation() = 0;
        [[nodiscard]] virtual std::optional<QRectF> boundsForRange(int location, int length) = 0;
        [[nodiscard]] virtual std::optional<QRectF> windowFrame() = 0;
        [[nodiscard]] virtual std::optional<QString> windowTitle() = 0;
        [[nodiscard]] virtual std::optional<Font> fontAt(int location, int length) = 0;
    };

    virtual ~CaretAccess() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    [[nodiscard]] virtual std::optional<Application> frontmostApplication() = 0;
    // Null when nothing has the focus or nothing answers in time.
    [[nodiscard]] virtual std::unique_ptr<Element> focusedElement() = 0;
    // Asks an application to build its full accessibility tree (browser-based applications build it
    // only on request). The two result codes (0: done); none where this layer cannot ask.
    [[nodiscard]] virtual std::optional<std::pair<int, int>> enableFullTree(qint64 pid) = 0;

    static std::shared_ptr<CaretAccess> makeNull();
};
