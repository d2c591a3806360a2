#pragma once
// Makes the game scene's tutorial components from the authored tutorials: one object "Tutorials" under the
// scene root with one component per accepted entry, each registered with the tutorial controller as it is
// enabled. A tutorials file that cannot be read leaves the game without tutorials (one log line); the first
// launch then opens the main menu. Main thread only.

namespace Kiln {
class Transform;
}

namespace Brindle {

class BaseTutorial;
class TutorialDatabase;
struct TutorialSettings;

class TutorialFactory {
 public:
  static constexpr const char* ObjectName = "Tutorials";

  // The component that plays one authored tutorial, added to the object under parent (made when missing).
  static BaseTutorial* Build(Kiln::Transform& parent, const TutorialSettings& settings, const TutorialDatabase& database);
  // Every tutorial of a database; returns how many were made.
  static int BuildAll(Kiln::Transform& parent, const TutorialDatabase& database);
  // Every tutorial of the shipped file.
  static int BuildShipped(Kiln::Transform& parent);
};

}  // namespace Brindle
