#pragma once

#include <map>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace cubefill {

// Maps text ids to the English display texts of "Data/Localization/en/Game" in the built-in resources
// folder, read when the component is created.
class LauguageManager : public engine::Component {
  public:
    static inline const std::string kTablePath = "Data/Localization/en/Game";

    // The last manager created, while it lives.
    static inline engine::Ref<LauguageManager> instance;

    // The text for the id; "" for an empty id (silently) and for an unknown id or an empty text (logged).
    std::string GetLocalizationText(const std::string& lauguageID) const;

    const std::map<std::string, std::string>& Table() const { return dicLauguageCache; }

  protected:
    void Awake() override;

  private:
    std::map<std::string, std::string> dicLauguageCache;
};

}  // namespace cubefill
