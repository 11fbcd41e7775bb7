/*
 * Embeds the plug-in's editor in a host window and keeps it drawn. attached claims the component's
 * single editor slot, starts a frame source and opens the session's window; removed undoes this,
 * and also cleans up after a failed attach and in the destructor. Timer and display events end in
 * frame(), which ticks the session. Sizes travel both ways: the host's rectangles go to the
 * session, and the session's own wishes go out through request_resize to the host's frame, which
 * on Linux must be set before attaching because it also supplies the run loop.
 */
#include "formats/vst3_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "formats/vst3_component.h"
#include "formats/vst3_iid.h"

namespace zelvo::formats::vst3 {

using params::EditorSize;
using platform::FrameTimer;

namespace {

using sb::kInvalidArgument;
using sb::kNoInterface;
using sb::kResultFalse;
using sb::kResultOk;
using sb::kResultTrue;

#if SMTG_OS_LINUX
const sb::FIDString kPlatformType = sb::kPlatformTypeX11EmbedWindowID;
#elif defined(_WIN32)
const sb::FIDString kPlatformType = sb::kPlatformTypeHWND;
#else
const sb::FIDString kPlatformType = sb::kPlatformTypeNSView;
#endif

constexpr std::int64_t kLargestCoordinate = std::numeric_limits<sb::int32>::max();
constexpr std::int64_t kSmallestCoordinate = std::numeric_limits<sb::int32>::min();

// A side from its two edges, in 64 bits: a host's rectangle may span more than an
// int32 holds (left -2^31 + 1, right 2^31 - 1). Negative lengths are 0.
std::uint32_t side_between(sb::int32 low, sb::int32 high) {
  return static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{high} - low, 0));
}

EditorSize::Size size_of(const sb::ViewRect& rect) {
  return {side_between(rect.left, rect.right), side_between(rect.top, rect.bottom)};
}

// Clamps in 64 bits, since an unsigned side may exceed an int32: 4294967295 becomes 2147483647 and
// not -1.
sb::int32 as_coordinate(std::uint32_t side) {
  return static_cast<sb::int32>(std::min<std::int64_t>(side, kLargestCoordinate));
}

sb::ViewRect rect_of(EditorSize::Size size) {
  return {0, 0, as_coordinate(size.width), as_coordinate(size.height)};
}

// The far edge `length` away from `low`; when it would pass the largest coordinate,
// both edges move back so that the length is kept.
void place_edges(sb::int32& low, sb::int32& high, std::uint32_t length) {
  // For example, low 2147483600 with length 100 would end at 2147483700; far is cut to 2147483647
  // and low moves back to 2147483547, still 100 apart.
  const std::int64_t far = std::min<std::int64_t>(std::int64_t{low} + length, kLargestCoordinate);
  low = static_cast<sb::int32>(std::max<std::int64_t>(far - length, kSmallestCoordinate));
  high = static_cast<sb::int32>(far);
}

}  // namespace

View::ComponentReference::ComponentReference(Component& c) : component(c) { component.addRef(); }

// component_ is declared before session_ and so is destroyed after it: the session can still use
// the component's core while it is torn down.
View::ComponentReference::~ComponentReference() { component.release(); }

View::View(Component& component)
    : component_(component),
      session_(component.core(), [this](EditorSize::Size size) { return request_resize(size); }) {}

View::~View() {
  // A host that releases an attached view has its window closed here.
  if (attached_here()) removed();
}

// ---- FUnknown

sb::tresult PLUGIN_API View::queryInterface(const sb::TUID wanted, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  if (wanted == nullptr) return kNoInterface;
  // Each base has its own address inside the view, so the pointer must be cast to the very
  // interface requested. FUnknown is answered through IPlugView each time, which gives the object
  // one stable identity.
  if (same_iid(wanted, sb::FUnknown::iid) || same_iid(wanted, sb::IPlugView::iid)) {
    *obj = static_cast<sb::IPlugView*>(this);
  } else if (same_iid(wanted, sb::IPlugViewContentScaleSupport::iid)) {
    *obj = static_cast<sb::IPlugViewContentScaleSupport*>(this);
#if SMTG_OS_LINUX
  } else if (same_iid(wanted, sb::Linux::ITimerHandler::iid)) {
    *obj = static_cast<sb::Linux::ITimerHandler*>(this);
  } else if (same_iid(wanted, sb::Linux::IEventHandler::iid)) {
    *obj = static_cast<sb::Linux::IEventHandler*>(this);
#endif
  } else {
    return kNoInterface;
  }
  addRef();
  return kResultOk;
}

sb::uint32 PLUGIN_API View::addRef() { return ++references_; }

