#pragma once

#include "uikit/QVPanelRow.h"

#include <QList>

// A settings row with three colour swatches for a "#RRGGBB" value; the caption names the chosen one.
class QVBarColorRow final : public QVPanelRow {
    Q_OBJECT
public:
    struct Option {
        QString hex;
        QString name;
    };
    // Built once, in the UI language of that moment.
    static const QList<Option>& options();
    // The caption for a value: the name of the first option with that hex, ignoring case; empty when none.
    [[nodiscard]] static QString captionFor(const QString& value);

    explicit QVBarColorRow(const QString& selection, QWidget* parent = nullptr);

    [[nodiscard]] QString selection() const { return m_selection; }
    // Writes the value (as listed, upper-case): the ring and the caption follow it.
    void choose(const QString& hex);

Q_SIGNALS:
    void chosen(const QString& hex);

protected:
    void languageChanged() override;

private:
    QString m_selection;
};
