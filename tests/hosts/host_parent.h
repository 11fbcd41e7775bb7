#pragma once

// The window a test host makes for an editor to sit in, on this system.
#ifdef _WIN32
#include "hosts/win32_parent.h"
namespace zelvo::test {
using HostParent = Win32Parent;
}
#else
#include "hosts/x11_parent.h"
namespace zelvo::test {
using HostParent = X11Parent;
}
#endif
