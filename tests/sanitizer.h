// Whether this test binary runs under a sanitizer, whose shadow memory and
// reservations a test of the process's own memory must not count.
#pragma once

namespace vyxtest {

constexpr bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

}  // namespace vyxtest
