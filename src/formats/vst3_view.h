#pragma once

#include <atomic>
#include <memory>

#include "formats/editor_session.h"
#include "platform/frame_timer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace zelvo::formats::vst3 {

namespace sb = Steinberg;

class Component;

// The editor as a VST3 view: one window embedded in the host's (an X11 window id
// on Linux, an HWND on Windows), sized in physical pixels. On Linux it draws from
// a timer of the run loop that the host's IPlugFrame offers, with the window's
// display connection registered as an event handler there too; the run loop is
// asked for when the view is attached, and a host that offers none has the view
// refused then, before a window opens. Elsewhere it draws from a timer of the GUI
// thread's own (platform/frame_timer.h).
//
// A view holds a reference to its component, so that the component lives as long
// as any of its views; of all the views of one component, one at a time can be
// attached. Every call comes on the host's UI thread.
class View final : public sb::IPlugView,
                   public sb::IPlugViewContentScaleSupport
#if SMTG_OS_LINUX
    ,
                   public sb::Linux::ITimerHandler,
                   public sb::Linux::IEventHandler
#endif
{
 public:
  explicit View(Component& component);
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // FUnknown
  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override;
  sb::uint32 PLUGIN_API release() override;

  // IPlugView
  sb::tresult PLUGIN_API isPlatformTypeSupported(sb::FIDString type) override;
  sb::tresult PLUGIN_API attached(void* parent, sb::FIDString type) override;
  sb::tresult PLUGIN_API removed() override;
  sb::tresult PLUGIN_API onWheel(float distance) override;
  sb::tresult PLUGIN_API onKeyDown(sb::char16 key, sb::int16 key_code,
                                   sb::int16 modifiers) override;
  sb::tresult PLUGIN_API onKeyUp(sb::char16 key, sb::int16 key_code, sb::int16 modifiers) override;
  sb::tresult PLUGIN_API getSize(sb::ViewRect* size) override;
  sb::tresult PLUGIN_API onSize(sb::ViewRect* new_size) override;
  sb::tresult PLUGIN_API onFocus(sb::TBool state) override;
  sb::tresult PLUGIN_API setFrame(sb::IPlugFrame* frame) override;
  sb::tresult PLUGIN_API canResize() override;
  sb::tresult PLUGIN_API checkSizeConstraint(sb::ViewRect* rect) override;

  // IPlugViewContentScaleSupport
  sb::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

#if SMTG_OS_LINUX
  // ITimerHandler, IEventHandler
  void PLUGIN_API onTimer() override;
  void PLUGIN_API onFDIsSet(sb::Linux::FileDescriptor fd) override;
#endif

 private:
  // Keeps the component alive until the view's own members are gone.
  struct ComponentReference {
    explicit ComponentReference(Component& component);
    ~ComponentReference();
    Component& component;
  };

  ~View();
  bool attached_here() const;
  bool start_frames();
  void stop_frames();
  // One frame; a window that closed itself (its parent gone) ends the frames.
  void frame();
#if !SMTG_OS_LINUX
  static void own_timer_fired(void* view);
#endif
  bool request_resize(params::EditorSize::Size size);

  std::atomic<sb::uint32> references_{1};
  ComponentReference component_;
  EditorSession session_;
  sb::IPlugFrame* frame_ = nullptr;  // the host's; not counted, as hosts expect
#if SMTG_OS_LINUX
  sb::Linux::IRunLoop* run_loop_ = nullptr;  // counted, from attached to removed
  bool timer_registered_ = false;
  bool handler_registered_ = false;
#else
  std::unique_ptr<platform::FrameTimer> own_timer_;  // from attached to removed
#endif
};

}  // namespace zelvo::formats::vst3
