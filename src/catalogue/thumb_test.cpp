/*
 * Exercises thumbnails from the finished HTTP answer down to the pixels. The fixture writes an
 * archive of good, odd and damaged pictures into a temporary folder and requests them through
 * serveZipThumbIn, at exact widths and without a cap. Thumbnails and full pictures are told apart
 * by their caching time and their content. Further tests check the file names, the sharing of
 * makers between threads, and the scaling and error handling without an archive. The maker counts
 * belong to the whole process, so tests compare them with a value read beforehand.
 */
#include "catalogue/thumb.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <latch>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "catalogue/archive.hpp"
#include "catalogue/picture_test_support.hpp"
#include "catalogue/scale_box.hpp"
#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;
using namespace testpics;
using Entries = test::ZipEntries;

using test::writeZip;

// The iterator throws when the folder is missing, and the order of the result is unspecified.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  return out;
}

// A level archive with pictures of every kind the tests need.
class ThumbServing : public ::testing::Test {
 protected:
  // The huge entry is a 64x64 JPEG whose header claims 10000x10000, while the broken one keeps the
  // first third of a real photo.
  void SetUp() override {
    photo = jpegOf(gradient(1920, 1080));
    writeZip(archive, {{"levels/x/photo.jpg", photo},
                       {"levels/x/narrow.jpg", jpegOf(gradient(200, 120))},
                       {"levels/x/strip.png", pngOf(gradient(1000, 10))},
                       {"levels/x/huge.jpg", withJpegSize(jpegOf(gradient(64, 64)), 10000, 10000)},
                       {"levels/x/broken.jpg", photo.substr(0, photo.size() / 3)},
                       {"levels/x/text.jpg", "this is no picture"},
                       {"levels/x/jpeg-named.png", jpegOf(gradient(300, 200))},
                       {"levels/x/glass.png", pngOf(makePicture(400, 100, 4, [](int x, int, uint8_t* px) {
                          // Every pixel is white, even the transparent ones on the left, so a dark
                          // left half in the thumbnail can only come from the alpha channel.
                          px[0] = px[1] = px[2] = 255;
                          px[3] = x < 200 ? 0 : 255;
                        }))}});
  }

  Response serve(const std::string& entry, int width, const Request& req = {}) {
    Response res;
    serveZipThumbIn(thumbs, res, req, archive.string(), entry, width);
    return res;
  }

  std::string entryBytes(const std::string& name) {
    auto a = OpenArchive(archive.string());
    return a ? (*a)->Read(name, 1 << 30).value_or("") : "";
  }

  // The week's caching marks a thumbnail, as a full picture gets a day. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  void expectThumb(const Response& res, int width, int height) {
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.headers.get("Content-Type"), "image/jpeg");
    EXPECT_EQ(res.headers.get("Cache-Control"), "max-age=604800");
    auto decoded = decodeJpeg(res.body);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(decoded->height, height);
  }

  void expectFullPicture(const Response& res, const std::string& entry) {
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.headers.get("Cache-Control"), "max-age=86400");
    EXPECT_EQ(res.body, entryBytes(entry));
  }

  // Must stay ahead of the two paths, which are initialised from it in order of declaration.
  test::TempDir dir;
  fs::path archive = dir / "level.zip";
  fs::path thumbs = dir / "thumbs";
  std::string photo;
};

TEST_F(ThumbServing, WidthsOutsideTheRangeGiveTheFullPicture) {
  for (int width : {-5, 0, 31, 1601, 5000}) {
    const Response res = serve("levels/x/photo.jpg", width);
    expectFullPicture(res, "levels/x/photo.jpg");
    EXPECT_EQ(res.headers.get("Content-Type"), "image/jpeg");
  }
  // These widths are turned away before the folder is created, so its existence is checked first
  // to keep filesIn from throwing.
  EXPECT_FALSE(fs::exists(thumbs) && !filesIn(thumbs).empty());
}

TEST_F(ThumbServing, WidthsAtTheLimitsGiveThumbnails) {
  // Heights follow the 1920x1080 photo: 1080 * 32 / 1920 = 18.
  expectThumb(serve("levels/x/photo.jpg", 32), 32, 18);
  expectThumb(serve("levels/x/photo.jpg", 1600), 1600, 900);
  expectThumb(serve("levels/x/photo.jpg", 320), 320, 180);
  EXPECT_EQ(filesIn(thumbs).size(), 3u);
  for (const auto& f : filesIn(thumbs)) {
    EXPECT_EQ(f.extension(), ".jpg");
    // A SHA-1 digest has 20 bytes, each written as two hex digits.
    EXPECT_EQ(f.stem().string().size(), 40u);
  }
}

