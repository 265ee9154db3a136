#pragma once

// The game's publish/subscribe bus: senders and listeners share only an event name and the argument types.
//
//   EventCenter::AddListener("SetDefultLevelPrg", CallBack(this, &BoardPanel::SetDefultLevelPrg));
//   EventCenter::Broadcast("SetDefultLevelPrg", levelId, stageCnt);
//
// Broadcast picks the callback type from its arguments' decayed types (a C string counts as std::string),
// so Broadcast("OnPage", 1) looks for CallBack<int> and fails against a CallBack<bool> list. Give the
// types explicitly where the arguments' own types differ from the listeners': Broadcast<float>(name, 1).
//
// Failures (type mismatches, removing from an unknown name) throw EventCenterException and leave the table
// unchanged. Exceptions thrown by listeners are not caught: they end the broadcast and reach the sender.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/callback.h"

namespace cubefill {

class EventCenterException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace event_center_detail {

template <typename T>
struct BroadcastArg {
    using type = std::decay_t<T>;
};
template <>
struct BroadcastArg<const char*> {
    using type = std::string;
};
template <>
struct BroadcastArg<char*> {
    using type = std::string;
};

template <typename T>
using BroadcastArgT = typename BroadcastArg<std::decay_t<T>>::type;

}  // namespace event_center_detail

class EventCenter {
  public:
    EventCenter() = default;

    template <typename... Args>
    static void AddListener(std::string_view eventType, const CallBack<Args...>& callBack);

    // Removes the most recently added listener equal to callBack; one that is not registered is ignored.
    template <typename... Args>
    static void RemoveListener(std::string_view eventType, const CallBack<Args...>& callBack);

    static void RemoveAllListener(std::string_view eventType);

    // Removes the most recently added listener equal to callBack if the event still lists it; never
    // fails. What a Subscription calls when it goes.
    template <typename... Args>
    static void Withdraw(std::string_view eventType, const CallBack<Args...>& callBack);

    template <typename... Args>
    static void Broadcast(std::string_view eventType, const Args&... args);

    // Empties the table so that each test starts from a clean bus. Never called by the game.
    static void ClearForTesting();
    // Moves on every ClearForTesting: a token made before the table was emptied removes nothing after.
    static std::uint64_t Generation();

  private:
    template <typename... Args>
    using List = std::vector<CallBack<Args...>>;

    // One event's listeners, all of one callback type. The list is shared and never modified in place:
    // changes store a new list, so a running broadcast keeps calling the list it started with.
    struct ListenerList {
        std::type_index type;
        std::string (*typeName)();
        std::shared_ptr<const void> callbacks;  // a non-empty List<Args...>, or null when empty
    };

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using Table = std::unordered_map<std::string, ListenerList, NameHash, std::equal_to<>>;

    // Created on first use and never destroyed, so listeners may still be removed while the program exits.
    static Table& EventTable();

    template <typename... Args>
    static ListenerList& OnListenerAdding(std::string_view eventType, const CallBack<Args...>& callBack);
    template <typename... Args>
    static ListenerList& OnListenerRemoving(std::string_view eventType, const CallBack<Args...>& callBack);
    static void OnListenerRemoved(std::string_view eventType);
    // Removes the last listener equal to callBack from entry's list, if there is one.
    template <typename... Args>
    static void RemoveLast(ListenerList& entry, const CallBack<Args...>& callBack);

    // Takes the arguments by value: every listener sees the values the broadcast started with, even when a
    // listener changes the variables they were read from.
    template <typename... Ts>
    static void BroadcastAs(std::string_view eventType, std::type_identity_t<Ts>... args);

    template <typename... Args>
    static std::shared_ptr<const List<Args...>> ListOf(const ListenerList& entry) {
        return std::static_pointer_cast<const List<Args...>>(entry.callbacks);
    }
    template <typename... Args>
    static std::shared_ptr<const void> Store(List<Args...>&& list) {
        if (list.empty()) return nullptr;
        return std::make_shared<const List<Args...>>(std::move(list));
    }

