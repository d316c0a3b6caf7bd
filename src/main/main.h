// Start-up and the app-wide listeners.
#pragma once

#include <memory>
#include <string>

#include "shell/app.h"

namespace tz {

// One program at a time on a documents folder: a lock on "tazzerin.lock" in
// it, held while the object lives. The system drops it when the program
// ends in any way, so a killed program leaves no lock behind.
class DocumentsLock {
 public:
  // The folder is made when missing. Null, with `why` said, when another
  // program holds the lock or the file cannot be opened.
  static std::unique_ptr<DocumentsLock> take(const std::string& documentsDir, std::string& why);
  ~DocumentsLock();
  DocumentsLock(const DocumentsLock&) = delete;
  DocumentsLock& operator=(const DocumentsLock&) = delete;

 private:
  explicit DocumentsLock(int fd) : fd_(fd) {}
  int fd_;
};

// Start-up: runs once per launch, in its fixed order, and opens the menu.
void runMain(App& app);
// Registers every scene of the game with the scene manager.
void registerScenes(App& app);

// The last step of start-up: the background behind every scene, then the menu.
void showFirstScene(App& app);

// Listeners installed by start-up (exposed for the tests).
bool onUnhandledError(App& app, const std::string& message);
void onSystemEvent(App& app, const rt::SystemEvent& event);
void onNotification(App& app, const rt::ServiceEvent& event);
// Game Center's start listener; also used by the menu's Game Center icon.
void initCallback(App& app, const rt::ServiceEvent& event);
void googleInitListener(App& app, const rt::ServiceEvent& event);
void googleLoginListener(App& app, const rt::ServiceEvent& event);

// The form body of a push token POST.
std::string pushTokenBody(const std::string& token);

// A text field of a reply or event; "" when missing or of another type.
std::string textField(const json& obj, const char* key);

}  // namespace tz