TEST_F(ThumbServing, SmallPicturesAreNotEnlarged) { expectThumb(serve("levels/x/narrow.jpg", 400), 200, 120); }

// Scaled by 64/1000, the 10 rows would come to 0.64 of a row; the height must not fall to zero.
TEST_F(ThumbServing, WideStripKeepsOneRow) { expectThumb(serve("levels/x/strip.png", 64), 64, 1); }

TEST_F(ThumbServing, FormatComesFromTheContentNotTheName) {
  expectThumb(serve("levels/x/jpeg-named.png", 150), 150, 100);
}

TEST_F(ThumbServing, TransparentAreasAreBlack) {
  const Response res = serve("levels/x/glass.png", 200);
  expectThumb(res, 200, 50);
  auto decoded = decodeJpeg(res.body);
  ASSERT_TRUE(decoded);
  // The edge at x = 200 of 400 lands at x = 100 of 200. Both samples lie 80 pixels from it, and
  // the margins of 8 levels allow for JPEG loss.
  const uint8_t* left = decoded->at(20, 25);
  const uint8_t* right = decoded->at(180, 25);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(left[c], 8) << c;
    EXPECT_GT(right[c], 247) << c;
  }
}

// Every failure sends the full picture, and nothing is left in the folder.
TEST_F(ThumbServing, PicturesThatCannotBeThumbnailedAreSentWhole) {
  const auto failedBefore = thumbStats().failed;
  for (const char* entry : {"levels/x/huge.jpg", "levels/x/broken.jpg", "levels/x/text.jpg"}) {
    expectFullPicture(serve(entry, 200), entry);
  }
  EXPECT_EQ(thumbStats().failed, failedBefore + 3);
  // The folder exists although nothing was made, because it is created before the making starts.
  EXPECT_TRUE(filesIn(thumbs).empty());
}

// A refused rename sends the full picture and leaves no temporary file; the
// failure is not remembered, so the next request makes the thumbnail.
TEST_F(ThumbServing, FailedRenameFallsBackAndIsTriedAgain) {
  const fs::path target = thumbs / (thumbKey(archive.string(), "levels/x/photo.jpg", 120) + ".jpg");
  // A directory with something in it cannot be replaced by a file, so the JPEG is made and written
  // but the final rename fails.
  fs::create_directories(target / "occupied");
  expectFullPicture(serve("levels/x/photo.jpg", 120), "levels/x/photo.jpg");
  // Only the obstacle is left, which shows that the temporary file was removed.
  EXPECT_EQ(filesIn(thumbs), std::vector<fs::path>{target});
  fs::remove_all(target);
  // 1080 * 120 / 1920 is 67.5, and the height is rounded down.
  expectThumb(serve("levels/x/photo.jpg", 120), 120, 67);
  EXPECT_TRUE(fs::is_regular_file(target));
}

TEST_F(ThumbServing, HugeHeaderIsRefusedBeforeDecoding) {
  // Called directly because a served request hides the error behind the full picture. The
  // thumbnail folder need not exist, as the refusal comes before any writing.
  auto made = makeThumb(archive.string(), "levels/x/huge.jpg", 200, thumbs / "huge.jpg");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "levels/x/huge.jpg: image too large (10000x10000)");
}

// Making fails first, then the fallback to the full picture finds nothing either and answers 404.
TEST_F(ThumbServing, MissingEntryOrArchiveIsNotFound) {
  const Response noEntry = serve("levels/x/none.jpg", 200);
  EXPECT_EQ(noEntry.status, 404);
  EXPECT_EQ(noEntry.body, "404 page not found\n");
  Response noArchive;
  serveZipThumbIn(thumbs, noArchive, {}, (dir / "gone.zip").string(), "levels/x/photo.jpg", 200);
  EXPECT_EQ(noArchive.status, 404);
  EXPECT_FALSE(makeThumb(archive.string(), "levels/x/none.jpg", 200, thumbs / "x.jpg"));
}

