/*
 * Derives a history row's buttons and menu from its record, and builds the changed records for
 * undoing and redoing the AI edit. conditionsFor condenses the record into flags that menuEntries
 * and firstSlot read; the two edit functions return a copy and leave storing it to the caller.
 */
#include "mainwindow/home/HomeRowActions.h"

#include "core/Localization.h"

namespace HomeRowActions {

Conditions conditionsFor(const TranscriptionRecord& record, bool retrying, bool demo)
{
    Conditions c;
    // Looks only at the record's field, not at whether the file exists on disk.
    c.hasAudio = record.audioFile.has_value();
    c.aiSetAside = record.aiText.has_value();
    c.aiUndoable = !c.aiSetAside && record.finalText != record.raw;
    c.retrying = retrying;
    c.demo = demo;
    return c;
}

QList<MenuEntry> menuEntries(const Conditions& c)
{
    QList<MenuEntry> entries;
    // Undo and redo share the first place; undo stays listed but disabled when there is nothing to
    // undo.
    if (c.aiSetAside) {
        entries.append({ Action::redoAIEdit,
            translate(QStringLiteral("Ripristina la versione AI"), QStringLiteral("Redo AI edit")),
            QStringLiteral("arrow.uturn.forward"), false, false });
    } else {
        entries.append(
            { Action::undoAIEdit, translate(QStringLiteral("Annulla la modifica AI"), QStringLiteral("Undo AI edit")),
                QStringLiteral("arrow.uturn.backward"), false, !c.aiUndoable });
    }
    entries.append({ Action::retry, translate(QStringLiteral("Ritrascrivi"), QStringLiteral("Retry transcript")),
        QStringLiteral("arrow.clockwise"), false, !c.hasAudio || c.retrying });
    entries.append({ Action::rename, translate(QStringLiteral("Rinomina"), QStringLiteral("Rename")),
        QStringLiteral("pencil"), false, c.demo });
    entries.append({ Action::exportAudio, translate(QStringLiteral("Esporta l'audio"), QStringLiteral("Extract audio")),
        QStringLiteral("square.and.arrow.down"), false, !c.hasAudio });
    entries.append(
        { Action::remove, translate(QStringLiteral("Elimina la trascrizione"), QStringLiteral("Delete transcript")),
            QStringLiteral("trash"), true, false });
    return entries;
}

FirstSlot firstSlot(const Conditions& c)
{
    if (c.retrying)
        return FirstSlot::progress;
    return c.hasAudio ? FirstSlot::playStop : FirstSlot::none;
}

std::optional<TranscriptionRecord> undoneAIEdit(const TranscriptionRecord& record)
{
    // A second undo would overwrite the AI version already set aside with the raw text.
    if (record.aiText || record.finalText == record.raw)
        return std::nullopt;
    TranscriptionRecord copy = record;
    // With raw "hello" and final "Hello.", the copy keeps "Hello." in aiText and shows "hello";
    // redoneAIEdit reverses this.
    copy.aiText = record.finalText;
    copy.finalText = record.raw;
    return copy;
}

std::optional<TranscriptionRecord> redoneAIEdit(const TranscriptionRecord& record)
{
    if (!record.aiText)
        return std::nullopt;
    TranscriptionRecord copy = record;
    copy.finalText = *record.aiText;
    // Clearing it makes the edit undoable again.
    copy.aiText = std::nullopt;
    return copy;
}

} // namespace HomeRowActions
