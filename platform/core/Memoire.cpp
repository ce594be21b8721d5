#include "platform/core/Memoire.h"

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_TAS_DU_SANITISEUR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_TAS_DU_SANITISEUR 1
#endif
#endif

#ifdef KV_TAS_DU_SANITISEUR
// Under a sanitizer every allocation is the sanitizer's, and glibc's heap is never set up:
// trimming it would set it up from whichever thread calls first, two loops at once leave its
// arena counted once for two threads, and glibc aborts the process when the second one ends.
void RendreMemoireLibre() {}
#else
void RendreMemoireLibre() { ::malloc_trim(0); }
#endif
