#pragma once

namespace vellora {

// Has the allocator take every block of 128 KB or more (pictures, frames,
// sprite sheets, decoded photographs) straight from the system and hand it
// back when it is freed. Left to itself glibc raises that bound to the
// largest block freed so far: after the first photograph has come and gone,
// pictures of its size are carved from the heaps, where the holes they leave
// between smaller blocks stay resident after their page has gone. Called
// first thing in main, before the heaps fill.
void mapLargeBlocks();

// Hands memory the process has freed back to the system. The allocator keeps
// freed blocks for reuse, and large pictures freed on one of the pool's
// threads stay with that thread's heap; a page that drops its pictures calls
// this so that what it dropped leaves the resident size too.
void returnFreedMemory();

} // namespace vellora
