// JPEG decoding and encoding with libjpeg(-turbo).
//
// libjpeg reports errors by calling an "error exit" that must not return. It
// jumps back with longjmp to a setjmp in the same small function that called
// into the library. Those functions (the `jpeg*Step` ones) keep only plain C
// data in their frames, so the jump skips no C++ destructor; the C++ code
// that owns buffers and the codec state calls them and looks at their result.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "catalogue/picture.hpp"

namespace varnix {

namespace {

struct JpegErrors {
  jpeg_error_mgr mgr;  // first member: libjpeg hands this back as j_common_ptr->err
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool warned;
};

extern "C" void jpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  longjmp(errors->jump, 1);
}

// Warnings (level -1) mean damaged data that libjpeg would paper over, e.g.
// grey rows after a truncated file: keep the first one and fail later.
// Trace messages (level >= 0) are dropped; nothing goes to standard error.
extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level < 0 && !errors->warned) {
    (*cinfo->err->format_message)(cinfo, errors->message);
    errors->warned = true;
  }
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

void initErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = jpegErrorExit;
  errors.mgr.emit_message = jpegEmitMessage;
  errors.mgr.output_message = jpegOutputMessage;
  errors.message[0] = '\0';
  errors.warned = false;
}

// ---- decoding ----

struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  bool created;
};

bool jpegHeaderStep(JpegDecoder* d, const unsigned char* data, unsigned long size) {
  if (setjmp(d->errors.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  jpeg_mem_src(&d->cinfo, data, size);
  jpeg_read_header(&d->cinfo, TRUE);
  return true;
}

bool jpegDimensionsStep(JpegDecoder* d) {
  if (setjmp(d->errors.jump)) return false;
  jpeg_calc_output_dimensions(&d->cinfo);
  return true;
}

bool jpegPixelsStep(JpegDecoder* d, unsigned char* pixels, size_t stride) {
  if (setjmp(d->errors.jump)) return false;
  jpeg_start_decompress(&d->cinfo);
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<size_t>(d->cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&d->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d->cinfo);
  return true;
}

struct DecoderDeleter {
  void operator()(JpegDecoder* d) const {
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    delete d;
  }
};

// ---- encoding ----

struct JpegEncoder {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  bool created;
  unsigned char* out;  // malloc'ed by libjpeg's memory destination
  unsigned long outSize;
};

bool jpegEncodeStep(JpegEncoder* e, const unsigned char* rgb, int width, int height, int quality) {
  if (setjmp(e->errors.jump)) return false;
  jpeg_create_compress(&e->cinfo);
  e->created = true;
  jpeg_mem_dest(&e->cinfo, &e->out, &e->outSize);
  e->cinfo.image_width = static_cast<JDIMENSION>(width);
  e->cinfo.image_height = static_cast<JDIMENSION>(height);
  e->cinfo.input_components = 3;
  e->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&e->cinfo);  // baseline, 4:2:0
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rgb) + static_cast<size_t>(e->cinfo.next_scanline) * stride;
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  return true;
}

struct EncoderDeleter {
  void operator()(JpegEncoder* e) const {
    if (e->created) jpeg_destroy_compress(&e->cinfo);
    std::free(e->out);
    delete e;
  }
};

std::string failure(const JpegErrors& errors) { return std::string("jpeg: ") + errors.message; }

}  // namespace

std::expected<Picture, std::string> decodeJpeg(std::string_view bytes) {
  std::unique_ptr<JpegDecoder, DecoderDeleter> d(new JpegDecoder{});
  initErrors(d->errors);
  d->cinfo.err = &d->errors.mgr;
  if (!jpegHeaderStep(d.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
    return std::unexpected(failure(d->errors));
  const int64_t width = d->cinfo.image_width, height = d->cinfo.image_height;
  if (width < 1 || height < 1 || width * height > kMaxPicturePixels)
    return std::unexpected("jpeg: image too large");
  // Grey and colour pictures come out as RGB; CMYK has no conversion here
  // and fails in the next step.
  d->cinfo.out_color_space = JCS_RGB;
  if (!jpegDimensionsStep(d.get())) return std::unexpected(failure(d->errors));
  if (d->cinfo.output_components != 3) return std::unexpected("jpeg: unsupported colour space");

  Picture picture;
  picture.width = static_cast<int>(d->cinfo.output_width);
  picture.height = static_cast<int>(d->cinfo.output_height);
  picture.channels = 3;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  if (!jpegPixelsStep(d.get(), picture.pixels.data(), static_cast<size_t>(picture.width) * 3))
    return std::unexpected(failure(d->errors));
  if (d->errors.warned) return std::unexpected(failure(d->errors));
  return picture;
}

std::expected<std::string, std::string> encodeJpeg(const Picture& picture, int quality) {
  if (picture.channels != 3 || picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 3)
    return std::unexpected("jpeg: encoder needs an RGB picture");
  std::unique_ptr<JpegEncoder, EncoderDeleter> e(new JpegEncoder{});
  initErrors(e->errors);
  e->cinfo.err = &e->errors.mgr;
  if (!jpegEncodeStep(e.get(), picture.pixels.data(), picture.width, picture.height, quality))
    return std::unexpected(failure(e->errors));
  return std::string(reinterpret_cast<const char*>(e->out), e->outSize);
}

}  // namespace varnix
