#pragma once

#include <QWidget>

class KitText;
class QHBoxLayout;
class QVBoxLayout;

// A settings row: title (with an optional symbol) and caption on the left, the control on the right,
// centred on the whole text column. learnMore appends the translated "Learn more →" to the caption,
// in the UI language of the moment: the row follows every change of it.
class QVPanelRow : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString caption; // empty: none
        QString icon; // empty: none
        bool learnMore = false;
    };

    // The property by which a control tells the clear room it keeps around its shape, in points.
    static constexpr const char* overhangProperty = "qvOverhang";

    QVPanelRow(const Texts& texts, QWidget* control, QWidget* parent = nullptr);

    // Rows whose texts follow a value (the colour row's caption, a title translated anew) change them here.
    void setTitle(const QString& title);
    void setCaption(const QString& caption);
    // The texts as shown now.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString caption() const;
    // The learn-more words as shown now; empty when none show.
    [[nodiscard]] QString shownLearnMore() const;

    [[nodiscard]] QWidget* control() const { return m_control; }
    // The words appended to the caption in the current language; empty without caption or learnMore.
    [[nodiscard]] static QString learnMoreTail(const Texts& texts);

protected:
    // The UI language changed: the row's words follow it.
    virtual void languageChanged();
    // For rows that build their control after the row: at the row's trailing end.
    void setControl(QWidget* control);

private:
    Texts m_texts;
    KitText* m_title = nullptr;
    KitText* m_caption = nullptr;
    QWidget* m_control = nullptr;
    QHBoxLayout* m_row;
    QVBoxLayout* m_text;
};
