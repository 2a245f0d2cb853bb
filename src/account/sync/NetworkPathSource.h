#pragma once

#include <functional>
#include <memory>

// Where the connectivity monitor learns whether the network path is usable ("satisfied"). The handler
// may run on any thread, once per update.
class NetworkPathSource {
public:
    using Handler = std::function<void(bool satisfied)>;
    virtual ~NetworkPathSource() = default;
    // Starts reporting; called once.
    virtual void start(Handler handler) = 0;
};
