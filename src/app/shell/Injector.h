#pragma once

#include <QString>
#include <memory>

// Pasting text into the focused application.
// Its owner's subsystem provides the real implementation; makeNull() does nothing and answers no.
class Injector {
public:
    virtual ~Injector() = default;
    virtual void pasteText(const QString& text) = 0;

    [[nodiscard]] static std::shared_ptr<Injector> makeNull();
};
