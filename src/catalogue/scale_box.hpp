#pragma once
// The thumbnail scaler: a box filter with sparse sampling.
#include "catalogue/picture.hpp"

namespace varnix {

struct ThumbSize {
  int width = 1;
  int height = 1;
};

// The size a picture of W × H gets for a requested width: never wider than
// the picture (no enlargement), the height in proportion, each side at least 1.
ThumbSize thumbSizeFor(int64_t pictureWidth, int64_t pictureHeight, int requestedWidth);

// Scales to exactly `size`: each target pixel averages at most 4 × 4 samples
// spread over its source box. Colours are premultiplied by their alpha before
// averaging, so transparent areas come out black; the result is opaque RGB.
Picture scaleBoxTo(const Picture& picture, ThumbSize size);

// scaleBoxTo the thumbSizeFor the picture; a picture without pixels gives a
// 1 × 1 black picture.
Picture scaleBox(const Picture& picture, int width);

}  // namespace varnix
