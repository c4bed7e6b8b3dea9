/*
 * Answers the HTTP requests about mods by turning each into calls on the mod list, the installer
 * or an archive, and the result into JSON or a picture. The list is joined from text kept per mod
 * in one process-wide cache behind its own mutex, so an unchanged list costs little. Posted
 * actions pass through one tolerant field reader and one chain of cases, and a successful change
 * rescans the content before the answer is written. Errors from the mod functions go out with
 * status 400 and their own text.
 */
#include "mods/mods_api.hpp"

#include <cctype>
#include <mutex>
#include <unordered_map>
#include <string_view>

#include "catalogue/archive.hpp"
#include "catalogue/catalogue_api.hpp"
#include "catalogue/detect.hpp"
#include "core/json_record.hpp"
#include "core/log.hpp"
#include "mods/mod_actions.hpp"
#include "mods/mod_install.hpp"
#include "mods/moddb.hpp"
#include "launch/game_state.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, which a UTF-8 byte can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The posted fields, keys matched without regard to case.
struct ModsAction {
  std::string action;
  std::string name;
  std::string url;
  std::string path;
  // Only a JSON true sets this; the text "true" or the number 1 leaves it false.
  bool active = false;
};

ModsAction readAction(const std::string& body) {
  ModsAction a;
  auto parsed = Json::parse(body);
  // A body that is no JSON object leaves the action empty, which handleMods then answers as an
  // unknown action.
  if (!parsed || !parsed->isObject()) return a;
  for (const auto& [key, value] : parsed->members()) {
    // When a key comes twice in different case, such as "action" and "Action", the later one wins.
    if (sameLetters(key, "action")) a.action = value.asString();
    else if (sameLetters(key, "name")) a.name = value.asString();
    else if (sameLetters(key, "url")) a.url = value.asString();
    else if (sameLetters(key, "path")) a.path = value.asString();
    else if (sameLetters(key, "active")) a.active = value.isBool() && value.asBool();
  }
  return a;
}

Json okAnswer() {
  Json ok = Json::object();
  ok.set("ok", true);
  return ok;
}

// The mods list as text: the same bytes as writing the whole answer as one
// tree, but each mod's part is kept while its record stays the same, so a
// list of thousands is mostly joined rather than written again.
struct ListParts {
  // Guards the three members below; listAnswer holds it from the first lookup until the body is
  // copied.
  std::mutex mu;
  // Keyed by mod name. The record is kept beside its text so that any changed field, not just a
  // new name, is noticed.
  std::unordered_map<std::string, std::pair<ModInfo, std::string>> byName;
  // The text that lastGzip was made from; the two must change together.
  std::string lastText;
  std::string lastGzip;
};

ListParts& listParts() {
  static ListParts parts;
  return parts;
}

void listAnswer(Response& res) {
  auto mods = listMods();
  if (!mods) return jsonErr(res, 400, mods.error());
  ListParts& parts = listParts();
  // Taken only after listMods has returned, so reading the disk does not hold up another request
  // here.
  std::lock_guard lock(parts.mu);
  // The keys are written in sorted order (dir, gameRunning, mods), as dumpMapsSorted would put
  // them; another order would break the equality with the whole tree.
  std::string text = "{\"dir\":";
  appendQuoted(text, modsDir());
  text += gameDesktop().windowVisible() ? ",\"gameRunning\":true,\"mods\":[" : ",\"gameRunning\":false,\"mods\":[";
  std::unordered_map<std::string, std::pair<ModInfo, std::string>> kept;
  kept.reserve(mods->size());
  for (size_t i = 0; i < mods->size(); ++i) {
    ModInfo& mod = (*mods)[i];
    if (i) text.push_back(',');
    auto known = parts.byName.find(mod.Name);
    if (known != parts.byName.end() && known->second.first == mod) {
      text += known->second.second;
      // The text is appended first because extract takes the entry out of the old map. Moving the
      // node saves copying the record and its strings.
      kept.insert(parts.byName.extract(known));
      continue;
    }
    std::string part = toJson(mod).dumpMapsSorted();
    text += part;
    // Copied before the record is moved into the pair, since the key would otherwise be read from
    // a moved-from string.
    std::string name = mod.Name;
    kept.insert_or_assign(std::move(name), std::pair{std::move(mod), std::move(part)});
  }
  text += "]}\n";
  // Only the mods of this list were carried over, so the text of a removed mod goes with the old
  // map.
  parts.byName = std::move(kept);
  // An unchanged list is not compressed again.
  if (text != parts.lastText) {
    // Compressed before `text` is moved away.
    parts.lastGzip = gzipCompress(text);
    parts.lastText = std::move(text);
  }
  res.status = 200;
  res.headers.set("Content-Type", "application/json; charset=utf-8");
  res.headers.set("Cache-Control", "no-store");
  res.headers.set("Content-Encoding", "gzip");
  res.body = parts.lastGzip;
}

}  // namespace

