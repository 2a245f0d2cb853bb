#pragma once

#include <QWidget>

class KitText;

// A settings row: title (with an optional symbol) and caption on the left, the control on the right,
// centred on the whole text column. learnMore appends the translated "Learn more →" to the caption.
class QVPanelRow : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString caption; // empty: none
        QString icon; // empty: none
        bool learnMore = false;
    };

    QVPanelRow(const Texts& texts, QWidget* control, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* control() const { return m_control; }
    // The words appended to the caption in the current language; empty without caption or learnMore.
    [[nodiscard]] static QString learnMoreTail(const Texts& texts);

protected:
    void changeEvent(QEvent* event) override;

private:
    Texts m_texts;
    KitText* m_caption = nullptr;
    QWidget* m_control;
};
