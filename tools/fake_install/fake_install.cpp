/*
 * Builds an imitation game installation on disk: a game folder with level and vehicle archives,
 * translations and settings, a user folder with mods and their register, and a small launcher
 * script. makeFakeInstall picks the folders by layout, encodes a few pictures once, and gets a
 * plan for the wanted size; the two folder writers then turn that plan into files. The pictures,
 * the result and the entry counter are shared by both writers, and the pictures must outlive each
 * archive that uses them. Names and contents follow from indices and seeds, so equal options give
 * equal data. The first error ends the work as a text, leaving what was already written in place.
 */
#include "fake_install.hpp"

#include <jpeglib.h>
#include <png.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <system_error>

namespace varnix::fake {

namespace fs = std::filesystem;

namespace {

// ---- pictures ----

std::vector<unsigned char> gradient(int width, int height, unsigned seed) {
  // Three bytes per pixel with no padding between rows, the layout both encoders index into. The
  // cast comes before the multiplication so that the size is computed in size_t and not in int.
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Red rises from left to right over the full range and the seed shifts it, wrapping at 256:
      // width 64, x 63 and seed 1 give 255 + 37 = 292, stored as 36. std::max keeps a picture one
      // pixel wide from dividing by zero.
      p[0] = static_cast<unsigned char>((x * 255 / std::max(1, width - 1) + seed * 37) & 0xff);
      p[1] = static_cast<unsigned char>((y * 255 / std::max(1, height - 1) + seed * 91) & 0xff);
      p[2] = static_cast<unsigned char>((seed * 53 + (x ^ y)) & 0xff);
    }
  }
  return rgb;
}

// Output callback for libpng, which hands over the encoded file in pieces. The io pointer is the
// std::string that encodePng registered, so the pieces simply pile up there in order.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// ---- zip archives ----

class ZipWriter {
 public:
  // A failed open does not throw: the message stays in error_, the add calls turn into no-ops, and
  // close() reports it. Callers can therefore write a whole archive and check once at the end. The
  // parent folder must already exist, since nothing here creates it.
  explicit ZipWriter(const fs::path& path) : path_(path) {
    int err = 0;
    // ZIP_TRUNCATE makes libzip treat an existing archive as empty, so a second run into the same
    // folder does not keep entries of the first.
    zip_ = zip_open(reinterpret_cast<const char*>(path.u8string().c_str()), ZIP_CREATE | ZIP_TRUNCATE, &err);  // UTF-8 on every system
    if (!zip_) {
      // Without an open archive there is no handle to ask for a message, so the bare error code is
      // turned into text through a temporary zip_error_t, which has to be released again.
      zip_error_t error;
      zip_error_init_with_code(&error, err);
      error_ = path.string() + ": " + zip_error_strerror(&error);
      zip_error_fini(&error);
    }
  }
  // The handle is still set here only if close() was not reached or did not succeed. Discarding
  // frees it without writing the pending entries to disk.
  ~ZipWriter() {
    if (zip_) zip_discard(zip_);
  }
  // The writer owns the libzip handle, and a copy would release it a second time.
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Text entries are deflated; pictures and bulk entries stored.
  void add(const std::string& name, std::string data, bool deflate = true) {
    // libzip reads the bytes only when the archive is closed, so the text must live until then. It
    // is moved into kept_ first and the entry refers to the kept string, not to the parameter.
    kept_.push_back(std::move(data));
    addView(name, kept_.back(), deflate);
  }
  // `data` must outlive the writer (shared picture bytes).
  void addShared(const std::string& name, const std::string& data) { addView(name, data, false); }
  // Directory entries count towards the total that close() returns, just like files.
  void addDir(const std::string& name) {
    if (!zip_ || !error_.empty()) return;
    if (zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail();
    ++entries_;
  }

  // Returns the number of added entries, directories included, or the first error since opening.
  // After an earlier error the archive is not written at all; the destructor then discards it.
  std::expected<size_t, std::string> close() {
    if (!zip_) return std::unexpected(error_);
    if (!error_.empty()) return std::unexpected(error_);
    // This is where libzip reads the sources, compresses them and writes the file. On failure the
    // handle stays valid, so fail() can still ask it for the message and the destructor can
    // discard it.
    if (zip_close(zip_) != 0) {
      fail();
      return std::unexpected(error_);
    }
    // A successful zip_close has freed the handle, so it must be cleared or the destructor would
    // discard it again. Only from here on may the kept texts go.
    zip_ = nullptr;
    kept_.clear();
    return entries_;
  }

 private:
  void addView(const std::string& name, const std::string& data, bool deflate) {
    // The first error sticks: later additions do nothing, so the message that close() returns
    // names the original cause and not a consequence.
    if (!zip_ || !error_.empty()) return;
    // The final 0 tells libzip not to free the buffer. It stays the property of kept_ or, for
    // shared pictures, of the caller.
    zip_source_t* source = zip_source_buffer(zip_, data.data(), data.size(), 0);
    if (!source) return fail();
    // A repeated name replaces the earlier entry because of ZIP_FL_OVERWRITE. The counter rises
    // either way, so names within an archive should be unique for the total to match its contents.
    const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // libzip takes over the source only when zip_file_add succeeds; after a failure it still
      // belongs to this method and must be freed here.
      zip_source_free(source);
      return fail();
    }
    // Level 1 is the fastest deflate setting, which matters with thousands of entries per archive;
    // for stored entries the level has no effect.
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
    ++entries_;
  }
  // Reads the message from the open handle, so zip_ must not be null; the callers test that first.
  void fail() { error_ = path_.string() + ": " + zip_strerror(zip_); }

  fs::path path_;
  zip_t* zip_ = nullptr;
  std::string error_;
  // A deque leaves existing elements where they are when one is appended. A vector would move them
  // as it grows, and the pointers already given to libzip would dangle, above all for short
  // strings that keep their characters inside the object.
  std::deque<std::string> kept_;
  size_t entries_ = 0;
};

// ---- deterministic choices ----

class Dice {
 public:
  explicit Dice(unsigned seed) : state_(seed * 2654435761u + 1) {}
  unsigned next(unsigned bound) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>((state_ >> 33) % bound);
  }

 private:
  unsigned long long state_;
};

std::string twoDigits(size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }
// Pads with zeros on the left but does not cut: number(7, 3) gives "007" and number(12345, 3)
// stays "12345". Fixed widths keep generated names in numeric order when sorted as text.
std::string number(size_t n, int width) {
  std::string s = std::to_string(n);
  while (static_cast<int>(s.size()) < width) s = "0" + s;
  return s;
}

// ---- what the archives hold ----

struct Pictures {
  // Encoded files, not pixels. Archive entries point straight at these strings, so neither vector
  // may change or go away while a writer is open.
  std::vector<std::string> jpeg;
  std::vector<std::string> png;
  // The index wraps, so a seed of any size is valid as long as the list is not empty: with six
  // pictures, jpg(42) is number 0 and jpg(44) is number 2.
  const std::string& jpg(size_t i) const { return jpeg[i % jpeg.size()]; }
  const std::string& pngAt(size_t i) const { return png[i % png.size()]; }
};

// Filled by position in brace lists, so the order of the fields is part of the contract: inserting
// one in the middle would silently shift the flags. levelInfo writes what the flags say, and
// writeLevelZip has to store pictures that agree with it.
struct LevelPlan {
  std::string id;  // as stored in the archive
  std::string title;
  bool aux = false;
  bool auxAsText = false;        // "isAuxiliary": "true" (text: not auxiliary)
  bool missingPreviews = false;  // "previews" names files the archive lacks
  bool plainTitle = false;       // a title that is plain text, not a key
};