TEST_F(ThumbServing, MadeThumbnailIsServedFromItsFileAfterwards) {
  const Response first = serve("levels/x/photo.jpg", 256);
  // Read after the first request, so an unchanged count means the second one was answered from the
  // file.
  const auto madeBefore = thumbStats().made;
  const Response second = serve("levels/x/photo.jpg", 256);
  EXPECT_EQ(thumbStats().made, madeBefore);
  EXPECT_EQ(second.body, first.body);
  EXPECT_FALSE(second.headers.get("Last-Modified").empty());

  Request conditional;
  // The date must be returned exactly as it was sent, since the server compares the text and does
  // not parse it.
  conditional.headers.set("If-Modified-Since", second.headers.get("Last-Modified"));
  const Response notModified = serve("levels/x/photo.jpg", 256, conditional);
  EXPECT_EQ(notModified.status, 304);
  EXPECT_TRUE(notModified.body.empty());

  Request range;
  // Both ends of a byte range are inclusive, so this asks for ten bytes.
  range.headers.set("Range", "bytes=0-9");
  const Response part = serve("levels/x/photo.jpg", 256, range);
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, first.body.substr(0, 10));
}

TEST_F(ThumbServing, ReplacedArchiveGetsANewThumbnail) {
  const std::string before = thumbKey(archive.string(), "levels/x/photo.jpg", 300);
  serve("levels/x/photo.jpg", 300);
  // Same content, new modification time; then new content of another size.
  fs::last_write_time(archive, fs::last_write_time(archive) + std::chrono::seconds(5));
  const std::string touched = thumbKey(archive.string(), "levels/x/photo.jpg", 300);
  EXPECT_NE(touched, before);
  serve("levels/x/photo.jpg", 300);
  // Windows refuses to replace a file that is open, so there an archive only
  // changes after the launcher has let go of it.
  if (test::onWindows()) return;
  writeZip(archive, {{"levels/x/photo.jpg", jpegOf(gradient(900, 300))}});
  const std::string rewritten = thumbKey(archive.string(), "levels/x/photo.jpg", 300);
  EXPECT_NE(rewritten, touched);
  expectThumb(serve("levels/x/photo.jpg", 300), 300, 100);
  // One file for each of the three stamps: a changed archive leads to a new name, and the
  // thumbnails under the old names stay.
  EXPECT_EQ(filesIn(thumbs).size(), 3u);
  EXPECT_TRUE(fs::exists(thumbs / (rewritten + ".jpg")));
}

// The path does not exist, which fixes the stamp at 0 and makes the digest the same on every
// machine.
TEST(ThumbKey, IsTheSha1OfArchiveEntryStampAndWidth) {
  // SHA-1 of "/nowhere/a.zip|x.jpg|0|64": a missing archive has stamp 0.
  EXPECT_EQ(thumbKey("/nowhere/a.zip", "x.jpg", 64), "57737df16747b053b572718447eb28f4839311e0");
  EXPECT_EQ(archiveStamp("/nowhere/a.zip"), 0);
  EXPECT_NE(thumbKey("/nowhere/a.zip", "x.jpg", 64), thumbKey("/nowhere/a.zip", "x.jpg", 65));
}

