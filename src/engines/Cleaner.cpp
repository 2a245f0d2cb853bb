/*
 * Runs a transcript through a chain of language models and filters what comes back. A cleanup
 * first decides whether the text needs a model at all, builds the prompt, then tries the cloud,
 * the embedded server and Ollama in that order, moving on when one gives no answer. In the
 * blocking path an answer must pass the filters before the style pass, and a local engine whose
 * answer is refused gets one second chance. The only state kept between calls is the flag telling
 * that the embedded engine was not ready.
 */
#include "engines/Cleaner.h"

#include "engines/CleanupFilters.h"
#include "engines/CloudCleanup.h"
#include "engines/EngineEnvironment.h"
#include "engines/EngineSettings.h"
#include "engines/EngineTimeouts.h"
#include "engines/LlamaServer.h"
#include "engines/OllamaClient.h"
#include "engines/StreamLineParsers.h"
#include "engines/TextUnits.h"
#include "platform/Log.h"

namespace {
// One flag for the whole process, reset at the start of each cleanup, so it describes the latest
// one only. It is atomic so that a thread other than the one cleaning can read it.
std::atomic<bool> g_skippedEngineLoading{false};

const QString kPlaceholder = QStringLiteral("{TEXT}");

// Only "en" selects the English text; any other language code gets the Italian one.
QString retryWarning(const QString& language)
{
    if (language == QStringLiteral("en"))
        return QStringLiteral("\n\nWARNING — the previous attempt was thrown away because it had changed a word. Rewrite "
                              "the text changing ONLY capitalisation and punctuation: do not conjugate the verbs "
                              "differently, do not change tense or person, do not swap in synonyms, do not add words. "
                              "Every word of your output must appear identical in the raw transcript.");
    return QStringLiteral("\n\nATTENZIONE — l'ultimo tentativo è stato scartato perché aveva cambiato una parola. "
                          "Riscrivi il testo cambiando SOLO maiuscole e punteggiatura: non coniugare i verbi in modo "
                          "diverso, non cambiare tempo o persona, non sostituire sinonimi, non aggiungere parole. Ogni "
                          "parola dell'output deve comparire identica nella trascrizione grezza.");
}

// Both filters signal a refusal by returning raw. When the length filter refuses, the guardrail
// then compares raw with itself and lets it through, so the refusal survives the second step.
QString accept(const QString& answer, const QString& raw)
{
    return CleanupFilters::verbatimGuardrail(CleanupFilters::postProcess(answer, raw), raw);
}
} // namespace

bool Cleaner::skippedEngineLoading()
{
    return g_skippedEngineLoading.load();
}

std::chrono::milliseconds Cleaner::engineReadyWait(const EngineEnvironment& environment)
{
    if (qEnvironmentVariable("QUENVALE_STYLE_SELFTEST") == QStringLiteral("1"))
        return environment.timeouts().styleSelfTestReadyWait;
    return environment.timeouts().engineReadyWait;
}

// The length test is strict: with a minimum of 20, a text of 20 characters is left alone and one
// of 21 is cleaned. Terminal text is excluded whatever its length.
bool Cleaner::needsCleanup(const UserDefaults& defaults, const QString& text, CleanupContext context)
{
    if (EngineSettings::cleanupLevel(defaults) == QStringLiteral("none"))
        return false;
    if (context == CleanupContext::terminal)
        return false;
    return TextUnits::graphemeCount(text) > EngineSettings::cleanupMinChars(defaults);
}

// The custom prompt wins over the candidate one when both are enabled. The level, context,
// category and text matter only to the built-in rules.
QString Cleaner::cleanupPrompt(const EngineEnvironment& environment, CleanupContext context,
    std::optional<StyleCategory> category, const QString& text)
{
    const UserDefaults& defaults = environment.defaults();
    if (EngineSettings::customPromptEnabled(defaults))
        return environment.loadCleanupPrompt();
    if (EngineSettings::candidatePromptEnabled(defaults))
        return environment.candidateCleanupPrompt();
    return environment.cleanupLevelRules(EngineSettings::cleanupLevel(defaults), context, category, text);
}

QString Cleaner::instantiatePrompt(const QString& prompt, const QString& raw)
{
    // A prompt the user wrote without the placeholder would otherwise reach the model without the transcript.
    if (!prompt.contains(kPlaceholder))
        return prompt + QStringLiteral("\n\n") + raw;
    QString instantiated = prompt;
    // Every occurrence of the placeholder is filled. Inserted text is not scanned again, so a
    // transcript that itself contains the placeholder stays as dictated.
    instantiated.replace(kPlaceholder, raw);
    return instantiated;
}