    [[noreturn]] static void FailAdding(std::string_view eventType, const std::string& registeredType,
                                        const std::string& addedType);
    [[noreturn]] static void FailNoEvent(std::string_view eventType);
    [[noreturn]] static void FailNoListener(std::string_view eventType);
    [[noreturn]] static void FailRemoving(std::string_view eventType, const std::string& registeredType,
                                          const std::string& removedType);
    [[noreturn]] static void FailBroadcast(std::string_view eventType);
};

template <typename... Args>
EventCenter::ListenerList& EventCenter::OnListenerAdding(std::string_view eventType,
                                                         const CallBack<Args...>&) {
    using Type = CallBack<Args...>;
    ListenerList& entry =
        EventTable()
            .try_emplace(std::string(eventType), ListenerList{typeid(Type), &Type::TypeName, nullptr})
            .first->second;
    if (!entry.callbacks) {
        entry.type = typeid(Type);
        entry.typeName = &Type::TypeName;
    } else if (entry.type != typeid(Type)) {
        FailAdding(eventType, entry.typeName(), Type::TypeName());
    }
    return entry;
}

template <typename... Args>
void EventCenter::AddListener(std::string_view eventType, const CallBack<Args...>& callBack) {
    ListenerList& entry = OnListenerAdding(eventType, callBack);
    try {
        List<Args...> list;
        if (auto current = ListOf<Args...>(entry)) {
            list.reserve(current->size() + 1);
            list.insert(list.end(), current->begin(), current->end());
        }
        list.push_back(callBack);
        entry.callbacks = Store(std::move(list));
    } catch (...) {
        OnListenerRemoved(eventType);  // drop an entry created for this call
        throw;
    }
}

template <typename... Args>
EventCenter::ListenerList& EventCenter::OnListenerRemoving(std::string_view eventType,
                                                           const CallBack<Args...>&) {
    using Type = CallBack<Args...>;
    auto it = EventTable().find(eventType);
    if (it == EventTable().end()) FailNoEvent(eventType);
    ListenerList& entry = it->second;
    if (!entry.callbacks) FailNoListener(eventType);
    if (entry.type != typeid(Type)) FailRemoving(eventType, entry.typeName(), Type::TypeName());
    return entry;
}

template <typename... Args>
void EventCenter::RemoveLast(ListenerList& entry, const CallBack<Args...>& callBack) {
    auto current = ListOf<Args...>(entry);
    for (auto pos = current->size(); pos-- > 0;) {
        if ((*current)[pos] == callBack) {
            List<Args...> list;
            list.reserve(current->size() - 1);
            list.insert(list.end(), current->begin(), current->begin() + pos);
            list.insert(list.end(), current->begin() + pos + 1, current->end());
            entry.callbacks = Store(std::move(list));
            return;
        }
    }
}

template <typename... Args>
void EventCenter::RemoveListener(std::string_view eventType, const CallBack<Args...>& callBack) {
    RemoveLast(OnListenerRemoving(eventType, callBack), callBack);
    OnListenerRemoved(eventType);
}

template <typename... Args>
void EventCenter::Withdraw(std::string_view eventType, const CallBack<Args...>& callBack) {
    auto it = EventTable().find(eventType);
    if (it == EventTable().end() || !it->second.callbacks || it->second.type != typeid(CallBack<Args...>))
        return;
    RemoveLast(it->second, callBack);
    OnListenerRemoved(eventType);
}

template <typename... Ts>
void EventCenter::BroadcastAs(std::string_view eventType, std::type_identity_t<Ts>... args) {
    auto it = EventTable().find(eventType);
    if (it == EventTable().end()) return;
    if (!it->second.callbacks || it->second.type != typeid(CallBack<Ts...>)) FailBroadcast(eventType);
    // Holding the list keeps it alive and unchanged while listeners add or remove listeners.
    const auto list = ListOf<Ts...>(it->second);
    for (const auto& callBack : *list) callBack(args...);
}

template <typename... Args>
void EventCenter::Broadcast(std::string_view eventType, const Args&... args) {
    BroadcastAs<event_center_detail::BroadcastArgT<Args>...>(eventType, args...);
}

}  // namespace cubefill
