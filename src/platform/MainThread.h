#pragma once

#include <functional>

class QObject;

// Runs fn on the main (GUI) thread's event loop, whatever thread the context lives on. When
// context is destroyed before the call, fn is dropped.
void onMain(QObject* context, std::function<void()> fn);
// Same, bound to the application object.
void onMain(std::function<void()> fn);
// Runs fn on the main thread and waits until it ran; inline when called there or without an application.
// The wait also ends when the call is dropped unrun (the application object going away).
void onMainAndWait(const std::function<void()>& fn);
[[nodiscard]] bool isMainThread();
// Stops the program when a main-thread-only operation is called elsewhere.
void requireMainThread(const char* what);
