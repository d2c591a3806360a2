#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/GameObject.h"
#include "Engine/Prefab.h"
#include "Engine/Time.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

// Shared by every Recorder in the process, so entries from different objects land in one sequence
// and their relative order can be compared. It outlives each test, which is why the fixture
// empties it.
std::vector<std::string> events;

// Records every lifecycle call as "<tag>.<Hook>" (Update only on the first frame it runs).
class Recorder : public Component {
 public:
  explicit Recorder(std::string t) : tag(std::move(t)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void Update() override {
    // The counter goes up every frame but the log gets one entry, so exact event lists stay short
    // however many frames a test steps. A test that cares about later frames reads the counter
    // instead.
    ++updates;
    if (updates == 1) Add("Update");
  }
  void LateUpdate() override {
    ++lateUpdates;
    if (lateUpdates == 1) Add("LateUpdate");
  }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnApplicationFocus(bool f) override { Add(f ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Add("Quit"); }

  // Joins tag and hook with a dot: tag "a" and hook "Start" give "a.Start". Expected lists in the
  // tests depend on this exact form.
  void Add(const char* hook) { events.push_back(tag + "." + hook); }
  std::string tag;
  int updates = 0;
  int lateUpdates = 0;
};

class LifecycleTest : public Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    // Cleared after the base set-up, so neither an earlier test nor the set-up itself can leave
    // entries that a test would compare.
    events.clear();
  }
};

TEST_F(LifecycleTest, CallsHooksInOrderAcrossFrames) {
  GameObject* object = GameObject::Create("a");
  Recorder* r = object->AddComponent<Recorder>("a");
  EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"})) << "Awake/OnEnable run at once";

  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
  StepFrames(2);
  // One frame before and two here make three updates, though the log still holds a single
  // "a.Update".
  EXPECT_EQ(r->updates, 3);

  events.clear();
  Destroy(object);
  EXPECT_TRUE(events.empty()) << "destruction waits for the end of the frame";
  EXPECT_TRUE(object->IsDestroyPending());
  // Made while the component is marked but still exists; after the next frame the raw pointer r
  // dangles, and this watcher is what may still be asked.
  ObjectPtr<Recorder> weak(r);
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(weak) << "a pointer watcher sees the component gone";
  EXPECT_EQ(GameObject::Find("a"), nullptr);
}

TEST_F(LifecycleTest, DestroyedDuringUpdateSkipsRestOfFrame) {
  struct Killer : Component {
    GameObject* victim = nullptr;
    void Update() override { Destroy(victim); }
  };
  // The Killer component is added before the victim's Recorder, and passes follow component
  // creation order. Its Update therefore marks the victim before the Recorder's own turn comes in
  // the same pass. With the order reversed, "v.Update" would be logged first.
  GameObject::Create("killer")->AddComponent<Killer>()->victim = GameObject::Create("victim");
  GameObject::Find("victim")->AddComponent<Recorder>("v");
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"v.Awake", "v.OnEnable", "v.Start", "v.OnDisable", "v.OnDestroy"}))
      << "destroyed after the start pass: it started, but gets no Update";
}

TEST_F(LifecycleTest, DisabledComponentsAndInactiveObjects) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* child = GameObject::Create("child", &parent->GetTransform());
  // Must come before AddComponent: on an active parent, Awake and OnEnable would already have run
  // inside that call and the list would not be empty.
  parent->SetActive(false);
  Recorder* r = child->AddComponent<Recorder>("c");
  EXPECT_TRUE(events.empty()) << "no Awake under an inactive parent";
  EXPECT_FALSE(child->ActiveInHierarchy());
  StepFrames(1);
  EXPECT_EQ(r->updates, 0);

  // Activating the parent wakes the child's component within this call, before any frame is
  // stepped.
  parent->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  StepFrames(1);
  EXPECT_EQ(r->updates, 1);

  events.clear();
  r->SetEnabled(false);
  StepFrames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable"}));
  EXPECT_EQ(r->updates, 1);
  r->SetEnabled(true);
  // This is the Recorder's second Update, so the counter moves from 1 to 2 while the log gains
  // nothing but OnEnable.
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"})) << "Start runs only once";
  EXPECT_EQ(r->updates, 2);

  // A component disabled before its first frame gets Awake but no Start until it is enabled.
  events.clear();
  GameObject* late = GameObject::Create("late");
  late->SetActive(false);
  Recorder* l = late->AddComponent<Recorder>("l");
  // Disabled while the object is still inactive, so the activation on the next line finds a
  // component that may wake but not be enabled. Disabling it after activation would leave
  // "l.OnEnable" and "l.OnDisable" in the list.
  l->SetEnabled(false);
  late->SetActive(true);
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"l.Awake"}));
  l->SetEnabled(true);
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"l.Awake", "l.OnEnable", "l.Start", "l.Update", "l.LateUpdate"}));
}

