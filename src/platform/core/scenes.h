// Named scenes with create, enter, exit, did-exit and destroy events.
// The scene left is always purged on a change and built anew on its next
// visit; shared state between scenes lives in the app (its sceneState).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>


#include "platform/core/display.h"
#include "platform/core/timers.h"

namespace rt {

class Runtime;

class Scene {
 public:
  virtual ~Scene() = default;
  virtual void create(Group& /*view*/) {}
  virtual void enter() {}
  virtual void exit() {}
  virtual void didExit() {}
  virtual void destroy() {}
  // Timers and transitions started with this owner die with the scene.
  OwnerId owner() const { return owner_; }
  Group& view() { return *view_; }
  const GroupPtr& viewPtr() const { return view_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class Scenes;
  OwnerId owner_ = 0;
  GroupPtr view_;
  std::string name_;
};

enum class SceneEffect { None, Fade, CrossFade };

class Scenes {
 public:
  explicit Scenes(Runtime& rt) : rt_(rt) {}
  using Factory = std::function<std::unique_ptr<Scene>()>;
  void define(const std::string& name, Factory f);
  bool defined(const std::string& name) const { return factories_.count(name) > 0; }
  // Change scene. Inside a handler the change happens after it returns.
  // Order: new create, old exit, the fade, old didExit, old destroy (purge), new enter.
  void gotoScene(const std::string& name, SceneEffect effect = SceneEffect::CrossFade,
                 int timeMs = 400);
  std::string current() const;  // "" before the first scene
  Scene* currentScene() { return current_.get(); }
  bool changing() const { return changing_; }

 private:
  void doChange(const std::string& name, SceneEffect effect, int timeMs);
  void finishChange();
  Runtime& rt_;
  std::map<std::string, Factory> factories_;
  std::unique_ptr<Scene> current_, leaving_;
  bool changing_ = false;
};

}  // namespace rt
