#pragma once
// The file and folder dialogs, shown by zenity or else kdialog.
#include <string>
#include <vector>

namespace varnix::platform {

enum class DialogTool { zenity, kdialog };

struct DialogText {
  bool folder = false;      // pick a folder, not a file
  std::string title;        // German, shown to the user
  std::string filterName;   // for files: "Mod (*.zip)"
  std::string filterGlob;   // for files: "*.zip"
  std::string startFolder;  // empty: the dialog's own choice
};

// What a dialog of that kind asks, with the start folder taken from `initial`.
DialogText dialogText(const std::string& kind, const std::string& initial);

// The dialog program's arguments (program name excluded). Every value is one
// argument of its own; nothing passes through a shell.
std::vector<std::string> dialogArgs(DialogTool tool, const DialogText& text);

// The chosen path from the dialog's standard output: only the line end the
// dialog adds is taken away, so blanks belonging to the path stay.
std::string dialogResult(std::string output);

}  // namespace varnix::platform
