#pragma once
// Whether this build runs under the address sanitizer, for the few places that must work with
// it: it reserves more address space than any cap, and keeps guard marks on stacks we reuse.

namespace fenra {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace fenra
