#pragma once

// The icon smoothing of 2016.
// Until this family is written its passes keep the interface's default for every operation.

#include <cstdint>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

namespace icon_smoothing {
/// The icon smoothing of 2016.
class IconSmoothing final : public RenderPass {
 private:
  std::int32_t mode_ = -1;
};
}  // namespace icon_smoothing

}  // namespace tessmap::render_passes
