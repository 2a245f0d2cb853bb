#pragma once

#include <memory>

class AccountToken;
class Scheduler;
class SessionSyncQueue;
class SessionSyncUploader;
class UserDefaults;

// The session sync's long-lived objects, one of each for the program: the file of dictation sessions waiting for
// upload and the uploader that empties it. The program's start builds them once and hands them to every user, so
// what the dictations queue is what coming online, the data page and the deletion of the account send or clear.
struct SessionSyncObjects {
    std::shared_ptr<SessionSyncQueue> queue;
    // Keeps the queue it delivers until it goes itself.
    std::shared_ptr<SessionSyncUploader> uploader;
    // The account the sessions and the usage report are sent for.
    std::shared_ptr<const AccountToken> token;

    // The support folder's queue (5000 sessions, following the signed-in account) and the production uploader over
    // it, sending for the account of this token as the given settings store allows, its back-off on the given
    // scheduler.
    [[nodiscard]] static SessionSyncObjects production(
        std::shared_ptr<const AccountToken> token, UserDefaults& defaults, Scheduler& scheduler);
};
