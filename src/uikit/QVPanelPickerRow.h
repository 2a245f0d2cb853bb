#pragma once

#include "uikit/MenuFieldLook.h"
#include "uikit/QVPanelRow.h"

class QVMenuField;

// A settings row whose control is a menu field over the options, created closed; choosing a row of
// the field writes its value (picked).
class QVPanelPickerRow final : public QVPanelRow {
    Q_OBJECT
public:
    QVPanelPickerRow(const Texts& texts, QVariant selection, MenuFieldLook::Options options, QWidget* parent = nullptr);

    [[nodiscard]] QVMenuField* menuField() const;
};
