/*
 * Answers the engines' questions about addresses, ports, model paths, prompts, vocabulary and
 * timeouts. Most answers about files, models and prompts forward to free functions, with the
 * settings store and the model lookup passed in where needed. Questions that no subsystem answers
 * yet return a neutral value after a call to noteNeutral, which logs each such name once per
 * object. The two server ports are shared by the whole process, not held per object.
 */
#include "engines/EngineEnvironment.h"

#include "core/AppFolders.h"
#include "core/CleanupPrompts.h"
#include "core/DictationLanguageCheck.h"
#include "core/Endpoints.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "engines/CatalogModelLookup.h"
#include "platform/AudioTools.h"
#include "platform/Log.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

EngineEnvironment::EngineEnvironment(UserDefaults& defaults)
    : EngineEnvironment(defaults, AudioTools::makeNull())
{
}

// Model paths still come from the real catalog lookup over the given store; the style pack and the
// language check are null objects.
EngineEnvironment::EngineEnvironment(UserDefaults& defaults, std::shared_ptr<AudioTools> audioTools)
    : EngineEnvironment(defaults, std::make_shared<CatalogModelLookup>(defaults), std::make_shared<NullStylePackView>(),
        std::make_shared<NullDictationLanguageCheck>(), std::move(audioTools))
{
}

// The models, style pack and language check are dereferenced later without a test, so they must
// not be null: a caller with nothing to offer passes a null object.
EngineEnvironment::EngineEnvironment(UserDefaults& defaults, std::shared_ptr<const ModelCatalogLookup> models,
    std::shared_ptr<const StylePackView> stylePack, std::shared_ptr<const DictationLanguageCheck> languageCheck,
    std::shared_ptr<AudioTools> audioTools)
    : m_defaults(defaults)
    , m_models(std::move(models))
    , m_stylePack(std::move(stylePack))
    , m_languageCheck(std::move(languageCheck))
    , m_audioTools(std::move(audioTools))
{
}

std::shared_ptr<EngineEnvironment> EngineEnvironment::makeNull(UserDefaults& defaults)
{
    return std::make_shared<EngineEnvironment>(defaults);
}

EngineEnvironment::EngineEnvironment()
    : EngineEnvironment(standardDefaults())
{
}

// Null refers to the collaborators, not the settings: this one works on the standard store.
std::shared_ptr<EngineEnvironment> EngineEnvironment::makeNull()
{
    return makeNull(standardDefaults());
}

namespace {

// Two loopback ports the kernel hands out as free, both held open while the second is picked so they differ.
// A port that cannot be had this way stays 0: the server's start then fails and says so.
std::array<int, 2> freeLoopbackPorts()
{
    // -1 marks a socket that was never opened, so the closing loop can skip it.
    std::array<int, 2> sockets{-1, -1};
    std::array<int, 2> ports{0, 0};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address still carries port 0, which asks the kernel to choose; getsockname then
        // writes the chosen port back into it.
        if (sockets[i] >= 0 && ::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ports[i] = ntohs(address.sin_port);
        else
            qv::log(QStringLiteral("ambiente motori: nessuna porta libera su 127.0.0.1 per il server %1").arg(i));
    }
    // Runs only after both picks, and also closes a socket whose bind failed; the servers could
    // not bind ports still held here.
    for (const int socket : sockets)
        if (socket >= 0)
            ::close(socket);
    return ports;
}

const std::array<int, 2>& serverPorts()
{
    // Picked at the first call for either port and then fixed until exit, a failed 0 included.
    // Initialization of a local static is thread-safe, so concurrent first callers get the same
    // pair.
    static const std::array<int, 2> ports = freeLoopbackPorts();
    return ports;
}

} // namespace

int EngineEnvironment::whisperServerPort() const
{
    return serverPorts()[0];
}

int EngineEnvironment::llamaServerPort() const
{
    return serverPorts()[1];
}

