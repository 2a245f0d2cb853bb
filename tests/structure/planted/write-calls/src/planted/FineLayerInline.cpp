// optimised only: without line tables an inline function is its object's.
// An inline function of the layer's own header, inlined here: the call is the layer's.
#include "platform/FileCalls.h"

int plantedLayerInline(const char* path)
{
    return FileCalls::openInLayer(path);
}
