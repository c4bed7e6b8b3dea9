/*
 * Checks the header probe, the size limit and the codecs on pictures generated at run time by the
 * testpics helpers, so no sample files are read. The PictureHeader tests go from good headers
 * through cut-off and foreign data to the limit itself; the PictureCodecs tests encode, decode and
 * compare, then feed in damaged or unsuitable input. An ASSERT guards the result before its value
 * is read, because dereferencing a failed std::expected is undefined.
 */
#include "catalogue/picture.hpp"

#include <gtest/gtest.h>

#include "catalogue/picture_test_support.hpp"

namespace varnix {
namespace {

using namespace testpics;

TEST(PictureHeader, ReadsFormatAndSizeFromTheFirstBytes) {
  const std::string jpeg = jpegOf(gradient(37, 21));
  const std::string png = pngOf(gradient(19, 45));
  struct Case {
    std::string bytes;
    PictureFormat format;
    int64_t width, height;
  };
  // The third case changes only the announced size of the 37x21 JPEG. The probe reports
  // 10000x10000 all the same, since it neither looks at the image data nor applies the pixel
  // limit.
  for (const Case& c : {Case{jpeg, PictureFormat::Jpeg, 37, 21}, Case{png, PictureFormat::Png, 19, 45},
                        Case{withJpegSize(jpeg, 10000, 10000), PictureFormat::Jpeg, 10000, 10000}}) {
    auto header = probePictureHeader(c.bytes, true);
    // Two layers are tested: the outer one is false on an error, the inner one when more bytes are
    // wanted.
    ASSERT_TRUE(header && *header) << (header ? "need more" : header.error());
    EXPECT_EQ((*header)->format, c.format);
    EXPECT_EQ((*header)->width, c.width);
    EXPECT_EQ((*header)->height, c.height);
  }
}

TEST(PictureHeader, AsksForMoreWhileTooShortAndFailsWhenThatIsAll) {
  const std::string jpeg = jpegOf(gradient(8, 8));
  const std::string png = pngOf(gradient(8, 8));
  for (const std::string& whole : {jpeg, png}) {
    // 23 is one byte short of what a PNG header needs. In the JPEG all these cuts fall before the
    // start-of-frame segment.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{5}, size_t{12}, size_t{23}}) {
      const std::string part = whole.substr(0, cut);
      auto open = probePictureHeader(part, false);
      ASSERT_TRUE(open) << cut << ": " << open.error();
      EXPECT_FALSE(*open) << cut;
      EXPECT_FALSE(probePictureHeader(part, true)) << cut;
    }
  }
}

TEST(PictureHeader, RefusesWhatIsNeitherJpegNorPng) {
  // The explicit lengths keep the NUL bytes, at which a plain literal would end. The last three
  // inputs begin like real pictures and fail later: no 0xFF where a marker must start, a scan
  // before any frame header, and a first chunk that is not IHDR.
  for (std::string bytes : {std::string("GIF89a\x01\x00\x01\x00", 10), std::string("<html>not a picture</html>"),
                            std::string("\xFF\xD8\x00\x00garbage", 11), std::string("\xFF\xD8\xFF\xDA\x00\x02", 6),
                            std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIEND\x00\x00\x00\x01\x00\x00\x00\x01", 24)}) {
    // With `complete` false a short input would yield an empty optional, so an error here proves
    // that the content was refused.
    EXPECT_FALSE(probePictureHeader(bytes, false)) << bytes;
  }
}

TEST(PictureHeader, SizeCheckNamesThePictureAndItsSize) {
  struct Case {
    int64_t width, height;
    bool ok;
  };
  // 8000 x 10000 is exactly 80,000,000 pixels and still passes; 8001 x 10000 is 10,000 over.
  for (const Case& c : {Case{1, 1, true}, Case{8000, 10000, true}, Case{8001, 10000, false},
                        Case{10000, 10000, false}, Case{0, 10, false}, Case{10, 0, false}}) {
    auto checked = checkPictureSize({PictureFormat::Jpeg, c.width, c.height}, "levels/a/b.jpg");
    EXPECT_EQ(checked.has_value(), c.ok) << c.width << "x" << c.height;
    if (!c.ok) {
      EXPECT_EQ(checked.error(), "levels/a/b.jpg: image too large (" + std::to_string(c.width) + "x" +
                                     std::to_string(c.height) + ")");
    }
  }
}

TEST(PictureCodecs, JpegRoundTripKeepsSizeAndColour) {
  // One flat colour, because 4:2:0 shares colour between neighbouring pixels and would shift it at
  // edges. The tolerance of 3 below leaves room for lossy rounding.
  const Picture original = makePicture(40, 30, 3, [](int, int, uint8_t* px) {
    px[0] = 200;
    px[1] = 100;
    px[2] = 50;
  });
  auto decoded = decodeJpeg(jpegOf(original, 95));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 40);
  EXPECT_EQ(decoded->height, 30);
  EXPECT_EQ(decoded->channels, 3);
  EXPECT_NEAR(decoded->at(20, 15)[0], 200, 3);
  EXPECT_NEAR(decoded->at(20, 15)[1], 100, 3);
  EXPECT_NEAR(decoded->at(20, 15)[2], 50, 3);
}

TEST(PictureCodecs, PngKeepsTransparencyAndGreyBecomesRgb) {
  auto rgba = decodePng(pngOf(makePicture(3, 2, 4, [](int x, int, uint8_t* px) {
    px[0] = px[1] = px[2] = 255;
    px[3] = x == 0 ? 0 : 255;
  })));
  ASSERT_TRUE(rgba) << rgba.error();
  EXPECT_EQ(rgba->channels, 4);
  EXPECT_EQ(rgba->at(0, 0)[3], 0);
  EXPECT_EQ(rgba->at(2, 1)[3], 255);

  // Written with libpng directly, since pngOf produces only RGB and RGBA.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_GRAY;
  const uint8_t grey[4] = {10, 20, 30, 40};
  // Goes in as the buffer's capacity and comes back as the number of bytes written, to which the
  // string is then cut.
  png_alloc_size_t size = 1 << 12;
  std::string bytes(size, '\0');
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, grey, 0, nullptr));
  bytes.resize(size);
  auto rgb = decodePng(bytes);
  ASSERT_TRUE(rgb) << rgb.error();
  EXPECT_EQ(rgb->channels, 3);
  // Pixel (1, 1) is the last of the four grey values, 40, and must appear in each colour channel.
  EXPECT_EQ(rgb->at(1, 1)[0], 40);
  EXPECT_EQ(rgb->at(1, 1)[2], 40);
}

