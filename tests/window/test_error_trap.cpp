// The X error trap in a real X server: what it swallows, what it passes on, and
// what it leaves installed when it ends, also when someone chains a handler of
// their own on top of it meanwhile.

#include <gtest/gtest.h>

#include <map>

#include "window/x_host.h"
// Last: Xlib's macros clash with names in the headers above.
#include "platform/x11/x11_errors.h"

namespace zelvo::test {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Errors the handler below ours saw, by connection.
std::map<Display*, int> errors_below;
int count_below(Display* display, XErrorEvent*) {
  ++errors_below[display];
  return 0;
}

// A handler chained on top of ours, as another plug-in's would be: it counts and
// passes everything on to the handler it found.
int errors_on_top = 0;
ErrorHandler found_by_top = nullptr;
int count_on_top(Display* display, XErrorEvent* error) {
  ++errors_on_top;
  return found_by_top != nullptr ? found_by_top(display, error) : 0;
}

// Asks to unmap a window that does not exist: a BadWindow error, some time later.
void make_an_error(Display* display) { XUnmapWindow(display, 0x7ffffff0); }

class ErrorTrapTest : public ::testing::Test {
 protected:
  ErrorTrapTest() : ours(XOpenDisplay(nullptr)) {
    errors_below.clear();
    errors_on_top = 0;
    found_by_top = nullptr;
    XSetErrorHandler(&count_below);
  }
  ~ErrorTrapTest() override {
    XCloseDisplay(ours);
    XSetErrorHandler(nullptr);
  }

  XHost host;  // another client's connection
  Display* ours;
};

TEST_F(ErrorTrapTest, SwallowsItsConnectionsErrorsEvenLateOnesAndPassesOthersOn) {
  {
    const platform::ErrorTrap trap(ours);
    {
      const platform::ErrorTrap inner(ours);
      make_an_error(ours);
    }
    // Not waited for here: the error comes while the trap ends.
    make_an_error(ours);
    make_an_error(host.display());
    XSync(host.display(), False);
    EXPECT_EQ(errors_below[host.display()], 1);
  }
  EXPECT_EQ(errors_below[ours], 0);
  // The handler found is installed again, and errors on our connection reach it.
  EXPECT_EQ(XSetErrorHandler(&count_below), &count_below);
  make_an_error(ours);
  XSync(ours, False);
  EXPECT_EQ(errors_below[ours], 1);
}

TEST_F(ErrorTrapTest, AHandlerChainedOnTopMeanwhileStaysAndItsErrorsGoOnBelow) {
  {
    const platform::ErrorTrap trap(ours);
    found_by_top = XSetErrorHandler(&count_on_top);
  }
  EXPECT_EQ(XSetErrorHandler(&count_on_top), &count_on_top);
  make_an_error(host.display());
  XSync(host.display(), False);
  EXPECT_EQ(errors_on_top, 1);
  EXPECT_EQ(errors_below[host.display()], 1);
  // A later trap neither loops through the handler on top nor loses the errors.
  {
    const platform::ErrorTrap trap(ours);
    make_an_error(ours);
    make_an_error(host.display());
    XSync(host.display(), False);
  }
  EXPECT_EQ(errors_below[host.display()], 2);
  EXPECT_EQ(errors_below[ours], 0);
  EXPECT_EQ(XSetErrorHandler(&count_on_top), &count_on_top);
}

}  // namespace
}  // namespace zelvo::test
