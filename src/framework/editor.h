#pragma once

namespace fw {

// A plug-in's editor as the framework keeps it: made once per instance, right
// after the plug-in itself, and kept as long as the instance lives, so that what
// it holds outlasts any window a host opens and closes.
class Editor {
 public:
  virtual ~Editor() = default;
};

}  // namespace fw