TEST_F(LifecycleTest, PrefabAwakeSeesTheFinishedBuild) {
  // Awake reads a child that the builder adds after the component: it must already be there.
  struct NeedsChild : Component {
    bool sawChild = false;
    void Awake() override { sawChild = GetTransform().Find("visuals") != nullptr; }
  };
  Prefab prefab("Screw", [](GameObject& root) {
    // The component goes in before the child on purpose. If Awake ran inside this AddComponent
    // call, Find("visuals") would return null and sawChild would stay false.
    root.AddComponent<NeedsChild>();
    GameObject::Create("visuals", &root.GetTransform());
  });
  GameObject* parent = GameObject::Create("board");
  GameObject* a = Instantiate(prefab, &parent->GetTransform());
  GameObject* b = Instantiate(prefab, &parent->GetTransform());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "Screw");
  EXPECT_TRUE(a->GetComponent<NeedsChild>()->sawChild);
  EXPECT_NE(a, b);
  EXPECT_EQ(parent->GetTransform().ChildCount(), 2u);
  // Both instances hold a NeedsChild; the search from the parent yields the one in the first
  // instance, a, and the search upwards from its child ends at the same component.
  EXPECT_EQ(parent->GetComponentInChildren<NeedsChild>(), a->GetComponent<NeedsChild>());
  EXPECT_EQ(a->GetTransform().Find("visuals")->GetGameObject().GetComponentInParent<NeedsChild>(),
            a->GetComponent<NeedsChild>());

  // A builder that throws leaves nothing half-built in the scene.
  Prefab broken("Broken", [](GameObject& root) {
    root.AddComponent<Recorder>("broken");
    throw std::runtime_error("missing sprite");
  });
  // The exception does not leave Instantiate: the caller gets null, and the exception's text turns
  // up in the error log, which is checked below.
  EXPECT_EQ(Instantiate(broken), nullptr);
  // Gives a frame for any leftover of the failed build to wake or be removed, so the checks below
  // also cover what happens after the call returns.
  StepFrames(1);
  EXPECT_EQ(GameObject::FindIncludingInactive("Broken"), nullptr);
  EXPECT_TRUE(events.empty()) << "the broken instance never woke";
  EXPECT_TRUE(Logs().ContainsFragment(LogLevel::Error, "missing sprite"));
}

TEST_F(LifecycleTest, DestroyingParentDestroysChildrenAndSingleComponents) {
  GameObject* root = GameObject::Create("root");
  GameObject* child = GameObject::Create("child", &root->GetTransform());
  child->AddComponent<Recorder>("child");
  Recorder* keep = root->AddComponent<Recorder>("keep");
  Recorder* drop = root->AddComponent<Recorder>("drop");
  // Drops the Awake and OnEnable entries of all three recorders, leaving the list to show just the
  // frame in which drop is destroyed.
  events.clear();
  Destroy(drop);
  StepFrames(1);
  // keep and drop sit on the same object, so this also shows that removing one component leaves
  // its sibling and the object in place.
  EXPECT_EQ(root->GetComponent<Recorder>(), keep);
  EXPECT_EQ(root->Components().size(), 1u);
  // Passes run in creation order; the destroy-pending component never starts.
  EXPECT_EQ(events, (std::vector<std::string>{"child.Start", "keep.Start", "child.Update", "keep.Update",
                                              "child.LateUpdate", "keep.LateUpdate", "drop.OnDisable",
                                              "drop.OnDestroy"}));
  events.clear();
  Destroy(root);
  StepFrames(1);
  EXPECT_EQ(GameObject::FindIncludingInactive("child"), nullptr);
  // Counted rather than compared as a list: the child must be told exactly once, although it goes
  // both as an object of its own and as part of its parent.
  EXPECT_EQ(std::count(events.begin(), events.end(), "child.OnDestroy"), 1);
  EXPECT_TRUE(GameObject::RootObjects(true).empty());
}

