#pragma once
// An inline helper of the project's own that writes: its callers' objects hold the call, the helper makes it.
#include <cstdio>

inline void plantedHelperWrites(const char* path)
{
    if (FILE* file = std::fopen(path, "w"))
        std::fclose(file);
}
