/*
 * Checks the register reader and the merged mod list against small mods folders built on disk. The
 * tests that need files make a temporary folder, fill it with archives and often a db.json, then
 * pass its path to readModDB, listMods or activeModZips and compare the result. The writer is not
 * exercised: what is pinned is which db.json texts are accepted, which entries survive the merge
 * with the disk, and how their fields are derived. The last test fixes the JSON key order of a
 * record.
 */
#include "mods/moddb.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/json_record.hpp"
#include "test_support.hpp"

namespace varnix {
namespace {

namespace fs = std::filesystem;

using test::touch;

// The pointer goes into `mods` and holds only while that vector is unchanged; null means the name
// is not listed.
const ModInfo* byName(const std::vector<ModInfo>& mods, const std::string& name) {
  for (const auto& m : mods) {
    if (m.Name == name) return &m;
  }
  return nullptr;
}

TEST(ModNameFromFile, Table) {
  // Only the last extension is cut, so "archive.tar.gz" keeps ".tar", and the dot in the parent
  // folder "dir.v2" plays no part. Both kinds of slash separate elements. ".hidden" is all
  // extension and leaves an empty name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"repo/Some_Mod.ZIP", "some_mod"},
      {"unpacked/MyFolder", "myfolder"},
      {"C:\\Users\\x\\mods\\Cool.Car.zip", "cool.car"},
      {"/mods/dir.v2/plain", "plain"},
      {"archive.tar.gz", "archive.tar"},
      {".hidden", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(modNameFromFile(path), name) << path;
}

TEST(ReadModDB, MissingFolderIsAnError) {
  // An empty path stands for a user folder that was not found. activeModZips cannot report an
  // error, so there the same case shows as an empty list.
  auto db = readModDB(fs::path());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error(), "BeamNG-Benutzerordner nicht gefunden");
  EXPECT_FALSE(listMods(fs::path()));
  EXPECT_TRUE(activeModZips(fs::path()).empty());
}

TEST(ReadModDB, NoFileGivesANewRegisterWithoutWriting) {
  test::TempDir dir;
  auto db = readModDB(dir.path());
  ASSERT_TRUE(db);
  EXPECT_EQ((*db)["header"]["version"].numberText(), "1.1");
  EXPECT_TRUE((*db)["mods"].isObject());
  EXPECT_FALSE(fs::exists(dir / "db.json"));
}

TEST(ReadModDB, KeepsUnknownKeysAndDigits) {
  test::TempDir dir;
  // Both numbers would change if they passed through a double: 1.10 would come back as 1.1, and
  // the 20-digit integer, which is also beyond int64_t, would be rounded.
  touch(
      dir / "db.json",
      R"({"header":{"version":1.10,"extra":[1,2]},"mods":{"a":{"dateAdded":12345678901234567890,"x":"y"}},"other":true})");
  auto db = readModDB(dir.path());
  ASSERT_TRUE(db);
  EXPECT_EQ((*db)["header"]["version"].numberText(), "1.10");
  EXPECT_EQ((*db)["mods"]["a"]["dateAdded"].numberText(), "12345678901234567890");
  EXPECT_EQ((*db)["mods"]["a"]["x"].asString(), "y");
  EXPECT_TRUE((*db)["other"].asBool());
}

struct DocumentCase {
  const char* name;
  std::string text;
  bool ok;
};

TEST(ReadModDB, DocumentShapes) {
  // An empty file is not treated like a missing one: it counts as damaged. "null" and a "mods" of
  // the wrong type are accepted, and the tree then offers "mods" as an object all the same.
  const std::vector<DocumentCase> cases = {
      {"null document", "null", true},
      {"mods not an object", R"({"mods":[1,2]})", true},
      {"broken JSON", R"({"mods":{)", false},
      {"empty file", "", false},
      {"an array", "[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no db.json of an earlier case can be read.
    test::TempDir dir;
    touch(dir / "db.json", c.text);
    auto db = readModDB(dir.path());
    ASSERT_EQ(db.has_value(), c.ok);
    if (c.ok) {
      EXPECT_TRUE((*db)["mods"].isObject());
    }
    EXPECT_EQ(listMods(dir.path()).has_value(), c.ok);
  }
}

TEST(ListMods, WithoutRegisterEverythingOnDiskIsNewAndActive) {
  test::TempDir dir;
  // Three of these are mods. The archive under multiplayer, the text file and the folder that
  // merely ends in ".zip" must not be listed.
  touch(dir / "b_mod.zip", "12345");
  touch(dir / "repo/A_Repo-Mod.ZIP", "1");
  touch(dir / "unpacked/My_Folder/info.json");
  touch(dir / "multiplayer/mp.zip");
  touch(dir / "notes.txt");
  fs::create_directories(dir / "folder.zip");
  auto mods = listMods(dir.path());
  ASSERT_TRUE(mods);
  ASSERT_EQ(mods->size(), 3u);
  // Sorted by title: "A Repo Mod", "B Mod", "My Folder".
  EXPECT_EQ((*mods)[0].Name, "a_repo-mod");
  // Without a register the title comes from the file name: "_" and "-" become spaces, and "b_mod"
  // becomes "B Mod".
  EXPECT_EQ((*mods)[0].Title, "A Repo Mod");
  EXPECT_EQ((*mods)[0].File, "repo/A_Repo-Mod.ZIP");
  EXPECT_TRUE((*mods)[0].Repo);
  EXPECT_EQ((*mods)[1].Name, "b_mod");
  EXPECT_EQ((*mods)[1].Size, 5);
  // The file was made a moment ago, so the bound shows that Added is a recent time in Unix seconds
  // and not left at 0.
  EXPECT_GT((*mods)[1].Added, 1600000000);
  EXPECT_EQ((*mods)[2].File, "unpacked/My_Folder");
  EXPECT_TRUE((*mods)[2].Unpacked);
  for (const auto& m : *mods) {
    EXPECT_EQ(m.Type, "neu");
    EXPECT_TRUE(m.Active);
    EXPECT_FALSE(m.InDB);
  }
  // The unpacked folder is active too, but it is no archive and so has no place here.
  EXPECT_EQ(activeModZips(dir.path()),
            (std::vector<std::string>{(dir / "repo" / "A_Repo-Mod.ZIP").string(), (dir / "b_mod.zip").string()}));
}

TEST(ListMods, RegisterMergedWithDisk) {
  test::TempDir dir;
  touch(dir / "Cool_Mod.ZIP", "123");
  touch(dir / "off.zip", "1");
  touch(dir / "strfalse.zip", "1");
  touch(dir / "repo/repo_mod.zip", "1");
  touch(dir / "multiplayer/mp.zip", "1");
  touch(dir / "unpacked/folder/x.lua");
  // Only "off", "strfalse" and "repo_mod" carry an "active" key; the other entries rely on the
  // default, which is active.
  touch(dir / "db.json", R"({
    "header": {"version": 1.1},
    "mods": {
      "cool_mod": {"fullpath": "/mods/Cool_Mod.ZIP", "modType": "vehicle", "modID": "M123", "dateAdded": 1700000000.75,
                   "modData": {"title": "Zebra Car", "username": "ann", "version_string": 2.5, "tag_line": "fast",
                               "rating_avg": 4.5, "download_count": 1000}},
      "off": {"fullpath": "/mods/off.zip", "active": false, "stat": {"filesize": 999}},
      "strfalse": {"fullpath": "/mods/strfalse.zip", "active": "false"},
      "repo_mod": {"fullpath": "/mods/repo/repo_mod.zip", "active": true},
      "mp": {"fullpath": "/mods/multiplayer/mp.zip"},
      "folder": {"fullpath": "/mods/unpacked/folder/", "modType": "unpacked"},
      "gone": {"fullpath": "/mods/gone.zip"},
      "nopath": {"modType": "broken"},
      "notanobject": 5
    }
  })");
  auto mods = listMods(dir.path());
  ASSERT_TRUE(mods);
  std::vector<std::string> names;
  for (const auto& m : *mods) names.push_back(m.Name);
  // Sorted by lower-cased title; "gone" (file deleted), "nopath" and the non-object are not listed.
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "mp", "off", "repo_mod", "strfalse", "cool_mod"}));

  const ModInfo* cool = byName(*mods, "cool_mod");
  ASSERT_TRUE(cool);
  EXPECT_TRUE(cool->InDB);
  EXPECT_EQ(cool->Title, "Zebra Car");
  EXPECT_EQ(cool->Type, "vehicle");
  EXPECT_EQ(cool->ModID, "M123");
  EXPECT_EQ(cool->Author, "ann");
  // The register holds the number 2.5 here; the record holds text.
  EXPECT_EQ(cool->Version, "2.5");
  EXPECT_EQ(cool->Tagline, "fast");
  EXPECT_DOUBLE_EQ(cool->Rating, 4.5);
  EXPECT_DOUBLE_EQ(cool->Downloads, 1000);
  // The fraction of 1700000000.75 is dropped.
  EXPECT_EQ(cool->Added, 1700000000);
  EXPECT_EQ(cool->Size, 3);  // no filesize in the register: the file's size
  EXPECT_EQ(cool->File, "Cool_Mod.ZIP");

  EXPECT_FALSE(byName(*mods, "off")->Active);
  // A size in the register wins over the single byte on disk.
  EXPECT_EQ(byName(*mods, "off")->Size, 999);
  // Only a real JSON false switches a mod off; the text "false" does not.
  EXPECT_TRUE(byName(*mods, "strfalse")->Active);
  EXPECT_TRUE(byName(*mods, "repo_mod")->Repo);
  // The leading "/mods/" and the trailing slash of the register's path are both gone.
  EXPECT_EQ(byName(*mods, "folder")->File, "unpacked/folder");
  EXPECT_TRUE(byName(*mods, "folder")->Unpacked);
  // Listed because the register names it; the test without a register shows that the same archive
  // is otherwise left out.
  EXPECT_EQ(byName(*mods, "mp")->File, "multiplayer/mp.zip");

  // "off" is inactive and "folder" is unpacked, so four remain, still in title order.
  EXPECT_EQ(activeModZips(dir.path()),
            (std::vector<std::string>{(dir / "multiplayer" / "mp.zip").string(), (dir / "repo" / "repo_mod.zip").string(),
                                      (dir / "strfalse.zip").string(), (dir / "Cool_Mod.ZIP").string()}));
}

TEST(ListMods, JsonKeysInOrder) {
  ModInfo mod;
  mod.Name = "x";
  const Json j = toJson(mod);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.members()) keys.push_back(k);
  // The order follows ModInfo::fields, so a field added or moved there needs the same change here.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"name", "title", "type", "active", "file", "size", "repo", "unpacked", "author",
                                      "version", "tagline", "rating", "downloads", "added", "modId", "inDb"}));
}

}  // namespace
}  // namespace varnix
