#pragma once
// HILLSCAPE_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer: gcc says so with a macro,
// clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define HILLSCAPE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HILLSCAPE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef HILLSCAPE_ADDRESS_SANITIZER
#define HILLSCAPE_ADDRESS_SANITIZER 0
#endif