void handleMods(const Request& req, Response& res) {
  if (req.method == "GET") return listAnswer(res);
  if (req.method != "POST") return;  // nothing is done; an empty answer
  const ModsAction a = readAction(req.body);
  Json out = okAnswer();
  if (a.action == "open") {
    platform::openFolder(modsDir());
    // Opening the folder changes no mod, so this case leaves before the rescan.
    return writeJSON(res, out);
  }
  if (a.action == "delete") {
    if (auto r = deleteMod(a.name); !r) return jsonErr(res, 400, r.error());
  } else if (a.action == "toggle") {
    if (auto r = setModActive(a.name, a.active); !r) return jsonErr(res, 400, r.error());
  } else if (a.action == "toggleAll") {
    auto r = setAllModsActive(a.active);
    if (!r) return jsonErr(res, 400, r.error());
    out.set("changed", *r);
  } else if (a.action == "installUrl") {
    auto r = installModURL(a.url);
    if (!r) return jsonErr(res, 400, r.error());
    out.set("file", *r);
  } else if (a.action == "installFile") {
    std::string path = a.path;
    if (path.empty()) {
      // Without a posted path the user picks the file. An empty choice is answered as "cancelled"
      // and not as an error, so the page can tell the two apart.
      path = platform::browseDialog("zip", "");
      if (path.empty()) {
        Json cancelled = Json::object();
        cancelled.set("ok", false);
        cancelled.set("cancelled", true);
        return writeJSON(res, cancelled);
      }
    }
    auto r = installModFile(path);
    if (!r) return jsonErr(res, 400, r.error());
    out.set("file", *r);
  } else {
    return jsonErr(res, 400, "unbekannte Aktion");
  }
  // Reached only after an action succeeded: failures, "open" and a cancelled choice have all
  // returned by now.
  rescanContent();
  writeJSON(res, out);
}

void handleModsUpload(const Request& req, Response& res) {
  if (req.method != "POST") return writeText(res, 405, "POST only");
  // Hands the upload on piece by piece when the request has a body reader, and otherwise gives the
  // body already in memory as one piece.
  ByteSource source = [&](const ByteSink& sink) -> std::expected<void, std::string> {
    if (req.bodyReader) {
      // A refused body (too large, disk full) is still read to its end, so
      // that the sender gets the answer instead of a reset connection.
      bool refused = false;
      // Speaks only of the sender: false when the body broke off. A refusal by the sink does not
      // change it, and after one the sink is not called again.
      const bool complete = req.bodyReader([&](std::string_view piece) {
        if (!refused && !sink(piece)) refused = true;
        return true;
      });
      if (!complete) return std::unexpected(std::string("Upload abgebrochen"));
      return {};
    }
    if (!req.body.empty() && !sink(req.body)) return std::unexpected(std::string("Upload abgebrochen"));
    return {};
  };
  auto stored = installModReader(source, req.param("name"));
  if (!stored) return jsonErr(res, 400, stored.error());
  rescanContent();
  Json out = okAnswer();
  out.set("file", *stored);
  writeJSON(res, out);
}

void handleModIcon(const Request& req, Response& res) {
  auto mod = findMod(req.param("name"));
  // An unpacked mod is a folder, so there is no archive to take a picture from.
  if (!mod || mod->Unpacked) return writeNotFound(res);
  auto full = modPathInside(modsDir(), mod->File);
  if (!full) return writeNotFound(res);
  auto archive = OpenArchive(full->string());
  if (!archive) return writeNotFound(res);
  const std::string entry = modIconEntry(**archive, mod->ModID);
  if (entry.empty()) return writeNotFound(res);
  serveZipEntry(res, req, full->string(), entry, 86400);
}

}  // namespace varnix
