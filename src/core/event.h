#pragma once

// A typed face on the event center: an event is declared once with its name and payload types, and
// broadcasting or listening through the declaration checks the payload when the code is compiled.
//
//   inline constexpr Event<int> UpdateLevelPrg{"UpdateLevelPrg"};
//   events::UpdateLevelPrg.Broadcast(index);                                       // an int, nothing else
//   subscriptions_.push_back(events::UpdateLevelPrg.Listen(this, &BoardPanel::UpdateLevelPrg));
//
// Listening gives a Subscription: a token that removes its listener when it goes out of scope, so an
// owner keeps its tokens instead of pairing every add with a remove. The bus underneath stays the
// string-keyed EventCenter, so code that still names an event by its string meets the same listeners.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/event_center.h"

namespace cubefill {

// Owns one listener registration and removes it when destroyed, reset or assigned over. Removing never
// fails: a registration the event center has dropped already (its whole list removed, or the table
// emptied by a test) is left alone, and so is one made before the table was last emptied.
class Subscription {
  public:
    Subscription() = default;
    ~Subscription() { Reset(); }

    Subscription(Subscription&& other) noexcept
        : withdraw_(std::exchange(other.withdraw_, nullptr)), generation_(other.generation_) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            withdraw_ = std::exchange(other.withdraw_, nullptr);
            generation_ = other.generation_;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Removes the listener now; afterwards the token is empty.
    void Reset() {
        auto withdraw = std::exchange(withdraw_, nullptr);
        if (withdraw && generation_ == EventCenter::Generation()) withdraw();
    }

    // True while the token holds a registration it would remove.
    bool Active() const { return withdraw_ && generation_ == EventCenter::Generation(); }

  private:
    template <typename... Args>
    friend class Event;

    explicit Subscription(std::function<void()> withdraw)
        : withdraw_(std::move(withdraw)), generation_(EventCenter::Generation()) {}

    std::function<void()> withdraw_;
    std::uint64_t generation_ = 0;
};

namespace event_detail {

// A broadcast must pass exactly the declared payload types: no int for a bool, no double for a float.
template <typename Declared, typename Given>
inline constexpr bool kExactPayload = std::is_same_v<Declared, std::remove_cvref_t<Given>>;

// Keys that tell apart the callables listening through tokens.
inline std::uint64_t NextListenerKey() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace event_detail

// One game event: its name on the bus and its payload types.
template <typename... Args>
class Event {
  public:
    explicit constexpr Event(std::string_view name) : name_(name) {}

    constexpr std::string_view Name() const { return name_; }

    template <typename... Given>
    requires(sizeof...(Given) == sizeof...(Args) && (event_detail::kExactPayload<Args, Given> &&
                                                     ...)) void Broadcast(const Given&... payload) const {
        EventCenter::Broadcast<Args...>(name_, payload...);
    }

    // A method of target taking the payload (each argument by value or by const reference).
    template <typename T, typename Method>
    requires std::is_constructible_v<CallBack<Args...>, T*, Method> [[nodiscard]] Subscription Listen(
        T* target, Method method) const {
        return Add(CallBack<Args...>(target, method));
    }

    // Any callable taking the payload; the token alone removes it.
    template <typename F>
    requires std::is_invocable_v<F&, const Args&...>
    [[nodiscard]] Subscription Listen(F&& callable) const {
        return Add(CallBack<Args...>::Bind(nullptr,
                                           "subscription " + std::to_string(event_detail::NextListenerKey()),
                                           std::forward<F>(callable)));
    }

  private:
    Subscription Add(CallBack<Args...> callBack) const {
        EventCenter::AddListener(name_, callBack);
        const std::string_view name = name_;
        return Subscription(
            [name, callBack = std::move(callBack)] { EventCenter::Withdraw(name, callBack); });
    }

    std::string_view name_;
};

}  // namespace cubefill
