// The process's heap as the system sees it: free pages given back (malloc_trim) after
// large frees.
#pragma once

// Gives the free pages of the heap back to the system. After a large buffer is freed, the
// allocator would otherwise keep it for the next one and the process stay that size.
// Costs about as much as walking the heap: call it after large frees, not per message.
void RendreMemoireLibre();
