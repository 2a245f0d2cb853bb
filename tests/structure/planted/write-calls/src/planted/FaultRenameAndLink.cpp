// rename(2) and a symbolic link, outside the layer.
#include <cstdio>

#include <unistd.h>

bool plantedRenameAndLink(const char* from, const char* to, const char* link)
{
    return std::rename(from, to) == 0 && ::symlink(to, link) == 0;
}
