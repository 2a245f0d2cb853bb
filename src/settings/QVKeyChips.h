#pragma once

#include <QStringList>
#include <QWidget>

// A shortcut drawn as key caps, one per token, in a framed row at least 150 wide.
class QVKeyChips final : public QWidget {
    Q_OBJECT
public:
    explicit QVKeyChips(const QStringList& tokens, QWidget* parent = nullptr);

    void setTokens(const QStringList& tokens);
    [[nodiscard]] const QStringList& tokens() const { return m_tokens; }
    // The chips' rectangles inside the row, in order (pure layout, also for tests).
    [[nodiscard]] QList<QRectF> chipRects() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_tokens;
};