sb::uint32 PLUGIN_API View::release() {
  // The count is kept in a local because the object, references_ included, is gone after the
  // delete.
  const sb::uint32 left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- IPlugView

sb::tresult PLUGIN_API View::isPlatformTypeSupported(sb::FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

sb::tresult PLUGIN_API View::attached(void* parent, sb::FIDString type) {
  if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  // The claim also fails when this same view is already attached. It returns without calling
  // removed(), which would close the window that is running.
  if (!component_.component.claim_editor_window(this)) return kResultFalse;
  if (start_frames() && session_.open(reinterpret_cast<std::uintptr_t>(parent))) {
#if SMTG_OS_LINUX
    const int fd = session_.connection_fd();
    // The handler is an addition to the timer: if it can't be registered, the view stays attached
    // and draws from the timer alone.
    handler_registered_ = fd >= 0 && run_loop_->registerEventHandler(this, fd) == kResultOk;
#endif
    return kResultOk;
  }
  // Undoes whatever part succeeded. Each step in removed() has to cope with a start that never got
  // that far, such as a null run loop.
  removed();
  return kResultFalse;
}

sb::tresult PLUGIN_API View::removed() {
  // Comes first because it needs run_loop_, and so that the event handler is unregistered before
  // the session closes its connection.
  stop_frames();
  session_.close();
#if SMTG_OS_LINUX
  if (run_loop_ != nullptr) run_loop_->release();
  run_loop_ = nullptr;
#endif
  component_.component.release_editor_window(this);
  return kResultOk;
}

// The window takes its input from the display itself.
sb::tresult PLUGIN_API View::onWheel(float) { return kResultFalse; }

sb::tresult PLUGIN_API View::onKeyDown(sb::char16, sb::int16, sb::int16) { return kResultFalse; }

sb::tresult PLUGIN_API View::onKeyUp(sb::char16, sb::int16, sb::int16) { return kResultFalse; }

sb::tresult PLUGIN_API View::getSize(sb::ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  *size = rect_of(session_.size());
  return kResultOk;
}

sb::tresult PLUGIN_API View::onSize(sb::ViewRect* new_size) {
  if (new_size == nullptr) return kInvalidArgument;
  session_.set_size(size_of(*new_size));
  return kResultOk;
}

sb::tresult PLUGIN_API View::onFocus(sb::TBool) { return kResultOk; }

sb::tresult PLUGIN_API View::setFrame(sb::IPlugFrame* frame) {
  frame_ = frame;
  return kResultOk;
}

sb::tresult PLUGIN_API View::canResize() { return kResultTrue; }

sb::tresult PLUGIN_API View::checkSizeConstraint(sb::ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  // The host's proposal is corrected in place, with left and top kept where possible: left 10 and
  // an adjusted width of 800 give right 810.
  const EditorSize::Size size = session_.adjusted(size_of(*rect));
  place_edges(rect->left, rect->right, size.width);
  place_edges(rect->top, rect->bottom, size.height);
  return kResultTrue;
}

// ---- IPlugViewContentScaleSupport

sb::tresult PLUGIN_API View::setContentScaleFactor(ScaleFactor factor) {
  if (!session_.set_scale(factor)) return kResultFalse;
  // The same logical size now takes other physical pixels: the host's window follows.
  if (attached_here()) request_resize(session_.size());
  return kResultOk;
}

// ---- Frames

bool View::attached_here() const { return component_.component.editor_window_view() == this; }

#if SMTG_OS_LINUX

void PLUGIN_API View::onTimer() {
  // The flag makes a call that arrives after stop_frames, or before registration has returned, do
  // nothing.
  if (timer_registered_) frame();
}

void PLUGIN_API View::onFDIsSet(sb::Linux::FileDescriptor) {
  if (handler_registered_) frame();
}

bool View::start_frames() {
  if (frame_ == nullptr) return false;
  void* run_loop = nullptr;
  if (frame_->queryInterface(sb::Linux::IRunLoop::iid, &run_loop) != kResultOk ||
      run_loop == nullptr) {
    return false;
  }
  // The query handed over a counted reference. It is stored before the timer is registered, so
  // that removed() releases it even if registration fails.
  run_loop_ = static_cast<sb::Linux::IRunLoop*>(run_loop);
  const auto period = static_cast<sb::Linux::TimerInterval>(EditorSession::kFrameInterval.count());
  timer_registered_ = run_loop_->registerTimer(this, period) == kResultOk;
  return timer_registered_;
}

void View::stop_frames() {
  // A set flag implies a run loop, so no null check is needed, and clearing both makes a second
  // call harmless. run_loop_ itself is kept until removed().
  if (timer_registered_) run_loop_->unregisterTimer(this);
  if (handler_registered_) run_loop_->unregisterEventHandler(this);
  timer_registered_ = handler_registered_ = false;
}

#else

bool View::start_frames() {
  own_timer_ = FrameTimer::start(EditorSession::kFrameInterval, &View::own_timer_fired, this);
  return own_timer_ != nullptr;
}

// frame() can reach this from inside the timer's own callback, so a FrameTimer has to allow being
// destroyed there.
void View::stop_frames() { own_timer_.reset(); }

void View::own_timer_fired(void* view) { static_cast<View*>(view)->frame(); }

#endif

void View::frame() {
  session_.tick();
  // Only the frames end here; the view keeps its claim on the component's editor slot until
  // removed() runs.
  if (!session_.is_open()) stop_frames();
}

// Returns whether the host agreed. onSize may re-enter the session before resizeView returns, so
// the session's size can already have changed when the caller continues.
bool View::request_resize(EditorSize::Size size) {
  if (frame_ == nullptr) return false;
  sb::ViewRect rect = rect_of(size);
  // The host calls onSize from inside when it resizes.
  return frame_->resizeView(this, &rect) == kResultTrue;
}

}  // namespace zelvo::formats::vst3