// Level info.json in the relaxed form the game's editor writes: comments,
// unquoted keys and words, missing and trailing commas.
std::string levelInfo(const LevelPlan& level, size_t spawnCount) {
  // The same prefix is built in writeGameFolder for the translation files. Both must stay equal,
  // or the titles and descriptions written here would have no translation.
  const std::string key = "levels." + level.id + ".info.";
  std::string s = "{\n  // written by the world editor\n";
  // Italy, marked plainTitle, gets "Italy" itself, while gridmap_v2 gets the key
  // "levels.gridmap_v2.info.title", which a reader must look up in the translations.
  s += "  \"title\": \"" + (level.plainTitle ? level.title : key + "title") + "\",\n";
  s += "  \"description\": \"" + key + "description\"\n";  // no comma
  s += "  biome: \"levels.common.biome.temperate\",\n";
  s += "  \"roads\": \"levels.common.roads.mixed\"\n";
  s += "  \"suitablefor\": \"levels.common.suitablefor.freeroam\",\n";
  s += "  \"features\": \"levels.common.features.dynamic_weather\",,\n";
  s += "  \"authors\": \"BeamNG\",\n";
  s += "  \"size\": [2048, 2048,],\n";
  if (level.aux) s += "  \"isAuxiliary\": true,\n";
  // Kept apart from the boolean above so that a reader which accepts text as true is noticed.
  if (level.auxAsText) s += "  \"isAuxiliary\": \"true\",\n";
  s += "  /* preview pictures */\n";
  // Both names lead nowhere on purpose; writeLevelZip stores preview.jpg and preview_2.png for
  // such a level in their place.
  if (level.missingPreviews) {
    s += "  \"previews\": [\"gone_preview.jpg\", \"/levels/" + level.id + "/also_gone.png\"],\n";
  } else {
    // One name is relative to the level and the other starts at /levels/, so both forms occur in a
    // single list. writeLevelZip stores pictures under exactly these names.
    s += "  \"previews\": [\"" + level.id + "_preview.jpg\", \"/levels/" + level.id + "/" + level.id +
         "_preview_2.png\",],\n";
  }
  s += "  \"defaultSpawnPointName\": \"spawn_default\",\n";
  s += "  \"spawnPoints\": [\n";
  for (size_t i = 0; i < spawnCount; ++i) {
    // Index 0 must be the object named as defaultSpawnPointName above; the others are spawn_01,
    // spawn_02 and so on. writeLevelZip repeats this rule for the picture names.
    const std::string object = i == 0 ? "spawn_default" : "spawn_" + twoDigits(i);
    s += "    {\"translationId\": \"" + key + "spawn." + object + "\", objectname: \"" + object + "\", ";
    // Previews are written relative to the level and with the full path.
    if (i % 2 == 0) {
      // Even entries end with a comma and odd ones do not. With three spawn points, the second
      // object is thus followed by the third with nothing between them, which a strict JSON parser
      // rejects.
      s += "\"preview\": \"" + object + "_preview.jpg\"},\n";
    } else {
      s += "\"preview\": \"/levels/" + level.id + "/" + object + "_preview.jpg\"}\n";
    }
  }
  s += "  ],\n}\n";
  return s;
}

// Also filled by position in brace lists, with the two flags last so that they can be left out.
// The entries in configs become file names within the model's folder.
struct VehiclePlan {
  std::string model;
  std::string name;
  std::string brand;
  std::vector<std::string> configs;
  bool defaultConfig = true;  // writes "default_pc"
  bool pngPicture = false;    // default.png instead of default.jpg
};

// Vehicle info.json, relaxed as well.
std::string vehicleInfo(const VehiclePlan& v) {
  std::string s = "{\n// vehicle information\n";
  s += "\"Name\":\"" + v.name + "\",\n";
  // The missing comma after this member is part of the relaxed form, as is the unquoted word Car
  // further down.
  s += "\"Brand\": \"" + v.brand + "\"\n";
  s += "\"Author\":\"BeamNG\",\n";
  s += "\"Body Style\":\"Sedan\",\n";
  s += "\"Type\":Car,\n";
  s += "\"Country\":\"Germany\",\n";
  // The last configuration is the default, not the first, so a reader that just takes the first
  // one gives a different answer: for the pickup it is d15_v8_m, not d15_4wd_a. Without the flag,
  // or with no configurations, the member is absent.
  if (v.defaultConfig && !v.configs.empty()) s += "\"default_pc\":\"" + v.configs.back() + "\",\n";
  s += "\"defaultPaintName1\":\"Ocean Blue\",\n";
  s += "\"paintCollections\":[\"" + v.model + "_factory\", \"common_metallic\",],\n";
  s += "\"paints\": {\n";
  s += "  \"Ocean Blue\": {\"baseColor\": [0.1, 0.2, 0.6, 1.2], \"metallic\": 0.5, \"roughness\": 0.4,"
       " \"clearcoat\": 0.8, \"clearcoatRoughness\": 0.1},\n";
  // Here the members have unquoted names and no commas between them, while the neighbouring paints
  // are regular, so a parser has to cope with both inside one object.
  s += "  \"Ruby Red\": {baseColor: [0.6, 0.05, 0.05, 1.1] metallic: 0.3 roughness: 0.5},\n";
  s += "  \"Snow White\": {\"baseColor\": [0.95, 0.95, 0.95, 1.3], \"metallic\": 0, \"roughness\": 0.6},\n";
  s += "},\n}\n";
  return s;
}

// info_ID.json: strict JSON, some numbers written as text.
std::string configInfo(const VehiclePlan& v, const std::string& id, size_t i) {
  // Spreads the values over 90 to 489: i = 5 gives 90 + 185 = 275, and i = 11 gives 407 % 400 = 7,
  // so 97.
  const int power = 90 + static_cast<int>(i * 37 % 400);
  std::string s = "{\n";
  s += "  \"Configuration\": \"" + id + "\",\n";
  s += "  \"Description\": \"The " + id + " configuration of the " + v.name + "\",\n";
  s += "  \"Config Type\": \"" + std::string(i % 3 == 0 ? "Factory" : "Custom") + "\",\n";
  // One value in four is written as text: i = 1 yields "127" in quotes, i = 2 yields 164 as a
  // number. Readers have to accept both.
  s += "  \"Power\": " + (i % 4 == 1 ? "\"" + std::to_string(power) + "\"" : std::to_string(power)) + ",\n";
  s += "  \"Torque\": " + std::to_string(power * 3 / 2) + ",\n";
  // The fraction is appended as text to a whole number, so i = 1 gives 1113.5 without any
  // floating-point formatting.
  s += "  \"Weight\": " + std::to_string(1100 + i * 13) + ".5,\n";
  s += "  \"Top Speed\": " + std::to_string(50 + i % 30) + ".25,\n";
  s += "  \"0-100 km/h\": " + std::to_string(4 + i % 9) + ".7,\n";
  s += "  \"Value\": " + std::to_string(15000 + i * 1000) + ",\n";
  s += "  \"Drivetrain\": \"" + std::string(i % 2 ? "AWD" : "RWD") + "\",\n";
  s += "  \"Transmission\": \"Manual\",\n";
  s += "  \"Fuel Type\": \"Gasoline\",\n";
  s += "  \"Induction Type\": \"" + std::string(i % 2 ? "Turbo" : "NA") + "\",\n";
  s += "  \"defaultPaintName1\": \"Ruby Red\",\n";
  // Both ends move together, so the range is always ten years long: i = 25 gives 1995 to 2005.
  s += "  \"Years\": {\"min\": " + std::to_string(1990 + i % 20) + ", \"max\": " + std::to_string(2000 + i % 20) +
       "}\n}\n";
  return s;
}

