// What the WebAssembly build's standard library (emscripten's libc++ 13) lacks of C++20 and the
// program uses, given in its place; included ahead of every source there (cmake/emscripten.cmake)
// and nowhere else.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

// The compiler's own bit cast, which is what the library's does.
template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
    [[nodiscard]] constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace std
#endif
