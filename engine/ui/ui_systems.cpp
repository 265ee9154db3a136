/*
 * Drives canvas layout and pointer events as world systems, and counts the changes that layout
 * itself causes.
 */
#include "engine/ui/ui_systems.h"

#include <memory>

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scratch_vector.h"

namespace engine {

UILayoutSystem::UILayoutSystem(World& world) : world_(world) {
    world_.Registry().SetService(this);
}

UILayoutSystem::~UILayoutSystem() {
    // Clears the service only if it is still this system, so a replacement stays registered.
    if (Of(world_) == this) world_.Registry().SetService<UILayoutSystem>(nullptr);
}

void UILayoutSystem::Tick(World& world) {
    ScratchVector<Canvas*> canvases;
    Canvas::RootCanvases(world, *canvases);
    for (Canvas* canvas : *canvases) canvas->UpdateLayout();
}

void UILayoutSystem::BeginLayout(const World& world) {
    if (depth_++ == 0) changesAtBegin_ = world.ChangeCount();
}

void UILayoutSystem::EndLayout(const World& world) {
    // If the count goes from 10 to 14 during a layout, 4 is added here and OutsideChanges stays
    // still.
    if (--depth_ == 0) ownChanges_ += world.ChangeCount() - changesAtBegin_;
}

void UIInputSystem::Tick(World& world) {
    if (EventSystem* events = EventSystem::CurrentOf(world)) events->DispatchFrame();
}

void InstallUISystems(World& world) {
    // The layout system's constructor registers the service, so later calls stop here.
    if (UILayoutSystem::Of(world)) return;
    UILayoutSystem* layout = world.AdoptSystem(std::make_unique<UILayoutSystem>(world));
    UIInputSystem* input = world.AdoptSystem(std::make_unique<UIInputSystem>());
    world.AddSystem(FramePhase::Layout, layout);
    world.AddSystem(FramePhase::UIInput, input);
    world.AddSystem(FramePhase::LateLayout, layout);
}

}  // namespace engine