// Strict JSON with a single part whose value contains the configuration id, so each file differs:
// d25_crew of the pickup selects pickup_body_d25_crew.
std::string pcFile(const VehiclePlan& v, const std::string& id) {
  return "{\"format\": 2, \"model\": \"" + v.model + "\", \"parts\": {\"" + v.model + "_body\": \"" + v.model +
         "_body_" + id + "\"}, \"vars\": {}}\n";
}

struct Counts {
  size_t entries = 0;
};

// Writes one level as an archive of its own. The seed only chooses which shared pictures are used;
// the structure depends on the plan and the two counts. The counter grows only after the archive
// was closed successfully.
std::expected<void, std::string> writeLevelZip(const fs::path& file, const LevelPlan& level, size_t spawnCount,
                                               size_t bulkEntries, const Pictures& pictures, size_t seed,
                                               Counts& counts) {
  ZipWriter zip(file);
  const std::string dir = "levels/" + level.id + "/";
  zip.addDir("levels/");
  zip.addDir(dir);
  zip.add(dir + "info.json", levelInfo(level, spawnCount));
  zip.add(dir + "main.level.json", "{\"name\": \"" + level.id + "\", \"class\": \"SimGroup\"}\n");
  // These names have to match what levelInfo wrote under "previews" for the same plan.
  if (!level.missingPreviews) {
    zip.addShared(dir + level.id + "_preview.jpg", pictures.jpg(seed));
    zip.addShared(dir + level.id + "_preview_2.png", pictures.pngAt(seed));
  } else {
    // Only what the fallback search can find.
    zip.addShared(dir + "preview.jpg", pictures.jpg(seed + 1));
    zip.addShared(dir + "preview_2.png", pictures.pngAt(seed + 1));
  }
  zip.addShared(dir + level.id + "_minimap.png", pictures.pngAt(seed + 2));
  zip.addShared(dir + "screenshots/screenshot_preview_01.jpg", pictures.jpg(seed + 3));
  for (size_t i = 0; i < spawnCount; ++i) {
    const std::string object = i == 0 ? "spawn_default" : "spawn_" + twoDigits(i);
    // The last spawn point gets no picture although info.json names one, unless it is the only
    // spawn point. With three of them, spawn_default and spawn_01 have a file and spawn_02 does
    // not.
    if (i + 1 < spawnCount || spawnCount == 1) zip.addShared(dir + object + "_preview.jpg", pictures.jpg(seed + i));
  }
  // Only the default spawn point gets an object with a position; the others exist solely in
  // info.json.
  zip.add(dir + "main/MissionGroup/PlayerDropPoints/items.level.json",
          "{\"class\":\"SpawnSphere\",\"name\":\"spawn_default\",\"position\":[0,0,100]}\n");
  zip.add(dir + "art/road.json", "{\"roads\": []}\n");
  for (size_t i = 0; i < bulkEntries; ++i) {
    // Folder and extension are chosen by the same remainder and must change together: i = 4 leaves
    // 1 and becomes art/terrains/t_00004.dds with the content "x4".
    const char* kind = i % 3 == 0 ? "art/shapes/rocks/rock_" : i % 3 == 1 ? "art/terrains/t_" : "art/decals/d_";
    const char* ext = i % 3 == 0 ? ".dae" : i % 3 == 1 ? ".dds" : ".json";
    zip.add(dir + kind + number(i, 5) + ext, "x" + std::to_string(i), false);
  }
  // The additions above report nothing themselves; an error in one of them, or in opening the
  // file, surfaces here.
  auto closed = zip.close();
  if (!closed) return std::unexpected(closed.error());
  counts.entries += *closed;
  return {};
}

// Adds a vehicle to an archive the caller opened and must close, so one archive can hold several
// vehicles or a level and a vehicle together, as the override mod does.
void addVehicle(ZipWriter& zip, const VehiclePlan& v, size_t bulkEntries, const Pictures& pictures, size_t seed) {
  const std::string dir = "vehicles/" + v.model + "/";
  zip.addDir(dir);
  zip.add(dir + "info.json", vehicleInfo(v));
  if (v.pngPicture) {
    zip.addShared(dir + "default.png", pictures.pngAt(seed));
  } else {
    zip.addShared(dir + "default.jpg", pictures.jpg(seed));
  }
  for (size_t i = 0; i < v.configs.size(); ++i) {
    const std::string& id = v.configs[i];
    zip.add(dir + id + ".pc", pcFile(v, id));
    // One configuration in three comes without its info file.
    if (i % 3 != 2) zip.add(dir + "info_" + id + ".json", configInfo(v, id, seed + i));
    // Pictures alternate between the formats: the first configuration has a .jpg, the second a
    // .png. This runs independently of the missing info files, so the third has a picture but no
    // info.
    if (i % 2 == 0) {
      zip.addShared(dir + id + ".jpg", pictures.jpg(seed + i));
    } else {
      zip.addShared(dir + id + ".png", pictures.pngAt(seed + i));
    }
  }
  // Configurations in sub-folders are not the model's own.
  zip.add(dir + "old/legacy.pc", pcFile(v, "legacy"));
  // Filler a vehicle search should pass over: a part description that shares the model's name, and
  // a skin.
  zip.add(dir + v.model + ".jbeam", "{\"" + v.model + "\": {\"information\": {\"name\": \"" + v.name + "\"}}}\n");
  zip.add(dir + "skins/" + v.model + "_skin_stripes.jbeam", "{}\n");
  for (size_t i = 0; i < bulkEntries; ++i) {
    // As with levels, both choices hang on one remainder: for the pickup, i = 5 leaves 1 and
    // becomes parts/pickup_0005.jbeam.
    const char* kind = i % 4 == 0 ? "textures/" : i % 4 == 1 ? "parts/" : i % 4 == 2 ? "meshes/" : "lua/";
    const char* ext = i % 4 == 0 ? "_d.dds" : i % 4 == 1 ? ".jbeam" : i % 4 == 2 ? ".dae" : ".lua";
    zip.add(dir + kind + v.model + "_" + number(i, 4) + ext, "y", false);
  }
}

std::expected<void, std::string> writeVehicleZip(const fs::path& file, const std::vector<VehiclePlan>& vehicles,
                                                 size_t bulkEntries, const Pictures& pictures, size_t seed,
                                                 Counts& counts) {
  ZipWriter zip(file);
  zip.addDir("vehicles/");
  // Seeds lie seven apart, so with six pictures neighbouring vehicles start at different ones.
  for (size_t i = 0; i < vehicles.size(); ++i) addVehicle(zip, vehicles[i], bulkEntries, pictures, seed + i * 7);
  auto closed = zip.close();
  if (!closed) return std::unexpected(closed.error());
  counts.entries += *closed;
  return {};
}

