#include "editor_host/presented_frame.h"

#include <imgui.h>

#include <cstring>

namespace zelvo::editor_host {
namespace {

// Hands `visit` every piece of the frame that decides its pixels, in a fixed order,
// with the counts that frame each run of pieces (so that no two different frames
// give the same run of bytes); stops when `visit` returns false.
template <typename Visit>
bool each_piece(const ImDrawData& frame, Visit&& visit) {
  const auto value = [&](const auto& piece) { return visit(&piece, sizeof piece); };
  if (!value(frame.DisplayPos) || !value(frame.DisplaySize) || !value(frame.FramebufferScale) ||
      !value(frame.CmdListsCount)) {
    return false;
  }
  for (int i = 0; i < frame.CmdListsCount; ++i) {
    const ImDrawList& list = *frame.CmdLists[i];
    if (!value(list.CmdBuffer.Size) || !value(list.VtxBuffer.Size) || !value(list.IdxBuffer.Size)) {
      return false;
    }
    // Field by field: the padding between them says nothing.
    for (const ImDrawCmd& command : list.CmdBuffer) {
      if (!value(command.ClipRect) || !value(command.TextureId) || !value(command.VtxOffset) ||
          !value(command.IdxOffset) || !value(command.ElemCount) || !value(command.UserCallback) ||
          !value(command.UserCallbackData)) {
        return false;
      }
    }
    if (!visit(list.VtxBuffer.Data, list.VtxBuffer.size_in_bytes()) ||
        !visit(list.IdxBuffer.Data, list.IdxBuffer.size_in_bytes())) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool PresentedFrame::same_as(const ImDrawData& frame) const {
  std::size_t offset = 0;
  const bool same = each_piece(frame, [&](const void* piece, std::size_t size) {
    if (size > bytes_.size() - offset) return false;
    if (size != 0 && std::memcmp(bytes_.data() + offset, piece, size) != 0) return false;
    offset += size;
    return true;
  });
  return same && offset == bytes_.size() && !bytes_.empty();
}

void PresentedFrame::keep(const ImDrawData& frame) {
  // The vector keeps its capacity: once it has grown, keeping allocates nothing.
  bytes_.clear();
  each_piece(frame, [&](const void* piece, std::size_t size) {
    const auto* first = static_cast<const unsigned char*>(piece);
    bytes_.insert(bytes_.end(), first, first + size);
    return true;
  });
}

}  // namespace zelvo::editor_host