// Damaged pictures come back as errors, never as a crash or an exit.
TEST(PictureCodecs, DamagedDataIsAnError) {
  const std::string jpeg = jpegOf(gradient(64, 64));
  const std::string png = pngOf(gradient(64, 64));
  std::string flippedPng = png;
  flippedPng[png.size() / 2] ^= 0x55;  // breaks the image data's checksum
  std::string scrambledJpeg = jpeg;
  // Stops before the last two bytes, so the end-of-image marker stays and the file does not look
  // truncated.
  for (size_t i = jpeg.size() / 2; i < jpeg.size() - 2; ++i) scrambledJpeg[i] = static_cast<char>(0xFF);

  EXPECT_FALSE(decodeJpeg(jpeg.substr(0, jpeg.size() / 2)));  // libjpeg would only warn
  EXPECT_FALSE(decodeJpeg(scrambledJpeg));
  EXPECT_FALSE(decodeJpeg("not a jpeg at all"));
  // 100,000,000 announced pixels exceed the limit, so this fails before pixel memory is taken.
  EXPECT_FALSE(decodeJpeg(withJpegSize(jpeg, 10000, 10000)));
  EXPECT_FALSE(decodeJpeg(png));
  EXPECT_FALSE(decodePng(png.substr(0, png.size() / 2)));
  EXPECT_FALSE(decodePng(flippedPng));
  EXPECT_FALSE(decodePng(jpeg));
}

TEST(PictureCodecs, EncoderRefusesWhatItCannotWrite) {
  // A default Picture has three channels but no area; the next one has an area but four channels.
  // Each trips a different part of the encoder's check.
  EXPECT_FALSE(encodeJpeg(Picture{}, 84));
  EXPECT_FALSE(encodeJpeg(makePicture(2, 2, 4, [](int, int, uint8_t*) {}), 84));
}

}  // namespace
}  // namespace varnix
