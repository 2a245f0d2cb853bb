#pragma once

#include "onboarding/QVPickerValue.h"
#include "uikit/QVTheme.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class NotchedScreen;
class QVAppWindowMini;
class QVHomeMiniView;
class Scheduler;
class UserDefaults;

// The aspect of the main screen's frame (1512 × 982 without a screen; 1.54 when the height is not above 1).
[[nodiscard]] double mainScreenAspect();

// A picture over a caption, chosen by a click anywhere on it. The picture keeps the main screen's aspect,
// clipped to rounded corners, outlined and lifted in the accent when selected.
class QVChoiceTile final : public QAbstractButton {
    Q_OBJECT
public:
    // Room kept around the picture for the selection's shadow.
    static constexpr int shadowRoom = 9;

    QVChoiceTile(
        QWidget* preview, const QString& label, bool selected, std::function<void()> action, QWidget* parent = nullptr);

    void setSelected(bool selected);
    void setLabel(const QString& label);
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QString label() const { return m_label; }
    [[nodiscard]] QWidget* preview() const { return m_preview; }
    // Where the picture lies in the tile.
    [[nodiscard]] QRectF pictureRect() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_preview;
    QWidget* m_outline;
    QString m_label;
    bool m_selected;
};

// Where the dictation indicator lives (the bottom bar or the notch) and the colour of its wave. The notch's tile
// shows only where the screens, asked once when the row is made, have a notch.
class QVHomeSelectorRow final : public QWidget {
    Q_OBJECT
public:
    // The pictures move on scheduler and draw the bar as stored in defaults, which both outlive the row.
    QVHomeSelectorRow(const UserDefaults& defaults, std::shared_ptr<QVPickerValue<QString>> uiHome,
        std::shared_ptr<QVPickerValue<QString>> colorHex, const NotchedScreen& screens, Scheduler& scheduler,
        QWidget* parent = nullptr);

    // A home value: written only when it differs from the bound one.
    void selectHome(const QString& home);
    // A swatch's "#RRGGBB": always written.
    void selectColor(const QString& hex);

    [[nodiscard]] QVChoiceTile* barTile() const { return m_bar; }
    [[nodiscard]] QVChoiceTile* notchTile() const { return m_notch; }
    // The swatches in list order.
    [[nodiscard]] const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    // Whether a swatch is ringed for the bound colour (case ignored).
    [[nodiscard]] bool swatchSelected(int index) const;

Q_SIGNALS:
    // The home was written (only a new one is).
    void homeChanged(const QString& home);

private:
    void refresh();
    void retranslate();

    std::shared_ptr<QVPickerValue<QString>> m_uiHome;
    std::shared_ptr<QVPickerValue<QString>> m_colorHex;
    QVChoiceTile* m_bar;
    QVChoiceTile* m_notch;
    QVHomeMiniView* m_barPicture;
    QVHomeMiniView* m_notchPicture;
    QList<QAbstractButton*> m_swatches;
};

// The dark or the light interface, each shown as a miniature of the main window in that look.
class QVThemeSelectorRow final : public QWidget {
    Q_OBJECT
public:
    // applyAppearance: sets the application's look from the stored "darkMode" value.
    QVThemeSelectorRow(std::shared_ptr<QVPickerValue<bool>> darkMode, std::function<void(bool dark)> applyAppearance,
        QWidget* parent = nullptr);

    // Nothing happens when the bound value already equals dark; otherwise it is written (darkModeChanged), then
    // the application's look follows the stored default.
    void setDark(bool dark);

    [[nodiscard]] QVChoiceTile* darkTile() const { return m_dark; }
    [[nodiscard]] QVChoiceTile* lightTile() const { return m_light; }

Q_SIGNALS:
    void darkModeChanged(bool dark);

private:
    void refresh();

    std::shared_ptr<QVPickerValue<bool>> m_darkMode;
    std::function<void(bool)> m_applyAppearance;
    QVChoiceTile* m_dark;
    QVChoiceTile* m_light;
};
