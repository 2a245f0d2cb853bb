#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class KitTextField;
class QVModalCard;

// What a rename is for: a history dictation or an imported recording, with its own stored title
// (empty when it has none, never the title a row makes up).
struct AudioRenameTarget {
    enum class Kind { dictation, import };
    QString id;
    Kind kind = Kind::dictation;
    QString current;
    bool operator==(const AudioRenameTarget&) const = default;
};

// The small modal card with one title field. Save hands the text exactly as typed (untrimmed,
// possibly empty) to the owner; the owner trims, stores and dismisses the sheet.
class AudioRenameSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cardWidth = 500;

    AudioRenameSheet(const QString& initial, std::function<void()> onCancel, std::function<void(const QString&)> onSave,
        QWidget* parent = nullptr);

    [[nodiscard]] QString draft() const;
    void setDraft(const QString& text);
    // The sheet's save: the field, Return in it and the Save button all come here.
    void save();
    void cancel();
    [[nodiscard]] KitTextField* field() const { return m_field; }
    [[nodiscard]] QVModalCard* card() const { return m_card; }

private:
    std::function<void()> m_onCancel;
    std::function<void(const QString&)> m_onSave;
    KitTextField* m_field;
    QVModalCard* m_card;
};
