// The bits of one value as a value of another type of the same size.
#pragma once

#include <bit>
#include <type_traits>

// std::bit_cast where the standard library has it. The WebAssembly build's
// library (libc++ 13) has not, but its compiler has the builtin that the
// library's own version is made of.
template <class To, class From>
constexpr To bitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From), "the two types must have the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}
