#pragma once

#include <QString>

#include <memory>
#include <optional>

// The focused element of the focused application, as far as it exposes itself. Every answer may be
// unknown (an application that exposes nothing, a call that missed its short deadline): callers
// take their fall-back then. A password field's text is never read.
class Accessibility {
public:
    struct FocusedElement {
        QString elementId; // stable while the same element keeps the focus
        QString role; // AXTextField, AXTextArea, AXComboBox, AXSearchField, AXSecureTextField or another AX name
        bool isPassword = false;
        std::optional<int> characterCount; // UTF-16 units
        std::optional<int> caretOffset; // UTF-16 units
        std::optional<bool> hasSelection;
        std::optional<QString> textBeforeCaret; // never for a password field
        // The field's whole text: the element's own, else its parent's, else its first child's among the first 8
        // that has one. Never for a password field.
        std::optional<QString> fieldText;
    };

    virtual ~Accessibility() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    [[nodiscard]] virtual QString unavailableReason() const = 0;
    // None when unknown.
    [[nodiscard]] virtual std::optional<FocusedElement> focusedElement() = 0;

    static std::shared_ptr<Accessibility> makeNull();
};
