// Native threads of the host, for the Thread wrapper in base/. No thread is
// ever killed: a wait that runs out leaves the thread running.
#pragma once

#include <cstdint>

namespace platform {

struct NativeThread;

// Wait without limit.
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Starts a thread that runs entry(arg). Null when the system cannot create one.
NativeThread* CreateNativeThread(void (*entry)(void*), void* arg);

// Waits until the thread has ended, at most timeoutMs (kWaitForever: no
// limit). True when it has ended.
bool WaitNativeThread(NativeThread* thread, uint32_t timeoutMs);

// Releases the record. A thread still running is left to end on its own.
void CloseNativeThread(NativeThread* thread);

// True when called on the given thread.
bool IsCurrentNativeThread(const NativeThread* thread);

// For tests: the next `count` calls of CreateNativeThread fail as if the
// system had run out of threads.
void FailNextThreadCreations(int count);

}  // namespace platform
