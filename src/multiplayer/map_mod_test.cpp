// The copy of a modded map in the server's client resources: linked (or
// copied) and listed, removed again for the next map, and nothing but the
// launcher's own earlier copies is ever deleted.
#include "multiplayer/map_mod.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/files.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

// The fixed ID plays no part in finding the zip: the lookup goes by Mod alone.
Level modLevel(const std::string& mod) {
  Level l;
  l.ID = "mymap";
  l.Mod = mod;
  return l;
}

// "?" stands for a missing list file, which keeps it apart from "null", the text written when
// nothing was put into "Client".
std::string listed(const fs::path& resources) { return readFile(resources / "launcher-copied.json").value_or("?"); }

// A failed stat gives 0, so two missing files would compare as equal. The caller therefore asserts
// that the copy exists before it compares inodes.
ino_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(MapMod, ModMapIsLinkedAndListedThenRemovedForABuiltInMap) {
  test::TempDir dir;
  const fs::path mods = dir / "mods", resources = dir / "Resources";
  test::writeZip(mods / "MyMap.zip", {{"levels/mymap/info.json", "{}"}});
  // This file is in "Client" but in no list, so every sync below has to leave it alone.
  test::touch(resources / "Client" / "others.zip", "theirs");

  syncMapMod(resources, modLevel("mymap"), mods);
  ASSERT_TRUE(fs::is_regular_file(resources / "Client" / "MyMap.zip"));
  EXPECT_EQ(inode(resources / "Client" / "MyMap.zip"), inode(mods / "MyMap.zip")) << "a hard link, not a copy";
  // The list holds the zip's file name as it is on disk, "MyMap.zip", and not the mod name "mymap"
  // from the level. The next sync needs that name to find the copy again.
  EXPECT_EQ(listed(resources), R"(["MyMap.zip"])");

  // Again for the same map: still there once.
  syncMapMod(resources, modLevel("mymap"), mods);
  // The second run deletes the listed link before it makes a new one. That order matters because
  // create_hard_link fails when its target already exists.
  EXPECT_TRUE(fs::is_regular_file(resources / "Client" / "MyMap.zip"));
  EXPECT_EQ(listed(resources), R"(["MyMap.zip"])");

  // This level has no Mod, so no zip is looked up: the sync removes the listed copy and then
  // writes "null".
  syncMapMod(resources, Level{.ID = "italy"}, mods);
  EXPECT_FALSE(fs::exists(resources / "Client" / "MyMap.zip"));
  // Removing a hard link drops one name only; the data lives on under its name in the mods folder.
  EXPECT_TRUE(fs::exists(mods / "MyMap.zip")) << "the mod itself stays";
  EXPECT_EQ(readFile(resources / "Client" / "others.zip").value_or(""), "theirs");
  EXPECT_EQ(listed(resources), "null");
}

TEST(MapMod, MapsWithoutAZipToHandOutListNothing) {
  test::TempDir dir;
  const fs::path mods = dir / "mods";
  test::touch(mods / "unpacked" / "levels" / "u" / "info.json", "{}");
  for (const std::string mod : {"", "missing", "unpacked"}) {
    // Each mod gets its own resource folder, so no case sees the list or files of the one before.
    const fs::path resources = dir / ("Resources-" + mod);
    syncMapMod(resources, modLevel(mod), mods);
    // "Client" is created before the zip is looked up, so it exists even when there is nothing to
    // hand out.
    EXPECT_TRUE(fs::is_directory(resources / "Client")) << mod;
    EXPECT_TRUE(fs::is_empty(resources / "Client")) << mod;
    EXPECT_EQ(listed(resources), "null") << mod;
  }
}

