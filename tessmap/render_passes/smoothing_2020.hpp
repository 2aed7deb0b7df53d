#pragma once

// The icon smoothing of 2020.
// Until this family is written its passes keep the interface's default for every operation.

#include <cstdint>

#include "tessmap/render_pass.hpp"

namespace tessmap::render_passes {

namespace icon_smoothing_2020 {
/// The icon smoothing of 2020.
class IconSmoothing final : public RenderPass {
 private:
  std::int32_t mode_ = -1;
};
}  // namespace icon_smoothing_2020

}  // namespace tessmap::render_passes
