#pragma once

// C++20 coroutines' library names in std. libc++ before 14 (the web toolchain's) has no <coroutine>,
// only <experimental/coroutine> with the same names in std::experimental; clang accepts C++20 coroutines
// on them once they are also reachable in std.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// clang 14 warns at every coroutine that it found the traits through std::experimental: that is the
// point here (the pragma lasts to the end of each file that includes this; only this toolchain sees it).
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
