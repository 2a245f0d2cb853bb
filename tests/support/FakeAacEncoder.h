#pragma once

#include "engines/AacEncoder.h"

#include <QFile>
#include <QStringList>

// An AAC encoder that records each call and either fails with a reason or writes given bytes.
struct FakeAacEncoder {
    std::optional<QString> failure;
    QByteArray output = QByteArray(100, 'a');
    QStringList calls; // the input paths with the bit rate

    AacEncoder::Encode function()
    {
        return [this](const QString& wavPath, const QString& m4aPath, int bitRate) -> std::optional<QString> {
            calls << wavPath + QStringLiteral(" @%1").arg(bitRate);
            if (failure)
                return failure;
            QFile file(m4aPath);
            if (!file.open(QIODevice::WriteOnly))
                return QStringLiteral("scrittura fallita");
            file.write(output);
            return std::nullopt;
        };
    }
};
