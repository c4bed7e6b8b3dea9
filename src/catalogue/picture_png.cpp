// PNG decoding with libpng's simplified reader, which catches the library's
// errors itself (its own setjmp, inside C code) and reports them as values.
#include <png.h>

#include "catalogue/picture.hpp"

namespace varnix {

std::expected<Picture, std::string> decodePng(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return std::unexpected(std::string("png: ") + image.message);
  const int64_t width = image.width, height = image.height;
  if (width < 1 || height < 1 || width * height > kMaxPicturePixels) {
    png_image_free(&image);
    return std::unexpected("png: image too large");
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.channels = alpha ? 4 : 3;
  picture.pixels.resize(static_cast<size_t>(width) * height * picture.channels);
  // finish_read releases the reader whether it succeeds or not.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    return std::unexpected(std::string("png: ") + image.message);
  return picture;
}

}  // namespace varnix