// Creates missing parent folders and replaces an existing file. Binary mode keeps line ends as
// given, which matters for the texts that contain \r\n.
std::expected<void, std::string> writeText(const fs::path& file, const std::string& text) {
  std::error_code ec;
  // The error code is not examined because a missing folder makes the open below fail, and that is
  // reported.
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test so that an error while flushing the last bytes also sets the stream's
  // failure state.
  out.close();
  if (!out) return std::unexpected("cannot write " + file.string());
  return {};
}

// Adds the quotes and nothing else. Nothing is escaped, so the text must not contain quotes,
// backslashes or control characters.
std::string jsonText(const std::string& s) { return "\"" + s + "\""; }

// ---- plans by size ----

struct Plan {
  std::vector<LevelPlan> levels;
  std::vector<VehiclePlan> vehicles;  // one archive each
  // Filler entries per archive, there to give a reader realistic amounts to skip.
  size_t levelBulk = 0;
  size_t vehicleBulk = 0;
  size_t extraMods = 0;  // generated mods beyond the hand-made ones
};

// From the tenth id on the index is appended, because the nine words repeat: model car012 with
// eleven ids begins with car_base and ends with car_base_9 and car_sport_10. Ids are unique within
// a model only, since the generated cars all share the prefix "car".
std::vector<std::string> configIds(const std::string& model, size_t count) {
  static const char* kinds[] = {"base", "sport", "race", "offroad", "police", "drift", "eco", "luxury", "rally"};
  std::vector<std::string> ids;
  for (size_t i = 0; i < count; ++i)
    ids.push_back(model.substr(0, 3) + "_" + kinds[i % 9] + (i >= 9 ? "_" + std::to_string(i) : ""));
  return ids;
}

// The hand-made levels and vehicles come first in both sizes and cover the special cases; the
// large size adds generated ones behind them. Their positions matter: writeGameFolder takes
// vehicle 0 as the pickup and treats levels with odd indices differently in one language.
Plan makePlan(InstallSize size) {
  Plan plan;
  plan.levels = {
      {"gridmap_v2", "Grid Map", false, false, false, false},
      {"west_coast_usa", "West Coast, USA", false, false, false, false},
      {"Italy", "Italy", false, false, false, true},
      {"driver_training", "Driver Training", true, false, false, false},
      {"automation_test_track", "Automation Test Track", false, true, false, false},
      {"jungle_rock_island", "Jungle Rock Island", false, false, true, false},
  };
  // The covet leaves out default_pc, and the vivace has a .png as its main picture; the others
  // show the usual case.
  plan.vehicles = {
      {"pickup", "Gavril D-Series", "Gavril", {"d15_4wd_a", "d25_crew", "d35_flatbed", "d15_v8_m"}, true},
      {"etk800", "ETK 800-Series", "ETK", {"854t_a", "856_m", "844_wagon"}, true},
      {"covet", "Ibishu Covet", "Ibishu", {"sport_m", "base_a", "gtz"}, false},
      {"vivace", "Cherrier Vivace", "Cherrier", {"vivace_110", "vivace_230s"}, true, true},
  };
  // Ends with six levels and four vehicles, few enough for a quick test yet with each special case
  // present.
  if (size == InstallSize::Small) {
    plan.levelBulk = 12;
    plan.vehicleBulk = 8;
    plan.extraMods = 6;
    return plan;
  }
  // Adds 58 levels, level_000 to level_057, to the six above. Remainders scatter the special
  // cases: level_004 is auxiliary and level_003 lacks its previews.
  for (size_t i = 0; plan.levels.size() < 64; ++i) {
    LevelPlan level{"level_" + number(i, 3), "Level " + std::to_string(i), i % 9 == 4, false, i % 11 == 3, false};
    plan.levels.push_back(level);
  }
  // Adds 400 vehicles, car000 to car399, with 3 to 12 configurations each. Every fifth, starting
  // with car000, has no default configuration.
  for (size_t i = 0; plan.vehicles.size() < 404; ++i) {
    const std::string model = "car" + number(i, 3);
    plan.vehicles.push_back({model, "Car " + std::to_string(i), "Brand " + std::to_string(i % 17),
                             configIds(model, 3 + i % 10), i % 5 != 0});
  }
  // With 64 levels and 404 vehicles this makes 192,000 + 808,000, so a million filler entries in
  // the game folder. Changes here weigh directly on run time and disk space.
  plan.levelBulk = 3000;
  plan.vehicleBulk = 2000;
  plan.extraMods = 1500;
  return plan;
}

// ---- the parts of an installation ----

