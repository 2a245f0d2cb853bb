#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

// A drawn phone: metal body, black band, home screen, island, rim, side keys and a soft shadow.
class QViPhoneMockup final : public QWidget {
    Q_OBJECT
public:
    struct Metrics {
        double width = 0;
        double bezel = 0;
        double screenInset = 0;
        double screenWidth = 0;
        double screenHeight = 0;
        double height = 0;
        double cornerRadius = 0;
        QRectF island; // from the phone's top-left corner
        QList<QRectF> keys;
    };
    [[nodiscard]] static Metrics metrics(double width);

    explicit QViPhoneMockup(double width = 118, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // The phone with its top-left corner at the painter's origin.
    static void paint(QPainter& painter, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_width;
};

// The wide dark card inviting to install the phone application: serif title and instruction, a
// scannable QR code in a white tile, and a drawn phone rising from the bottom edge, over a blurred
// photograph darkened towards the text.
class QVGetIPhoneBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 204;

    explicit QVGetIPhoneBanner(const QString& photo = QStringLiteral("welcome-bg"), QWidget* parent = nullptr);

    // The product's page for the phone application: the site's address with the path "/ios".
    [[nodiscard]] static QUrl iPhonePageURL();
    // The code of that page with the logo at its centre (8 pixels per module), made once.
    [[nodiscard]] static const std::optional<QImage>& iPhoneQRImage();
    [[nodiscard]] static QString accessibleQRLabel();
    // The banner's title and instruction in a language (the interface's when none is given).
    [[nodiscard]] static QString titleText(const std::optional<QString>& language = std::nullopt);
    [[nodiscard]] static QString instructionText(const std::optional<QString>& language = std::nullopt);

    [[nodiscard]] QSize sizeHint() const override { return QSize(760, int(height)); }
    [[nodiscard]] QSize minimumSizeHint() const override { return QSize(560, int(height)); }
    // Where the QR tile lies in the card (for tests and the accessibility layer).
    [[nodiscard]] QRectF qrTileRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_photo;
    QImage m_background;
};
