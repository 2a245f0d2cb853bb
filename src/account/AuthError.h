#pragma once

#include <QString>

#include <optional>
#include <variant>

// The failure of an account request, with the user text of each case.
struct AuthError {
    enum class Case {
        network,
        server,
        invalidEmail,
        weakPassword,
        emailTaken,
        invalidCredentials,
        unauthorized,
        // The browser sign-in's code was refused: run out, already traded, or not this sign-in's.
        signInCodeRefused,
    };

    Case kind = Case::network;
    QString message; // network: what went wrong
    int status = 0; // server: the unexpected status
    QString body; // server: the reply body; never shown

    bool operator==(const AuthError&) const = default;
    // The Italian and English pair of the case, for the UI language.
    [[nodiscard]] QString localizedDescription() const;
};

// A success reply that did not decode; carries the decoder's own description.
struct AuthDecodingError {
    QString description;
    bool operator==(const AuthDecodingError&) const = default;
};

// A failed sign-in's token save: the sign-in does not count and the user is told.
struct AuthTokenSaveError {
    bool operator==(const AuthTokenSaveError&) const = default;
};

using AuthFailure = std::variant<AuthError, AuthDecodingError, AuthTokenSaveError>;
[[nodiscard]] QString describe(const AuthFailure& failure);
[[nodiscard]] bool isUnauthorized(const AuthFailure& failure);

// A value or the failure of the request that should have produced it.
template <class T> struct AuthOutcome {
    std::optional<T> value;
    std::optional<AuthFailure> failure;

    static AuthOutcome success(T v) { return { std::move(v), std::nullopt }; }
    static AuthOutcome failed(AuthFailure f) { return { std::nullopt, std::move(f) }; }
    [[nodiscard]] bool ok() const { return value.has_value(); }
};
// Operations without a value.
struct AuthDone { };