// The game's description of its settings: storage kind, then the default.
// Every setting the Einstellungen page edits has one, in the kind the game
// keeps it: quality words, numbers, "width height" texts and booleans.
// Machine-bound settings (graphics, display, audio, VR) are local, the
// player's habits (driving, camera, gameplay) travel with the cloud file.
constexpr const char* kSettingDefaults = R"({
  "GraphicOverallQuality": ["local", "High"],
  "GraphicMeshQuality": ["local", "High"],
  "GraphicTextureQuality": ["local", "High"],
  "GraphicLightingQuality": ["local", "High"],
  "GraphicShadowsQuality": ["local", "High"],
  "GraphicTerrainQuality": ["local", "High"],
  "GraphicCloudsQuality": ["cloud", "High"],
  "GraphicClusteredQuality": ["local", "Normal"],
  "GraphicAnisotropic": ["local", 16],
  "GraphicGrassDensity": ["local", 1.0],
  "GraphicMaxDecalCount": ["local", 4000],
  "lowFovDetailEnabled": ["local", true],
  "PostFXSSAOGeneralEnabled": ["local", true],
  "PostFXSSAOGeneralQuality": ["local", "High"],
  "PostFXScreenSpaceShadowsEnabled": ["local", true],
  "PostFXMotionBlurEnabled": ["local", false],
  "PostFXMotionBlurStrength": ["local", 0.15],
  "PostFXMotionBlurPlayerVehicle": ["local", false],
  "PostFXDOFGeneralEnabled": ["local", true],
  "GraphicDynReflectionQuality": ["local", "Normal"],
  "GraphicDynReflectionDetail": ["local", 0.5],
  "GraphicDynReflectionFacesPerupdate": ["local", 2],
  "GraphicDynMirrorsQuality": ["local", "High"],
  "GraphicDynMirrorsDetail": ["local", 0.5],
  "PostFXSSRQuality": ["local", "Medium"],
  "PostFXSpecularOcclusionEnabled": ["local", true],
  "vehicleShadowEnabled": ["local", true],
  "lastSplitCastersEnabled": ["local", true],
  "GraphicAntialias": ["local", 1],
  "GraphicAntialiasType": ["local", "fxaa"],
  "GraphicUpscalingQuality": ["local", 0.667],
  "GraphicUpscalingSharpness": ["local", 0.5],
  "GraphicDisplayModes": ["local", "Borderless"],
  "GraphicDisplayResolutions": ["local", "1920 1080"],
  "GraphicDisplayRefreshRates": ["local", 60],
  "vsync": ["local", true],
  "GraphicEVCompensation": ["local", 0],
  "uiContentScale": ["local", 1],
  "GraphicTripleMonitorEnabled": ["local", false],
  "fpsLimitEnabled": ["local", false],
  "fpsLimit": ["local", 144],
  "fpsLimitBackgroundEnabled": ["local", false],
  "fpsLimitBackground": ["local", 30],
  "GraphicHDREnabled": ["local", false],
  "GraphicHDRPeakWhiteNits": ["local", 1000],
  "GraphicHDRPaperWhiteNits": ["local", 200],
  "GraphicHDRUiMultiplier": ["local", 1],
  "defaultGearboxBehavior": ["cloud", "arcade"],
  "autoClutch": ["cloud", true],
  "autoThrottle": ["cloud", true],
  "gearboxSafety": ["cloud", true],
  "absBehavior": ["cloud", "realistic"],
  "escBehavior": ["cloud", "realistic"],
  "spawnVehicleIgnitionLevel": ["cloud", 3],
  "startThermalsPreHeated": ["cloud", true],
  "startBrakeThermalsPreHeated": ["cloud", true],
  "steeringAutocenterEnabled": ["cloud", true],
  "steeringSlowdownEnabled": ["cloud", true],
  "steeringLimitEnabled": ["cloud", true],
  "steeringUndersteerReductionEnabled": ["cloud", true],
  "steeringStabilizationEnabled": ["cloud", true],
  "cameraDriverFov": ["cloud", 65],
  "cameraDriverPhysics": ["cloud", 50],
  "cameraDriverLookAheadAngle": ["cloud", 10],
  "cameraDriverAutocenter": ["cloud", true],
  "cameraDriverAllowSeatAdjustments": ["cloud", true],
  "cameraOrbitSmoothing": ["cloud", true],
  "cameraCollision": ["cloud", true],
  "cameraOrbitMaxDynamicFov": ["cloud", 10],
  "cameraTransitionTime": ["cloud", 300],
  "enableCrashCam": ["cloud", true],
  "AudioMasterVol": ["local", 0.8],
  "AudioMusicVol": ["local", 0.5],
  "AudioUiVol": ["local", 0.6],
  "AudioEnvironmentVol": ["local", 0.8],
  "AudioIntercomVol": ["local", 0.8],
  "AudioPowerVol": ["local", 1],
  "AudioForcedInductionVol": ["local", 0.8],
  "AudioTransmissionVol": ["local", 0.8],
  "AudioSuspensionVol": ["local", 0.8],
  "AudioSurfaceVol": ["local", 0.8],
  "AudioCollisionVol": ["local", 0.8],
  "AudioAeroVol": ["local", 0.6],
  "AudioLfeVol": ["local", 0.5],
  "AudioEnableStereoHeadphones": ["local", false],
  "AudioMuteOnWindowLoseFocus": ["local", true],
  "trafficLoadForFreeroam": ["cloud", false],
  "trafficAmount": ["cloud", 6],
  "trafficParkedVehicles": ["cloud", true],
  "trafficParkedAmount": ["cloud", 10],
  "trafficSimpleVehicles": ["cloud", true],
  "trafficAllowMods": ["cloud", false],
  "enableGasStationsInFreeroam": ["cloud", true],
  "enableDragRaceInFreeroam": ["cloud", true],
  "enableDriftInFreeroam": ["cloud", true],
  "showMissionMarkers": ["cloud", true],
  "showNavigationArrows": ["cloud", true],
  "uiUnits": ["cloud", "metric"],
  "uiUnitPower": ["cloud", "hp"],
  "uiUnitTemperature": ["cloud", "c"],
  "uiUnitPressure": ["cloud", "bar"],
  "onlineFeatures": ["cloud", "ask"],
  "richPresenceDiscord": ["cloud", true],
  "pauseGameOnInstability": ["cloud", true],
  "modAutoUpdates": ["cloud", true],
  "openXRresolutionScale": ["local", 1],
  "openXRwindowViewMode": ["local", "left"],
  "openXRhorizonLockDriver": ["local", false],
  "openXRsnapTurnDriver": ["local", false],
  "openXRfreeCenter": ["local", false],
  "openXRuseControllers": ["local", false],
  "openXRuiEnabled": ["local", true],
  "openXRuiMode": ["local", "head"],
  "openXRuiDepth": ["local", 1.5],
  "openXRuiWidth": ["local", 1.6],
  "sessionOnlyHint": ["discard", 1]
}
)";

