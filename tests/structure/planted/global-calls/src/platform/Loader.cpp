#include "platform/Facility.h"

// The platform installs its facilities.
void loadPlatform()
{
    Facility<KeyTap>::install(std::make_shared<KeyTap>());
}
