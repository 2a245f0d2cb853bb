/*
 * Shows a still picture of one pose at a chosen height, the width following the picture's
 * proportions. The constructor turns the pose into a resource name and looks up the picture's
 * size; sizeHint() and paintEvent() both derive the frame from that size, and the image itself is
 * fetched while painting.
 */
#include "uikit/QVMascot.h"

#include "uikit/ResourceBundle.h"

#include <QPainter>

#include <cmath>

QString mascotPoseName(QVMascotPose pose)
{
    switch (pose) {
    case QVMascotPose::avatar:
        return QStringLiteral("avatar");
    case QVMascotPose::ascolta:
        return QStringLiteral("ascolta");
    case QVMascotPose::dorme:
        return QStringLiteral("dorme");
    case QVMascotPose::microfono:
        return QStringLiteral("microfono");
    case QVMascotPose::festeggia:
        return QStringLiteral("festeggia");
    case QVMascotPose::errore:
        return QStringLiteral("errore");
    case QVMascotPose::tastieraCestino:
        return QStringLiteral("tastiera-cestino");
    }
    return {};
}

const QList<QVMascotPose>& allMascotPoses()
{
    // mascotPoseFromName() searches this list, so a pose left out of it cannot be found by name.
    static const QList<QVMascotPose> poses = { QVMascotPose::avatar, QVMascotPose::ascolta, QVMascotPose::dorme,
        QVMascotPose::microfono, QVMascotPose::festeggia, QVMascotPose::errore, QVMascotPose::tastieraCestino };
    return poses;
}

std::optional<QVMascotPose> mascotPoseFromName(const QString& name)
{
    for (QVMascotPose pose : allMascotPoses())
        if (mascotPoseName(pose) == name)
            return pose;
    return std::nullopt;
}

QSizeF mascotFrameSize(QSizeF imageSize, double height)
{
    // A 200 by 400 picture at height 100 gives 100 * 200 / 400 = 50 wide. The floor of 1 keeps a
    // height of zero from being divided by.
    return QSizeF(height * imageSize.width() / std::max(imageSize.height(), 1.0), height);
}

QVMascot::QVMascot(QVMascotPose pose, double height, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_name(mascotPoseName(pose))
    , m_imageSize(ResourceBundle::shared().mascotSize(m_name))
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    // Without a picture the widget starts hidden and asks for no room; if shown later, it paints
    // nothing.
    if (!m_imageSize)
        setVisible(false);
}

QSize QVMascot::sizeHint() const
{
    if (!m_imageSize)
        return QSize(0, 0);
    const QSizeF frame = mascotFrameSize(*m_imageSize, m_height);
    // Rounded up, so a width of 40.2 gets 41 pixels and the picture's edge is not cut.
    return QSize(int(std::ceil(frame.width())), int(std::ceil(frame.height())));
}

void QVMascot::paintEvent(QPaintEvent*)
{
    if (!m_imageSize)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF frame = mascotFrameSize(*m_imageSize, m_height);
    const QRectF target(QRectF(rect()).center() - QPointF(frame.width() / 2, frame.height() / 2), frame);
    // Drawn at the size shown: kept at its own size, a large picture would be held for a small figure.
    if (const auto image = ResourceBundle::shared().mascotImage(m_name, frame, devicePixelRatioF()))
        painter.drawImage(target, *image);
}
