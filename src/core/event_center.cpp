/*
 * Holds the parts of the event bus that do not depend on payload types: the one listener table,
 * the erasing of entries and the throwing of failures. The header's templates look up and change
 * entries in this table, then call OnListenerRemoved to drop one left without listeners.
 */
#include "core/event_center.h"

#include <initializer_list>

namespace cubefill {

namespace {

// Fills "{0}", "{1}", ... with the given texts.
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
    // With one argument, "{0}" is replaced while "{1}" is copied as it stands; inserted text is
    // not scanned again.
    std::string text;
    text.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            static_cast<std::size_t>(pattern[i + 1] - '0') < args.size()) {
            text += *(args.begin() + (pattern[i + 1] - '0'));
            i += 2;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace

EventCenter::Table& EventCenter::EventTable() {
    static Table* const table = new Table();
    return *table;
}

// An entry must not stay without a list: BroadcastAs would throw for it, whereas it returns
// quietly for an absent name.
void EventCenter::OnListenerRemoved(std::string_view eventType) {
    auto it = EventTable().find(eventType);
    if (it != EventTable().end() && !it->second.callbacks) EventTable().erase(it);
}

void EventCenter::RemoveAllListener(std::string_view eventType) {
    auto it = EventTable().find(eventType);
    if (it == EventTable().end()) FailNoEvent(eventType);
    // A broadcast already running holds its own reference to the list and still calls the rest.
    EventTable().erase(it);
}

namespace {

std::uint64_t tableGeneration = 0;

}  // namespace

void EventCenter::ClearForTesting() {
    EventTable().clear();
    // Without this step an older token could withdraw an equal listener added after the clearing.
    ++tableGeneration;
}

std::uint64_t EventCenter::Generation() {
    return tableGeneration;
}

void EventCenter::FailAdding(std::string_view eventType, const std::string& registeredType,
                             const std::string& addedType) {
    throw EventCenterException(
        FormatMessage("尝试为事件{0}添加不同类型的委托，当前事件对应的的委托是{1}，要添加的委托类型是{2}",
                      {eventType, registeredType, addedType}));
}

void EventCenter::FailNoEvent(std::string_view eventType) {
    throw EventCenterException(FormatMessage("移除监听错误:没有事件码{0}", {eventType}));
}

void EventCenter::FailNoListener(std::string_view eventType) {
    throw EventCenterException(FormatMessage("移除监听错误:事件{0}没有对应的委托", {eventType}));
}

void EventCenter::FailRemoving(std::string_view eventType, const std::string& registeredType,
                               const std::string& removedType) {
    throw EventCenterException(FormatMessage(
        "移除监听错误:尝试为事件{0}移除不同类型的委托，当前委托类型为{1},要移除的委托的类型为{2}",
        {eventType, registeredType, removedType}));
}

void EventCenter::FailBroadcast(std::string_view eventType) {
    throw EventCenterException(FormatMessage("广播事件错误:事件{0}对应的委托具有不同类型", {eventType}));
}

}  // namespace cubefill
