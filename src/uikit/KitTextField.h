#pragma once

#include "uikit/FieldLook.h"

#include <QLineEdit>

#include <functional>

// A plain text field in one of the kit's frames (QVFieldBackground, QVPanelField, QVModalTextField).
class KitTextField final : public QLineEdit {
    Q_OBJECT
public:
    KitTextField(FieldLook::Kind kind, const QString& placeholder = {}, QWidget* parent = nullptr);

    // Return runs it (the modal field's submit).
    void setOnSubmit(std::function<void()> submit) { m_submit = std::move(submit); }
    // The modal field asks for the focus one turn after it comes on screen.
    void setFocusWhenShown(bool focus) { m_focusWhenShown = focus; }
    [[nodiscard]] FieldLook look() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyLook();

    FieldLook::Kind m_kind;
    std::function<void()> m_submit;
    bool m_focusWhenShown = false;
};
