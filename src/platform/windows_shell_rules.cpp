/*
 * Builds the strings exchanged with the Windows shell without calling the system. Browser paths
 * come from environment folders joined with fixed tails. For a dialog, one function writes a
 * PowerShell script that prints the chosen path as Base64, and its counterpart turns that output
 * back into a path. The two must agree on the encoding: a change to what the script prints needs a
 * matching change in the decoder.
 */
#include "platform/windows_shell_rules.hpp"

#include <cctype>

namespace varnix::platform {

namespace {

// An unset variable and an empty one both come back as "", so callers need a single test.
std::string envValue(const EnvMap& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// The casts matter because isspace is undefined for negative values, which the bytes of non-ASCII
// UTF-8 text can be as plain char. Text of nothing but white space ends with b == e and gives "".
std::string trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// Standard Base64 with padding; nullopt-like empty flag when it is not.
bool decodeBase64(const std::string& in, std::string& out) {
  // Empty input is refused too, so a cancelled dialog takes the plain-text way in
  // windowsDialogResult.
  if (in.empty() || in.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Groups decoded before a bad one stay in `out`, so its content counts only when the result is
  // true.
  out.clear();
  for (size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      if (c == '=') {
        // Padding only at the very end, at most two.
        if (i + 4 != in.size() || k < 2) return false;
        v[k] = 0;
        ++pad;
      } else {
        // Once a '=' was seen, the rest of the group must be '=' as well: "QQ=A" is refused.
        if (pad > 0) return false;
        v[k] = value(c);
        if (v[k] < 0) return false;
      }
    }
    // Four 6-bit values make 24 bits: "QUJD" is 16, 20, 9, 3, which gives 0x414243, the bytes
    // "ABC". One '=' drops the last byte and two drop the last two.
    const unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>((triple >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((triple >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(triple & 0xFF));
  }
  return true;
}

}  // namespace

// The order of the result is the order of preference: by browser first, then by that browser's own
// list of base folders. Nothing is looked up on disk, and two variables naming the same folder
// give the same path twice.
std::vector<std::string> windowsBrowserCandidates(const EnvMap& env) {
  struct Browser {
    std::vector<const char*> bases;
    const char* rest;
  };
  const Browser browsers[] = {
      {{"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}, "Microsoft\\Edge\\Application\\msedge.exe"},
      {{"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}, "Google\\Chrome\\Application\\chrome.exe"},
      {{"ProgramFiles", "LOCALAPPDATA"}, "BraveSoftware\\Brave-Browser\\Application\\brave.exe"},
  };
  std::vector<std::string> out;
  for (const auto& b : browsers) {
    for (const char* base : b.bases) {
      std::string folder = envValue(env, base);
      // Without this skip an unset variable would yield a path starting at the root of the current
      // drive.
      if (folder.empty()) continue;
      if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
      out.push_back(folder + b.rest);
    }
  }
  return out;
}

// `kind` just selects a branch and is never copied into the script. The "zip" dialog is the one
// that ignores VRNX_INIT.
std::string windowsDialogScript(const std::string& kind) {
  std::string dialog;
  if (kind == "zip") {
    dialog =
        "$d = New-Object System.Windows.Forms.OpenFileDialog; $d.Filter = 'Mod (*.zip)|*.zip'; "
        "$d.Title = 'Mod installieren'; ";
  } else if (kind == "folder" || kind == "userfolder") {
    const char* description = kind == "folder" ? "BeamNG.drive Spielordner auswählen"
                                               : "BeamNG Benutzerordner auswählen (enthält settings und mods)";
    // The description lands between single quotes in PowerShell, so an apostrophe in it would end
    // the string early.
    dialog = std::string("$d = New-Object System.Windows.Forms.FolderBrowserDialog; $d.ShowNewFolderButton = $false; "
                         "$d.Description = '") +
             description + "'; if ($env:VRNX_INIT) { $d.SelectedPath = $env:VRNX_INIT }; ";
  } else {
    dialog =
        "$d = New-Object System.Windows.Forms.OpenFileDialog; $d.Filter = 'BeamMP Launcher (*.exe)|*.exe'; "
        "$d.Title = 'BeamMP-Launcher.exe auswählen'; "
        "if ($env:VRNX_INIT) { $d.InitialDirectory = [System.IO.Path]::GetDirectoryName($env:VRNX_INIT) }; ";
  }
  // Must follow the branches above: a FolderBrowserDialog offers SelectedPath, an OpenFileDialog
  // FileName.
  const std::string chosen = (kind == "folder" || kind == "userfolder") ? "$d.SelectedPath" : "$d.FileName";
  // The topmost form serves as the dialog's owner, which keeps the dialog in front. Output is
  // written only after OK, so cancelling prints nothing; Base64 is pure ASCII, so the path does
  // not depend on the console's code page.
  return "Add-Type -AssemblyName System.Windows.Forms; "
         "$owner = New-Object System.Windows.Forms.Form; $owner.TopMost = $true; " +
         dialog + "if ($d.ShowDialog($owner) -eq [System.Windows.Forms.DialogResult]::OK) { " +
         "[Console]::Out.Write([Convert]::ToBase64String([System.Text.Encoding]::UTF8.GetBytes(" + chosen +
         "))) }";
}

// Text that does not decode is returned as it stands: a bare path such as C:\ab contains ':' and
// '\', which are outside the Base64 alphabet.
std::string windowsDialogResult(const std::string& output) {
  std::string text = trimmed(output);
  std::string decoded;
  if (decodeBase64(text, decoded)) return decoded;
  return text;
}

}  // namespace varnix::platform
