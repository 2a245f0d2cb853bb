#pragma once

#include <QString>

class AccountStore;
class AudiosStore;
class Database;

// Removes an account and everything of it: its rows in every table, its audio files, and the teams it
// owns (handed on to the longest-standing other member, or closed with their terms when it was alone).
[[nodiscard]] bool deleteAccountEverywhere(
    Database& database, AccountStore& accounts, AudiosStore& audios, const QString& accountId);
