#pragma once

#include "kinds/block_settings.hpp"

#include <string>

// The decorative blocks: the drawn shape and the image's placeholder.
namespace ormelis::render {

// A line across the box's middle, or a rectangle, rounded rectangle or ellipse filling it.
void append_shape(std::string& out, const kinds::ShapeSettings& settings);
// The image's stored file is not drawn: the box says "Image".
void append_image(std::string& out);

} // namespace ormelis::render
