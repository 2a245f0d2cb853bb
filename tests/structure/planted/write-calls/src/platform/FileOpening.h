#pragma once
// The layer of the planted tree: its own routes are allowed.
#include <QFile>

#include <memory>

std::unique_ptr<QFile> openFileForReading(const QString& path, QString* error = nullptr);
