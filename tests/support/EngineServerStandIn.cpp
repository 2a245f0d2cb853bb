// A stand-in for the speech-recognition server and the language-model server: the same program
// answers as either, chosen by the name it was started under (whisper-server or llama-server).
// It speaks their wire formats on 127.0.0.1 and records what it received for the tests:
//   STANDIN_RECORD_DIR  folder for <mode>.args, <mode>.pid, <mode>.env (its OMP_WAIT_POLICY) and the request bodies
//   STANDIN_LOADING_MS  model loading time: whisper does not listen yet, llama answers /health 503
//   STANDIN_WHISPER_REPLY / STANDIN_WHISPER_STATUS  the /inference reply
//   STANDIN_WHISPER_HANG  stop (SIGSTOP) itself on an /inference of sound (not of the warm-up's silence), as a
//     hung server; when it names a file, only while that file does not exist, creating it first (so the next
//     server answers)
//   STANDIN_WHISPER_DIE  a file: on an /inference of sound while that file does not exist, creates it and is
//     killed (SIGKILL) mid-request, as a server the system ends; the next server answers
//   STANDIN_WHISPER_SLOW_WITH_VAD  when started with --vad, /inference never answers (a model it hangs with)
//   STANDIN_WHISPER_STATUS_WITH_VAD  the /inference status when started with --vad (a model it fails with)
//   STANDIN_LLAMA_REPLY  the non-streamed answer; STANDIN_LLAMA_STREAM deltas separated by '|'
//   STANDIN_LLAMA_RAW  a raw chat reply body instead (malformed replies)
//   STANDIN_LLAMA_STATUS  the status of every chat reply (streamed or not), whatever its body
//   STANDIN_LLAMA_REPLIES  a file of answers by request, one a line: needles and the reply separated by tabs,
//     each written as inside a JSON string; the first line whose needles all occur in the request body answers
//     (else STANDIN_LLAMA_REPLY)
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <thread>
#include <unistd.h>

namespace {
std::string env(const char* name, const std::string& fallback = {})
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : fallback;
}

void record(const std::string& name, const std::string& content)
{
    const std::string dir = env("STANDIN_RECORD_DIR");
    if (dir.empty())
        return;
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
}

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}
// The reply of the first rule of STANDIN_LLAMA_REPLIES whose needles the body holds, JSON-escaped already.
std::optional<std::string> ruledReply(const std::string& body)
{
    const std::string path = env("STANDIN_LLAMA_REPLIES");
    if (path.empty())
        return std::nullopt;
    std::ifstream rules(path, std::ios::binary);
    for (std::string line; std::getline(rules, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 2)
            continue;
        bool all = true;
        for (size_t i = 0; i + 1 < fields.size() && all; ++i)
            all = body.find(fields[i]) != std::string::npos;
        if (all)
            return fields.back();
    }
    return std::nullopt;
}
} // namespace

