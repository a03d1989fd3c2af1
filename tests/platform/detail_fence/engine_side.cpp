// Engine code that reaches into the window back-end; its build must stop at the fence.
#include "platform/win32/detail/window_store.h"