TEST_F(LifecycleTest, ApplicationNotificationsReachComponentsAndListeners) {
  GameObject::Create("a")->AddComponent<Recorder>("a");
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Recorder>("off");
  off->SetActive(false);
  // Starts as true so that reading false after the first frame proves the listener was called.
  bool listenerFocus = true;
  Application::AddFocusListener([&](bool f) { listenerFocus = f; });
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  // "focus off" takes effect in the first stepped frame; "wait 1" puts "focus on" into the second.
  // That is why the two states are checked after separate single steps.
  ASSERT_TRUE(ScriptedInputSource::TryParse("focus off\nwait 1\nfocus on\n", script, error)) << error;
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  events.clear();
  StepFrames(1);
  EXPECT_FALSE(listenerFocus);
  EXPECT_FALSE(Application::IsFocused());
  StepFrames(1);
  EXPECT_TRUE(listenerFocus);
  std::vector<std::string> focus;
  // The first frame also logs Start, Update and LateUpdate, so the focus entries are picked out.
  // No "off." entry may be among them, since that object is inactive.
  for (const auto& e : events) {
    if (e.find("Focus") != std::string::npos) focus.push_back(e);
  }
  EXPECT_EQ(focus, (std::vector<std::string>{"a.Focus(false)", "a.Focus(true)"}));
}

TEST_F(LifecycleTest, PauseStopsGameTimeAndUpdates) {
  Recorder* r = GameObject::Create("a")->AddComponent<Recorder>("a");
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  // Frame 1 runs normally, frames 2 to 4 are paused and frame 5 runs again, which is how the
  // StepFrames calls below are divided.
  ASSERT_TRUE(ScriptedInputSource::TryParse("wait 1\npause\nwait 3\nresume\n", script, error)) << error;
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  StepFrames(1);
  EXPECT_EQ(r->updates, 1);
  StepFrames(3);  // paused frames
  EXPECT_EQ(r->updates, 1);
  // Of four frames stepped so far, one counted as game time, giving 1/60 s, while real time took
  // all four, giving 4/60 s.
  EXPECT_FLOAT_EQ(Time::GameTime(), 1.0f / 60.0f);
  EXPECT_NEAR(Time::RealtimeSinceStartup(), 4.0 / 60.0, 1e-6) << "real time goes on in the background";
  StepFrames(1);
  EXPECT_EQ(r->updates, 2);
}

