#pragma once

#include "core/SlotInventory.h"

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The dark banner that opens the dictionary and snippets sections: an illustration under a veil, a white
// display title, a paragraph, the section's samples and a round close button. Holds no state and looks
// the same in both schemes; tells its section what was clicked.
class SectionPromoBanner final : public QWidget {
    Q_OBJECT
public:
    struct Frame {
        QString title1, titleItalic, title3;
        QString paragraph;
        QString illustration;
        double veilStart = 0.6;
        double veilEnd = 0.3;
    };
    SectionPromoBanner(const Frame& frame, QWidget* samples, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    // Whether the close, the add and a sample's pick are heard.
    [[nodiscard]] SlotInventory slotInventory() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

Q_SIGNALS:
    void closeRequested();
    void addRequested();
    // A suggested word of the dictionary's banner.
    void wordPicked(const QString& word);
    // An example of the snippets' banner.
    void snippetPicked(const QString& trigger, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Frame m_frame;
    QWidget* m_close;
    QVBoxLayout* m_column;
};

struct SnippetExample {
    QString name;
    QString text;
};
// The three examples, in the interface language.
[[nodiscard]] QList<SnippetExample> snippetPromoExamples();

// The snippets' banner, which tells snippetPicked(); the dictionary's, with these words as chips, which tells
// wordPicked().
[[nodiscard]] SectionPromoBanner* makeSnippetPromoBanner();
[[nodiscard]] SectionPromoBanner* makeDictionaryPromoBanner(const QStringList& chips);
