/*
 * Builds a sheet around one card and routes the card's confirm and cancel to the two callbacks
 * given at construction. The text lives in the field alone: draft() and setDraft() work on it
 * there, and save() hands over what it holds at that moment. Neither save() nor cancel() hides or
 * deletes the sheet, so closing it is up to the callbacks.
 */
#include "uikit/blocks/AudioRenameSheet.h"

#include "core/Localization.h"
#include "uikit/KitTextField.h"
#include "uikit/QVModalCard.h"

#include <QVBoxLayout>

AudioRenameSheet::AudioRenameSheet(
    const QString& initial, std::function<void()> onCancel, std::function<void(const QString&)> onSave, QWidget* parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
    , m_onSave(std::move(onSave))
    , m_field(new KitTextField(FieldLook::Kind::modal, translate(QStringLiteral("Titolo"), QStringLiteral("Title"))))
{
    m_field->setText(initial);
    m_field->setFocusWhenShown(true);
    // Return in the field reaches the card, whose confirm is the sheet's save: one save per Return.
    m_card = new QVModalCard({ translate(QStringLiteral("Rinomina"), QStringLiteral("Rename")),
                                 translate(QStringLiteral("Lascia vuoto per tornare al titolo automatico."),
                                     QStringLiteral("Leave empty to go back to the automatic title.")),
                                 translate(QStringLiteral("Salva"), QStringLiteral("Save")),
                                 translate(QStringLiteral("Annulla"), QStringLiteral("Cancel")) },
        cardWidth, m_field);
    // An empty title is a valid answer: Save is never disabled.
    m_card->setConfirmDisabled(false);
    // The card goes through the same public methods an owner can call, so both ways meet the check
    // for an unset callback.
    m_card->setOnConfirm([this] { save(); });
    m_card->setOnCancel([this] { cancel(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString AudioRenameSheet::draft() const
{
    return m_field->text();
}

void AudioRenameSheet::setDraft(const QString& text)
{
    m_field->setText(text);
}

void AudioRenameSheet::save()
{
    // An empty field still calls back, with an empty string; only an unset callback makes this do
    // nothing.
    if (m_onSave)
        m_onSave(m_field->text());
}

void AudioRenameSheet::cancel()
{
    if (m_onCancel)
        m_onCancel();
}