int main(int argc, char** argv)
{
    std::string self = argv[0];
    const std::string mode = self.substr(self.find_last_of('/') + 1);
    int port = 0;
    std::string args;
    bool vad = false;
    for (int i = 1; i < argc; ++i) {
        vad = vad || std::string(argv[i]) == "--vad";
        args += std::string(argv[i]) + "\n";
        if (std::string(argv[i]) == "--port" && i + 1 < argc)
            port = std::atoi(argv[i + 1]);
    }
    record(mode + ".args", args);
    record(mode + ".pid", std::to_string(::getpid()));
    record(mode + ".env", "OMP_WAIT_POLICY=" + env("OMP_WAIT_POLICY"));
    const int loadingMs = std::atoi(env("STANDIN_LOADING_MS", "0").c_str());
    const auto started = std::chrono::steady_clock::now();
    auto loading = [&] {
        return std::chrono::steady_clock::now() - started < std::chrono::milliseconds(loadingMs);
    };

    httplib::Server server;
    std::atomic<int> requests{0};
    if (mode == "whisper-server") {
        if (loadingMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(loadingMs));
        // As the real server: its root is a page, its parts are looked up by name (order and extra parts do
        // not matter), a request without a "file" part or without a readable WAV in it is a 400, whose body its
        // error handler replaces with a plain "Invalid request", and the language is not checked.
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body>whisper.cpp server</body></html>", "text/html");
        });
        server.Post("/inference", [&](const httplib::Request& request, httplib::Response& response) {
            // Each form part as the server's multipart parser saw it: name;filename;content type.
            std::string parts;
            for (const auto& [name, file] : request.files) {
                parts += name + ";" + file.filename + ";" + file.content_type + "\n";
                record("inference." + name, file.content);
            }
            record("inference.parts", parts);
            const std::string clip = request.get_file_value("file").content;
            const bool silent = clip.size() > 44 && clip.find_first_not_of('\0', 44) == std::string::npos;
            if (const std::string hang = env("STANDIN_WHISPER_HANG"); !hang.empty() && !silent) {
                if (hang == "1" || !std::ifstream(hang)) {
                    if (hang != "1")
                        std::ofstream(hang) << "hung";
                    ::raise(SIGSTOP);
                }
            }
            if (const std::string die = env("STANDIN_WHISPER_DIE"); !die.empty() && !silent && !std::ifstream(die)) {
                std::ofstream(die) << "killed";
                ::raise(SIGKILL);
            }
            record("inference.ctype", request.get_header_value("Content-Type"));
            if (!request.has_file("file") || request.get_file_value("file").content.compare(0, 4, "RIFF") != 0) {
                response.status = 400;
                return;
            }
            if (vad && env("STANDIN_WHISPER_SLOW_WITH_VAD") == "1") {
                while (true)
                    std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            response.status = std::atoi(env("STANDIN_WHISPER_STATUS", "200").c_str());
            if (const std::string failing = env("STANDIN_WHISPER_STATUS_WITH_VAD"); vad && !failing.empty()) {
                response.status = std::atoi(failing.c_str());
                response.set_content("{\"error\":\"failed to process audio\"}", "application/json");
                return;
            }
            response.set_content(env("STANDIN_WHISPER_REPLY", "{\"text\":\" ciao\\nmondo \"}"), "application/json");
        });
        server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
            if (response.status == 400)
                response.set_content("Invalid request", "text/plain");
            else if (response.status != 500 && request.path != "/inference") { // a status asked for stays
                response.set_content("File Not Found (" + request.path + ")", "text/plain");
                response.status = 404;
            }
        });
    } else {
        server.Get("/health", [&](const httplib::Request&, httplib::Response& response) {
            response.status = loading() ? 503 : 200;
            response.set_content(loading() ? "{\"status\":\"loading model\"}" : "{\"status\":\"ok\"}", "application/json");
        });
        server.Post("/v1/chat/completions", [&](const httplib::Request& request, httplib::Response& response) {
            record("chat." + std::to_string(++requests) + ".body", request.body);
            response.status = std::atoi(env("STANDIN_LLAMA_STATUS", "200").c_str());
            if (const std::string raw = env("STANDIN_LLAMA_RAW"); !raw.empty()) {
                response.set_content(raw, "application/json");
                return;
            }
            if (request.body.find("\"stream\":true") != std::string::npos) {
                std::string stream = env("STANDIN_LLAMA_STREAM", "Ciao| mondo");
                std::string events;
                size_t start = 0;
                while (true) {
                    const size_t bar = stream.find('|', start);
                    const std::string delta = stream.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                    events += "data: {\"choices\":[{\"delta\":{\"content\":" + jsonString(delta) + "}}]}\n\n";
                    if (bar == std::string::npos)
                        break;
                    start = bar + 1;
                }
                events += "data: [DONE]\n\n";
                response.set_content(events, "text/event-stream");
                return;
            }
            const std::optional<std::string> ruled = ruledReply(request.body);
            const std::string content
                = ruled ? "\"" + *ruled + "\"" : jsonString(env("STANDIN_LLAMA_REPLY", "Ciao mondo."));
            response.set_content("{\"choices\":[{\"message\":{\"role\":\"assistant\",\"content\":" + content
                                     + "}}]}",
                                 "application/json");
        });
    }
    if (!server.listen("127.0.0.1", port))
        return 1;
    return 0;
}