// Fills the game folder and records in the result what a reader should find there. Archive paths
// are gathered along the way because integrity.json lists them and so has to be written after the
// archives.
std::expected<void, std::string> writeGameFolder(const FakeInstallOptions& options, const Plan& plan,
                                                 const Pictures& pictures, FakeInstall& result, Counts& counts) {
  const fs::path game = result.gameFolder;
  std::error_code ec;
  // The archive folders must exist before the first ZipWriter opens, since libzip does not create
  // them.
  fs::create_directories(game / "content" / "levels", ec);
  fs::create_directories(game / "content" / "vehicles", ec);
  fs::create_directories(game / "Bin64", ec);
  if (ec) return std::unexpected("cannot create " + game.string() + ": " + ec.message());

  std::vector<std::string> files;
  for (size_t i = 0; i < plan.levels.size(); ++i) {
    const LevelPlan& level = plan.levels[i];
    const std::string name = level.id + ".zip";
    // Gives 2 to 5 spawn points depending on the index, so level 3 has five. The index is also the
    // picture seed.
    auto written = writeLevelZip(game / "content/levels" / name, level, 2 + i % 4, plan.levelBulk, pictures, i, counts);
    if (!written) return written;
    result.levelIds.push_back(level.id);
    files.push_back("content/levels/" + name);
    ++result.levelArchives;
  }
  for (size_t i = 0; i < plan.vehicles.size(); ++i) {
    const VehiclePlan& v = plan.vehicles[i];
    auto written = writeVehicleZip(game / "content/vehicles" / (v.model + ".zip"), {v}, plan.vehicleBulk, pictures,
                                   i * 11, counts);
    if (!written) return written;
    result.vehicleModels.push_back(v.model);
    files.push_back("content/vehicles/" + v.model + ".zip");
    ++result.vehicleArchives;
  }
  // A second game archive with more configurations of the pickup.
  {
    // Copies the plan to keep the model name, so the new configurations land in the same
    // vehicles/pickup/ folder inside another archive. A reader has to merge both. The model is not
    // listed a second time, while the archive is counted.
    VehiclePlan extra = plan.vehicles[0];
    extra.configs = {"d45_dually", "d15_work"};
    auto written = writeVehicleZip(game / "content/vehicles/pickup_heavy.zip", {extra}, 2, pictures, 5, counts);
    if (!written) return written;
    files.push_back("content/vehicles/pickup_heavy.zip");
    ++result.vehicleArchives;
  }
  // common.zip holds shared parts, never a vehicle of its own.
  {
    // Laid out like a real vehicle, with a configuration named should_not_count, so that a reader
    // which does not leave this archive out shows an extra model. It is counted as an archive but
    // missing from vehicleModels; together with pickup_heavy.zip that makes two archives more than
    // models.
    ZipWriter zip(game / "content/vehicles/common.zip");
    VehiclePlan common{"common", "Common", "", {"should_not_count"}, true};
    addVehicle(zip, common, plan.vehicleBulk / 4, pictures, 1);
    auto closed = zip.close();
    if (!closed) return std::unexpected(closed.error());
    counts.entries += *closed;
    files.push_back("content/vehicles/common.zip");
    ++result.vehicleArchives;
  }

  // Translations: strict JSON files, one extra file in the relaxed form.
  struct Locale {
    const char* folder;
    const char* prefix;
    bool complete;
  };
  for (const Locale& locale : {Locale{"en-US", "", true}, Locale{"de_DE", "DE ", true}, Locale{"fr_FR", "FR ", true},
                               Locale{"ru_RU", "RU ", false}}) {
    std::string json = "{\n";
    bool first = true;
    // Puts the comma before each member except the first, so the file ends without a trailing
    // comma and stays strict JSON.
    auto add = [&](const std::string& key, const std::string& text) {
      json += std::string(first ? "" : ",\n") + "  " + jsonText(key) + ": " + jsonText(text);
      first = false;
    };
    for (size_t i = 0; i < plan.levels.size(); ++i) {
      const LevelPlan& level = plan.levels[i];
      // The incomplete language lacks every second level: ru_RU has texts for gridmap_v2 and Italy
      // but none for west_coast_usa, which forces a reader to fall back.
      if (!locale.complete && i % 2 == 1) continue;
      const std::string key = "levels." + level.id + ".info.";
      // The prefix reveals which language a text came from: gridmap_v2 is "Grid Map" in en-US and
      // "DE Grid Map" in de_DE.
      add(key + "title", locale.prefix + level.title);
      // The game marks a missing description with the word "empty".
      add(key + "description", i == 1 ? "empty" : locale.prefix + std::string("The map ") + level.title);
    }
    add("vehicles.common.paint", std::string(locale.prefix) + "Paint");
    json += "\n}\n";
    auto written =
        writeText(game / "locales/translations" / locale.folder / (std::string(locale.folder) + ".json"), json);
    if (!written) return written;
  }
  // Combines an unquoted key with dots, a missing comma, '=' in place of ':' and a trailing comma.
  auto relaxed =
      writeText(game / "locales/translations/en-US/extra.json",
                "{\n  // added by a hotfix\n  ui.extra.hello: \"Hello\"\n  \"ui.extra.bye\" = \"Bye\",\n}\n");
  if (!relaxed) return relaxed;

  // integrity.json lists the files first; its version sits at the very end,
  // beyond the first 8 KiB.
  std::string integrity = "{\n  \"files\": {\n";
  // These 120 lines of about 76 bytes come to roughly 9,100 bytes, which pushes the version past 8
  // KiB even for the small size. The modules are only listed; no such files are written.
  for (size_t i = 0; i < 120; ++i) files.push_back("Bin64/module_" + number(i, 3) + ".dll");
  for (size_t i = 0; i < files.size(); ++i) {
    // The number is derived from the index and not from the file's content: i = 13 gives 102947 %
    // 100000 = 2947, written as 00002947 before the fixed letters and digits.
    integrity += "    " + jsonText(files[i]) + ": {\"hash\": \"" + number(i * 7919 % 100000, 8) +
                 "a1b2c3d4e5f6\", \"size\": " + std::to_string(1000 + i) + "}" + (i + 1 < files.size() ? ",\n" : "\n");
  }
  integrity += "  },\n  \"build\": \"fake\",\n  \"version\": " + jsonText(options.version) + "\n}\n";
  // Pairs of a path relative to the game folder and its content. writeText creates the folders in
  // between, so a new file needs just one more line.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"integrity.json", integrity},
           {"startup.ini", "; BeamNG.drive start-up configuration\n[general]\n; userpath = D:\\BeamNG-user\n"},
           {"BeamNG.drive.exe", "fake game program\n"},
           {"Bin64/BeamNG.drive.x64.exe", "fake\n"},
           {"settings/defaults.json", kSettingDefaults},
           {"settings/inputmaps/keyboard.json",
            "{\"displayName\": \"Keyboard\", \"bindings\": [\n"
            "  {\"action\": \"steer_left\", \"control\": \"left\"},\n"
            "  {\"action\": \"steering\", \"control\": \"left\"},\n"
            "  {\"action\": \"accelerate\", \"control\": \"up\"},\n"
            "  {\"action\": \"center_camera\", \"control\": \"c\", \"cat\": \"camera\"}\n]}\n"},
           {"settings/inputmaps/mouse.json", "{\"displayName\": \"Mouse\", \"bindings\": [{\"action\": \"rotate_camera\", \"control\": \"xaxis\"}]}\n"},
           {"settings/inputmaps/wheel_g29.json",
            "{\"displayName\": \"Logitech G29\", \"bindings\": [\n"
            "  {\"action\": \"steering\", \"control\": \"xaxis\", \"angle\": 900},\n"
            "  {\"action\": \"brake\", \"control\": \"rzaxis\"}\n]}\n"},
           // ReShade and the upscaler add-on as players drop them into Bin64 (used under Proton).
           {"Bin64/dxgi.dll", "fake ReShade injector\n"},
           {"Bin64/ReShade.ini", "[GENERAL]\r\nPresetPath=.\\ReShadePreset.ini\r\n"},
           {"Bin64/ReShadePreset.ini", "Techniques=SMAA@SMAA.fx\r\n\r\n[SMAA.fx]\r\nEdgeDetectionType=1\r\n"},
           {"Bin64/reshade-shaders/Shaders/CAS.fx", "// contrast adaptive sharpening\n"},
           {"Bin64/DepthAddon.addon64", "fake add-on\n"},
           {"Bin64/dlss5-feed.cfg", "# upscaler feed\nenabled=1\nwork_resolution=1280x720\npreset=K\n"},
       }) {
    auto written = writeText(game / name, text);
    if (!written) return written;
  }
  // Must come after the list above: under Proton the target is BeamNG.drive.exe, which already
  // exists there as a placeholder text and is overwritten now. In the other layouts the program
  // goes to BinLinux, which has to be created first.
  if (!options.gameProgram.empty()) {
    const fs::path program = options.layout == InstallLayout::Proton ? game / "BeamNG.drive.exe"
                                                                     : game / "BinLinux" / "BeamNG.drive.x64";
    std::error_code copyError;
    fs::create_directories(program.parent_path(), copyError);
    fs::copy_file(options.gameProgram, program, fs::copy_options::overwrite_existing, copyError);
    if (copyError) return std::unexpected("copy " + options.gameProgram.string() + ": " + copyError.message());
  }
  return {};
}

struct ModPlan {
  std::string file;           // relative to the mods folder
  std::string registerEntry;  // "" when the game has not registered it yet
};

// Returns one member of the "mods" object without a trailing comma; writeUserFolder joins the
// members. The file is relative to the mods folder: "repo/repo_truck.zip" becomes
// "/mods/repo/repo_truck.zip". The index makes id, date and sizes differ, so 5 gives M00005.
std::string registerEntry(const std::string& name, const std::string& file, const std::string& type, bool active,
                          const std::string& title, size_t i) {
  std::string e = "    " + jsonText(name) + ": {\n";
  e += "      \"active\": " + std::string(active ? "true" : "false") + ",\n";
  e += "      \"dateAdded\": " + std::to_string(1700000000 + i * 3600) + ",\n";
  e += "      \"dirname\": \"/mods/\",\n";
  e += "      \"filename\": " + jsonText(name) + ",\n";
  e += "      \"fullpath\": " + jsonText("/mods/" + file) + ",\n";
  e += "      \"modID\": " + jsonText("M" + number(i, 5)) + ",\n";
  e += "      \"modType\": " + jsonText(type) + ",\n";
  // An empty title leaves out modData as a whole, so a reader must get a name from elsewhere, such
  // as the file name.
  if (!title.empty()) {
    e += "      \"modData\": {\"title\": " + jsonText(title) + ", \"username\": \"author" + std::to_string(i % 13) +
         "\", \"version_string\": \"1." + std::to_string(i % 7) +
         "\", \"tag_line\": \"A mod\", \"rating_avg\": 4.25, "
         "\"download_count\": " +
         std::to_string(100 + i) + "},\n";
  }
  e += "      \"stat\": {\"filesize\": " + std::to_string(1000 + i) + ", \"modtime\": 1700000000}\n";
  e += "    }";
  return e;
}

