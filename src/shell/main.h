// Start-up and the app-wide listeners.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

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

// The web service's path for push tokens on this build ("" on Kindle).
std::string pushTokenPath(const BuildFlags& flags);
// The form body of a push token POST.
std::string pushTokenBody(const std::string& token);

// A text field of a reply or event; "" when missing or of another type.
std::string textField(const json& obj, const char* key);

// The sound file of a sound stem for this build ("SND/oggTap.ogg").
std::string soundPath(const BuildFlags& flags, const std::string& stem);

}  // namespace tz
