#pragma once
// Huge pages for the allocator. Where the kernel hands out transparent huge pages only
// on request ("madvise" in /sys/kernel/mm/transparent_hugepage/enabled), glibc's malloc
// asks for them only when its tunable glibc.malloc.hugetlb=1 is in the environment at
// start. Without it every fresh 4 KiB of heap costs a page fault: the archive's tree of
// values (about 100 MB at 10,000 runs) is faulted in page by page on every read, since
// malloc gives the heap back when the tree goes, and so are the matcher's buffers.
#include <filesystem>

namespace qv::platform {

// Called first thing in main, with main's argv, before any thread or file is opened.
// When the tunable is missing the program starts itself again with it (the same
// process, arguments and files); that second start puts GLIBC_TUNABLES back as the
// program found it, so that child processes see the environment it was given. Nothing
// happens when the kernel gives no huge pages on request, when the environment already
// says what glibc.malloc.hugetlb is, or when the new start fails.
void mit_grossen_seiten_starten(char** argv);

// The same with the program to start named (the running one above; none: no new start).
void mit_grossen_seiten_starten(char** argv, const std::filesystem::path& programm);

}  // namespace qv::platform
