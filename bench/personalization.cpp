// Personalization on the dictation road: importing a 10,000-term dictionary pack, the tone's finishing
// pass and the cleanup prompt with the style block, per dictation.
#include "core/CleanupPrompts.h"
#include "core/DictationLanguageCheck.h"
#include "personalization/PackStore.h"
#include "personalization/StoredStylePack.h"
#include "personalization/StyleFormatting.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray dictionaryPack(int terms)
{
    QJsonArray list;
    for (int i = 0; i < terms; ++i)
        list.append(QStringLiteral("Termine %1").arg(i));
    return QJsonDocument(QJsonObject { { "version", 1 }, { "nome", "Glossario" }, { "azienda", "Acme" },
                             { "creatoIl", "2025-03-01T09:30:00Z" }, { "termini", list } })
        .toJson(QJsonDocument::Compact);
}

// Decoding, checking and sanitising (the first 5,000 terms are kept); reported in milliseconds.
void BM_ImportDictionaryPack10k(benchmark::State& state)
{
    const QByteArray bytes = dictionaryPack(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryPacks::decode(bytes));
}
BENCHMARK(BM_ImportDictionaryPack10k)->Unit(benchmark::kMillisecond);

void BM_StylePassPerDictation(benchmark::State& state)
{
    const QString text = QStringLiteral("ciao a tutti. domani mattina alle nove ci vediamo in ufficio per la riunione "
                                        "sul progetto, portate le slide e i numeri del trimestre\n\nCordiali saluti.");
    for (auto _ : state)
        benchmark::DoNotOptimize(StyleFormatting::format(text, StyleCategory::email, StyleTone::formal));
}
BENCHMARK(BM_StylePassPerDictation)->Unit(benchmark::kMicrosecond);

void BM_CleanupPromptWithStyle(benchmark::State& state)
{
    const QString folder = QDir::tempPath();
    const QString text = QStringLiteral("domani mattina vado in ufficio presto perché devo finire la relazione");
    const StoredStylePack pack;
    const NullDictationLanguageCheck noCheck; // an Italian dictation asks no check
    for (auto _ : state)
        benchmark::DoNotOptimize(cleanupLevelRules(
            QStringLiteral("medium"), QStringLiteral("chat"), StyleCategory::work, folder, text, { pack, noCheck }));
}
BENCHMARK(BM_CleanupPromptWithStyle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
