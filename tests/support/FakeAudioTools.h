#pragma once

#include "platform/AudioTools.h"

#include <QFile>
#include <QStringList>

// Audio tools that record each conversion and either fail with a reason or write given bytes.
class FakeAudioTools final : public AudioTools {
public:
    std::optional<QString> failure;
    QByteArray output = QByteArray(100, 'a');
    QStringList calls; // the input paths

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    std::optional<QString> convertToAac(const QString& wavPath, const QString& m4aPath, int bitRate,
                                        std::chrono::milliseconds) override
    {
        calls << wavPath + QStringLiteral(" @%1").arg(bitRate);
        if (failure)
            return failure;
        QFile file(m4aPath);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("scrittura fallita");
        file.write(output);
        return std::nullopt;
    }
};
