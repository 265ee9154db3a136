#pragma once

// CallBack<Args...>: a void-returning invocable that also knows who it calls, so that a listener can be
// removed later with a freshly built callback naming the same object and method.

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <glm/vec3.hpp>

namespace cubefill {

namespace callback_detail {

// Pointers to member functions are two words under the Itanium ABI; the extra word leaves room for
// ABIs with wider representations.
inline constexpr std::size_t kMethodBytes = 3 * sizeof(void*);

// A listener method may take each argument by value or by const reference.
template <typename Param, typename Arg>
inline constexpr bool kAccepts = std::is_same_v<Param, Arg> || std::is_same_v<Param, const Arg&>;

template <typename Params, typename Args>
struct ParamsAccept : std::false_type {};
template <typename... P, typename... A>
requires(sizeof...(P) == sizeof...(A)) struct ParamsAccept<std::tuple<P...>, std::tuple<A...>>
    : std::bool_constant<(kAccepts<P, A> && ...)> {
};

template <typename Method>
struct MethodTraits {
    static constexpr bool kIsMethod = false;
};
template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...)> {
    static constexpr bool kIsMethod = true;
    using Object = C;
    using Params = std::tuple<P...>;
};
template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) noexcept> : MethodTraits<void (C::*)(P...)> {};
template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) const> : MethodTraits<void (C::*)(P...)> {
    using Object = const C;
};
template <typename C, typename... P>
struct MethodTraits<void (C::*)(P...) const noexcept> : MethodTraits<void (C::*)(P...) const> {};

template <typename Fn>
struct FunctionTraits {
    static constexpr bool kIsFunction = false;
};
template <typename... P>
struct FunctionTraits<void (*)(P...)> {
    static constexpr bool kIsFunction = true;
    using Params = std::tuple<P...>;
};
template <typename... P>
struct FunctionTraits<void (*)(P...) noexcept> : FunctionTraits<void (*)(P...)> {};

// Readable names for the argument types the game's events use; anything else is demangled.
std::string DemangledName(const std::type_info& type);

template <typename T>
std::string ArgTypeName() {
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, glm::vec3>)
        return "Vector3";
    else
        return DemangledName(typeid(T));
}

}  // namespace callback_detail

template <typename... Args>
class CallBack {
  public:
    // Member function of an object. The target is kept as a pointer to the class that declares the method,
    // so callbacks built from a derived or a base pointer to the same object compare equal.
    template <typename T, typename Method>
    requires callback_detail::MethodTraits<Method>::kIsMethod &&
        std::is_convertible_v<T*, typename callback_detail::MethodTraits<Method>::Object*>&&
            callback_detail::ParamsAccept<typename callback_detail::MethodTraits<Method>::Params,
                                          std::tuple<Args...>>::value
            CallBack(T* target, Method method)
        : methodType_(&typeid(Method)), invoke_(&InvokeMethod<Method>) {
        using Object = typename callback_detail::MethodTraits<Method>::Object;
        static_assert(sizeof(Method) <= callback_detail::kMethodBytes, "unexpectedly wide member pointer");
        Object* object = target;
        target_ = const_cast<std::remove_const_t<Object>*>(object);
        std::memcpy(method_, &method, sizeof(Method));
    }

    // Free or static function; it has no target object.
    template <typename Fn>
    requires callback_detail::FunctionTraits<Fn>::kIsFunction &&
        callback_detail::ParamsAccept<typename callback_detail::FunctionTraits<Fn>::Params,
                                      std::tuple<Args...>>::value
        CallBack(Fn function)
        : methodType_(&typeid(Fn)), invoke_(&InvokeFunction<Fn>) {
        std::memcpy(method_, &function, sizeof(Fn));
    }

    // Any callable, identified by (owner, key): two bindings with the same owner and key are equal whatever
    // callables they hold, so the owner can remove its listener later without keeping the callback around.
    template <typename F>
    requires std::is_invocable_v<F&, const Args&...>
    static CallBack Bind(const void* owner, std::string key, F&& callable) {
        return CallBack(owner,
                        std::make_shared<const Bound>(Bound{
                            std::move(key), std::function<void(const Args&...)>(std::forward<F>(callable))}));
    }

    void operator()(const Args&... args) const { invoke_(*this, args...); }

    bool operator==(const CallBack& other) const {
        if (target_ != other.target_ || *methodType_ != *other.methodType_) return false;
        if (bound_ || other.bound_) return bound_ && other.bound_ && bound_->key == other.bound_->key;
        return std::memcmp(method_, other.method_, sizeof(method_)) == 0;
    }

    // "CallBack" for no arguments, otherwise e.g. "CallBack<int, float>".
    static std::string TypeName() {
        if constexpr (sizeof...(Args) == 0) {
            return "CallBack";
        } else {
            std::string name = "CallBack<";
            bool first = true;
            ((name += (first ? "" : ", ") + callback_detail::ArgTypeName<Args>(), first = false), ...);
            return name + ">";
        }
    }

  private:
    struct Bound {
        std::string key;
        std::function<void(const Args&...)> callable;
    };

    using Invoker = void (*)(const CallBack&, const Args&...);

    CallBack(const void* owner, std::shared_ptr<const Bound> bound)
        : target_(const_cast<void*>(owner)),
          methodType_(&typeid(Bound)),
          invoke_(&InvokeBound),
          bound_(std::move(bound)) {}

    template <typename Method>
    static void InvokeMethod(const CallBack& self, const Args&... args) {
        using Object = typename callback_detail::MethodTraits<Method>::Object;
        Method method;
        std::memcpy(&method, self.method_, sizeof(Method));
        (static_cast<Object*>(self.target_)->*method)(args...);
    }

    template <typename Fn>
    static void InvokeFunction(const CallBack& self, const Args&... args) {
        Fn function;
        std::memcpy(&function, self.method_, sizeof(Fn));
        function(args...);
    }

    static void InvokeBound(const CallBack& self, const Args&... args) { self.bound_->callable(args...); }

    void* target_ = nullptr;
    const std::type_info* methodType_;
    // The raw bytes of the method or function pointer: comparable, and turned back into the typed pointer
    // by the invoker that was instantiated for it. Zero-filled so unused bytes compare equal.
    alignas(std::max_align_t) unsigned char method_[callback_detail::kMethodBytes] = {};
    Invoker invoke_;
    std::shared_ptr<const Bound> bound_;
};

// CallBack(this, &BoardPanel::SetDefultLevelPrg) deduces CallBack<int, int> from the method's parameters.
template <typename T, typename C, typename... P>
CallBack(T*, void (C::*)(P...)) -> CallBack<std::remove_cvref_t<P>...>;
template <typename T, typename C, typename... P>
CallBack(T*, void (C::*)(P...) noexcept) -> CallBack<std::remove_cvref_t<P>...>;
template <typename T, typename C, typename... P>
CallBack(T*, void (C::*)(P...) const) -> CallBack<std::remove_cvref_t<P>...>;
template <typename T, typename C, typename... P>
CallBack(T*, void (C::*)(P...) const noexcept) -> CallBack<std::remove_cvref_t<P>...>;
template <typename... P>
CallBack(void (*)(P...)) -> CallBack<std::remove_cvref_t<P>...>;
template <typename... P>
CallBack(void (*)(P...) noexcept) -> CallBack<std::remove_cvref_t<P>...>;

}  // namespace cubefill