// Fills the user folder: hand-made mods for the special cases, generated ones for volume, then the
// register and the user's settings. Archives and register entries are kept separately because the
// two deliberately disagree in places.
std::expected<void, std::string> writeUserFolder(const Plan& plan, const Pictures& pictures, FakeInstall& result,
                                                 Counts& counts) {
  const fs::path user = result.userFolder;
  const fs::path mods = user / "mods";
  std::error_code ec;
  // The archives below go straight into repo and multiplayer, and opening a ZipWriter does not
  // create folders.
  for (const char* sub : {"repo", "multiplayer", "unpacked/my_unpacked_mod/vehicles/unpacked_car"}) {
    fs::create_directories(mods / sub, ec);
  }
  if (ec) return std::unexpected("cannot create " + mods.string() + ": " + ec.message());

  std::vector<std::string> entries;
  // Common end of each mod archive: closes it, adds its entries to the total and counts the
  // archive. It has to run before the writer leaves its block, or the archive would be discarded
  // unwritten.
  auto finish = [&](ZipWriter& zip) -> std::expected<void, std::string> {
    auto closed = zip.close();
    if (!closed) return std::unexpected(closed.error());
    counts.entries += *closed;
    ++result.modArchives;
    return {};
  };

  // A map mod.
  {
    ZipWriter zip(mods / "mod_city_map.zip");
    LevelPlan level{"mod_city", "Mod City", false, false, false, true};
    zip.add("levels/mod_city/info.json", levelInfo(level, 2));
    zip.addShared("levels/mod_city/mod_city_preview.jpg", pictures.jpg(40));
    zip.addShared("levels/mod_city/spawn_default_preview.jpg", pictures.jpg(41));
    if (auto r = finish(zip); !r) return r;
    entries.push_back(registerEntry("mod_city_map", "mod_city_map.zip", "terrain", true, "Mod City", 1));
  }
  // A vehicle mod.
  {
    ZipWriter zip(mods / "super_car.zip");
    addVehicle(zip, {"super_car", "Super Car", "Modder", {"super_base", "super_race"}, true}, 3, pictures, 42);
    if (auto r = finish(zip); !r) return r;
    entries.push_back(registerEntry("super_car", "super_car.zip", "vehicle", true, "Super Car", 2));
  }
  // A mod that overrides a game level (written in another letter case) and a game vehicle.
  {
    ZipWriter zip(mods / "override_pack.zip");
    // The id in capitals is also used for the folder and picture name, so a reader only recognises
    // it as west_coast_usa if it compares without regard to case. The title is plain text because
    // the translation files have no key in this spelling.
    LevelPlan level{"WEST_COAST_USA", "Modded West Coast", false, false, false, true};
    zip.add("levels/WEST_COAST_USA/info.json", levelInfo(level, 1));
    zip.addShared("levels/WEST_COAST_USA/WEST_COAST_USA_preview.jpg", pictures.jpg(43));
    addVehicle(zip, {"pickup", "Modded Pickup", "Modder", {"mod_lifted", "mod_lowrider"}, true}, 2, pictures, 44);
    if (auto r = finish(zip); !r) return r;
    entries.push_back(registerEntry("override_pack", "override_pack.zip", "vehicle", true, "", 3));
  }
  // Switched off in the register.
  {
    ZipWriter zip(mods / "old_map.zip");
    zip.add("levels/old_map/info.json", levelInfo({"old_map", "Old Map", false, false, false, true}, 1));
    if (auto r = finish(zip); !r) return r;
    // The archive is complete and readable; only the false in its entry says that the mod is off.
    entries.push_back(registerEntry("old_map", "old_map.zip", "terrain", false, "Old Map", 4));
  }
  // Downloaded, not yet registered by the game.
  {
    // Counted in modArchives but given no entry, so a reader finds it only by listing the folder.
    ZipWriter zip(mods / "New_Download.zip");
    addVehicle(zip, {"new_van", "New Van", "Modder", {"van_base"}, false}, 1, pictures, 45);
    if (auto r = finish(zip); !r) return r;
  }
  // From the repository and for multiplayer.
  {
    ZipWriter zip(mods / "repo/repo_truck.zip");
    addVehicle(zip, {"repo_truck", "Repo Truck", "Modder", {"truck_base", "truck_long"}, true}, 2, pictures, 46);
    if (auto r = finish(zip); !r) return r;
    entries.push_back(registerEntry("repo_truck", "repo/repo_truck.zip", "vehicle", true, "Repository Truck", 5));
  }
  {
    ZipWriter zip(mods / "multiplayer/beammp.zip");
    // Neither levels/ nor vehicles/ occurs in this archive, and its entry has an empty type and no
    // title, so nothing gives away a kind of content.
    zip.add("lua/ge/extensions/MPCoreNetwork.lua", "-- fake\nreturn {}\n");
    if (auto r = finish(zip); !r) return r;
    entries.push_back(registerEntry("beammp", "multiplayer/beammp.zip", "", true, "", 6));
  }
  // An unpacked mod.
  if (auto r = writeText(mods / "unpacked/my_unpacked_mod/vehicles/unpacked_car/info.json",
                         "{\"Name\": \"Unpacked Car\"}\n");
      !r) {
    return r;
  }
  // The path ends in a slash because it names a folder. The mod does not pass through finish, so
  // modArchives leaves it out although the register has it.
  entries.push_back(registerEntry("my_unpacked_mod", "unpacked/my_unpacked_mod/", "unknown", true, "", 7));
  // An entry whose zip the user deleted by hand.
  entries.push_back(registerEntry("deleted_by_hand", "deleted_by_hand.zip", "vehicle", true, "Gone", 8));

  // Generated mods, mostly vehicles, some maps; some off, some unregistered.
  for (size_t i = 0; i < plan.extraMods; ++i) {
    const std::string name = "mod_" + number(i, 4);
    // Every tenth goes to the repository folder: i = 9 becomes repo/mod_0009.zip.
    const std::string file = (i % 10 == 9 ? "repo/" : "") + name + ".zip";
    ZipWriter zip(mods / file);
    // Every sixth mod is a map, starting with mod_0005. Its title is a translation key that the
    // language files written here do not contain, since those cover only the game's own levels.
    if (i % 6 == 5) {
      const std::string id = "modmap_" + number(i, 4);
      zip.add("levels/" + id + "/info.json",
              levelInfo({id, "Mod Map " + std::to_string(i), false, false, false, false}, 2));
      zip.addShared("levels/" + id + "/" + id + "_preview.jpg", pictures.jpg(i));
      zip.addShared("levels/" + id + "/spawn_default_preview.jpg", pictures.jpg(i + 1));
    } else {
      const std::string model = "modcar_" + number(i, 4);
      addVehicle(zip, {model, "Mod Car " + std::to_string(i), "Modder", configIds(model, 1 + i % 4), i % 3 != 0}, 4,
                 pictures, i);
    }
    if (auto r = finish(zip); !r) return r;
    // Leaves out every seventeenth, starting with mod_0016, so these lie in the folder
    // unregistered. The small size has only six generated mods and does not reach one.
    if (i % 17 != 16) {
      // Starting with mod_0003, every seventh is switched off, and only odd ones carry a title.
      // The offset of 100 keeps the ids clear of the hand-made entries 1 to 8.
      entries.push_back(registerEntry(name, file, i % 6 == 5 ? "terrain" : "vehicle", i % 7 != 3,
                                      i % 2 ? "Mod " + std::to_string(i) : "", 100 + i));
    }
  }

  // Assembled last, once all entries are known; the separator is left out after the final one to
  // keep the JSON strict.
  std::string db = "{\n  \"header\": {\"version\": 1.1, \"lastUpdated\": 1700000123},\n  \"mods\": {\n";
  for (size_t i = 0; i < entries.size(); ++i) db += entries[i] + (i + 1 < entries.size() ? ",\n" : "\n");
  db += "  }\n}\n";
  // The user's settings name just a few values that differ from settings/defaults.json, so a
  // reader has to lay them over the defaults. One of them sits in the separate cloud file.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"mods/db.json", db},
           {"settings/settings.json",
            "{\"GraphicDisplayModes\": \"Window\", \"userLanguage\": \"de_DE\", \"GraphicShadowsQuality\": \"Ultra\",\n"
            " \"GraphicGrassDensity\": 0.80, \"PostFXMotionBlurEnabled\": true, \"fpsLimitBackground\": 60,\n"
            // What the game found on this machine; the refresh rate as the text the game keeps.
            " \"GraphicGPU\": \"NVIDIA GeForce RTX 3060\", \"GraphicDisplayResolutions\": \"2560 1440\",\n"
            " \"GraphicDisplayRefreshRates\": \"144\", \"GraphicTextureQuality\": \"Ultra\"}\n"},
           {"settings/cloud/settings.json", "{\"units_system\": \"metric\", \"GraphicCloudsQuality\": \"Ultra\"}\n"},
           {"settings/inputmaps/wheel_g29.diff",
            "{\"name\": \"Logitech G29 Driving Force\", \"devicetype\": \"wheel\", \"bindings\": [\n"
            "  {\"action\": \"steering\", \"control\": \"xaxis\", \"angle\": 900, \"ffb\": {\"forceCoef\": 200, \"smoothing\": 50}}\n]}\n"},
           {"beamng.log", "0.00000|I|GameEngine| fake game log\n"},
       }) {
    auto written = writeText(user / name, text);
    if (!written) return written;
  }
  return {};
}

}  // namespace

