// translate and the settings reads are called from every thread (UI, pipeline, audio callbacks):
// measure them alone and under contention.
#include "core/L10nTables.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/UserDefaults.h"
#include "support/PlantedDefaults.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Times translation lookups and settings reads, each at 1, 2, 4, 8 and 16 threads. The lookups use
// either the made-up table built here, whose size and rows are known, or translate with its own
// tables. The settings reads depend on main, which points the environment at a temporary folder
// and fills the store before any benchmark runs. The threads of a case share the table and the
// store, while the strings they pass in are their own.
const L10nTable& germanSample()
{
    // Built once even when several threads arrive together: the first one builds and the others
    // wait. That first call falls inside a timed loop, later ones find the table ready.
    static const L10nTable table = [] {
        L10nTable t;
        for (int i = 0; i < 2000; ++i)
            t.insert(QStringLiteral("Sample text number %1").arg(i), QStringLiteral("Beispieltext %1").arg(i));
        // Pattern rows: the character 0x0001 in the key stands where the variable part goes, and
        // {0} marks its place in the German text. arg() fills only %1, so {0} stays as it is.
        for (int i = 0; i < 300; ++i)
            t.insert(QStringLiteral("Shape %1: ").arg(i) + QChar(0x0001) + QStringLiteral(" items"),
                QStringLiteral("Form %1: {0} Einträge").arg(i));
        return t;
    }();
    return table;
}

void BM_TranslateItalian(benchmark::State& state)
{
    const QString it = QStringLiteral("Impostazioni");
    const QString en = QStringLiteral("Settings");
    const std::optional<QString> code = QStringLiteral("it");
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(it, en, code));
}
BENCHMARK(BM_TranslateItalian)->ThreadRange(1, 16);

// Without a code translate has to find the language itself, which the case above spares it; main
// stores "de" as the app language.
void BM_TranslateCurrentLanguage(benchmark::State& state)
{
    const QString it = QStringLiteral("Impostazioni");
    const QString en = QStringLiteral("Settings");
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(it, en));
}
BENCHMARK(BM_TranslateCurrentLanguage)->ThreadRange(1, 16);

void BM_TranslateExactEntry(benchmark::State& state)
{
    const QString it = QStringLiteral("Testo di esempio");
    // Equal to the key of row 1234, so no pattern is needed.
    const QString en = QStringLiteral("Sample text number 1234");
    const QString code = QStringLiteral("de-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(translateWithTable(it, en, code, &germanSample()));
}
BENCHMARK(BM_TranslateExactEntry)->ThreadRange(1, 16);

void BM_TranslatePattern(benchmark::State& state)
{
    const QString it = QStringLiteral("Forma");
    // Fits the pattern row for 17, with 42 in the variable place.
    const QString en = QStringLiteral("Shape 17: 42 items");
    const QString code = QStringLiteral("de-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(translateWithTable(it, en, code, &germanSample()));
}
BENCHMARK(BM_TranslatePattern)->ThreadRange(1, 16);

void BM_TranslateMiss(benchmark::State& state)
{
    const QString it = QStringLiteral("Nessuna");
    // Shares no beginning with either kind of row, so neither an exact nor a pattern row can
    // match.
    const QString en = QStringLiteral("Nothing like this is in the table");
    const QString code = QStringLiteral("de-bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(translateWithTable(it, en, code, &germanSample()));
}
BENCHMARK(BM_TranslateMiss)->ThreadRange(1, 16);

// The shipped tables: the first call per language reads its file; the loop measures lookups only.
void translateWithShippedTable(benchmark::State& state, const char* italian, const char* english, const char* code)
{
    const QString it = QString::fromUtf8(italian);
    const QString en = QString::fromUtf8(english);
    const std::optional<QString> language = QString::fromLatin1(code);
    (void)translate(it, en, language);
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(it, en, language));
}
BENCHMARK_CAPTURE(translateWithShippedTable, exact, "Impostazioni…", "Settings…", "de")->ThreadRange(1, 16);
BENCHMARK_CAPTURE(translateWithShippedTable, pattern, "Collegare Claude nel my-app?", "Connect Claude in my-app?", "de")
    ->ThreadRange(1, 16);
// A text no row matches walks every pattern row of the language before falling back to English.
BENCHMARK_CAPTURE(translateWithShippedTable, miss, "Niente", "Nothing like this is in any table", "zh")
    ->ThreadRange(1, 16);

void BM_DefaultsBool(benchmark::State& state)
{
    const QString key = QStringLiteral("historyEnabled");
    // The fallback is the opposite of the false that main stores for the history setting.
    for (auto _ : state)
        benchmark::DoNotOptimize(defaultsBool(key, true));
}
BENCHMARK(BM_DefaultsBool)->ThreadRange(1, 16);

void BM_DictationLanguage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(dictationLanguage());
}
BENCHMARK(BM_DictationLanguage)->ThreadRange(1, 16);

void BM_StringArrayRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(spokenLanguages());
}
BENCHMARK(BM_StringArrayRead)->ThreadRange(1, 16);
} // namespace

int main(int argc, char** argv)
{
    // Never touch the real settings: the store lives in a fresh temporary folder.
    std::string home = (std::filesystem::temp_directory_path() / "quenvale-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in home itself, so the lines below use the real
    // folder. On failure the program ends before any setting is touched.
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    // The first use of the store must come after the environment is set, or it could open the
    // user's own settings. Setting it this early also keeps setenv clear of the benchmark threads.
    auto& defaults = UserDefaults::standard();
    writeSetting(defaults, SettingsKeys::historyEnabled, false);
    writeSetting(defaults, SettingsKeys::language, QStringLiteral("de"));
    writeSetting(defaults, SettingsKeys::spokenLanguages, QStringList { QStringLiteral("de"), QStringLiteral("en") });
    writeSetting(defaults, SettingsKeys::appLanguage, QStringLiteral("de"));
    // 200 unrelated entries, so reads do not run against an almost empty store.
    for (int i = 0; i < 200; ++i)
        plantStoredValue(defaults, QStringLiteral("filler%1").arg(i), i);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removed last, when no benchmark can still be reading from it.
    std::filesystem::remove_all(home);
    return 0;
}
