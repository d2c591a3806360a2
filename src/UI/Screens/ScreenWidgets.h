#pragma once
// Widgets several screens share, built from the layout data: the coins pill (coin icon, amount, optional
// add button), the lives pill (heart with the count, time to the next life, optional add button), and the
// add-lives popup page. Main thread only.

#include <string>

namespace Kiln {
class Transform;
}

namespace Velmora {

class CurrencyUIPanelSimple;
class LivesIndicator;
class UIAddLivesPanel;

class ScreenWidgets {
 public:
  static CurrencyUIPanelSimple* BuildCoinsPanel(Kiln::Transform& parent, const std::string& key, bool withAddButton);
  static LivesIndicator* BuildLivesIndicator(Kiln::Transform& parent, const std::string& key, bool withAddButton);
  static UIAddLivesPanel* BuildAddLivesPanel(Kiln::Transform& root);
};

}  // namespace Velmora
