/*
 * Builds a settings row around a menu field and hands it back typed; the cast holds because the
 * constructor put it there.
 */
#include "uikit/QVPanelPickerRow.h"

#include "uikit/QVMenuField.h"

QVPanelPickerRow::QVPanelPickerRow(
    const Texts& texts, QVariant selection, MenuFieldLook::Options options, QWidget* parent)
    : QVPanelRow(texts, new QVMenuField(std::move(options), std::move(selection)), parent)
{
}

QVMenuField* QVPanelPickerRow::menuField() const
{
    return static_cast<QVMenuField*>(control());
}
