#pragma once

#include "support/FakeAudio.h"

#include <QFile>

// Audio tools whose AAC encoding records each call and either fails with `failure` or writes `output`.
class FakeAacEncoder final : public FakeAudioTools {
public:
    Result encodeAac(const QString& source, const QString& destination, int bitsPerSecond) override
    {
        calls << source + QStringLiteral(" @%1").arg(bitsPerSecond); // the input path with the bit rate
        if (!failure.isEmpty())
            return {false, failure};
        QFile file(destination);
        if (!file.open(QIODevice::WriteOnly))
            return {false, QStringLiteral("scrittura fallita")};
        file.write(output);
        return {true, {}};
    }

    QByteArray output = QByteArray(100, 'a');
};
