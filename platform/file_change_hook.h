// A seam before every call that changes a file (create, write, size change, rename,
// delete). Tests set a hook that stops the process at the n-th change, which leaves the
// files exactly as a kill at that moment would, or that fails the change.
#pragma once

#include <functional>

// Replaces the hook (an empty function removes it). Not for concurrent use: tests set it
// while no other thread changes files.
void SetFileChangeHook(std::function<void()> hook);
// Called by the platform layer before each file-changing system call.
void BeforeFileChange();
