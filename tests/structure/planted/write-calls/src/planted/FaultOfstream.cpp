// std::ofstream.
#include <fstream>
#include <string>

void plantedOfstream(const std::string& path)
{
    // The default mode creates the file or empties an existing one.
    std::ofstream out(path);
    out << "planted";
}
