// Verifying a downloaded release before anything of it is unpacked: size, SHA-256 and the Ed25519
// signature in one streamed pass over a 100 MB file, in constant memory.
#include "update/UpdateVerifier.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Member order matters: path is initialized from dir, and the constructor body uses path and size.
// The directory and the file in it go away with the object.
struct Release {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/release.tar.gz");
    qint64 size = 100LL * 1024 * 1024;
    QString sha256;
    QByteArray publicKey;
    QByteArray signature;

    Release()
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QByteArray block(1 << 20, Qt::Uninitialized);
        // A fixed seed gives the same bytes, and so the same hash, on every run.
        QRandomGenerator random(42);
        for (qint64 written = 0; written < size; written += block.size()) {
            // fillRange counts 32-bit words, hence the division by 4. With 1 MiB blocks the loop
            // runs 100 times and ends exactly at size.
            random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
            hash.addData(block);
        }
        file.close();
        sha256 = UpdateVerifier::sha256Hex(hash.result());
        const auto [pub, secret] = UpdateVerifier::keyPairFromSeed(QByteArray(32, 's'));
        publicKey = pub;
        signature = UpdateVerifier::signFile(path, secret).value_or(QByteArray());
    }
};

void BM_VerifyRelease100MB(benchmark::State& state)
{
    // The benchmark function may be entered several times while the iteration count is being
    // settled; being static, the file is written and signed once, before timing starts.
    static Release release;
    for (auto _ : state) {
        const auto failure
            = UpdateVerifier::verify(release.path, release.size, release.sha256, release.signature, release.publicKey);
        if (failure)
            state.SkipWithError("the release did not verify");
        benchmark::DoNotOptimize(failure);
    }
    state.SetBytesProcessed(state.iterations() * release.size);
}
BENCHMARK(BM_VerifyRelease100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