void EngineEnvironment::noteNeutral(const char* input) const
{
    {
        // Test and insertion share one lock, so two threads cannot both log the same name; the
        // lock is dropped before logging.
        std::lock_guard lock(m_neutralMutex);
        if (m_neutralLogged.contains(input))
            return;
        m_neutralLogged.insert(input);
    }
    qv::log(QStringLiteral("ambiente motori: %1 ancora neutro (nessun sottosistema lo fornisce)")
                .arg(QLatin1String(input)));
}

std::optional<QString> EngineEnvironment::authToken() const
{
    noteNeutral("authToken");
    return std::nullopt;
}

// The leading :: matters here and below: without it the name would find the member itself, and
// this call would recurse forever.
QUrl EngineEnvironment::apiBaseURL() const { return ::apiBaseURL(); }
QUrl EngineEnvironment::ollamaGenerateURL() const { return ::ollamaGenerateURL(); }
QString EngineEnvironment::whisperServerPath() const { return ::whisperServerURL(); }
QString EngineEnvironment::llamaServerPath() const { return ::llamaServerURL(); }
QString EngineEnvironment::modelsDirectory() const { return ::modelsDirectory(m_defaults); }
QString EngineEnvironment::asrModelPath() const { return ::asrModelURL(m_defaults, *m_models); }
bool EngineEnvironment::hasUsableASRModel() const { return ::hasUsableASRModel(m_defaults, *m_models); }
// Unlike the ASR path, this and the VAD path may be absent, so callers must handle an empty
// optional.
std::optional<QString> EngineEnvironment::cleanupModelPath() const { return ::cleanupModelURL(m_defaults, *m_models); }
std::optional<QString> EngineEnvironment::vadModelPath() const { return ::vadModelURL(m_defaults, *m_models); }

QString EngineEnvironment::loadCleanupPrompt() const { return ::loadCleanupPrompt(); }
QString EngineEnvironment::candidateCleanupPrompt() const { return ::candidateCleanupPrompt(); }

QString EngineEnvironment::cleanupLevelRules(const QString& level, CleanupContext context,
                                             std::optional<StyleCategory> category, const QString& text) const
{
    // The user data folder is worked out from the store at each call, not remembered.
    return ::cleanupLevelRules(
        level, rawValue(context), category, userDataDirectory(m_defaults), text, { *m_stylePack, *m_languageCheck });
}

QString EngineEnvironment::applyStyle(const QString& text, StyleCategory) const
{
    noteNeutral("applyStyle");
    // The text comes back unchanged, so callers can use the result without checking whether a
    // style was applied.
    return text;
}

QStringList EngineEnvironment::vocabularyHints() const
{
    noteNeutral("vocabularyHints");
    return {};
}

QStringList EngineEnvironment::connectorBiasTerms(const QSet<QString>&, int) const
{
    noteNeutral("connectorBiasTerms");
    return {};
}

QString EngineEnvironment::currentApp() const
{
    noteNeutral("currentApp");
    return {};
}

QStringList EngineEnvironment::appVocabularyHints(const QString&, int) const
{
    noteNeutral("appVocabularyHints");
    return {};
}

QString EngineEnvironment::dictationDomain(const QString&) const
{
    noteNeutral("dictationDomain");
    // The neutral answer is a named domain, not an empty string.
    return QStringLiteral("general");
}

QStringList EngineEnvironment::recentTerms(const QString&) const
{
    noteNeutral("recentTerms");
    return {};
}

QStringList EngineEnvironment::allDictionaryTerms() const
{
    return ::dictionaryTerms(m_defaults);
}

QStringList EngineEnvironment::supportedLanguageCodes() const
{
    return ::supportedLanguageCodes();
}

EngineTimeouts EngineEnvironment::timeouts() const
{
    // Value-initialized: the timeouts are the defaults of EngineTimeouts, with no setting
    // consulted.
    return {};
}