// The warning has to stand among the instructions, not after the transcript, where the model could
// take it for dictated text. A prompt ending in "Raw transcript:" and the text therefore becomes
// instructions, warning, marker, text. Only prompts with neither marker get it at the end.
QString Cleaner::retryPrompt(const QString& prompt, const QString& language)
{
    const QString warning = retryWarning(language);
    for (const QString& marker : {QStringLiteral("\n\nTrascrizione grezza:"), QStringLiteral("\n\nRaw transcript:")}) {
        if (prompt.contains(marker)) {
            QString result = prompt;
            result.replace(marker, warning + marker);
            return result;
        }
    }
    return prompt + warning;
}

QString Cleaner::stylePass(
    const EngineEnvironment& environment, const QString& text, std::optional<StyleCategory> category)
{
    if (!category)
        return text;
    return environment.applyStyle(text, *category);
}

// Judges the first answer and, if it is refused, asks the same engine once more through the
// callback. There are at most two requests per engine, and the outcome is an accepted answer or
// raw, never nothing.
QString Cleaner::attemptWithRetry(const UserDefaults& defaults, const QString& prompt, const QString& raw, const QString& firstAnswer,
                                  const std::function<std::optional<QString>(const QString&)>& engine)
{
    QString result = accept(firstAnswer, raw);
    // Equality with raw stands for a refusal, so an answer that leaves the text exactly as it was
    // also leads to the second request.
    if (result != raw)
        return result;
    const auto second = engine(retryPrompt(prompt, EngineSettings::dictationLanguage(defaults)));
    if (!second)
        return raw;
    result = accept(*second, raw);
    if (result == raw)
        qv::log(QStringLiteral("cleanup: anche il secondo tentativo è stato rifiutato, uso il grezzo"));
    return result;
}

QString Cleaner::clean(const EngineEnvironment& environment, const QString& text, CleanupContext context,
    std::optional<StyleCategory> category)
{
    const QString& raw = text;
    g_skippedEngineLoading = false;
    // Text that skips the model still gets its style, except in a terminal, where it must come out
    // untouched.
    if (!needsCleanup(environment.defaults(), raw, context))
        return context == CleanupContext::terminal ? raw : stylePass(environment, raw, category);
    const QString prompt = instantiatePrompt(cleanupPrompt(environment, context, category, raw), raw);

    if (EngineSettings::cleanupCloud(environment.defaults())) {
        if (const auto token = environment.authToken()) {
            // A standard cleanup waits at most 6 seconds for the cloud; the other contexts that
            // get this far wait up to 20.
            const auto timeout = std::chrono::seconds(context == CleanupContext::standard ? 6 : 20);
            // A cloud answer ends the search even when the filters refuse it: raw is then styled
            // and returned, with no retry and no local engine. Only a missing answer leads on to
            // the local engines.
            if (const auto answer = CloudCleanup::cleanCloud(environment, prompt, *token, timeout))
                return stylePass(environment, accept(*answer, raw), category);
        }
    }

    if (environment.cleanupModelPath()) {
        const auto wait = engineReadyWait(environment);
        LlamaServer::start(environment);
        // The server must be started before the wait. If there is no process the wait is skipped,
        // and in both cases raw goes back without the style pass and without trying Ollama; the
        // flag lets the caller tell this case from an ordinary result.
        if (!LlamaServer::hasProcess() || !LlamaServer::waitUntilReady(environment, wait)) {
            g_skippedEngineLoading = true;
            qv::log(QStringLiteral("cleanup saltato: il motore embedded sta ancora caricando il modello — si usa il grezzo"));
            return raw;
        }
        auto server = [&environment](
                          const QString& p) { return LlamaServer::chat(environment, p, std::chrono::milliseconds(0)); };
        // Ollama is reached only if the first request brings no answer. Once the server has
        // answered, a refused or missing second answer means raw, not another engine.
        if (const auto answer = server(prompt))
            return stylePass(environment, attemptWithRetry(environment.defaults(), prompt, raw, *answer, server), category);
    }

    const auto ollama = [&environment](const QString& p) { return OllamaClient::ollamaGenerate(environment, p); };
    const auto answer = ollama(prompt);
    if (!answer)
        return raw;
    return stylePass(environment, attemptWithRetry(environment.defaults(), prompt, raw, *answer, ollama), category);
}

