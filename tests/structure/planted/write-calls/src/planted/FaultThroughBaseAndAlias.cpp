// A file opened through its base class, and a stream reached through an alias and a macro.
#include <QFile>

#include <fstream>
#include <memory>

using Output = std::basic_ofstream<char>;
#define PLANTED_OPEN(stream, path) (stream).open(path)

void plantedThroughBase(const QString& path, const char* other)
{
    std::unique_ptr<QIODevice> device = std::make_unique<QFile>(path);
    device->open(QIODevice::WriteOnly);
    Output out;
    PLANTED_OPEN(out, other);
}
