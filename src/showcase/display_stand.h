#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/common_tools.h"
#include "core/component_singleton.h"
#include "showcase/booth_view.h"

namespace engine {
class Material;
class Node;
}  // namespace engine

// The showcase gallery on the stand template "Assets_puzzle/Prefabs/Zhanshi/zhuanchang": one page (hall)
// of level models laid out on a booth, locked ones in a plain material; the end-of-level transition with
// the camera, the light and the finished picture; the fly-in of the picture onto its place; page turns.
class DisplayStand : public ComponentSingleton<DisplayStand>, public BoothView {
  public:
    void UpdateBooth(const std::vector<std::string>& names, int index, bool bCreate) override;
    void TureThePage(bool isLeft);
    void SetZsMaterial(const std::string& mapname);
    void ShowAnim(engine::Node* cameraTrans, engine::Node* lightTrans, engine::Node* zmszTrans);
    void ShowAnim_2();
    Vector3 GetPos(const std::string& name);
    void OpenCamera(bool bOpen) { (void)bOpen; }
};