TEST_F(LifecycleTest, QuitNotifiesThenDestroysEverything) {
  GameObject::Create("a")->AddComponent<Recorder>("a");
  StepFrames(1);
  events.clear();
  bool quitListener = false;
  Application::AddQuitListener([&] { quitListener = true; });
  // Only asks for the end; the notifications and the destruction happen in the Step call below,
  // and its false result tells the caller to stop looping.
  Application::Quit();
  EXPECT_FALSE(GetApp().Step()) << "the frame in which quit was asked for is the last";
  EXPECT_TRUE(quitListener);
  EXPECT_EQ(events, (std::vector<std::string>{"a.Quit", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_TRUE(GetApp().HasQuit());
}

// Runs a callback from its Update (once).
class Trigger : public Component {
 public:
  std::function<void()> onUpdate;
  void Update() override {
    // Empties the member before the call, so the callback cannot run a second time in a later
    // frame. The callable lives in a temporary until the call ends, independent of the member.
    if (onUpdate) std::exchange(onUpdate, nullptr)();
  }
};

TEST_F(LifecycleTest, DestroyImmediateFreesAtOnceEvenInsideAPass) {
  GameObject* trigger = GameObject::Create("trigger");
  // Added first, so its Update comes first in the pass. The components it frees are still waiting
  // for theirs, which is the case this test is about.
  Trigger* t = trigger->AddComponent<Trigger>();
  GameObject* doomed = GameObject::Create("doomed");
  doomed->AddComponent<Recorder>("doomed");
  GameObject* child = GameObject::Create("child", &doomed->GetTransform());
  child->AddComponent<Recorder>("child");
  GameObject* later = GameObject::Create("later");
  later->AddComponent<Recorder>("later");
  GameObject* keeper = GameObject::Create("keeper");
  Recorder* single = keeper->AddComponent<Recorder>("single");
  // Uses up Start and the first Update while onUpdate is still empty. The destruction then happens
  // in a frame where everything has already started.
  StepFrames(1);
  events.clear();

  ObjectPtr<GameObject> doomedPtr(doomed), childPtr(child), laterPtr(later);
  ObjectPtr<Recorder> singlePtr(single);
  // Captures the locals by reference, which holds because the callback runs inside the StepFrames
  // call below, while they are still in scope.
  t->onUpdate = [&] {
    Destroy(later);  // waits for the end of the frame as usual
    DestroyImmediate(doomed);
    EXPECT_FALSE(doomedPtr) << "freed before the call returns";
    EXPECT_FALSE(childPtr);
    EXPECT_TRUE(laterPtr) << "an object only marked is not freed early";
    DestroyImmediate(single);
    EXPECT_FALSE(singlePtr);
    EXPECT_EQ(keeper->GetComponent<Recorder>(), nullptr);
  };
  StepFrames(1);
  // Within a destroyed hierarchy each object is disabled before the first OnDestroy, parent ahead
  // of child. later was marked first yet comes last, because its turn is at the end of the frame.
  EXPECT_EQ(events, (std::vector<std::string>{"doomed.OnDisable", "child.OnDisable", "doomed.OnDestroy",
                                              "child.OnDestroy", "single.OnDisable", "single.OnDestroy",
                                              "later.OnDisable", "later.OnDestroy"}))
      << "the freed components get no Update; the marked one goes at the end of the frame";
  EXPECT_FALSE(laterPtr);
  EXPECT_EQ(GameObject::Find("doomed"), nullptr);
  StepFrames(2);  // the passes go on over the compacted list
  // A null argument is accepted and does nothing. The cast gives the null a definite pointer type,
  // since the function is used here for both objects and components.
  DestroyImmediate(static_cast<GameObject*>(nullptr));
}

// Update passes reach every component whose type declares an Update, however it declares it, in creation
// order, and no other: logged on every call.
class Ticker : public Component {
 public:
  explicit Ticker(std::string t) : tag(std::move(t)) {}
  std::string tag;
  void Log(const char* hook) { events.push_back(tag + "." + hook); }

 private:
  void Update() override { Log("Update"); }
};
class TickerHeir final : public Ticker {
 public:
  using Ticker::Ticker;
  void LateUpdate() override { Log("LateUpdate"); }
};
class Quiet : public Component {};
class CallsBase : public Component {
 public:
  void Update() override {
    events.push_back("base.Update");
    Component::Update();
  }
};

TEST_F(LifecycleTest, UpdatesReachEveryComponentDeclaringOneInCreationOrder) {
  GameObject* object = GameObject::Create("o");
  object->AddComponent<Ticker>("private");
  object->AddComponent<Quiet>();
  object->AddComponent<CallsBase>();
  GameObject* pooled = GameObject::Create("pooled");
  pooled->SetActive(false);
  pooled->AddComponent<TickerHeir>("heir");
  object->AddComponent<Ticker>("last");
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"private.Update", "base.Update", "last.Update"}));
  events.clear();
  pooled->SetActive(true);
  StepFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"private.Update", "heir.Update", "last.Update", "heir.LateUpdate"}))
      << "one that keeps the empty base drops out; one woken later takes its place in creation order";
}

