// fopen with the mode in a variable.
#include <cstdio>

void plantedFopen(const char* path, bool append)
{
    const char* mode = append ? "a" : "w";
    if (FILE* file = std::fopen(path, mode)) {
        std::fputs("planted", file);
        std::fclose(file);
    }
}
