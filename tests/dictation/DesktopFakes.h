#pragma once

#include "core/Injector.h"
#include "platform/Facility.h"
#include "support/FakeClipboard.h"
#include "support/FakeDesktop.h"
#include "support/FakeSyntheticTyper.h"

#include <memory>

// The typing side of a desktop, all fakes, installed for one test. The focused field is the injector's alone: what
// reads it must ask the injector, as the program's readers do.
struct DesktopFakes {
    std::shared_ptr<FakeSyntheticTyper> typer = std::make_shared<FakeSyntheticTyper>();
    std::shared_ptr<FakeFrontmostApplication> front = std::make_shared<FakeFrontmostApplication>();
    std::shared_ptr<FakeAccessibility> ax = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    // The PRIMARY selection, the injector's alone too.
    std::shared_ptr<FakeClipboard> selection = std::make_shared<FakeClipboard>();
    ScopedFacility<SyntheticTyper> g1 { typer };
    ScopedFacility<FrontmostApplication> g2 { front };
    ScopedFacility<Clipboard> g4 { clipboard };
    // An injector over the fakes, as the program's start builds its one over the desktop's.
    std::shared_ptr<Injector> injector
        = std::make_shared<Injector>(Injector::Facilities { ax, front, typer, clipboard, selection });

    // What the desktop shows: the application in front (its window titled the same), the selected text, and a text
    // area with that text before its caret.
    struct Shown {
        QString window;
        QString selected;
        QString beforeCaret;
    };
    void show(const Shown& shown)
    {
        front->setFrontmost(shown.window);
        selection->setText(shown.selected);
        auto field = FakeAccessibility::emptyField(QStringLiteral("AXTextArea"));
        field.textBeforeCaret = shown.beforeCaret;
        ax->setFocused(field);
    }
};
