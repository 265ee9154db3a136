#pragma once

#include <string>

namespace cubefill {

// Names and tags the UI root template provides.
class UIStringDefine {
  public:
    static inline const std::string canvasPath = "UICanvas";
    static inline const std::string canvasTag = "UICanvas";
    static inline const std::string UICameraTag = "UICamera";
};

}  // namespace cubefill