// Asking for a component by a base or an interface answers as dynamic_cast does, the first time and again.
class Tappable {
 public:
  virtual ~Tappable() = default;
  virtual int Taps() const = 0;
};
class Tapped final : public Component, public Tappable {
 public:
  int Taps() const override { return 7; }
};

TEST_F(LifecycleTest, ComponentLookupsByBaseOrInterfaceAnswerAsDynamicCast) {
  GameObject* object = GameObject::Create("o");
  object->AddComponent<Quiet>();
  Tapped* tapped = object->AddComponent<Tapped>();
  for (int round = 0; round < 2; ++round) {
    Tappable* tap = object->GetComponent<Tappable>();
    ASSERT_EQ(tap, static_cast<Tappable*>(tapped)) << "the interface lies at an offset inside the component";
    EXPECT_EQ(tap->Taps(), 7);
    EXPECT_EQ(object->GetComponent<Tapped>(), tapped);
    EXPECT_EQ(object->GetComponent<Ticker>(), nullptr);
    EXPECT_EQ(object->GetComponents<Component>().size(), 2u);
    EXPECT_EQ(GameObject::FindObjectsOfType<Tappable>().size(), 1u);
  }
}

// The lists of objects and components keep creation order while pieces are freed by the hundred, among
// survivors and new ones, and while a notification pass is walking them.
class Paused final : public Component {
 public:
  std::function<void()> onPause;
  void OnApplicationPause(bool paused) override {
    if (paused && onPause) std::exchange(onPause, nullptr)();
  }
};

TEST_F(LifecycleTest, LookupsKeepCreationOrderAsPiecesAreFreedByTheHundred) {
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 300; ++i) {
    pieces.push_back(GameObject::Create("piece " + std::to_string(i)));
    pieces.back()->AddComponent<Quiet>();
  }
  auto names = [] {
    std::vector<std::string> found;
    for (Quiet* q : GameObject::FindObjectsOfType<Quiet>()) found.push_back(q->GetGameObject().Name());
    return found;
  };
  auto expected = [](int from, int to, int step) {
    std::vector<std::string> found;
    for (int i = from; i < to; i += step) found.push_back("piece " + std::to_string(i));
    return found;
  };
  // Fewer than half freed, then most of what is left, then new pieces after the survivors.
  for (int i = 1; i < 300; i += 2) Destroy(pieces[i]);
  StepFrames(1);
  EXPECT_EQ(names(), expected(0, 300, 2));
  EXPECT_EQ(GameObject::Find("piece 3"), nullptr);
  EXPECT_EQ(GameObject::Find("piece 4"), pieces[4]);
  for (int i = 0; i < 280; i += 2) Destroy(pieces[i]);
  StepFrames(1);
  for (int i = 300; i < 303; ++i) GameObject::Create("piece " + std::to_string(i))->AddComponent<Quiet>();
  std::vector<std::string> survivors = expected(280, 300, 2);
  for (const char* made : {"piece 300", "piece 301", "piece 302"}) survivors.push_back(made);
  EXPECT_EQ(names(), survivors);

  // A pause notification that frees a piece and looks pieces up on its way.
  GameObject* listener = GameObject::Create("listener");
  Paused* paused = listener->AddComponent<Paused>();
  std::vector<std::string> seen;
  ObjectPtr<GameObject> gone(pieces[282]);
  paused->onPause = [&] {
    DestroyImmediate(pieces[282]);
    for (Quiet* q : GameObject::FindObjectsOfType<Quiet>()) seen.push_back(q->GetGameObject().Name());
  };
  std::vector<ScriptedInputSource::Command> script;
  std::string error;
  ASSERT_TRUE(ScriptedInputSource::TryParse("pause\nwait 1\nresume\n", script, error)) << error;
  GetApp().SetPlatformSource(std::make_unique<ScriptedInputSource>(script));
  StepFrames(2);
  std::erase(survivors, "piece 282");
  EXPECT_EQ(seen, survivors);
  EXPECT_EQ(names(), survivors);
  EXPECT_FALSE(gone) << "freed, not only hidden";
}

}  // namespace
}  // namespace Kiln
