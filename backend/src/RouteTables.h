#pragma once

#include <initializer_list>

class Database;
namespace httplib {
struct Response;
}

// Creates a route group's tables once per database file; false after answering 500 when it cannot.
[[nodiscard]] bool prepareRouteTables(
    Database& database, std::initializer_list<const char*> schema, httplib::Response& response);
