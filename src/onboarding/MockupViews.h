#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTimer;

// The onboarding's illustrations drawn with the kit (this build has no web engine): the animated
// background of the steps and the carousel of application mock-ups where a dictation types itself.
namespace MockupCarousel {
// The six applications, in carousel order.
[[nodiscard]] const QStringList& appKeys();
struct Frame {
    QString app; // key of the application on screen
    int revealed = 0; // animated parts already shown (window, bubbles, field)
    int typed = 0; // characters of the dictated phrase typed so far
    QString phrase;
};
// The frame at ms since the carousel started, each application held for dwell ms; only: one application.
[[nodiscard]] Frame frameAt(qint64 ms, qint64 dwell, const std::optional<QString>& only = std::nullopt);
} // namespace MockupCarousel

class QVMockupCarousel final : public QWidget {
    Q_OBJECT
public:
    explicit QVMockupCarousel(qint64 dwell, std::optional<QString> only = std::nullopt, QWidget* parent = nullptr);
    [[nodiscard]] MockupCarousel::Frame frame() const;
    // The frame the last paint drew, none before the first: what the screen shows, not what it should.
    [[nodiscard]] const std::optional<MockupCarousel::Frame>& painted() const { return m_painted; }
    [[nodiscard]] QSize sizeHint() const override { return { 600, 428 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qint64 m_dwell;
    std::optional<QString> m_only;
    qint64 m_start;
    QTimer* m_timer;
    std::optional<MockupCarousel::Frame> m_painted;
};

// Soft paper-coloured background with slow blobs; scene 0 to 4 moves them.
class QVFlowBackground final : public QWidget {
    Q_OBJECT
public:
    explicit QVFlowBackground(QWidget* parent = nullptr);
    void setScene(int scene);
    [[nodiscard]] int scene() const { return m_scene; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_scene = 0;
};
