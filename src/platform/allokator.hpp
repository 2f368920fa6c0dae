#pragma once
// How the allocator keeps memory between large reads. The archive's strict read builds
// a tree of about 100 MB of small values (10,000 runs) and drops it again; by default
// glibc hands the freed heap back to the kernel at once, so the next read faults every
// 4 KiB page in anew. The programs keep the heap instead: a read then finds its pages
// already there. Memory given back is only that above the largest tree read so far.
namespace qv::platform {

// Called first thing in main, before any thread starts. Without glibc: nothing.
void allokator_einrichten();

}  // namespace qv::platform
