#include "platform/win32/backend.h"

#include <atomic>

namespace win32 {

namespace {
// Null by default, so that a test never opens a window by accident.
std::atomic<backend> g_backend{backend::k_null};
}  // namespace

void select_backend(backend b) { g_backend.store(b); }

backend current_backend() { return g_backend.load(); }

}  // namespace win32