std::string encodeJpeg(int width, int height, unsigned seed) {
  std::vector<unsigned char> rgb = gradient(width, height, seed);
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  // The error manager must be set before jpeg_create_compress, which already reports through it.
  // The standard one prints a message and exits the process, so a libjpeg error does not return to
  // the caller.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and enlarges this buffer itself. Pointer and size are final only after
  // jpeg_finish_compress, and freeing the memory is up to the caller.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Derives its defaults from in_color_space, so that must be set before, and the quality after,
  // or it would be reset.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copied by length, as JPEG data contains zero bytes. jpeg_destroy_compress does not release the
  // output buffer, hence the separate free below.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string encodePng(int width, int height, unsigned seed) {
  std::vector<unsigned char> rgb = gradient(width, height, seed);
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. Both
  // local containers are built before it, so returning from here destroys them normally. Empty
  // text signals the failure to the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, &rgb[static_cast<size_t>(y) * width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Returns the paths and counts only if everything was written. Both folder writers need the paths
// chosen first, and the pictures live in this function so that they outlast each archive.
std::expected<FakeInstall, std::string> makeFakeInstall(const FakeInstallOptions& options) {
  // An empty root would make the paths relative and scatter the files over the current folder.
  if (options.root.empty()) return std::unexpected("no root folder given");
  FakeInstall result;
  result.version = options.version;
  const fs::path& root = options.root;
  if (options.layout == InstallLayout::Plain) {
    result.gameFolder = root / "BeamNG.drive";
    result.userFolder = root / "user";
    result.beamMPLauncher = root / "BeamMP-Launcher" / "BeamMP-Launcher";
  } else if (options.layout == InstallLayout::Home) {
    const fs::path data = root / ".local" / "share";
    result.gameFolder = data / "Steam" / "steamapps" / "common" / "BeamNG.drive";
    result.userFolder = data / "BeamNG" / "BeamNG.drive" / "current";
    result.beamMPLauncher = data / "BeamMP-Launcher" / "BeamMP-Launcher";
  } else {
    // Places the game in a second Steam library, apart from Steam's own folder, and the user
    // folder inside the Proton prefix of that library. Finding them requires the two Steam files
    // written below.
    const fs::path data = root / ".local" / "share";
    const fs::path steam = data / "Steam";
    const fs::path library = root / "Games" / "SteamLibrary";
    result.gameFolder = library / "steamapps" / "common" / "BeamNG.drive";
    result.userFolder = library / "steamapps" / "compatdata" / "284160" / "pfx" / "drive_c" / "users" / "steamuser" /
                        "AppData" / "Local" / "BeamNG" / "BeamNG.drive" / "current";
    result.beamMPLauncher = data / "BeamMP-Launcher" / "BeamMP-Launcher";
    // Library 0 is Steam's own folder and lists no apps; only library 1 names the game's id, so a
    // reader must look beyond the first entry.
    const std::string vdf = "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
                            "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() +
                            "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"284160\"\t\t\"0\"\n\t\t}\n\t}\n}\n";
    if (auto r = writeText(steam / "steamapps" / "libraryfolders.vdf", vdf); !r) return std::unexpected(r.error());
    const std::string manifest =
        "\"AppState\"\n{\n\t\"appid\"\t\t\"284160\"\n\t\"name\"\t\t\"BeamNG.drive\"\n"
        "\t\"installdir\"\t\t\"BeamNG.drive\"\n}\n";
    // The installdir in the manifest has to equal the last part of gameFolder, because the game's
    // path is put together from it.
    if (auto r = writeText(library / "steamapps" / "appmanifest_284160.acf", manifest); !r) {
      return std::unexpected(r.error());
    }
  }

  Pictures pictures;
  for (unsigned i = 0; i < 6; ++i) {
    // Three sizes take turns, 64x36, 80x45 and 96x54, all in the ratio 16:9. The PNG seeds start
    // at 10, so their colours differ from the JPEG ones.
    pictures.jpeg.push_back(encodeJpeg(64 + 16 * static_cast<int>(i % 3), 36 + 9 * static_cast<int>(i % 3), i));
    pictures.png.push_back(encodePng(48, 27, i + 10));
  }
  if (pictures.jpeg.front().empty() || pictures.png.front().empty()) return std::unexpected("picture encoding failed");

  const Plan plan = makePlan(options.size);
  Counts counts;
  if (auto r = writeGameFolder(options, plan, pictures, result, counts); !r) return std::unexpected(r.error());
  if (auto r = writeUserFolder(plan, pictures, result, counts); !r) return std::unexpected(r.error());
  if (auto r = writeText(result.beamMPLauncher, "#!/bin/sh\n# fake BeamMP client launcher\nexit 0\n"); !r) {
    return std::unexpected(r.error());
  }
  std::error_code ec;
  // The file was written as plain text without execute rights; add leaves its other permission
  // bits as they are.
  fs::permissions(result.beamMPLauncher, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  result.archiveEntries = counts.entries;
  return result;
}

}  // namespace varnix::fake
