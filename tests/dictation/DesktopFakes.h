#pragma once

#include "core/Injector.h"
#include "platform/Facility.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktop.h"
#include "support/FakeSyntheticTyper.h"

#include <memory>

// The typing side of a desktop, all fakes, installed for one test.
struct DesktopFakes {
    std::shared_ptr<FakeSyntheticTyper> typer = std::make_shared<FakeSyntheticTyper>();
    std::shared_ptr<FakeFrontmostApplication> front = std::make_shared<FakeFrontmostApplication>();
    std::shared_ptr<FakeAccessibility> ax = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    ScopedFacility<SyntheticTyper> g1 { typer };
    ScopedFacility<FrontmostApplication> g2 { front };
    ScopedFacility<Accessibility> g3 { ax };
    ScopedFacility<Clipboard> g4 { clipboard };
    // An injector over the fakes, as the program's start builds its one over the desktop's.
    std::shared_ptr<Injector> injector
        = std::make_shared<Injector>(Injector::Facilities { ax, front, typer, clipboard });
};