// Returns nothing when the text needs no model or no engine delivered, and the caller then has to
// use the raw text itself. Unlike the blocking variant it has no retry, since pieces already fed
// cannot be taken back.
std::optional<StreamOutcome> Cleaner::cleanStreaming(const EngineEnvironment& environment, const QString& text,
    CleanupContext context, std::optional<StyleCategory> category, const std::function<void(const QString&)>& feed)
{
    const QString& raw = text;
    g_skippedEngineLoading = false;
    if (!needsCleanup(environment.defaults(), raw, context))
        return std::nullopt;
    const QString prompt = instantiatePrompt(cleanupPrompt(environment, context, category, raw), raw);
    // The same upper bound as the length filter, here handed to the stream: a raw text of 40
    // characters gives a limit of 120.
    const qsizetype limit = 3 * TextUnits::graphemeCount(raw);

    if (EngineSettings::cleanupCloud(environment.defaults())) {
        if (const auto token = environment.authToken()) {
            if (const auto answer = CloudCleanup::cleanCloud(environment, prompt, *token, std::chrono::seconds(6))) {
                const QString result = stylePass(environment, accept(*answer, raw), category);
                // The cloud reply arrives whole, so it is filtered and styled first and then fed
                // as a single piece.
                if (feed)
                    feed(result);
                return StreamOutcome{result, false, false};
            }
        }
    }

    // Captures by reference, which is fine because it is called only before this function returns.
    auto ollamaStream = [&] {
        return LineStream::runLineStream(OllamaClient::ollamaRequest(environment, prompt),
            StreamLineParsers::parseOllamaStreamLine, limit, feed, environment.timeouts());
    };
    if (!environment.cleanupModelPath())
        return ollamaStream();

    const auto wait = engineReadyWait(environment);
    LlamaServer::start(environment);
    if (LlamaServer::hasProcess() && LlamaServer::waitUntilReady(environment, wait)) {
        // A ready server whose stream yields no outcome still leaves Ollama to try; a server that
        // is not ready does not.
        if (auto outcome = LineStream::runLineStream(LlamaServer::embeddedChatRequest(environment, prompt),
                StreamLineParsers::parseServerStreamLine, limit, feed, environment.timeouts()))
            return outcome;
        return ollamaStream();
    }
    g_skippedEngineLoading = true;
    qv::log(QStringLiteral("cleanup streaming saltato: motore embedded non ancora pronto — si inietta il grezzo"));
    return std::nullopt;
}

// A free rewrite may change words and length, so neither the length filter nor the guardrail is
// applied; only trimming and unquoting are. Nothing comes back when no engine answers or the
// answer is blank.
std::optional<QString> Cleaner::transform(
    const EngineEnvironment& environment, const QString& text, const QString& instruction)
{
    const QString prompt = instruction
        + QStringLiteral("\n\nRestituisci SOLO il testo trasformato, senza commenti, spiegazioni o virgolette attorno.\n\nTesto:\n")
        + text + QStringLiteral("\n\nTesto trasformato:");
    if (environment.cleanupModelPath()) {
        // A blank answer from the server also ends here as nothing; Ollama is asked only when the
        // server gave no answer.
        if (const auto answer = LlamaServer::chat(environment, prompt, std::chrono::seconds(60)))
            return CleanupFilters::transformOutput(*answer);
    }
    const auto answer = OllamaClient::ollamaGenerate(environment, prompt);
    if (!answer)
        return std::nullopt;
    return CleanupFilters::transformOutput(*answer);
}

// The cloud setting alone is not enough: without a token the cloud step of a cleanup is skipped,
// so a local engine is needed after all.
bool Cleaner::needsLocalEngine(const EngineEnvironment& environment)
{
    if (EngineSettings::cleanupLevel(environment.defaults()) == QStringLiteral("none"))
        return false;
    if (!EngineSettings::cleanupCloud(environment.defaults()))
        return true;
    return !environment.authToken().has_value();
}

void Cleaner::warmUp(const EngineEnvironment& environment)
{
    if (!needsLocalEngine(environment))
        return;
    // The same test on the model path as in a cleanup, so the engine warmed up is the first local
    // one a cleanup will turn to.
    if (environment.cleanupModelPath())
        LlamaServer::start(environment);
    else
        OllamaClient::sendWarmUp(environment);
}
