// The call is the helper's, inlined here.
#include "FaultHelper.h"

void plantedUsesHelper(const char* path)
{
    plantedHelperWrites(path);
}
