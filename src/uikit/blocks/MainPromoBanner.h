#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class BannerPillButton;

// A wide dark banner: a large title in the display faces (plain and italic pieces flowing as one
// paragraph), a subtitle, up to two actions and an optional close button, over a background
// picture under a scrim. It translates nothing and holds no state: its owner hears what the user chose.
class MainPromoBanner final : public QWidget {
    Q_OBJECT
public:
    struct TitlePart {
        QString text;
        bool italic = false;
    };
    struct Content {
        QList<TitlePart> titleParts;
        QString subtitle;
        std::optional<QString> primary;
        std::optional<QString> secondary;
        QString bgImage; // looked up as "onboarding/<name>" among the resources
        bool secondaryLink = false; // the secondary label is a link (`secondaryTriggered`), else plain text
        bool closable = false; // a close button (`closeRequested`)
    };
    static constexpr double radius = 18;
    static constexpr double padding = 28;

    explicit MainPromoBanner(Content content, QWidget* parent = nullptr);

    [[nodiscard]] bool hasActionRow() const;
    [[nodiscard]] bool hasCloseButton() const { return m_content.closable; }
    [[nodiscard]] bool secondaryIsLink() const { return m_content.secondary && m_content.secondaryLink; }
    [[nodiscard]] BannerPillButton* primaryButton() const { return m_primary; }
    [[nodiscard]] QWidget* closeButton() const { return m_close; }
    [[nodiscard]] QWidget* secondaryLabel() const { return m_secondary; }
    [[nodiscard]] QString composedTitle() const;

    // The banner's picture, read once per name and run (a missing picture too), main thread only.
    [[nodiscard]] static std::optional<QImage> backgroundPicture(const QString& name);
    [[nodiscard]] static int pictureLookups();

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

Q_SIGNALS:
    void primaryTriggered();
    void secondaryTriggered();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Content m_content;
    BannerPillButton* m_primary = nullptr;
    QWidget* m_secondary = nullptr;
    QWidget* m_close = nullptr;
};
