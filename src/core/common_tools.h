#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/scene/node.h"

namespace cubefill {

using Vector3 = glm::vec3;
using Color = glm::vec4;  // RGBA, channels 0..1

class CommonTools {
  public:
    // Text of three numbers in thousandths of a world unit, "(1500, -250, 0)" → (1.5, -0.25, 0).
    // Throws std::invalid_argument when there are fewer than three numbers or a piece is not a number.
    static Vector3 StringToVector3(std::string_view s);
    // The inverse: "(1500, -250, 0)". The decimal count does not change the output.
    static std::string Vector3ToString(const Vector3& v, int count = 0);

    template <typename T>
    static T* AddOrGetComponent(engine::Node* node) {
        if (T* existing = node->GetComponent<T>()) return existing;
        return node->AddComponent<T>();
    }

    // True when the RGB distance is strictly less than threshold / 255; alpha is ignored.
    static bool AreColorsSimilar(const Color& c1, const Color& c2, int threshold);

    // An information line with the context node attached, without a prefix.
    static void Logger(std::string_view message, const engine::Node* context = nullptr);
};

}  // namespace cubefill
