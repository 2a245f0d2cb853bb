#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// The poses of the program's character; the raw value is the image's name.
enum class QVMascotPose { avatar, ascolta, dorme, microfono, festeggia, errore, tastieraCestino };

[[nodiscard]] QString mascotPoseName(QVMascotPose pose);
[[nodiscard]] std::optional<QVMascotPose> mascotPoseFromName(const QString& name);
[[nodiscard]] const QList<QVMascotPose>& allMascotPoses();
// The drawn size of an image of that point size at a height (a height below 1 counts as 1 for the ratio).
[[nodiscard]] QSizeF mascotFrameSize(QSizeF imageSize, double height);

// One pose at a height, keeping its proportions; nothing (and no space) when its image is missing.
// Without a label it is decorative and hidden from assistive tools.
class QVMascot final : public QWidget {
    Q_OBJECT
public:
    QVMascot(QVMascotPose pose, double height, const QString& label = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool hasImage() const { return m_imageSize.has_value(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    std::optional<QSizeF> m_imageSize;
    double m_height;
};
