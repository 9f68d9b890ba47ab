#pragma once

namespace vellora {

// Hands memory the process has freed back to the system. The allocator keeps
// freed blocks for reuse, and large pictures freed on one of the pool's
// threads stay with that thread's heap; a page that drops its pictures calls
// this so that what it dropped leaves the resident size too.
void returnFreedMemory();

} // namespace vellora
