// The C++ library of Debian's emscripten (3.1.6) lacks std::bit_cast, which its compiler
// has built in; the browser build includes this before every source.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
