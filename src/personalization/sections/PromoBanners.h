#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// The dark banner that opens the dictionary and snippets sections: an illustration under a veil, a white
// display title, a paragraph, the section's samples and a round close button. Holds no state and looks
// the same in both schemes.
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
    SectionPromoBanner(const Frame& frame, QWidget* samples, std::function<void()> onClose, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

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

[[nodiscard]] SectionPromoBanner* makeSnippetPromoBanner(std::function<void()> onAdd,
    std::function<void(const QString& trigger, const QString& text)> onPick, std::function<void()> onClose);
[[nodiscard]] SectionPromoBanner* makeDictionaryPromoBanner(const QStringList& chips, std::function<void()> onAdd,
    std::function<void(const QString& word)> onPick, std::function<void()> onClose);
