#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QTimer;

// The onboarding's own look: warm paper colours, near-black ink and one soft blue accent, separate
// from the application theme, and the controls every onboarding step reuses.
namespace QVOnbPalette {
[[nodiscard]] QColor cream();
[[nodiscard]] QColor sand();
[[nodiscard]] QColor white();
[[nodiscard]] QColor paper();
[[nodiscard]] QColor ink();
[[nodiscard]] QColor ink62();
[[nodiscard]] QColor ink40();
[[nodiscard]] QColor ink12();
[[nodiscard]] QColor accent();
[[nodiscard]] QColor accent16();
[[nodiscard]] QColor green();
} // namespace QVOnbPalette

// The onboarding pictures of the resources folder, each loaded at most once per process (a miss too).
[[nodiscard]] std::optional<QImage> cachedOnboardingImage(const QString& name);

// The screenshot mode renders the steps: they then leave the dictation home and the microphone alone.
[[nodiscard]] bool uiShotsMode();
// The developer preview of the onboarding, without an account.
[[nodiscard]] bool onboardingPreviewMode();

namespace OnboardingPaint {
// The kit's symbols that the shared set lacks ("arrow.left", "arrow.up", "lock.fill",
// "checkmark.circle.fill", "chevron.right" and the discovery chips' "person.2", "bird", "play.rectangle");
// the rest go to the shared set.
void symbol(QPainter& painter, const QString& name, QPointF centre, double size, const QColor& color);
// A symbol is drawn (by this set or the shared one), not left as nothing.
[[nodiscard]] bool hasSymbol(const QString& name);
} // namespace OnboardingPaint

// A capsule button in one of three looks.
class QVOnbPillButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { solid, soft, quiet };
    QVOnbPillButton(const QString& title, Kind kind, double size, QWidget* parent = nullptr);
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    double m_size;
};

// The full-width primary action of a step.
class QVOnbPrimaryButton final : public QAbstractButton {
    Q_OBJECT
public:
    QVOnbPrimaryButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A selectable card around any content.
class QVOnbSelectCard final : public QAbstractButton {
    Q_OBJECT
public:
    QVOnbSelectCard(QWidget* content, std::function<void()> action, QWidget* parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    bool m_selected = false;
};

class QVOnbChip final : public QAbstractButton {
    Q_OBJECT
public:
    QVOnbChip(const QString& label, const QString& systemIcon, bool selected, std::function<void()> action,
        QWidget* parent = nullptr);
    void setSelected(bool selected);
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    bool m_selected;
};

// The three phase titles with chevrons and the progress line under them.
class QVOnbStepper final : public QWidget {
    Q_OBJECT
public:
    QVOnbStepper(QStringList titles, int active, double fraction, QWidget* parent = nullptr);
    void set(QStringList titles, int active, double fraction);
    [[nodiscard]] double progressWidth() const;
    // The colour of title i and of the chevron after it.
    [[nodiscard]] QColor titleColor(int i) const;
    [[nodiscard]] QColor chevronColor(int i) const;
    [[nodiscard]] QSize sizeHint() const override { return { 1200, 54 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_titles;
    int m_active;
    double m_fraction;
};

class QVOnbBackLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit QVOnbBackLink(std::function<void()> action, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// White bars that swing with the clock; two waveforms move in step.
class QVOnbWaveform final : public QWidget {
    Q_OBJECT
public:
    // ink: the bars' colour (white for the dark capsule, the page's ink on a light page).
    explicit QVOnbWaveform(int bars, QColor ink = Qt::white, QWidget* parent = nullptr);
    [[nodiscard]] QColor ink() const { return m_ink; }
    [[nodiscard]] static double barHeight(int i, int bars, double t);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_bars;
    QColor m_ink;
    QTimer* m_timer;
};

// The dark dictation capsule with its waveform, as the illustrations show the indicator.
class QVDictationShowcase final : public QWidget {
    Q_OBJECT
public:
    explicit QVDictationShowcase(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return { 210, 120 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Chips two to a row; the caller owns the selection.
class FlowChips final : public QWidget {
    Q_OBJECT
public:
    FlowChips(QList<std::pair<QString, QString>> items, std::function<void(const QString&)> toggle,
        QWidget* parent = nullptr);
    void setSelected(const QSet<QString>& selected);
    [[nodiscard]] QList<QVOnbChip*> chips() const { return m_chips; }

private:
    QList<QVOnbChip*> m_chips;
};