TEST(MapMod, TheListNeverReachesBeyondClient) {
  // Whatever launcher-copied.json says, only files directly in "Client" go.
  test::TempDir dir;
  const fs::path resources = dir / "Resources";
  const fs::path outside = dir / "victim.zip";
  // `list` is the raw text of launcher-copied.json, and `removedFromClient` names the files that
  // must vanish from "Client" while the rest of the three stay. A listed "../victim.zip" is cut to
  // "victim.zip", so Client/victim.zip goes and the one a folder higher stays. Text that does not
  // parse, or is no array, removes nothing.
  struct Case {
    std::string list;
    std::vector<std::string> removedFromClient;
  } cases[] = {
      {"{broken", {}},
      {R"({"a":"old.zip"})", {}},
      {R"(["old.zip", 3, null, ["x"]])", {"old.zip"}},
      {R"(["../victim.zip"])", {"victim.zip"}},
      {"[\"" + outside.string() + "\"]", {"victim.zip"}},
      {R"(["..\\..\\victim.zip", "..", ".", "", "Client/../../victim.zip"])", {"victim.zip"}},
  };
  for (const Case& c : cases) {
    // The sync deletes files and rewrites the list, so every case starts from a new tree.
    fs::remove_all(resources);
    test::touch(outside, "keep");
    // Files of the same name lie where an uncut path could lead: next to the resource folder,
    // directly in it and in the sibling "Server".
    test::touch(resources / "victim.zip", "keep");
    test::touch(resources / "Server" / "victim.zip", "keep");
    for (const char* name : {"old.zip", "victim.zip", "others.zip"}) test::touch(resources / "Client" / name, "x");
    test::touch(resources / "launcher-copied.json", c.list);

    syncMapMod(resources, Level{.ID = "italy"}, dir / "mods");
    for (const char* name : {"old.zip", "victim.zip", "others.zip"}) {
      const bool removed = std::find(c.removedFromClient.begin(), c.removedFromClient.end(), name) !=
                           c.removedFromClient.end();
      EXPECT_EQ(fs::exists(resources / "Client" / name), !removed) << c.list << " " << name;
    }
    EXPECT_EQ(readFile(outside).value_or(""), "keep") << c.list;
    EXPECT_EQ(readFile(resources / "victim.zip").value_or(""), "keep") << c.list;
    EXPECT_EQ(readFile(resources / "Server" / "victim.zip").value_or(""), "keep") << c.list;
    // The list is rewritten whatever it held, so a broken one does not last beyond one sync.
    EXPECT_EQ(listed(resources), "null") << c.list;
  }
}

TEST(MapMod, ACopyThatFailsIsRemovedLoggedAndStillListed) {
  // "Client/MyMap.zip" is taken by a folder: neither a link nor a copy can
  // go there. The server starts without the map; the folder stays.
  test::TempDir dir;
  const fs::path mods = dir / "mods", resources = dir / "Resources";
  test::writeZip(mods / "MyMap.zip", {{"levels/mymap/info.json", "{}"}});
  // The file inside keeps the folder from being empty. The cleanup after a failed copy calls
  // fs::remove, which deletes no folder that still has content.
  test::touch(resources / "Client" / "MyMap.zip" / "inside", "theirs");
  testing::internal::CaptureStderr();
  syncMapMod(resources, modLevel("mymap"), mods);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("host server: copy map mod:"), std::string::npos) << log;
  EXPECT_EQ(readFile(resources / "Client" / "MyMap.zip" / "inside").value_or(""), "theirs");
  // The name is listed whether or not the copy worked, so the next sync tries to remove whatever
  // has that name.
  EXPECT_EQ(listed(resources), R"(["MyMap.zip"])");
}

TEST(MapMod, CopiedWhenNoLinkCanBeMade) {
  // A hard link cannot cross file systems; /dev/shm is another one here.
  test::TempDir dir;
  const fs::path mods = dir / "mods";
  test::writeZip(mods / "MyMap.zip", {{"levels/mymap/info.json", "{}"}});
  struct stat a {}, b {};
  // Equal device numbers mean one file system, where the hard link would succeed and the copy
  // would never be tried.
  if (::stat("/dev/shm", &b) != 0 || ::stat(dir.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  // This folder is outside the TempDir, so the test removes it itself at the end; the process id
  // keeps parallel runs apart.
  const fs::path resources = fs::path("/dev/shm") / ("varnix-mapmod-" + std::to_string(::getpid()));
  syncMapMod(resources, modLevel("mymap"), mods);
  EXPECT_EQ(readFile(resources / "Client" / "MyMap.zip"), readFile(mods / "MyMap.zip"));
  EXPECT_EQ(listed(resources), R"(["MyMap.zip"])");
  fs::remove_all(resources);
}

}  // namespace
}  // namespace varnix