TEST_F(ThumbServing, ConcurrentRequestsShareOneMaker) {
  constexpr int kRequests = 8;
  const auto madeBefore = thumbStats().made;
  std::vector<Response> answers(kRequests);
  // Holds each thread until all eight have arrived, so that the requests overlap.
  std::latch start(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Each thread writes only its own element, so the vector needs no lock.
      answers[i] = serve("levels/x/photo.jpg", 480);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(thumbStats().made, madeBefore + 1);
  const auto files = filesIn(thumbs);
  ASSERT_EQ(files.size(), 1u);
  const std::string file = readFile(files[0]).value();
  for (const Response& res : answers) {
    EXPECT_EQ(res.headers.get("Content-Type"), "image/jpeg");
    // Requests that waited must also get the thumbnail, not the full picture.
    EXPECT_EQ(res.body, file);
  }
}

TEST_F(ThumbServing, AtMostFourMakersAtATime) {
  std::vector<std::thread> threads;
  std::latch start(12);
  // Twelve different widths give twelve names, so no request can wait on another's maker and all
  // compete for the four slots.
  for (int width = 100; width < 112; ++width)
    threads.emplace_back([&, width] {
      start.arrive_and_wait();
      serve("levels/x/photo.jpg", width);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(filesIn(thumbs).size(), 12u);
  // The peak is never reset, so it also covers makers from tests that ran earlier in this process.
  EXPECT_LE(thumbStats().peakMakers, kThumbMakerSlots);
  EXPECT_GE(thumbStats().peakMakers, 1);
}

TEST(ThumbFile, MissingOrEmptyFileIsNotServed) {
  test::TempDir dir;
  Response res;
  EXPECT_FALSE(serveThumbFile(res, {}, dir / "none.jpg"));
  ASSERT_TRUE(writeFileDirect(dir / "empty.jpg", ""));
  EXPECT_FALSE(serveThumbFile(res, {}, dir / "empty.jpg"));
  // The file is read before any header is set, which leaves the response untouched for the
  // fallback.
  EXPECT_FALSE(res.headers.has("Content-Type"));
}

// The thumbnail is the box filter of the fully decoded picture, bit for bit,
// on smooth ramps and on sharp detail alike.
Picture texture(int width, int height) {
  return makePicture(width, height, 3, [](int x, int y, uint8_t* px) {
    // The sine channels stay within 28 to 228 and never overflow a byte. The third channel wraps
    // from 255 to 0 in the 1920-pixel picture, which gives it hard edges.
    px[0] = static_cast<uint8_t>(128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0));
    px[1] = static_cast<uint8_t>(128 + 100 * std::sin((x + 2 * y) / 23.0));
    px[2] = static_cast<uint8_t>((x * 7 + y * 3) / 40 % 256);
  });
}

TEST(ThumbnailPicture, IsTheBoxFilterOfTheFullPicture) {
  for (const Picture& p : {gradient(1023, 767), texture(1920, 1080)}) {
    for (const std::string& bytes : {jpegOf(p), pngOf(p)}) {
      // JPEG data starts with the byte FF and PNG data does not. The reference is decoded from the
      // same bytes because JPEG loss makes them differ from p.
      const Picture full = (bytes[0] == '\xFF' ? decodeJpeg(bytes) : decodePng(bytes)).value();
      for (int width : {32, 100, 320, 1000}) {
        auto thumb = thumbnailPicture(bytes, "p", width);
        ASSERT_TRUE(thumb) << thumb.error();
        EXPECT_EQ(thumb->pixels, scaleBox(full, width).pixels) << p.width << " at " << width;
      }
    }
  }
}

TEST(ThumbnailPicture, RefusesHugeHeadersAndDamagedData) {
  const std::string jpeg = jpegOf(gradient(64, 64));
  auto huge = thumbnailPicture(withJpegSize(jpeg, 10000, 10000), "big.jpg", 100);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "big.jpg: image too large (10000x10000)");
  // The header is still whole here, so the size check passes and the error has to come from
  // decoding.
  EXPECT_FALSE(thumbnailJpeg(jpeg.substr(0, jpeg.size() - 40), "cut.jpg", 32));
  EXPECT_FALSE(thumbnailJpeg("", "empty.jpg", 32));
}

// Pictures with bytes changed at random anywhere: each gives a thumbnail or an
// error, never a crash, an exit or a picture of another size.
TEST(ThumbnailPicture, SurvivesDamagedBytesAnywhere) {
  // The fixed seed repeats the same damage on every run.
  std::mt19937 random(11);
  const Picture p = texture(96, 64);
  for (const std::string& original : {jpegOf(p), pngOf(p)}) {
    std::uniform_int_distribution<size_t> position(0, original.size() - 1);
    for (int round = 0; round < 300; ++round) {
      std::string damaged = original;
      // Changes one to four bytes, depending on the round.
      for (int k = 0; k < 1 + round % 4; ++k) damaged[position(random)] = static_cast<char>(random());
      // Every seventh round also cuts the data short, possibly to nothing.
      if (round % 7 == 0) damaged.resize(position(random));
      auto thumb = thumbnailJpeg(damaged, "damaged", 48);
      if (!thumb) continue;
      auto decoded = decodeJpeg(*thumb);
      ASSERT_TRUE(decoded);
      // Not an exact width: a damaged header may announce a picture narrower than 48, which is not
      // enlarged.
      EXPECT_LE(decoded->width, 48);
    }
  }
}

}  // namespace
}  // namespace varnix
